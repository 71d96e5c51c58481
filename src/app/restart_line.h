// The parameters a restart passes to the new instance: the switches of the
// present command line that must survive a restart, then the old process's
// id, so that the new instance can end it when it does not go away.
#pragma once

#include "afx/afxstr.h"

struct TRestartOptions {
  bool bDropMinimized = false;  // leave out "minimized"
  CString strExtraSwitch;       // appended first as " -<switch>" when not empty
  unsigned nProcessId = 0;      // the present process, passed as -pid
  bool bDoNotLogOn = false;     // append " -donotlogon"
};

// Flags first (in a fixed order), then valued switches with their values,
// then " -pid:<id>" and " -donotlogon". The password and the hand-over
// switches are never carried over. A value that holds a blank is quoted,
// so it stays one switch.
CString BuildRestartParameters(LPCTSTR pszCommandLine, const TRestartOptions& options);
