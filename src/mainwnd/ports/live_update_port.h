// The live update as the main window opens it: the account folder
// implements it and the program hands it to the main window.
#pragma once

#include "afx/afxstr.h"

class ILiveUpdatePort {
 public:
  virtual ~ILiveUpdatePort() = default;

  // Runs the live-update window modally over the parent window (an HWND).
  // nReason goes to the version server (2: the user's command). True when
  // the update finished; bRestartNeeded then says whether the program must
  // start again to use what was installed.
  virtual bool RunLiveUpdate(void* hParent, int nReason, const CString& strUserName, bool& bRestartNeeded) = 0;
};
