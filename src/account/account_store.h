// The account the profile remembers, in section "Accounts": the last user
// name, the password enciphered under the account key phrase (only while
// the user chose to be logged on automatically, else an enciphered empty
// text), and the method number 0 that names that form.
#pragma once

#include "afx/afxwinapp.h"

// AutoLogon is 1 only when the user ticked it; a missing value means off.
bool IsAutoLogonChosen(CWinApp& app);
void SetAutoLogonChosen(CWinApp& app, bool bChosen);

// Writes the user name, then the password and its method; a failed
// encipherment leaves the stored password and method as they were (false).
bool SaveAccount(CWinApp& app, const CString& userName, const CString& password);
