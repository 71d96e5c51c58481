// What a changed web configuration sets going in the window: the Help
// menu's verification item, the contact-import prompts and the periodic
// request for the online contacts.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "shell/translationset.h"

// This may run many times: InsertMenuCommand leaves an item that is already there alone, and the
// timer is either set with the interval just read or killed.
LRESULT CPhonaroDlg::OnWebConfigChanged(WPARAM, LPARAM) {
  AddVerificationMenuItem();
  if (m_pImportParts) m_pImportParts->OnWebConfigChanged();
  uint32_t nOnlineContactsMs = 0;
  if (m_pCallParts && m_pCallParts->GetShowOnlineContacts(nOnlineContactsMs))
    SetTimer(MainTimers::eOnlineContacts, nOnlineContactsMs);
  else
    KillTimer(MainTimers::eOnlineContacts);
  return 0;
}

// Takes the item's text from a fresh copy of the menu resource and puts it after nFirstItems items
// plus those of precedingIds that are present. With nFirstItems 0 and three of five preceding
// items in the popup, the position is 3.
void CPhonaroDlg::InsertMenuCommand(int nPopup, UINT nId, UINT nFirstItems, const std::vector<UINT>& precedingIds) {
  const HMENU hPopup = ::GetSubMenu(m_mainMenu.m_hMenu, nPopup);
  // GetMenuState gives -1 for an id the menu lacks; any other answer means the item is already
  // there.
  if (!hPopup || ::GetMenuState(hPopup, nId, MF_BYCOMMAND) != UINT(-1)) return;
  const HMENU hResource = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAIN_MENU));
  if (!hResource) return;
  char szText[128] = "";
  const int nLength = ::GetMenuStringA(hResource, nId, szText, sizeof szText, MF_BYCOMMAND);
  ::DestroyMenu(hResource);
  if (nLength <= 0) return;
  UINT nPosition = nFirstItems;
  for (UINT nPreceding : precedingIds)
    if (::GetMenuState(hPopup, nPreceding, MF_BYCOMMAND) != UINT(-1)) ++nPosition;
  ::InsertMenuA(hPopup, nPosition, MF_BYPOSITION | MF_STRING, nId, szText);
  // The text comes from the resource as it stands there, so the popup is translated after the
  // insertion.
  TranslateMenu(hPopup, this, true);
  DrawMenuBar();
}
