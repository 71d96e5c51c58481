// The main window's side of the chats: the chat windows are made once the
// kernel is up, the contacts page and the chat port open them, the kernel's
// events reach every open chat window, and the P2P sessions' notices are
// routed (chats) or answered (other kinds) here.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "mainwnd/main_wnd_chats.h"

#include <memory>

#include "dialogs/chat_notices.h"
#include "dialogs/dialogsres.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/ports/main_window_messages.h"
#include "p2p/p2p_session.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "version.h"

namespace {

// Sessions of other kinds than chats and display pictures are refused so.
constexpr int32_t kRefusedUnknownKind = 24;
// Received contacts go to the received-contacts wizard; while it shows
// they are refused so.
constexpr int32_t kRefusedNoImport = 2;
// An outbound session the peer's client could not take.
constexpr uint32_t kResultOldClient = 13;

}  // namespace

CMainWndChats::CMainWndChats(TChatWindowsServices services, TChatHistoryServices history)
    : m_history(std::move(history)), m_windows(WithHistory(std::move(services), m_history)) {}

TChatWindowsServices CMainWndChats::WithHistory(TChatWindowsServices services, CChatHistory& history) {
  services.pHistory = &history;
  services.pClock = &Zel::Calls::SystemCalendarClock();
  return services;
}

void CPhonaroDlg::CreateChats() {
  if (m_pChats || !m_pKernel) return;
  TChatWindowsServices services;
  services.pKernel = m_pKernel;
  services.pSessions = m_services.pSessions;
  services.hNoticeWindow = m_hWnd;
  services.nNoticeMessage = MainWindowMessages::kSession;
  services.strSupportLabel = CString(PHONARO_PRODUCT_NAME) + " Support staff";
  services.fnChatsOnlyFromContacts = [this] { return m_settings.m_nAllowChats == 1; };
  services.fnObserveKernel = [this](HWND hWnd, bool bAdd) {
    m_pKernel->RegisterObserver(bAdd, hWnd, CChatDlg::kKernelState);
    // A window opened while logged on starts usable.
    if (bAdd && m_pKernel->IsLoggedOn()) ::PostMessageA(hWnd, CChatDlg::kKernelState, CChatDlg::kStateLoggedOn, 0);
  };
  // The chat window's Call button calls each partner by user name.
  services.fnStartCall = [this](const CString& strUserName) {
    if (m_pCallParts) m_pCallParts->CallPort().StartCall(ECallDestination::eUser, strUserName);
  };
  TChatHistoryServices history;
  history.fnDataFolder = GetKernelDataFolder;
  m_pChats = std::make_unique<CMainWndChats>(services, history);
}

void CPhonaroDlg::OpenChat(const CString& strUserName, bool bSupport) {
  if (!m_pChats) return;
  if (m_services.pSettingsHost) m_pChats->History().SetKeepHistory(m_services.pSettingsHost->GetKeepChatHistory());
  if (!m_pChats->Windows().OpenChat(strUserName, bSupport))
    LogLine("The chat with %s could not be opened", strUserName.GetString());
}

void CPhonaroDlg::ForwardKernelEventToChats(WPARAM wParam, LPARAM lParam) {
  if (m_pChats) m_pChats->Windows().List().SendToAll(CChatDlg::kKernelEvent, wParam, lParam);
}

LRESULT CPhonaroDlg::OnSessionEvent(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<TSessionNotify> pNotify(reinterpret_cast<TSessionNotify*>(lParam));
  std::unique_ptr<CVoipSignalingMessageV2> pMessage(pNotify ? pNotify->pMessage : nullptr);
  if (!pNotify) return 0;
  const uint32_t nCode = uint32_t(wParam);
  LogLine("SESSION[%d]: uiMessage=%d ", int(pNotify->nSessionId), int(nCode));
  if (m_pChats) {
    if (m_services.pSettingsHost) m_pChats->History().SetKeepHistory(m_services.pSettingsHost->GetKeepChatHistory());
    if (m_pChats->Windows().OnSessionNotice(nCode, *pNotify)) return 0;
  }
  if (pNotify->nSessionType == CP2PSession::eTypePictures) {
    if (nCode == ChatNotice::kOffered) AnswerPictureSession(pNotify->nSessionId);
    return 0;
  }
  const bool bContacts = pNotify->nSessionType == CP2PSession::eTypeContacts;
  if (nCode == ChatNotice::kOffered && m_pKernel) {
    // Contacts sessions are taken while the received-contacts wizard is
    // free; chats are answered above, any other kind is refused.
    if (bContacts && m_pImportParts && m_pImportParts->CanReceiveContacts())
      m_pKernel->AcceptSession(pNotify->nSessionId);
    else
      m_pKernel->RejectSession(pNotify->nSessionId, bContacts ? kRefusedNoImport : kRefusedUnknownKind);
  } else if (nCode == CP2PSession::eNotifyContacts && bContacts && pMessage && m_pImportParts && m_pKernel) {
    CString strSender;
    m_pKernel->GetPeerUserName(pNotify->nSessionId, strSender);
    m_pImportParts->OnContactsReceived(strSender, *pMessage);
  } else if (nCode == CP2PSession::eNotifyOutboundFailed && pMessage &&
             pMessage->IsPresent(CVoipSignalingMessageV2::eResultV1) &&
             pMessage->m_ieResultV1.nCode == kResultOldClient) {
    AfxMessageBox(LoadResourceString(IDS_SEND_OLD_CLIENT), MB_OK | MB_ICONINFORMATION);
  }
  return 0;
}
