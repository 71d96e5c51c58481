// CChildDlgNumpad: the dial pad page. Twelve keys; a key press plays the
// key's tone (and sends it as DTMF to the connected call) and then appends
// its character to the main window's dial box. The page keeps no number.
#pragma once

#include <functional>

#include "pages/page_base.h"

// What the dial pad asks of the main window, besides the page services.
struct TDialPadServices {
  std::function<void(char)> fnPlayDtmfKey;
  std::function<void(const CString&)> fnAppendToDialBox;
};

class CChildDlgNumpad : public CPageBase {
 public:
  CChildDlgNumpad(const TPageServices& page, const TDialPadServices& services);

  bool LoadSkin(CSkinDocument& document);

 protected:
  BOOL OnInitDialog() override;
  void OnKey(UINT nControlId);
  DECLARE_MESSAGE_MAP()

 private:
  TDialPadServices m_dialPad;
};
