#include "shell/translationset.h"

CTranslationSet& GetTranslationSet() {
  static CTranslationSet s_set;
  return s_set;
}

void TranslateWindow(CWnd*, bool) {}
