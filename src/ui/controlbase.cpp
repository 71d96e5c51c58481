#include "ui/controlbase.h"

#include "afx/afxexcept.h"
#include "afx/afxmodule.h"
#include "shell/resourcestrings.h"

namespace {

constexpr int kMaxTipWidth = 400;

}  // namespace

void RegisterControlClass(LPCTSTR pszClassName) {
  WNDCLASS wc = {};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;  // the class layer subclasses each window it creates or attaches
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = pszClassName;
  if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
}

CCustomCtrl::CCustomCtrl(LPCTSTR pszClassName) : m_strClassName(pszClassName) { RegisterControlClass(pszClassName); }

CControlBase::CControlBase(LPCTSTR pszClassName) : m_strClassName(pszClassName) {
  RegisterControlClass(pszClassName);
}

BOOL CControlBase::Create(CWnd* pParent, const RECT& rect, UINT nID, DWORD dwStyle) {
  return CWnd::Create(m_strClassName, "", dwStyle, rect, pParent, nID);
}

void CControlBase::EnsureToolTip() {
  if (m_toolTip.m_hWnd || !m_hWnd) return;
  if (!m_toolTip.Create(this, TTS_ALWAYSTIP)) return;
  m_toolTip.Activate(FALSE);
  m_toolTip.SetMaxTipWidth(kMaxTipWidth);
}

void CControlBase::SetToolTip(LPCTSTR pszText, BOOL bActivate) {
  if (!pszText) return;
  EnsureToolTip();
  if (!m_toolTip.m_hWnd) return;
  if (m_toolTip.GetToolCount() == 0) {
    CRect rcClient;
    GetClientRect(&rcClient);
    m_toolTip.AddTool(this, pszText, &rcClient, UINT_PTR(GetDlgCtrlID()));
  }
  m_toolTip.UpdateTipText(pszText, this, UINT_PTR(GetDlgCtrlID()));
  m_toolTip.Activate(bActivate);
}

void CControlBase::SetToolTip(UINT nIDText, BOOL bActivate) {
  const CString strText = LoadResourceString(nIDText);
  if (!strText.IsEmpty()) SetToolTip(strText, bActivate);
}

void CControlBase::ActivateToolTip(BOOL bActivate) {
  if (m_toolTip.m_hWnd && m_toolTip.GetToolCount() > 0) m_toolTip.Activate(bActivate);
}

BOOL CControlBase::PreTranslateMessage(MSG* pMsg) {
  EnsureToolTip();
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}
