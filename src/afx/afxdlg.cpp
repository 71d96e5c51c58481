#include "afx/afxdlg.h"

#include "afx/afxdd.h"
#include "afx/afxmodule.h"
#include "afx/afxthread.h"
#include "afx/afxwinapp.h"

namespace {

// Command ids above this come from menus and accelerators, not controls.
constexpr UINT kFirstCommandId = 0x8000;
constexpr UINT kFirstSystemCommandId = 0xF000;

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM) {
  if (nMsg != WM_INITDIALOG) return FALSE;
  auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  return pDialog ? pDialog->OnInitDialog() : TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR pszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(pszTemplateName), m_pParentWnd(pParentWnd) {}

LPCDLGTEMPLATE CDialog::FindTemplate() const {
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (!m_lpszTemplateName) return nullptr;
  HINSTANCE hInstance = AfxGetResourceHandle();
  HRSRC hResource = ::FindResourceA(hInstance, m_lpszTemplateName, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  HGLOBAL hTemplate = hResource ? ::LoadResource(hInstance, hResource) : nullptr;
  return hTemplate ? static_cast<LPCDLGTEMPLATE>(::LockResource(hTemplate)) : nullptr;
}

HWND CDialog::FindModalOwner() const {
  HWND hWnd = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!hWnd) {
    CWnd* pMainWnd = AfxGetMainWnd();
    hWnd = pMainWnd ? pMainWnd->m_hWnd : ::GetActiveWindow();
  }
  // The owner is the top-level window of whatever was given.
  while (hWnd && (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return hWnd;
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd, HINSTANCE hInstance) {
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamA(hInstance, pTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                           &AfxDlgProc, 0);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  return hWnd != nullptr;
}

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATE pTemplate = FindTemplate();
  if (!pTemplate) return -1;
  HWND hWndOwner = FindModalOwner();
  const BOOL bEnableOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
  if (bEnableOwner) ::EnableWindow(hWndOwner, FALSE);

  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateDlgIndirect(pTemplate, CWnd::FromHandle(hWndOwner), AfxGetResourceHandle())) {
    // OnInitDialog may already have ended the dialog.
    if (m_nFlags & WF_CONTINUEMODAL) {
      DWORD dwFlags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) dwFlags |= MLF_NOIDLEMSG;
      RunModalLoop(dwFlags);
    }
    if (m_hWnd)
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  // The owner is enabled before the dialog goes, so that it is the window
  // that becomes active.
  if (bEnableOwner) ::EnableWindow(hWndOwner, TRUE);
  if (hWndOwner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndOwner);
  DestroyWindow();
  return m_nModalResult;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = pTemplate;
  m_lpszTemplateName = nullptr;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return pTemplate != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCTSTR pszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = pszTemplateName;
  m_lpDialogTemplate = nullptr;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  LPCDLGTEMPLATE pTemplate = FindTemplate();
  return pTemplate && CreateIndirect(pTemplate, m_pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd) {
  if (pParentWnd) m_pParentWnd = pParentWnd;
  CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  return CreateDlgIndirect(pTemplate, pParent, AfxGetResourceHandle());
}

void CDialog::EndDialog(int nResult) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  if (!dx.m_bFailed) return TRUE;
  if (bSaveAndValidate && dx.m_idLastControl) {
    HWND hWndControl = ::GetDlgItem(m_hWnd, dx.m_idLastControl);
    if (hWndControl) {
      ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndControl), 1);
      if (dx.m_bEditLastControl) ::SendMessageA(hWndControl, EM_SETSEL, 0, -1);
    }
  }
  return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Keys of this dialog and its controls: Tab, arrows, Enter, Escape and
  // mnemonics work as in any dialog.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID < kFirstCommandId ||
      nID >= kFirstSystemCommandId)
    return FALSE;
  CWinThread* pThread = AfxGetThread();
  return pThread && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int AfxMessageBox(LPCTSTR pszText, UINT nType, UINT) {
  HWND hWndOwner = ::GetActiveWindow();
  if (hWndOwner) hWndOwner = ::GetLastActivePopup(hWndOwner);
  CWinApp* pApp = AfxGetApp();
  return ::MessageBoxA(hWndOwner, pszText, pApp ? pApp->m_pszAppName : nullptr, nType);
}
