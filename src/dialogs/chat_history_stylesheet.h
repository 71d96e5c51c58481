// The stylesheet the history viewer writes beside the history files: the
// program's own stylesheet text with the five column headings in the
// current language.
#pragma once

#include "afx/afxstr.h"

struct TChatHistoryHeadings {
  CString strDate;
  CString strTime;
  CString strFrom;
  CString strTo;
  CString strMessage;
};

// Replaces each heading that stands alone between ">" and "<" (">Date<",
// ">Time<", ">From<", ">To<", ">Message<") by its translation, escaped for
// XML so a translation with "&" or "<" keeps the stylesheet well formed.
CString TranslateChatHistoryStyleSheet(const CString& strStyleSheet, const TChatHistoryHeadings& headings);
