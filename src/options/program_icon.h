// The program's own icon on a dialog's caption and in its task switcher
// entry.
#pragma once

#include "afx/afxwnd.h"

// Nothing when the program's resources hold no icon.
void SetProgramIcon(CWnd& dialog);
