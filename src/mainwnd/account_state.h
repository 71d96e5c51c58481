// What the main window knows of the account it is logged on with: shared by
// the parts that follow the kernel's notifications, start calls and answer
// the desktop API. It lives in the main window, on the user-interface
// thread.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"

struct TAccountState {
  // The account's user name, as logged on with or as the server named it.
  CString strUserName;
  CContact ownProfile;
  // The own status the kernel reported last (EUserStatus).
  int32_t nOwnStatus = eStatusOffline;
  // The SMS page offers only free-trial messages until the account shows
  // credit.
  bool bFreeTrialSms = true;
  // The dial box asks for its charge information again.
  bool bChargeInfoPending = false;
  // A missed-call notice waits until the message popup goes.
  bool bMissedCallsPending = false;

  // The first-run wizard runs and takes the logon's outcome itself: 2 while
  // it waits, 1 logged on, 17 refused (with the refusal's text, caption
  // and icon).
  bool bWizardRunning = false;
  int32_t nWizardLogonResult = 3;
  CString strWizardLogonError;
  CString strWizardLogonErrorCaption;
  uint32_t nWizardLogonErrorIcon = 0;
};

// The profile section of the user's own values: the base and the user name
// ("CallHistory\alice").
CString UserSection(const char* pszBase, const CString& strUserName);

class IProfile;
// The user's own number for phone-to-phone calls, the first leg the
// operator rings ("Click2Call\<user>", "Cli"); empty when not stored.
CString GetPhoneToPhoneOrigin(IProfile& profile, const CString& strUserName);
