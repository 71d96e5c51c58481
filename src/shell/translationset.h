// The program-wide translation set: the translations of the program's
// English texts into the active language (shell/langfile.h). It starts as
// the built-in English, so every text is shown as written until a language
// file is loaded into it.
#pragma once

#include "shell/langfile.h"

class CWnd;

CTranslationSet& GetTranslationSet();

// Translates the window's menu, its children and its own text through the
// program-wide set. With bKeepOriginals the English texts are remembered,
// so that the window can be translated again after a change of language.
void TranslateWindow(CWnd* pWnd, bool bKeepOriginals);
