// The main window's notices above the taskbar: the unread queued messages
// shown one after the other, and clicks on the missed-call and history
// notices.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/taskbar_wnd.h"
#include "records/history_store.h"
#include "records/queued_message.h"

void CPhonaroDlg::ShowNextQueuedMessage() {
  if (!m_pKernel) return;
  uint32_t nEntry = 0;
  CQueuedMessage* pMessage = m_pKernel->GetHistoryStore().GetFirstUnreadQueuedMessage(nEntry);
  if (!pMessage) return;
  m_pMessagePopup->ShowMessage(pMessage->m_strSender, pMessage->m_strText);
  m_nShownMessageId = int32_t(nEntry);
}

// A click on a notice of the window: the message shown is read, the next
// one follows.
void CPhonaroDlg::OnNoticeClicked() {
  if (m_pKernel && m_nShownMessageId > 0) m_pKernel->GetHistoryStore().MarkQueuedMessageRead(uint32_t(m_nShownMessageId));
  ShowNextQueuedMessage();
}

bool CPhonaroDlg::HandleNoticeClick(MSG* pMsg) {
  const bool bLeft = pMsg->message == WM_LBUTTONDOWN;
  const bool bRight = pMsg->message == WM_RBUTTONDOWN;
  if (m_pMissedCallsPopup->GetSafeHwnd() && pMsg->hwnd == m_pMissedCallsPopup->GetSafeHwnd() && (bLeft || bRight)) {
    m_services.pProfile->WriteNumber("CallHistory\\" + m_settings.m_strUserName, "Missed Calls", 0);
    if (bLeft) {
      m_nPageBeforeCall = -1;
      ShowPage(ePageHistory);
      ShowMainWindow();
    }
    m_bMissedCallsPending = false;
    m_pMissedCallsPopup->HidePopup();
    OnNoticeClicked();
    return true;
  }
  if (m_pHistoryPopup->GetSafeHwnd() && pMsg->hwnd == m_pHistoryPopup->GetSafeHwnd() && (bLeft || bRight)) {
    if (bLeft) {
      ShowPage(ePageHistory);
      ShowMainWindow();
    }
    m_pHistoryPopup->HidePopup();
    return true;
  }
  return false;
}
