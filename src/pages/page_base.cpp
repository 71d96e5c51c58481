/*
 * Carries the behaviour the pages have in common: the path of a message, tooltips and charge
 * replies. A message goes to the main window's shortcuts, then to the page's own hook, then to the
 * tooltip and last to the skinned dialog. Tooltip texts are fetched when a tip is about to show,
 * through GetToolTipText, so a page can compute them late.
 */
#include "pages/page_base.h"

#include <memory>

#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "signalling/message.h"

// The range spans all ids because a tool registered by window sends its window handle as the id,
// which can be any number.
BEGIN_MESSAGE_MAP(CPageBase, CSkinDialog)
  ON_WM_CLOSE()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipNeedText)
END_MESSAGE_MAP()

CPageBase::CPageBase(UINT nTemplateId, const TPageServices& services)
    : CSkinDialog(nTemplateId, false), m_services(services) {}

BOOL CPageBase::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  TranslateWindow(this, false);
  return TRUE;
}

// TRUE ends the handling, so a message taken by a shortcut or by the page reaches neither the
// tooltip nor the controls.
BOOL CPageBase::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_services.fnHandleShortcut && m_services.fnHandleShortcut(pMsg)) return TRUE;
  if (PreTranslatePageMessage(pMsg)) return TRUE;
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  return CSkinDialog::PreTranslateMessage(pMsg);
}

// Has to run before the first AddToolTip, which does nothing without the tooltip window. Setting a
// maximum width is what makes a tooltip honour line breaks; 10000 pixels keeps it from wrapping
// lines by itself.
void CPageBase::EnableToolTipTable() {
  m_toolTip.Create(this, TTS_ALWAYSTIP);
  m_toolTip.Activate(TRUE);
  m_toolTip.SetMaxTipWidth(10000);
}

// The tool gets a callback in place of a text, so the tip asks OnToolTipNeedText each time. An id
// the dialog lacks is ignored.
void CPageBase::AddToolTip(UINT nControlId, const CString& strText) {
  CWnd* pControl = GetDlgItem(int(nControlId));
  if (!pControl || !m_toolTip.m_hWnd) return;
  m_toolTexts[nControlId] = strText;
  m_toolTip.AddTool(pControl, LPSTR_TEXTCALLBACKA);
}

BOOL CPageBase::OnToolTipNeedText(UINT, NMHDR* pHeader, LRESULT* pResult) {
  auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(pHeader);
  // With this flag idFrom is a window handle, which the next line turns into the control id;
  // without it there is no window to look up.
  if (!(pInfo->uFlags & TTF_IDISHWND)) return FALSE;
  const UINT nControlId = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(pHeader->idFrom)));
  m_strToolTip = GetToolTipText(nControlId);
  pInfo->lpszText = const_cast<LPSTR>(m_strToolTip.GetString());
  if (pResult) *pResult = 0;
  return FALSE;
}

CString CPageBase::GetToolTipText(UINT nControlId) const {
  auto it = m_toolTexts.find(nControlId);
  return it != m_toolTexts.end() ? it->second : CString();
}

void CPageBase::TakeChargeReply(CChargeInfoRequest& request, WPARAM wParam, LPARAM lParam,
                                const std::function<void(uint32_t)>& fnCancel,
                                const std::function<CString(int64_t)>& fnFormatMoney, TChargeFormat pfnFormat) {
  // Takes ownership first, so the reply is freed whichever way the method ends. lParam must hold a
  // reply made with new that nobody else deletes.
  std::unique_ptr<CVoipSignalingMessageV2> reply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  TChargeTextTools tools;
  tools.fnLoadString = [](uint32_t nId) { return LoadResourceString(nId); };
  // Captured by reference, so the tools are good only during this call. Without a formatter the
  // bare amount is shown: 1250 becomes "1250".
  tools.fnFormatMoney = [&fnFormatMoney](int64_t nAmount) {
    if (fnFormatMoney) return fnFormatMoney(nAmount);
    CString strAmount;
    strAmount.Format("%lld", static_cast<long long>(nAmount));
    return strAmount;
  };
  auto cancel = [&fnCancel](uint32_t nId) {
    if (fnCancel) fnCancel(nId);
  };
  auto format = [&tools, pfnFormat](const CVoipSignalingMessageV2* pReply) { return pfnFormat(pReply, tools); };
  // Switching the tip off and on makes it ask for its text again, now with the price.
  if (request.TakeReply(uintptr_t(wParam), std::move(reply), cancel, format) && m_toolTip.m_hWnd) {
    m_toolTip.Activate(FALSE);
    m_toolTip.Activate(TRUE);
  }
}
