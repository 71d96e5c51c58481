// Texts from other users (names, chat texts, search words) placed into the
// program's HTML-like texts: escaped, so that a name like "<b>" or "&amp;"
// shows as typed and cannot add markup or links.
#pragma once

#include "afx/afxstr.h"

// "&", "<", ">" and the double quote as the entities the HTML-like
// controls know; every other byte unchanged (an apostrophe cannot open or
// close anything in those texts).
CString EscapeHtmlText(const CString& strText);
