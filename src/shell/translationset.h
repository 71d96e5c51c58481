// The program-wide translation set: the translations of the program's
// English texts into the active language. The program carries the built-in
// English only, so every text is shown as written.
#pragma once

#include "afx/afxstr.h"

class CWnd;

class CTranslationSet {
 public:
  // Replaces the text by its translation when the active language has one
  // whose printf placeholders agree with the text's; true when it did.
  bool TranslateString(CString& strText) const;
  // The two-letter ISO 639 code of the active language.
  CString GetLanguageCode() const;
};

CTranslationSet& GetTranslationSet();

// Translates the window's menu, its children and its own text through the
// program-wide set. With bKeepOriginals the English texts are remembered,
// so that the window can be translated again after a change of language.
void TranslateWindow(CWnd* pWnd, bool bKeepOriginals);
