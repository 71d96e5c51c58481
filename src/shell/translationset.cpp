/*
 * Translates the texts of live windows and menus in place. TranslateWindow walks a window tree,
 * children before parent, and picks a routine by window class, while TranslateMenu walks a menu
 * and its submenus. When originals are kept, each replaced text is recorded under its handle and a
 * number, and a later pass puts it back before looking it up again. That lets a second language
 * start from the original text instead of from the first translation.
 */
#include "shell/translationset.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "afx/afxwnd.h"

// The one set shared by the whole program, created on the first call.
CTranslationSet& GetTranslationSet() {
  static CTranslationSet s_set;
  return s_set;
}

namespace {

uintptr_t Key(const void* pHandle) { return reinterpret_cast<uintptr_t>(pHandle); }

CString WindowText(HWND hWnd) {
  const int nLength = ::GetWindowTextLengthA(hWnd);
  // The extra bytes leave room for the terminator and keep the buffer from being empty when the
  // window has no text.
  std::vector<char> buffer(size_t(nLength) + 2, '\0');
  ::GetWindowTextA(hWnd, buffer.data(), nLength + 1);
  return CString(buffer.data());
}

// The text a window showed before it was translated goes back onto it.
void RestoreWindowText(CTranslationSet& set, HWND hWnd, uintptr_t nNumber) {
  CString original;
  if (set.FindOriginal(Key(hWnd), nNumber, original)) ::SetWindowTextA(hWnd, original);
}

// Looks the text up; a translation is recorded against (handle, number)
// when originals are kept, and returned.
bool Translate(CTranslationSet& set, const void* pHandle, uintptr_t nNumber, const CString& text, bool bKeepOriginals,
               CString& strTranslation) {
  // A text without a translation is not recorded, so originals exist only for texts that were
  // replaced. Callers restore before they call this, so recording again stores the same original.
  if (text.IsEmpty() || !set.Lookup(text, strTranslation)) return false;
  if (bKeepOriginals) set.RecordOriginal(Key(pHandle), nNumber, text);
  return true;
}

// A combo box has no message that changes an item's text, so each item is deleted and inserted
// again at the same index. CB_INSERTSTRING does not sort, so the positions, which also number the
// originals, stay valid throughout the loop.
void TranslateComboBox(CTranslationSet& set, HWND hCombo, bool bKeepOriginals) {
  // Deleting the selected item drops the selection, so it is remembered here and set again after
  // the loop.
  const LRESULT nSelected = ::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
  const int nCount = int(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0));
  auto replace = [hCombo](int nItem, const CString& text, LRESULT nData) {
    ::SendMessageA(hCombo, CB_DELETESTRING, WPARAM(nItem), 0);
    ::SendMessageA(hCombo, CB_INSERTSTRING, WPARAM(nItem), reinterpret_cast<LPARAM>(text.GetString()));
    ::SendMessageA(hCombo, CB_SETITEMDATA, WPARAM(nItem), LPARAM(nData));
  };
  for (int i = 0; i < nCount; ++i) {
    const LRESULT nLength = ::SendMessageA(hCombo, CB_GETLBTEXTLEN, WPARAM(i), 0);
    if (nLength == CB_ERR) continue;
    std::vector<char> buffer(size_t(nLength) + 2, '\0');
    ::SendMessageA(hCombo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer.data()));
    CString text(buffer.data());
    // Read before any replacement, because the item data is lost with the deleted item.
    const LRESULT nData = ::SendMessageA(hCombo, CB_GETITEMDATA, WPARAM(i), 0);
    CString original;
    if (bKeepOriginals && set.FindOriginal(Key(hCombo), uintptr_t(i), original) && original != text) {
      replace(i, original, nData);
      text = original;
    }
    CString translation;
    if (Translate(set, hCombo, uintptr_t(i), text, bKeepOriginals, translation) && translation != text)
      replace(i, translation, nData);
  }
  ::SendMessageA(hCombo, CB_SETCURSEL, WPARAM(nSelected), 0);
}

void TranslateListHeader(CTranslationSet& set, HWND hList, bool bKeepOriginals) {
  const HWND hHeader = reinterpret_cast<HWND>(::SendMessageA(hList, LVM_GETHEADER, 0, 0));
  // A list without a header control counts as having no columns.
  const int nColumns = hHeader ? int(::SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < nColumns; ++i) {
    char szText[4096] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = szText;
    column.cchTextMax = int(sizeof szText);
    if (!::SendMessageA(hList, LVM_GETCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&column))) continue;
    CString text(szText);
    auto set_text = [hList, i](const CString& value) {
      LVCOLUMNA changed = {};
      changed.mask = LVCF_TEXT;
      changed.pszText = const_cast<LPSTR>(value.GetString());
      ::SendMessageA(hList, LVM_SETCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&changed));
    };
    CString original;
    if (bKeepOriginals && set.FindOriginal(Key(hList), uintptr_t(i), original)) {
      set_text(original);
      text = original;
    }
    CString translation;
    // Cut to what the 4096-byte buffer above can read back, terminator included.
    if (Translate(set, hList, uintptr_t(i), text, bKeepOriginals, translation)) set_text(translation.Left(4095));
  }
}

void TranslateStatusBar(CTranslationSet& set, HWND hBar, bool bKeepOriginals) {
  const int nParts = int(::SendMessageA(hBar, SB_GETPARTS, 0, 0));
  for (int i = 0; i < nParts; ++i) {
    // The low word holds the length; the high word is the drawing type and must not reach the
    // buffer size.
    const int nLength = LOWORD(::SendMessageA(hBar, SB_GETTEXTLENGTHA, WPARAM(i), 0));
    std::vector<char> buffer(size_t(nLength) + 2, '\0');
    ::SendMessageA(hBar, SB_GETTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(buffer.data()));
    CString text(buffer.data());
    CString original;
    if (bKeepOriginals && set.FindOriginal(Key(hBar), uintptr_t(i), original)) {
      ::SendMessageA(hBar, SB_SETTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(original.GetString()));
      text = original;
    }
    CString translation;
    if (Translate(set, hBar, uintptr_t(i), text, bKeepOriginals, translation))
      ::SendMessageA(hBar, SB_SETTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(translation.GetString()));
  }
}

void TranslateToolbar(CTranslationSet& set, HWND hBar, bool bKeepOriginals) {
  const int nButtons = int(::SendMessageA(hBar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < nButtons; ++i) {
    TBBUTTON button = {};
    if (!::SendMessageA(hBar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button))) continue;
    // The text is fetched by command id but written by index through TBIF_BYINDEX, and the
    // originals are numbered by index too.
    const LRESULT nLength = ::SendMessageA(hBar, TB_GETBUTTONTEXTA, WPARAM(button.idCommand), 0);
    // A button without text reports -1, which would otherwise become a buffer size.
    if (nLength < 0) continue;
    std::vector<char> buffer(size_t(nLength) + 2, '\0');
    ::SendMessageA(hBar, TB_GETBUTTONTEXTA, WPARAM(button.idCommand), reinterpret_cast<LPARAM>(buffer.data()));
    CString text(buffer.data());
    auto set_text = [hBar, i](const CString& value) {
      TBBUTTONINFOA info = {};
      info.cbSize = sizeof info;
      info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
      info.pszText = const_cast<LPSTR>(value.GetString());
      ::SendMessageA(hBar, TB_SETBUTTONINFOA, WPARAM(i), reinterpret_cast<LPARAM>(&info));
    };
    CString original;
    if (bKeepOriginals && set.FindOriginal(Key(hBar), uintptr_t(i), original)) {
      set_text(original);
      text = original;
    }
    CString translation;
    if (Translate(set, hBar, uintptr_t(i), text, bKeepOriginals, translation)) set_text(translation);
  }
}

void TranslateOneWindow(CTranslationSet& set, HWND hWnd, bool bKeepOriginals) {
  // For a child window GetMenu does not return a usable menu handle, so its result counts only
  // when WS_CHILD is not set.
  if (HMENU hMenu = ::GetMenu(hWnd); hMenu && !(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD))
    TranslateMenu(hMenu, CWnd::FromHandle(hWnd), bKeepOriginals);
  for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    TranslateOneWindow(set, hChild, bKeepOriginals);
  // Translating the menu and the children sends messages to other window procedures, so the window
  // is checked again before its own text is touched.
  if (!::IsWindow(hWnd)) return;
  char szClass[1024] = {};
  ::GetClassNameA(hWnd, szClass, int(sizeof szClass));
  const CString className(szClass);
  // The text in these classes is left alone. The children were already visited above, so an Edit
  // inside a combo box ends up here as well.
  if (className.CompareNoCase("Edit") == 0 || className.CompareNoCase("GraphCtrl") == 0) return;
  if (className.CompareNoCase("ComboBox") == 0) return TranslateComboBox(set, hWnd, bKeepOriginals);
  if (className.CompareNoCase(WC_LISTVIEWA) == 0) return TranslateListHeader(set, hWnd, bKeepOriginals);
  if (className.CompareNoCase(STATUSCLASSNAMEA) == 0) return TranslateStatusBar(set, hWnd, bKeepOriginals);
  if (className.CompareNoCase(TOOLBARCLASSNAMEA) == 0) return TranslateToolbar(set, hWnd, bKeepOriginals);
  // Has to run before WindowText below: a window that went from "Yes" to "Ja" shows "Yes" again,
  // and that is the text looked up in the current language.
  if (bKeepOriginals) RestoreWindowText(set, hWnd, 0);
  CString translation;
  if (Translate(set, hWnd, 0, WindowText(hWnd), bKeepOriginals, translation)) ::SetWindowTextA(hWnd, translation);
}

bool SetMenuText(HMENU hMenu, UINT nItem, BOOL bByPosition, const CString& text) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  // With only MIIM_STRING set, the item's id, state and submenu stay as they are.
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPSTR>(text.GetString());
  return ::SetMenuItemInfoA(hMenu, nItem, bByPosition, &info) != FALSE;
}

}  // namespace

void TranslateWindow(CWnd* pWnd, bool bKeepOriginals) {
  if (pWnd && ::IsWindow(pWnd->GetSafeHwnd())) TranslateOneWindow(GetTranslationSet(), pWnd->GetSafeHwnd(), bKeepOriginals);
}

// Handles one menu level, then calls itself for the submenus found on the way. An invalid menu
// handle is ignored, and pOwner may be null, in which case nothing is redrawn.
void TranslateMenu(HMENU hMenu, CWnd* pOwner, bool bKeepOriginals) {
  if (!hMenu || !::IsMenu(hMenu)) return;
  CTranslationSet& set = GetTranslationSet();
  const int nCount = ::GetMenuItemCount(hMenu);
  std::vector<HMENU> submenus;
  for (int i = 0; i < nCount; ++i) {
    char szText[1024] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = szText;
    // One less than the buffer, so its last byte stays zero.
    info.cch = sizeof szText - 1;
    if (!::GetMenuItemInfoA(hMenu, UINT(i), TRUE, &info)) continue;
    const bool bPopup = info.hSubMenu && ::IsMenu(info.hSubMenu);
    // Collected before the check below, so the submenu of an owner-drawn or bitmap item is still
    // translated.
    if (bPopup) submenus.push_back(info.hSubMenu);
    if (info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) continue;
    // The original is stored by submenu handle for a popup and by command id for other items, not
    // by position, so it is still found after items are inserted or removed.
    const uintptr_t nNumber = bPopup ? Key(info.hSubMenu) : uintptr_t(info.wID);
    CString text(szText);
    CString original;
    if (bKeepOriginals && set.FindOriginal(Key(hMenu), nNumber, original)) {
      SetMenuText(hMenu, UINT(i), TRUE, original);
      text = original;
    }
    CString translation;
    if (Translate(set, hMenu, nNumber, text, bKeepOriginals, translation)) SetMenuText(hMenu, UINT(i), TRUE, translation);
  }
  for (HMENU hSubMenu : submenus) TranslateMenu(hSubMenu, pOwner, bKeepOriginals);
  if (pOwner && ::IsWindow(pOwner->GetSafeHwnd())) {
    const HWND hOwner = pOwner->GetSafeHwnd();
    ::DrawMenuBar(hOwner);
    // Hiding and showing makes the window repaint completely. The check keeps a hidden owner from
    // appearing.
    if (::IsWindowVisible(hOwner)) {
      ::ShowWindow(hOwner, SW_HIDE);
      ::ShowWindow(hOwner, SW_SHOW);
    }
  }
}
