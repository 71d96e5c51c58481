// The account's logon dialog as the main window opens it: the account
// folder implements it and the program hands it to the main window.
#pragma once

#include "afx/afxstr.h"

class ILogonDialogPort {
 public:
  virtual ~ILogonDialogPort() = default;

  // The pages of the dialog.
  enum EPage : int { eExistingAccount = 0, eNewAccount = 1 };

  // Runs the dialog modally over the window (an HWND) on the page, with
  // the user name filled in, and with a task-bar button of its own when
  // asked (at start, when the window may be hidden); true on OK, after the
  // dialog handed the logon to the kernel or registered the account, with
  // the user name and password the user gave.
  virtual bool RunLogonDialog(void* hParent, EPage ePage, bool bOwnTaskbarButton, CString& strUserName,
                              CString& strPassword) = 0;
};
