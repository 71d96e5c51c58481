/*
 * Sets up and runs the wizard, and gives its pages their common helpers for texts, buttons,
 * pictures and layout. RunVerifyWizard loads the sheet with the mode, number, code, services and
 * profile before the modal loop, since the pages read them from there. Afterwards it keeps and
 * sends the result only if Finish came with the verified mark set.
 */
#include "account/verify_wizard.h"

#include <cstdarg>

#include "account/verify_code_page.h"
#include "account/verify_number_page.h"
#include "account/verify_result_page.h"
#include "shell/translationset.h"
#include "ui/gdiimagectrl.h"

namespace {

constexpr UINT kNextText = 844;
constexpr UINT kBackText = 177;
constexpr UINT kFinishText = 843;
constexpr UINT kCancelText = 400;
// The sheet, owned by the window that started it.
class CVerifySheet : public CMyPropertySheet {
 public:
  explicit CVerifySheet(HWND hParent) { m_pParentWnd = hParent ? CWnd::FromHandle(hParent) : nullptr; }
};

}  // namespace

BEGIN_MESSAGE_MAP(CVerifyPage, CPropertyPage)
  ON_MESSAGE(kVerifyPageOpenedMessage, OnOpened)
END_MESSAGE_MAP()

BOOL CVerifyPage::OnSetActive() {
  m_bOpening = true;
  // Posted, not sent, so that m_bOpening stays true until the activation under way has returned to
  // the message loop; the focus set meanwhile can then be told from the user's own.
  PostMessage(kVerifyPageOpenedMessage);
  return CPropertyPage::OnSetActive();
}

LRESULT CVerifyPage::OnOpened(WPARAM, LPARAM) {
  m_bOpening = false;
  return 0;
}

BOOL CVerifyPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  TranslateWindow(this, false);
  m_pKernel = Data().Services().pKernel;
  return TRUE;
}

CString CVerifyPage::Text(UINT nId) const { return Data().Services().fnText(nId); }

// The arguments must match the placeholders of the string with this id in type and order, as
// nothing checks them; strings are passed through GetString().
CString CVerifyPage::Format(UINT nId, ...) const {
  const CString strFormat = Text(nId);
  va_list args;
  va_start(args, nId);
  CString strText;
  strText.FormatV(strFormat, args);
  va_end(args);
  return strText;
}

void CVerifyPage::SetButtonCaptions() {
  CMyPropertySheet* pSheet = Sheet();
  pSheet->SetNextText(Text(kNextText));
  pSheet->SetBackText(Text(kBackText));
  pSheet->SetFinishText(Text(kFinishText));
  pSheet->SetCancelText(Text(kCancelText));
}

void CVerifyPage::ShowPicture(int nControl, UINT nPicture) {
  // FromHandlePermanent finds only controls already attached to an object, so the page must
  // subclass the picture first; otherwise the call does nothing. The cast is unchecked: the
  // control must be a CGdiImageCtrl.
  auto* pPicture = static_cast<CGdiImageCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, nControl)));
  if (!pPicture) return;
  m_shownPictures[nControl] = nPicture;
  if (nPicture == 0) {
    pPicture->Clear();
    return;
  }
  pPicture->LoadFromResource(nPicture, "PNG");
  pPicture->ShowWindow(SW_SHOW);
}

void CVerifyPage::ShowItem(int nId, bool bShow) {
  if (HWND hItem = ::GetDlgItem(m_hWnd, nId)) ::ShowWindow(hItem, bShow ? SW_SHOW : SW_HIDE);
}

// The rectangle comes in screen coordinates and is mapped to the page's, which SetWindowPos
// expects for a child. Changes add up over calls, so callers must guard against repeats.
void CVerifyPage::MoveItem(int nId, int nDx, int nDy, int nDWidth, int nDHeight) {
  HWND hItem = ::GetDlgItem(m_hWnd, nId);
  if (!hItem) return;
  RECT rc;
  ::GetWindowRect(hItem, &rc);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
  ::SetWindowPos(hItem, nullptr, rc.left + nDx, rc.top + nDy, rc.right - rc.left + nDWidth,
                 rc.bottom - rc.top + nDHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

int RunVerifyWizard(const TVerifyServices& services, HWND hParent, int nMode, const CString& strNumber,
                    int nNumberType, CContact& profile, bool* pProfileStored) {
  // The sheet keeps a pointer to this copy, so it must outlive DoModal.
  TVerifyServices shared = services;
  CString strCode;
  if (nMode == eVerifyByCallBack && shared.fnMakeCode) strCode = shared.fnMakeCode(strNumber);
  CVerifySheet sheet(hParent);
  // Only the no-caller-ID offer lets a page make a call-back code itself.
  void* pOwner = nMode == eVerifyNoCallerId && shared.fnMakeCode ? &shared : nullptr;
  sheet.SetWizardData(nMode, &shared, pOwner, &profile, strNumber, nNumberType, strCode);
  sheet.SetWizardMode();
  sheet.m_psh.dwFlags &= ~DWORD(PSH_HASHELP);
  CVerifyWizard1 page1;
  CVerifyWizard2 page2;
  CVerifyWizard3 page3;
  for (CPropertyPage* pPage : {static_cast<CPropertyPage*>(&page1), static_cast<CPropertyPage*>(&page2),
                               static_cast<CPropertyPage*>(&page3)}) {
    pPage->m_psp.dwFlags &= ~DWORD(PSP_HASHELP);
    sheet.AddPage(pPage);
  }
  const INT_PTR nResult = sheet.DoModal();
  // Read before the return below, so the caller learns it even after a cancel.
  if (pProfileStored) *pProfileStored = page2.ProfileStored();
  if (nResult != ID_WIZFINISH || !sheet.GetFlag()) return int(nResult);
  // Number and type are taken from the sheet, not the parameters, because a page may have replaced
  // them through Set.
  const CVerifySheetData data(&sheet);
  if (shared.fnKeepCallerId) shared.fnKeepCallerId(data.Number(), data.NumberType() == kVerifyNumberMobile);
  if (shared.pKernel) shared.pKernel->SendUserInfo(profile);
  return kVerifyWizardVerified;
}
