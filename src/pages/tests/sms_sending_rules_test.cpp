#include <gtest/gtest.h>

#include "afx/afxmt.h"
#include "kernel/contact.h"
#include "kernel/contact_store.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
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

TEST(SmsSending, UsesCountedAfterSending) {
  CMutex lock;
  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock{1276603200};
  Zel::Calls::TUserFileServices services;
  services.pFiles = &files;
  services.pClock = &clock;
  CContactStore store(&lock, services);
  auto add = [&](const char* pszName, EContactKind eKind, const char* pszNumber) {
    CContact* pContact = new CContact;
    pContact->m_strUserName = pszName;
    pContact->m_eKind = eKind;
    pContact->m_nCountry = 276;
    pContact->m_astrNumbers[0] = pszNumber;
    pContact->m_anNumberTypes[0] = 3;
    store.AddContact(pContact);
  };
  add("ann", eContactUser, "+4917011111");
  add("Bob Phone", eContactPhone, "+4917022222");
  add("twin1", eContactPhone, "+4917033333");
  add("twin2", eContactPhone, "+4917033333");
  const std::vector<TSmsDestinationUse> uses = CollectSmsUses(
      store, "ann;Nobody;;;", "+4917011111;+4917099999;+4917022222;+4917033333;+4917044444", ";", 1, 276);
  std::vector<std::string> seen;
  for (const TSmsDestinationUse& use : uses)
    seen.push_back(use.strDestination.Std() + "/" + std::to_string(use.nType));
  EXPECT_EQ((std::vector<std::string>{"ann/1", "Nobody/2", "Bob Phone/2", "+4917033333/0", "+4917044444/0"}), seen);
}

}  // namespace
