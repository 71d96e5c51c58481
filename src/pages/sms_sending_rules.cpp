#include "pages/sms_sending_rules.h"

#include <tuple>

#include "kernel/contact.h"
#include "pages/sms_recipients.h"

int GetSmsTextLimit(bool bFreeTrialMode, bool bFreeTrialAllowed, int nTrailerLength) {
  return bFreeTrialMode && bFreeTrialAllowed ? kSmsTextLimit - nTrailerLength : kSmsTextLimit;
}

bool IsScheduleInPast(const TSmsMoment& picked, const TSmsMoment& now) {
  return std::make_tuple(picked.nYear, picked.nMonth, picked.nDay, picked.nHour, picked.nMinute, 59) <
         std::make_tuple(now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond);
}

TSenderVerification PlanSenderVerification(const CContact& profile, const CString& strSender) {
  constexpr uint32_t kMobile = 3;
  TSenderVerification plan;
  uint32_t nType = 0;
  const int nFound = profile.FindNumberIndex(strSender, &nType);
  if (nFound >= 0) {
    if (nType != kMobile) {
      plan.eAction = TSenderVerification::eMarkMobile;
      plan.nSlot = nFound;
    }
    return plan;
  }
  for (int i = 0; i < kContactNumbers; ++i) {
    if (profile.m_astrNumbers[i].IsEmpty()) {
      plan.eAction = TSenderVerification::eAddMobile;
      plan.nSlot = i;
      return plan;
    }
  }
  plan.eAction = TSenderVerification::eProfileFull;
  return plan;
}
