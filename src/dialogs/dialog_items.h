// Small helpers on a dialog's items by their ids, shared by the dialogs of
// this folder, and the items of the number-type lists (the index is the
// type of the contact record: 0 none, 1 home, ... 5 fax).
#pragma once

#include <windows.h>

#include "afx/afxgeom.h"
#include "afx/afxstr.h"

inline constexpr const char* kNumberTypeItems[] = {"", "home", "office", "mobile", "voip", "fax"};

inline void ShowItem(HWND hDialog, int nID, bool bShow) {
  ::ShowWindow(::GetDlgItem(hDialog, nID), bShow ? SW_SHOW : SW_HIDE);
}

inline void EnableItem(HWND hDialog, int nID, bool bOn) { ::EnableWindow(::GetDlgItem(hDialog, nID), bOn); }

// The item's text, up to 255 characters (more than any of the dialogs'
// edit limits).
inline CString ItemText(HWND hDialog, int nID) {
  char sz[256] = "";
  ::GetDlgItemTextA(hDialog, nID, sz, sizeof(sz));
  return sz;
}

// The item's rectangle in the dialog's client coordinates.
inline CRect ItemRect(HWND hDialog, int nID) {
  CRect rc;
  ::GetWindowRect(::GetDlgItem(hDialog, nID), &rc);
  ::MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The selected index of a list; -1 for none.
inline int ComboIndex(HWND hDialog, int nID) {
  return int(::SendDlgItemMessageA(hDialog, nID, CB_GETCURSEL, 0, 0));
}
