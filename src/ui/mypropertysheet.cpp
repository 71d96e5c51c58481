#include "ui/mypropertysheet.h"

#include "shell/resourcestrings.h"
#include "ui/uires.h"

namespace {

struct TExtraButton {
  UINT nID;
  UINT nTextID;
  RECT rect;  // in the sheet's client pixels
};

// The code-received and resend buttons share the left of the bottom row:
// a page shows one of them at a time.
const TExtraButton kExtraButtons[] = {
    {CMyPropertySheet::eCodeReceivedButton, IDS_WIZARD_CODE_RECEIVED, {10, 265, 196, 288}},
    {CMyPropertySheet::eResendButton, IDS_WIZARD_RESEND, {10, 265, 105, 288}},
    {CMyPropertySheet::eHelpButton, IDS_WIZARD_HELP, {105, 265, 180, 288}},
};

}  // namespace

CMyPropertySheet::CMyPropertySheet() = default;

CMyPropertySheet::~CMyPropertySheet() {
  delete m_pResendButton;
  delete m_pCodeReceivedButton;
  delete m_pHelpButton;
}

void CMyPropertySheet::SetWizardData(int nMethod, void* pService, void* pOwner, void* pContact,
                                     const CString& strNumber, int nNumberType, const CString& strSecondText) {
  m_nMethod = nMethod;
  m_pService = pService;
  m_pOwner = pOwner;
  m_pContact = pContact;
  m_strNumber = strNumber;
  m_nNumberType = nNumberType;
  m_strSecondText = strSecondText;
  m_bFlag = false;
}

void CMyPropertySheet::SetChildText(int nID, LPCTSTR pszText) {
  if (CWnd* pButton = GetDlgItem(nID)) pButton->SetWindowText(pszText);
}

void CMyPropertySheet::AddButton(CButton*& pButton, UINT nID) {
  if (!pButton) {
    const TExtraButton* pSpec = nullptr;
    for (const TExtraButton& button : kExtraButtons)
      if (button.nID == nID) pSpec = &button;
    pButton = new CButton;
    if (!pSpec || !pButton->Create(LoadResourceString(pSpec->nTextID), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   pSpec->rect, this, nID)) {
      delete pButton;
      pButton = nullptr;
      return;
    }
    pButton->SetFont(GetFont(), FALSE);
  }
  pButton->SetState(FALSE);
  pButton->ShowWindow(SW_SHOW);
}

BOOL CMyPropertySheet::ShowButton(CButton* pButton, int nCmdShow) {
  if (!pButton) return 0;
  pButton->SetState(FALSE);
  return pButton->ShowWindow(nCmdShow);
}
