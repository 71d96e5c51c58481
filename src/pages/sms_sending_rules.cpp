/*
 * Decides what a message may contain, when it may go out and what follows from it, without sending
 * anything itself. The sender check returns a plan for the caller to carry out, and the functions
 * that take the contact store look names and numbers up in it. CollectSmsUses expects names and
 * numbers paired by position, the way ReadRecipientsForSending joins them.
 */
#include "pages/sms_sending_rules.h"

#include <tuple>

#include "afx/afxcoll.h"
#include "base/textutils.h"
#include "kernel/contact.h"
#include "kernel/contact_store.h"
#include "pages/sms_recipients.h"

int GetSmsTextLimit(bool bFreeTrialMode, bool bFreeTrialAllowed, int nTrailerLength) {
  return bFreeTrialMode && bFreeTrialAllowed ? kSmsTextLimit - nTrailerLength : kSmsTextLimit;
}

bool IsScheduleInPast(const TSmsMoment& picked, const TSmsMoment& now) {
  // The picked seconds are ignored. A pick of 10:05 counts as 10:05:59, so it passes at 10:05:30
  // and is in the past from 10:06:00.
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
  // Reached only for a number the profile lacks; the first empty slot is taken, and a profile
  // without one ends as eProfileFull.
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

std::vector<TSmsDestinationUse> CollectSmsUses(CContactStore& store, const CString& strNames,
                                               const CString& strNumbers, const CString& strSeparator,
                                               int32_t nRecipientKind, int32_t nOwnCountry) {
  CStringArray names, numbers;
  SplitString(strNames, strSeparator, names);
  SplitString(strNumbers, strSeparator, numbers);
  std::vector<TSmsDestinationUse> uses;
  int32_t nKind = nRecipientKind;
  for (int i = 0; i < names.GetSize() && i < numbers.GetSize(); ++i) {
    TSmsDestinationUse use;
    if (!names[i].IsEmpty()) {
      CContact contact;
      int32_t nFoundKind = nKind;
      if (store.FindContact(names[i], nFoundKind, contact)) {
        use = {contact.m_strUserName, contact.m_nCountry, int32_t(contact.m_eKind)};
      } else {
        use = {names[i], nOwnCountry, eContactPhone};
      }
    } else {
      CString strName;
      int32_t nFoundKind = 0;
      bool bAmbiguous = false;
      // A number that several contacts share is counted as a bare number of type 0, since no
      // single contact can be credited.
      if (store.FindByNumber(numbers[i], nOwnCountry, strName, nFoundKind, bAmbiguous, true) && !bAmbiguous)
        use = {strName, nOwnCountry, nFoundKind};
      else
        use = {numbers[i], nOwnCountry, 0};
    }
    uses.push_back(use);
    nKind = 0;  // only the first pair takes the kind the page was addressed with
  }
  return uses;
}

bool ShouldOfferSmsRecipientAsContact(CContactStore& store, const CContact& ownProfile, const CString& strNumber) {
  if (strNumber.IsEmpty() || strNumber == "private number") return false;
  CString strName;
  int32_t nKind = 0;
  bool bAmbiguous = false;
  // bAmbiguous is tested on its own so that a shared number is refused even if the lookup reports
  // no owner.
  if (store.FindByNumber(strNumber, ownProfile.m_nCountry, strName, nKind, bAmbiguous, false) || bAmbiguous)
    return false;
  CStringArray mobiles;
  ownProfile.GetMobileNumbers(mobiles);
  for (int i = 0; i < mobiles.GetSize(); ++i)
    if (mobiles[i] == strNumber) return false;
  return true;
}
