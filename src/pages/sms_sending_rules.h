// The SMS page's checks when the user presses Send: the characters the text
// may hold, whether a scheduled moment lies in the past, and what the
// sender-ID verification hands to the verification wizard.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CContact;

// The text box's limit: the free-trial trailer takes its length off the
// 160 characters while the account is in free-trial mode and the operator
// allows free-trial messages.
int GetSmsTextLimit(bool bFreeTrialMode, bool bFreeTrialAllowed, int nTrailerLength);

// A moment the user picked (local time) and the present.
struct TSmsMoment {
  int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
};
// True when the picked minute (taken at its 59th second) lies before now:
// the current minute still passes.
bool IsScheduleInPast(const TSmsMoment& picked, const TSmsMoment& now);

// What the sender ID's verification hands to the wizard.
struct TSenderVerification {
  enum EAction {
    eAsIs,          // the number is a mobile number of the profile: no record
    eMarkMobile,    // the profile's number at nSlot becomes a mobile number
    eAddMobile,     // the number goes into the first free slot nSlot as a mobile number
    eProfileFull,   // every slot is in use: the user is told, nothing is sent
  } eAction = eAsIs;
  int nSlot = -1;
};
TSenderVerification PlanSenderVerification(const CContact& profile, const CString& strSender);
