// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "dialogs/chat_windows.h"

#include "dialogs/chat_notices.h"
#include "kernel/kernel.h"
#include "kernel/kernel_session_host.h"
#include "shell/applog.h"

// A user's open window is reused as it is, whatever bSupport says; only a newly made one has its
// sessions brought up here.
CChatDlg* CChatWindows::OpenChat(const CString& strUserName, bool bSupport) {
  if (CChatDlg* pOpen = m_list.FindByUser(strUserName)) return Show(pOpen);
  auto* pWindow = new CChatDlg(WindowServices(), strUserName, bSupport);
  // The window joins the list only once it has been created, so a failed one can be deleted here
  // without leaving a dangling pointer in m_list.
  if (!pWindow->CreateChat()) {
    delete pWindow;
    return nullptr;
  }
  m_list.Add(pWindow);
  // This must follow Add: OnSessionNotice routes to the windows in m_list, and a window not yet
  // there could not be matched with notices of its own sessions.
  pWindow->Sessions().BringUpSessions();
  return Show(pWindow);
}

CChatDlg* CChatWindows::Show(CChatDlg* pWindow) {
  pWindow->ShowWindow(SW_SHOW);
  pWindow->SetForegroundWindow();
  return pWindow;
}

// The own names are read at the moment a window is made. pLink and fnClosed carry this object's
// bare address, so it must outlive every use a window makes of them.
TChatWindowServices CChatWindows::WindowServices() {
  TChatWindowServices services;
  services.pLink = this;
  services.pHistory = m_services.pHistory;
  services.pClock = m_services.pClock;
  if (m_services.pKernel) {
    services.strOwnUserName = m_services.pKernel->GetUserName();
    services.strOwnDisplayName = m_services.pKernel->GetOwnDisplayName();
    if (services.strOwnDisplayName.IsEmpty()) services.strOwnDisplayName = services.strOwnUserName;
  }
  services.strSupportLabel = m_services.strSupportLabel;
  services.fnObserveKernel = m_services.fnObserveKernel;
  services.fnStartCall = m_services.fnStartCall;
  services.fnClosed = [this](CChatDlg* pWindow) { m_list.Remove(pWindow); };
  return services;
}

// True says only that the session was of a chat kind, not that a window took the notice.
bool CChatWindows::OnSessionNotice(uint32_t nCode, const TSessionNotify& notify) {
  if (notify.nSessionType != ChatNotice::kKindChat && notify.nSessionType != ChatNotice::kKindSupportChat) return false;
  RouteChatSessionNotice(*this, m_list.Windows(), nCode, notify.nSessionId, notify.pMessage);
  return true;
}

bool CChatWindows::StartSession(uint32_t nKind, const CString& strUserName, int32_t& nId) {
  // Set first so that nId is defined even when there is no session host.
  nId = -1;
  if (m_services.pSessions == nullptr) return false;
  return m_services.pSessions->StartOutbound(nKind, strUserName, m_services.hNoticeWindow,
                                             m_services.nNoticeMessage, nId);
}

bool CChatWindows::SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) {
  return m_services.pKernel && m_services.pKernel->SendSessionMessage(nId, message);
}

void CChatWindows::CloseSession(int32_t nId, int32_t nReason) {
  if (m_services.pKernel) m_services.pKernel->CloseSession(nId, nReason);
}

bool CChatWindows::GetPeerUserName(int32_t nId, CString& strName) {
  return m_services.pKernel && m_services.pKernel->GetPeerUserName(nId, strName);
}

CString CChatWindows::GetPeerDisplayName(int32_t nId) {
  CString strName;
  if (m_services.pKernel) m_services.pKernel->GetSessionPeerName(nId, strName);
  return strName;
}

uint32_t CChatWindows::GetSessionKind(int32_t nId) {
  if (m_services.pSessions == nullptr || m_services.pKernel == nullptr) return 0;
  // The kernel's lock is held until the return because pSession is a bare pointer that is still
  // read after the lookup. The result 0 covers an unknown session as well as a missing kernel or
  // host.
  CSingleLock lock(m_services.pKernel->GetLock(), TRUE);
  CP2PSession* pSession = m_services.pSessions->FindSession(nId);
  return pSession ? pSession->GetSessionType() : 0;
}

bool CChatWindows::ChatsOnlyFromContacts() {
  // An unset callback counts as no restriction.
  return m_services.fnChatsOnlyFromContacts && m_services.fnChatsOnlyFromContacts();
}

bool CChatWindows::IsContact(const CString& strUserName) {
  if (m_services.pKernel == nullptr) return false;
  int32_t nKind = 0;
  return m_services.pKernel->GetContactStore().Exists(strUserName, nKind);
}

void CChatWindows::AcceptSession(int32_t nId) {
  if (m_services.pKernel) m_services.pKernel->AcceptSession(nId);
}

void CChatWindows::RejectSession(int32_t nId, int32_t nReason) {
  if (m_services.pKernel) m_services.pKernel->RejectSession(nId, nReason);
}

// Works like OpenChat for a session that already exists: the window is built from the session id,
// and the list is not searched first.
IChatWindow* CChatWindows::CreateChatWindow(int32_t nId, bool bSupport) {
  auto* pWindow = new CChatDlg(WindowServices(), nId, bSupport);
  if (!pWindow->CreateChat()) {
    delete pWindow;
    return nullptr;
  }
  m_list.Add(pWindow);
  pWindow->Sessions().BringUpSessions();
  Show(pWindow);
  return pWindow;
}

// The text is passed as an argument, so a percent sign in it is not read as a format.
void CChatWindows::LogLine(const CString& strLine) { ::LogLine("%s", strLine.GetString()); }
