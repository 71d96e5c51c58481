// The basic Windows types come from the Windows headers themselves in the
// Windows builds (ANSI: TCHAR is char).
#pragma once

#include <windows.h>
#include <tchar.h>

// The headers define GetCurrentTime() as a macro of the tick count, which
// would rename CTime::GetCurrentTime.
#undef GetCurrentTime
