// The SMS page's checks when the user presses Send: the characters the text
// may hold, whether a scheduled moment lies in the past, and what the
// sender-ID verification hands to the verification wizard.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

#include <vector>

class CContact;
class CContactStore;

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

// One use the most-used list counts after a message went out, and the row
// the contacts page refreshes for it.
struct TSmsDestinationUse {
  CString strDestination;
  int32_t nCountry = 0;
  int32_t nType = 0;  // 0 a number of no contact, else the contact's kind
};
// The uses of a sent message, one for each pair of the names and numbers
// (joined with the separator): a named entry counts the contact of that
// name (the first with the recipient kind the page was addressed with,
// the others with any kind) or the name as a telephone-number contact; an
// entry without a name counts the contact that alone owns the number, or
// the number itself.
std::vector<TSmsDestinationUse> CollectSmsUses(CContactStore& store, const CString& strNames,
                                               const CString& strNumbers, const CString& strSeparator,
                                               int32_t nRecipientKind, int32_t nOwnCountry);

// After a message to one recipient: whether the add-contact dialog is
// offered for the number. Only a number that no contact owns (and that no
// two contacts share), that is none of the own profile's mobile numbers
// and that is not the caller-ID placeholder "private number".
bool ShouldOfferSmsRecipientAsContact(CContactStore& store, const CContact& ownProfile, const CString& strNumber);
