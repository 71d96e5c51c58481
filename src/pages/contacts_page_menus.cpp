// The contacts page's context menus: the contacts menu trimmed by the
// selection's plan, the group menu, the most-used group menu and the menu
// of a mail-program contact, built from its numbers.
#include "pages/contact_menu_rules.h"
#include "pages/contacts_page.h"
#include "pages/page_menu.h"
#include "shell/resourcestrings.h"

namespace {

// The popups of the pages' menu by position.
constexpr int kContactsPopup = 2;
constexpr int kGroupsPopup = 7;
constexpr int kMostUsedGroupPopup = 8;
constexpr UINT kEditGroupCommand = 33143;
constexpr UINT kViewProfileCommand = 32922;
constexpr UINT kDeleteContactsText = 174;
// Slots 0 to 9 of a row's numbers are read, so the number entries use command ids kFirstNumber to
// kFirstNumber + 9.
constexpr int kModuleNumbers = 10;

// The position of the entry whose submenu holds the command; -1 for none.
int SubmenuHolding(HMENU hMenu, UINT nCommand) {
  // GetMenuState by command also looks inside nested menus and returns -1 when the id is absent.
  // The position found holds only until an entry above it is deleted.
  for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    if (HMENU hSub = ::GetSubMenu(hMenu, i))
      if (::GetMenuState(hSub, nCommand, MF_BYCOMMAND) != UINT(-1)) return i;
  return -1;
}

// For an entry that opens a submenu, GetMenuState puts the submenu's item count in the high byte,
// so a submenu of 8 entries yields 0x0800, the same bit as MF_SEPARATOR. The GetSubMenu test keeps
// such entries from being taken for separators and deleted.
bool IsSeparator(HMENU hMenu, int nPosition) {
  return (::GetMenuState(hMenu, UINT(nPosition), MF_BYPOSITION) & MF_SEPARATOR) != 0 && !::GetSubMenu(hMenu, nPosition);
}

// Separators left first, last or next to each other go.
void DropStraySeparators(HMENU hMenu) {
  // The index stays put after a deletion because the next entry slides into its place. With S for
  // a separator, S A S S B S becomes A S B S here, and the loop below takes off the last S.
  for (int i = 0; i < ::GetMenuItemCount(hMenu);) {
    const bool bStray = IsSeparator(hMenu, i) && (i == 0 || IsSeparator(hMenu, i - 1));
    if (bStray)
      ::DeleteMenu(hMenu, UINT(i), MF_BYPOSITION);
    else
      ++i;
  }
  while (::GetMenuItemCount(hMenu) > 0 && IsSeparator(hMenu, ::GetMenuItemCount(hMenu) - 1))
    ::DeleteMenu(hMenu, UINT(::GetMenuItemCount(hMenu) - 1), MF_BYPOSITION);
}

CString MenuText(HMENU hMenu, UINT nCommand) {
  // Text beyond 255 characters is cut, and an id the menu lacks gives an empty string.
  char szText[256] = {};
  ::GetMenuStringA(hMenu, nCommand, szText, int(sizeof(szText)), MF_BYCOMMAND);
  return CString(szText);
}

void SetMenuText(HMENU hMenu, UINT nCommand, const CString& strText) {
  // With MIIM_STRING alone only the text changes; the entry's id, state and submenu stay as they
  // are.
  MENUITEMINFOA info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPSTR>(strText.GetString());
  ::SetMenuItemInfoA(hMenu, nCommand, FALSE, &info);
}

// Turns the plan into menu calls. Texts and states come first, while all entries still exist, then
// the removals, then the separators those removals left stray, and the default by position last,
// when positions no longer shift.
void ApplyPlan(HMENU hPopup, const TContactMenuPlan& plan) {
  using namespace ContactMenu;
  // The call submenu is recognised by the kComputer command in it. Its handle is fetched before
  // the removals, since they may take that very command away.
  const int nCall = SubmenuHolding(hPopup, kComputer);
  HMENU hCall = nCall >= 0 ? ::GetSubMenu(hPopup, nCall) : nullptr;
  // The web page entry keeps its menu text and gets the plan's text appended; the other entries
  // have theirs replaced.
  for (const auto& text : plan.texts)
    SetMenuText(hPopup, text.first, text.first == kVisitWebpage ? MenuText(hPopup, text.first) + text.second : text.second);
  for (uint32_t nCommand : plan.grayed) ::EnableMenuItem(hPopup, nCommand, MF_BYCOMMAND | MF_GRAYED);
  // Enabling runs after graying, so a command in both lists ends up enabled.
  for (uint32_t nCommand : plan.enabled) ::EnableMenuItem(hPopup, nCommand, MF_BYCOMMAND | MF_ENABLED);
  if (hCall && plan.nCallDefault) ::SetMenuDefaultItem(hCall, plan.nCallDefault, FALSE);
  for (uint32_t nEntry : plan.removed) {
    // These two values stand for whole submenus, which have no command id to delete by; each is
    // found through a command it holds.
    if (nEntry == kCallSubmenu || nEntry == kViewSubmenu) {
      const int nPosition = SubmenuHolding(hPopup, nEntry == kCallSubmenu ? kComputer : kViewProfileCommand);
      if (nPosition >= 0) ::DeleteMenu(hPopup, UINT(nPosition), MF_BYPOSITION);
      // DeleteMenu destroys the submenu along with its entry, so the handle must not be used
      // below.
      if (nEntry == kCallSubmenu) hCall = nullptr;
    } else {
      ::DeleteMenu(hPopup, nEntry, MF_BYCOMMAND);
    }
  }
  if (hCall) DropStraySeparators(hCall);
  DropStraySeparators(hPopup);
  // The call submenu, whatever entries it kept, is the menu's default.
  for (int i = 0; plan.nDefault == kCallSubmenu && i < ::GetMenuItemCount(hPopup); ++i) {
    HMENU hSub = ::GetSubMenu(hPopup, i);
    // Found by elimination, as kComputer may be gone by now: the first submenu other than the one
    // with the profile command. If that one was removed, SubmenuHolding gives -1, which matches no
    // position.
    if (hSub && SubmenuHolding(hPopup, kViewProfileCommand) != i) {
      ::SetMenuDefaultItem(hPopup, UINT(i), TRUE);
      break;
    }
  }
}

}  // namespace

void CChildDlgContacts::OnContextMenu(CWnd*, CPoint point) {
  // Numbers kept from an earlier module contact menu are dropped before whichever menu comes next.
  m_moduleNumbers.clear();
  CContactListModel& model = m_pList->Model();
  CContactListModel::TItem* pFirst = model.GetFirstSelectedItem();
  // The first selected row alone picks the menu, even in a mixed selection. With nothing selected
  // the type is -1, which leads to the contacts menu and its plan.
  const int32_t nType = pFirst ? model.GetItemType(pFirst) : -1;
  if (nType == kContactListGroup) {
    CPagePopupMenu menu(kGroupsPopup);
    menu.Remove(kEditGroupCommand);
    menu.Track(m_hWnd, point);
  } else if (nType == kContactListMostUsedGroup) {
    CPagePopupMenu menu(kMostUsedGroupPopup);
    menu.Track(m_hWnd, point);
  } else if ((nType == kContactListContact || nType == kContactListMostUsedEntry) &&
             model.GetItemContactType(pFirst) == eContactModule) {
    ShowModuleContactMenu(point);
  } else {
    ShowContactMenu(point);
  }
}

void CChildDlgContacts::ShowContactMenu(CPoint point) {
  CPagePopupMenu menu(kContactsPopup);
  if (!menu) return;
  CContactListModel& model = m_pList->Model();
  // The facts collect all that the plan depends on, so PlanContactMenu decides without touching
  // the list or the services.
  TContactMenuFacts facts;
  facts.nSelected = model.GetSelectedCount();
  // With several rows selected the first one supplies the row facts; with none, pItem is null and
  // they keep their defaults.
  CContactListModel::TItem* pItem = facts.nSelected == 1 ? model.GetSelectedItem() : model.GetFirstSelectedItem();
  facts.bRowFound = pItem != nullptr;
  if (pItem) {
    facts.nRowType = model.GetItemType(pItem);
    facts.nUseCount = model.GetItemUseCount(pItem);
    facts.bContactFound = m_contacts.fnGetContact && m_contacts.fnGetContact(model.GetItemUserName(pItem),
                                                                             model.GetItemContactType(pItem), facts.contact);
    facts.bFirstHasMobile = facts.bContactFound && facts.contact.GetMobileNumber();
    if (facts.bContactFound && m_contacts.fnHasChatHistory)
      facts.bChatHistoryExists = m_contacts.fnHasChatHistory(facts.contact.m_strUserName);
  }
  facts.bForceChat = m_contacts.fnForceChat && m_contacts.fnForceChat();
  const TContactMenuPlan plan = PlanContactMenu(facts, LoadResourceString(kDeleteContactsText));
  // The plan can decide against a menu; nothing has been changed or shown by then.
  if (!plan.bShow) return;
  ApplyPlan(menu.Get(), plan);
  menu.Track(m_hWnd, point);
}

// Shown for one selected row only: its numbers, the first the default,
// then copies of entries of the contacts menu.
void CChildDlgContacts::ShowModuleContactMenu(CPoint point) {
  CContactListModel& model = m_pList->Model();
  if (model.GetSelectedCount() != 1) return;
  CContactListModel::TItem* pItem = model.GetSelectedItem();
  // This menu is never shown; it only lends its entries' texts to the one built below.
  CPagePopupMenu source(kContactsPopup);
  if (!pItem || !source) return;
  HMENU hMenu = ::CreatePopupMenu();
  if (!hMenu) return;
  bool bDefault = false;
  for (int i = 0; i < kModuleNumbers; ++i) {
    const CString strNumber = model.GetItemNumber(pItem, i);
    if (strNumber.IsEmpty()) continue;
    // The id follows the slot, not the place in the menu: with only slots 0 and 3 filled, the
    // entries are kFirstNumber and kFirstNumber + 3, and m_moduleNumbers is keyed by the same 0
    // and 3.
    const UINT nCommand = UINT(ContactMenu::kFirstNumber + i);
    ::AppendMenuA(hMenu, MF_STRING, nCommand, strNumber);
    m_moduleNumbers[i] = strNumber;
    if (!bDefault) bDefault = ::SetMenuDefaultItem(hMenu, nCommand, FALSE) != FALSE;
  }
  if (model.HasAnyNumber(pItem)) ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
  // A zero in this list stands for a separator.
  for (UINT nCommand : {UINT(ContactMenu::kSetSpeedDial), 0u, UINT(ContactMenu::kAddContact),
                        UINT(ContactMenu::kSendContacts), 0u, UINT(ContactMenu::kCreateGroup)}) {
    if (nCommand == 0)
      ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuA(hMenu, MF_STRING, nCommand, MenuText(source.Get(), nCommand));
  }
  ::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(hMenu);
}
