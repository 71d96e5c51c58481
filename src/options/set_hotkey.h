// CSetHotkey: the small dialog in which the user presses a new key
// combination for a global hot key. The caller sets the key and modifiers
// (RegisterHotKey's bits: 1 Alt, 2 Control, 4 Shift, 8 Windows) before it
// opens; after OK they hold the combination pressed, and the key name its
// text.
#pragma once

#include "afx/afxdlg.h"
#include "afx/afxstr.h"

// The keyboard layout's name of one key (empty when it has none); an
// extended key is one of the keys doubled on the keyboard's right side.
CString NameOfKey(unsigned nVirtualKey, bool bExtended);

class CSetHotkey : public CDialog {
 public:
  explicit CSetHotkey(CWnd* pParent = nullptr);

  unsigned short m_nVirtualKey = 0;
  unsigned short m_nModifiers = 0;
  CString m_strKeyName;

  // The hot-key control counts Shift as 1 and Alt as 4, RegisterHotKey the
  // other way round; the exchange is its own inverse. Values above 15 are
  // no combination of the four and pass unchanged.
  static unsigned short SwapAltAndShift(unsigned short nFlags);
  // The control's name of a combination: the modifiers' key names, then
  // the key's, joined by " + ".
  static CString KeyName(unsigned short nVirtualKey, unsigned short nControlFlags);

  static constexpr int kHotKeyId = 1237;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnTakeControls(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
