/*
 * Lets the user press a key combination in a hot-key control and translates between the control's
 * flags and the caller's modifiers. OnInitDialog loads the stored combination into the control,
 * and OnOK reads it back and builds its text.
 */
#include "options/set_hotkey.h"

#include <commctrl.h>

#include "options/optionsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

CString NameOfKey(unsigned nVirtualKey, bool bExtended) {
  // GetKeyNameText takes a key message's lParam layout: scan code from bit 16, extended flag in
  // bit 24.
  LONG nScan = LONG(::MapVirtualKeyA(nVirtualKey, 0 /* MAPVK_VK_TO_VSC */)) << 16;
  if (bExtended) nScan |= 1L << 24;
  char szName[64] = "";
  return ::GetKeyNameTextA(nScan, szName, sizeof szName) > 0 ? CString(szName) : CString();
}

BEGIN_MESSAGE_MAP(CSetHotkey, CDialog)
  ON_MESSAGE(WM_APP, OnTakeControls)
END_MESSAGE_MAP()

CSetHotkey::CSetHotkey(CWnd* pParent) : CDialog(IDD_SET_HOTKEY, pParent) {}

unsigned short CSetHotkey::SwapAltAndShift(unsigned short nFlags) {
  if (nFlags > 15) return nFlags;
  // Bits 2 and 8 stay while 1 and 4 trade places: Alt with Control is 3 for RegisterHotKey and 6
  // for the control.
  return static_cast<unsigned short>((nFlags & 0xA) | ((nFlags & 1) << 2) | ((nFlags & 4) >> 2));
}

CString CSetHotkey::KeyName(unsigned short nVirtualKey, unsigned short nControlFlags) {
  CString strName;
  const auto append = [&strName](const CString& strPart) {
    if (strPart.IsEmpty()) return;
    if (!strName.IsEmpty()) strName += " + ";
    strName += strPart;
  };
  if (nControlFlags & HOTKEYF_CONTROL) append(NameOfKey(VK_CONTROL, false));
  if (nControlFlags & HOTKEYF_SHIFT) append(NameOfKey(VK_SHIFT, false));
  if (nControlFlags & HOTKEYF_ALT) append(NameOfKey(VK_MENU, false));
  if (nVirtualKey) append(NameOfKey(nVirtualKey, (nControlFlags & HOTKEYF_EXT) != 0));
  return strName;
}

BOOL CSetHotkey::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadResourceString(IDS_SET_HOTKEY_CAPTION));
  const WORD nFlags = SwapAltAndShift(m_nModifiers);
  // The control packs the key into the low byte and the flags into the high byte.
  SendDlgItemMessage(kHotKeyId, HKM_SETHOTKEY, MAKEWORD(BYTE(m_nVirtualKey), BYTE(nFlags)), 0);
  TranslateWindow(this, false);
  return TRUE;
}

LRESULT CSetHotkey::OnTakeControls(WPARAM, LPARAM) {
  UpdateData(TRUE);
  return 0;
}

void CSetHotkey::OnOK() {
  UpdateData(TRUE);
  const WORD nHotKey = WORD(SendDlgItemMessage(kHotKeyId, HKM_GETHOTKEY, 0, 0));
  m_nVirtualKey = LOBYTE(nHotKey);
  const unsigned short nFlags = HIBYTE(nHotKey);
  m_nModifiers = SwapAltAndShift(nFlags);
  // KeyName tests HOTKEYF_ bits, so it needs the control's flags, not the swapped m_nModifiers.
  m_strKeyName = KeyName(m_nVirtualKey, nFlags);
  EndDialog(IDOK);
}
