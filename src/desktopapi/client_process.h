// Which program a client window belongs to: the full path of the
// executable of the process that owns the window.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// Empty when the window or its process cannot be identified.
CString ExecutablePathOfWindow(HWND hWnd);
