/*
 * Loads one popup of the pages' menu resource, translates it and lets a page trim, reorder and
 * show it. When loading fails m_hPopup stays null, and Track and Rebuild then do nothing.
 */
#include "pages/page_menu.h"

#include "afx/afxstr.h"
#include "afx/afxmodule.h"
#include "shell/translationset.h"

namespace {

// Works through submenus by recursion. An item without text, such as a separator, or without a
// translation stays as it is.
void TranslateItems(HMENU hMenu) {
  const int nCount = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < nCount; ++i) {
    char szText[256] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = szText;
    info.cch = sizeof(szText) - 1;
    if (!::GetMenuItemInfoA(hMenu, UINT(i), TRUE, &info)) continue;
    if (info.hSubMenu) TranslateItems(info.hSubMenu);
    if (!szText[0]) continue;
    CString strText(szText);
    if (!GetTranslationSet().TranslateString(strText)) continue;
    MENUITEMINFOA changed = {};
    changed.cbSize = sizeof(changed);
    // With only the string in the mask, the item keeps its command id, state and submenu.
    changed.fMask = MIIM_STRING;
    changed.dwTypeData = const_cast<LPSTR>(strText.GetString());
    ::SetMenuItemInfoA(hMenu, UINT(i), TRUE, &changed);
  }
}

}  // namespace

CPagePopupMenu::CPagePopupMenu(int nPosition) {
  m_hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kPagesMenu));
  if (!m_hMenu) return;
  m_hPopup = ::GetSubMenu(m_hMenu, nPosition);
  if (m_hPopup) TranslateItems(m_hPopup);
}

CPagePopupMenu::~CPagePopupMenu() {
  // Destroying the loaded menu destroys its popups too, so m_hPopup must not be destroyed
  // separately.
  if (m_hMenu) ::DestroyMenu(m_hMenu);
}

void CPagePopupMenu::Track(HWND hOwner, POINT point) {
  if (m_hPopup) ::TrackPopupMenu(m_hPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, hOwner, nullptr);
}

void CPagePopupMenu::Rebuild(const std::vector<unsigned>& commands, unsigned nDefault) {
  if (!m_hPopup) return;
  // The texts have to be read before the entries are deleted. A separator adds an empty text,
  // which keeps both lists in step: for commands {5, 0, 7} the text of 7 is at index 2 in both.
  std::vector<CString> texts;
  for (unsigned nCommand : commands) {
    char szText[256] = {};
    if (nCommand) ::GetMenuStringA(m_hPopup, nCommand, szText, int(sizeof(szText)), MF_BYCOMMAND);
    texts.emplace_back(szText);
  }
  while (::GetMenuItemCount(m_hPopup) > 0) ::DeleteMenu(m_hPopup, 0, MF_BYPOSITION);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i] == 0)
      ::AppendMenuA(m_hPopup, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuA(m_hPopup, MF_STRING, commands[i], texts[i].GetString());
  }
  ::SetMenuDefaultItem(m_hPopup, nDefault ? nDefault : UINT(-1), FALSE);
}
