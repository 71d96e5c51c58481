// The program's command-line switches.
#pragma once

// True when "-" + name, "/" + name or "+" + name occurs anywhere in the
// program's command line, ignoring case (a plain substring search: "call"
// is also found in "-callto").
bool HasCommandLineSwitch(const char* pszName);
