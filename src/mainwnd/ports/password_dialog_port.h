// The account's change-password dialog as the main window opens it (File
// menu): the account folder implements it and the program hands it to the
// main window.
#pragma once

#include "afx/afxstr.h"

class IPasswordDialogPort {
 public:
  virtual ~IPasswordDialogPort() = default;

  // Runs the dialog modally over the window (an HWND); true when the server
  // changed the password, which strNewPassword then holds.
  virtual bool RunChangePasswordDialog(void* hParent, CString& strNewPassword) = 0;
};
