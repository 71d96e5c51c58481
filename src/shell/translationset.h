// The program-wide translation set: the translations of the program's
// English texts into the active language (shell/langfile.h). It starts as
// the built-in English, so every text is shown as written until a language
// file is loaded into it.
#pragma once

#include <windows.h>

#include "shell/langfile.h"

class CWnd;

CTranslationSet& GetTranslationSet();

// Translates the window's menu bar, its children (depth first) and its own
// text through the program-wide set: combo-box items, list-view column
// titles, status-bar parts and toolbar buttons item by item; edits keep
// their text. With bKeepOriginals the English texts are remembered and put
// back before each pass, so that the window can be translated again after a
// change of language (and shows English again after a return to it).
void TranslateWindow(CWnd* pWnd, bool bKeepOriginals);
// The same for a menu and its submenus; with an owner window, its menu bar
// is redrawn afterwards.
void TranslateMenu(HMENU hMenu, CWnd* pOwner, bool bKeepOriginals);
