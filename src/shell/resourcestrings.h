// The program's string table: every text shown to the user is loaded by
// its id and passed through the program-wide translation set on the way.
#pragma once

#include "afx/afxstr.h"

// The entry (at most 511 characters), translated; empty when there is none.
CString LoadResourceString(UINT nID);
// The entry as stored, at most 511 characters.
CString LoadResourceStringUntranslated(UINT nID);
// The whole entry, translated, used as the printf format of the arguments.
CString FormatResourceString(UINT nID, ...);
