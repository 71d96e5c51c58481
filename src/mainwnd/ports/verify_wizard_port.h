// The caller-ID verification wizard as the main window opens it (for the
// edit-profile dialog's "Verify now!"): the account folder implements it
// and the program hands it to the main window.
#pragma once

#include "afx/afxstr.h"

class CContact;

class IVerifyWizardPort {
 public:
  virtual ~IVerifyWizardPort() = default;

  // Runs the wizard modally over the window (an HWND) for one number of
  // the own profile, which it marks and updates. Returns 12326 when the
  // number was verified and made the caller ID, else the sheet's result.
  // pProfileStored (may be null) tells whether the operator took the
  // profile as the wizard sent it, also when the user cancelled after.
  virtual int RunVerifyWizard(void* hParent, int nMode, const CString& strNumber, int nNumberType,
                              CContact& profile, bool* pProfileStored) = 0;
};
