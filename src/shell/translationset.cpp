#include "shell/translationset.h"

CTranslationSet& GetTranslationSet() {
  static CTranslationSet s_set;
  return s_set;
}

bool CTranslationSet::TranslateString(CString&) const { return false; }

CString CTranslationSet::GetLanguageCode() const { return "en"; }

void TranslateWindow(CWnd*, bool) {}
