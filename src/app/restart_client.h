// Starts a new instance of the program with the switches of this one
// (see restart_line.h) and this process's id, through the shell.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// True when the shell started it (result above 32); the raw result goes to
// pnShellResult when given.
bool RestartClient(bool bDropMinimized, bool bRunAsAdministrator, LPCTSTR pszExtraSwitch, INT_PTR* pnShellResult,
                   bool bDoNotLogOn);
