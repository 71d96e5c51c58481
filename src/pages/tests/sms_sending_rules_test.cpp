#include <gtest/gtest.h>

#include "kernel/contact.h"
#include "pages/sms_sending_rules.h"

namespace {

TEST(SmsSending, TextLimit) {
  EXPECT_EQ(160, GetSmsTextLimit(false, true, 40));
  EXPECT_EQ(160, GetSmsTextLimit(true, false, 40));
  EXPECT_EQ(120, GetSmsTextLimit(true, true, 40));
}

TEST(SmsSending, ScheduleInThePast) {
  const TSmsMoment now = {2026, 12, 13, 11, 46, 30};
  struct {
    TSmsMoment picked;
    bool bPast;
  } const cases[] = {
      {{2026, 12, 13, 11, 46, 0}, false},  // the current minute passes
      {{2026, 12, 13, 11, 45, 0}, true},   // one minute earlier does not
      {{2026, 12, 12, 23, 59, 0}, true},
      {{2027, 1, 1, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bPast, IsScheduleInPast(c.picked, now)) << c.picked.nMinute;
}

TEST(SmsSending, SenderVerificationPlan) {
  CContact profile;
  profile.m_astrNumbers[0] = "+4930111";
  profile.m_anNumberTypes[0] = 2;
  profile.m_astrNumbers[1] = "+49170222";
  profile.m_anNumberTypes[1] = 3;
  TSenderVerification plan = PlanSenderVerification(profile, "+49170222");
  EXPECT_EQ(TSenderVerification::eAsIs, plan.eAction);
  plan = PlanSenderVerification(profile, "04930111");  // leading "+" and "0" do not count
  EXPECT_EQ(TSenderVerification::eMarkMobile, plan.eAction);
  EXPECT_EQ(0, plan.nSlot);
  plan = PlanSenderVerification(profile, "+49171333");
  EXPECT_EQ(TSenderVerification::eAddMobile, plan.eAction);
  EXPECT_EQ(2, plan.nSlot);
  for (int i = 2; i < kContactNumbers; ++i) profile.m_astrNumbers[i] = "+4940" + CString(char('0' + i), 3);
  EXPECT_EQ(TSenderVerification::eProfileFull, PlanSenderVerification(profile, "+49171333").eAction);
}

}  // namespace
