// A window's place kept in the application profile under WindowPositions:
// <name>X and <name>Y, and with the size <name>DX and <name>DY, so a
// window the user moved opens where it was left.
#pragma once

#include "afx/afxstr.h"

class CWnd;

void SaveWindowPlace(CWnd& window, const CString& strName, bool bWithSize);
// Moves (and with bWithSize sizes) the window to its stored place, kept on
// the screen; false when nothing is stored.
bool RestoreWindowPlace(CWnd& window, const CString& strName, bool bWithSize);
