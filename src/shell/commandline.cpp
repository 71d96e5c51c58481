/*
 * Runs the switch search over the process's whole ANSI command line.
 */
#include "shell/commandline.h"

#include <windows.h>

#include "shell/switches.h"

bool HasCommandLineSwitch(const char* pszName) { return HasSwitchIn(::GetCommandLineA(), pszName ? pszName : ""); }
