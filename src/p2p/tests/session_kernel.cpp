/*
 * Runs a signalling client for session tests and records what its sessions announce. Messages,
 * channel events and link events arrive through callbacks on the harness, timer expiries through
 * OnTimer, and each is passed to the session found on the channel concerned. A session's id is its
 * channel number, so FindSession serves both the routing and the test-facing calls. Sessions
 * report back by posting to a message-only window, whose own thread stores the notifications for
 * tests to wait on. The harness lock covers session lookup and use in the test-facing calls and
 * the timer path, while separate mutexes cover the recorded lists.
 */
#include "p2p/tests/session_kernel.h"

namespace p2ptest {

// --- The notification window ------------------------------------------------------

CNotificationSink::CNotificationSink() {
  // Manual-reset and initially unset, so it stays signalled once Run has set it.
  m_hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([this] { Run(); });
  // The window is created on the new thread, so without this wait Window() could be read before
  // the handle exists. The wait gives up after 30 seconds.
  WaitForSingleObject(m_hReady, 30000);
}

// DestroyWindow works only on the thread that created the window, so the close is posted rather
// than done here. WM_CLOSE leads to WM_DESTROY, which posts the quit message that ends the loop in
// Run and lets join return.
CNotificationSink::~CNotificationSink() {
  if (m_hWnd != nullptr) PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
  if (m_thread.joinable()) m_thread.join();
  CloseHandle(m_hReady);
}

void CNotificationSink::Run() {
  static const char kClass[] = "PhonaroSessionTestSink";
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassA(&windowClass);  // a second sink finds it registered
  // The last argument carries this object to WM_NCCREATE, where WindowProc stores it with the
  // window.
  m_hWnd = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), this);
  // Signalled even when window creation failed, so the constructor does not sit out its timeout;
  // the loop below is then skipped and the thread ends.
  SetEvent(m_hReady);
  MSG message;
  while (m_hWnd != nullptr && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
}

LRESULT CALLBACK CNotificationSink::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage == WM_NCCREATE) {
    SetWindowLongPtrA(hWnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    return TRUE;
  }
  // Null for messages that arrive before WM_NCCREATE; those fall through to the default handling.
  auto* pSelf = reinterpret_cast<CNotificationSink*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (nMessage == kMessage && pSelf != nullptr) {
    // The receiver owns the record and the message copy.
    std::unique_ptr<TSessionNotify> pNotify(reinterpret_cast<TSessionNotify*>(lParam));
    std::unique_ptr<CVoipSignalingMessageV2> pCopy(pNotify->pMessage);
    TNotification notification;
    notification.nCode = uint32_t(wParam);
    notification.nSessionId = pNotify->nSessionId;
    notification.nSessionType = pNotify->nSessionType;
    if (pCopy) {
      notification.nMessageType = pCopy->m_ieHeaderV2.nMessageType;
      notification.message = *pCopy;
    }
    // Pushed on the window's thread but read by test threads through Notifications().
    std::lock_guard<std::mutex> guard(pSelf->m_mutex);
    pSelf->m_notifications.push_back(notification);
    return 0;
  }
  if (nMessage == WM_CLOSE) {
    DestroyWindow(hWnd);
    return 0;
  }
  if (nMessage == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

// Returns a copy, so callers can walk the list while new notifications are still being added.
std::vector<TNotification> CNotificationSink::Notifications() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_notifications;
}

// nFrom is a cursor kept by the caller: entries passed over are not looked at again, whether they
// matched or not. With codes 5, 7, 5 and nFrom 0, waiting for 7 stops at index 1 and leaves nFrom
// at 2, so a following wait for 5 finds the last entry, not the first. A session id of -2 accepts
// notifications from any session. After a timeout the cursor stands past everything examined.
bool CNotificationSink::WaitFor(uint32_t nCode, size_t& nFrom, TNotification* pFound, int32_t nSessionId,
                                uint32_t nDeadlineMs) {
  return WaitUntil(
      [&] {
        const std::vector<TNotification> notifications = Notifications();
        for (; nFrom < notifications.size(); ++nFrom) {
          const TNotification& notification = notifications[nFrom];
          if (notification.nCode != nCode || (nSessionId != -2 && notification.nSessionId != nSessionId)) continue;
          if (pFound != nullptr) *pFound = notification;
          ++nFrom;
          return true;
        }
        return false;
      },
      nDeadlineMs);
}

// --- The client -------------------------------------------------------------------

CSessionClient::CSessionClient(const std::string& strUserName) : userName(strUserName) {
  harness.fnReceive = [this](uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer) {
    OnReceive(nKind, nChannel, pData, nLength, bFromPeer);
  };
  harness.fnChannelEvent = [this](int32_t nKind, int nChannel, const TP2PAddressInfo* pInfo) {
    if (CP2PSession* pSession = FindSession(nChannel)) pSession->OnNatEvent(nKind, pInfo);
  };
  harness.fnLinkEvent = [this](const TP2PDetEvent& event) {
    if (event.nCategory != TP2PDetEvent::eSarClosed || event.nChannel < 0 || event.nChannel >= kP2PChannels) return;
    if (CP2PSession* pSession = FindSession(event.nChannel)) pSession->OnTransportClosed(event.nReason);
  };
  m_timers.Start(OnTimer, this);
}

CSessionClient::~CSessionClient() {
  {
    // Sessions still on channels go with the client.
    CP2PLockScope lock(&harness.lock);
    for (int i = 0; i < kP2PChannels; ++i) {
      if (CP2PSession* pSession = FindSession(i)) delete pSession;
    }
  }
  m_timers.Stop();
  harness.itf.Shutdown();
}

bool CSessionClient::Start(const sockaddr_in& server, std::string& strWhy) {
  if (!harness.Init(CP2PConnection::eMethodUdp)) {
    strWhy = "the interface did not initialise";
    return false;
  }
  if (!harness.Connect(server, userName.c_str())) {
    strWhy = "no connect";
    return false;
  }
  // Key exchange comes before logon, and logon is not tried if it fails; whichever step fails
  // receives strWhy to fill in.
  return harness.KeyExchange(strWhy) && harness.Logon(strWhy);
}

// Scans the whole event list each time, so a result that came in before the call also counts. An
// error ends the wait only if its text contains "no respond"; other errors are passed over, yet
// still leave their kind in nKind, so nKind means something only when the result is true.
bool CSessionClient::WaitForNatResult(int32_t& nKind, uint32_t nDeadlineMs) {
  return WaitUntil(
      [&] {
        for (const CKernelHarness::TNatEvent& event : harness.NatEvents()) {
          if (event.nKind == eP2POk || event.nKind == eP2POkSwitchSocket || event.nKind == eP2PError) {
            nKind = event.nKind;
            if (event.nKind != eP2PError || event.strText.find("no respond") != std::string::npos) return true;
          }
        }
        return false;
      },
      nDeadlineMs);
}

void CSessionClient::Locked(const std::function<void()>& fn) {
  CP2PLockScope lock(&harness.lock);
  fn();
}

// Returns the new session's id, or -1 if it could not start, in which case the object is deleted
// here. After success no pointer is kept; the session is reached by id through FindSession.
int32_t CSessionClient::OpenSession(uint32_t nSessionType, const std::string& strPeer) {
  auto* pSession = new CP2PSession(this, sink.Window(), CNotificationSink::kMessage);
  int32_t nId = -1;
  if (!pSession->StartOutbound(nSessionType, strPeer.c_str(), strPeer.c_str(), nId, deletionDelayMs)) {
    delete pSession;
    return -1;
  }
  return nId;
}

// Gives -1 when no session is on that channel, so WaitForState with -1 waits for a session to
// disappear.
int32_t CSessionClient::SessionState(int32_t nId) {
  CP2PLockScope lock(&harness.lock);
  CP2PSession* pSession = FindSession(nId);
  return pSession != nullptr ? pSession->GetState() : -1;
}

bool CSessionClient::WaitForState(int32_t nId, int32_t nState, uint32_t nDeadlineMs) {
  return WaitUntil([&] { return SessionState(nId) == nState; }, nDeadlineMs);
}

bool CSessionClient::SendChat(int32_t nId, const std::string& strText) {
  // Held across both lookup and send, so a timer callback cannot act on the session in between.
  CP2PLockScope lock(&harness.lock);
  CP2PSession* pSession = FindSession(nId);
  if (pSession == nullptr) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_SESSION_DATA;
  message.m_ieGenericTextV1.strText = strText.c_str();
  message.SetPresent(CVoipSignalingMessageV2::eGenericTextV1);
  return pSession->SendMessage(message);
}

std::vector<std::string> CSessionClient::LogLines() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_log;
}

std::vector<int32_t> CSessionClient::IncomingSessions() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_incoming;
}

// --- Routing, as the kernel does it -----------------------------------------------

void CSessionClient::OnReceive(uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer) {
  // Kind 0x80 carries nothing to decode here: it only tells the session that its peer was heard,
  // and is dropped if it did not come from the peer. Of the rest, only kind 0x00 is decoded as a
  // message.
  if (nKind == 0x80) {
    if (bFromPeer)
      if (CP2PSession* pSession = FindSession(nChannel)) pSession->OnPeerPacket();
    return;
  }
  if (nKind != 0x00) return;
  CVoipSignalingMessageV2 message;
  if (!message.Decode(eContextReceived, pData, uint32_t(nLength), true)) {
    LogLine("undecodable message");
    return;
  }
  OnMessage(nChannel, message);
}

// A message without a channel is placed by its call id. If the sender did not originate the id, it
// is our own channel number and is used directly. Otherwise it is the peer's number, which is only
// meaningful together with the peer's client identifier, so the two are looked up as a pair. An
// identifier of 0x0000000500000007 is split into {5, 7}, high half first.
void CSessionClient::OnMessage(int nChannel, const CVoipSignalingMessageV2& message) {
  using M = CVoipSignalingMessageV2;
  int nTarget = nChannel;
  if (nTarget < 0 && message.IsPresent(M::eCallIdV1)) {
    const auto& callId = message.m_ieCallIdV1;
    if (!callId.bOriginator) {
      nTarget = int(callId.nId);
    } else {
      const uint64_t nClient = message.m_ieClientIdentifierV1.nId;
      const uint32_t anClient[2] = {uint32_t(nClient >> 32), uint32_t(nClient)};
      nTarget = harness.itf.FindChannelByPeer(anClient, int32_t(callId.nId));
    }
  }
  // Checked before the setup case, so a setup that resolves to an existing session goes to that
  // session instead of creating a second one.
  if (CP2PSession* pSession = FindSession(nTarget)) {
    // The hook runs first, so a test sees the offer before the session reacts to it.
    if (message.m_ieHeaderV2.nMessageType == MT_FILE_START && fnFileOffer) fnFileOffer(nTarget, message);
    pSession->OnMessage(message);
    return;
  }
  if (message.m_ieHeaderV2.nMessageType == MT_CALL_SETUP && message.IsPresent(M::eSessionTypeV1) &&
      message.m_ieSessionTypeV1.nValue != 1) {
    auto* pSession = new CP2PSession(this, sink.Window(), CNotificationSink::kMessage);
    // Has to be set before StartInbound, which is given the setup message to act on.
    if (bPictureVersionCheck && message.m_ieSessionTypeV1.nValue == CP2PSession::eTypePictures)
      pSession->SetMinimumPeerVersion(MinimumPicturePeerVersion());
    if (!pSession->StartInbound(message, 2000)) {
      delete pSession;
      return;
    }
    // Only sessions that started are recorded; a refused setup leaves no entry.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_incoming.push_back(pSession->m_nId);
  }
}

// --- IP2PSessionHost --------------------------------------------------------------

CP2PSession* CSessionClient::FindSession(int32_t nId) {
  if (nId < 0 || nId >= kP2PChannels) return nullptr;
  auto* pObject = static_cast<CSignalingObject*>(harness.itf.GetChannelObject(nId));
  return pObject != nullptr && pObject->m_nKind == CSignalingObject::eKindSession ? static_cast<CP2PSession*>(pObject)
                                                                                  : nullptr;
}

CString CSessionClient::CallDisplayName(int32_t nId) {
  CP2PSession* pSession = FindSession(nId);
  return pSession != nullptr ? pSession->GetPeerUserName() : CString();
}

void CSessionClient::ReleaseCallId(int32_t nId) {
  CP2PLockScope lock(&harness.lock);
  harness.itf.FreeChannel(nId, false);
}

// The key is kind, session id and timer number; OnTimer reads them back in that order, and
// KillSessionTimer must pass the same values.
void CSessionClient::SetSessionTimer(int32_t nId, uint32_t nTimer, uint32_t nDelayMs) {
  m_timers.SetTimer(eTimerSession, uint32_t(nId), nTimer, 0, nDelayMs, false);
}

void CSessionClient::KillSessionTimer(int32_t nId, uint32_t nTimer) {
  m_timers.KillTimer(eTimerSession, uint32_t(nId), nTimer, 0);
}

void CSessionClient::SetTransferTimer(CFileTransfer* pTransfer, uint32_t nDelayMs) {
  // Timer keys are 32-bit, so the pointer is split over two of them: 0x1A0002000 becomes
  // 0xA0002000 and 1, which OnTimer joins again.
  const uint64_t n = reinterpret_cast<uintptr_t>(pTransfer);
  // The set tells OnTimer which transfers still expect a timeout.
  m_transfersWithTimers.insert(pTransfer);
  m_timers.SetTimer(eTimerTransfer, uint32_t(n), uint32_t(n >> 32), 0, nDelayMs, false);
}

void CSessionClient::KillTransferTimer(CFileTransfer* pTransfer) {
  const uint64_t n = reinterpret_cast<uintptr_t>(pTransfer);
  m_transfersWithTimers.erase(pTransfer);
  m_timers.KillTimer(eTimerTransfer, uint32_t(n), uint32_t(n >> 32), 0);
}

void CSessionClient::OnTimer(void* pUser) {
  auto* pSelf = static_cast<CSessionClient*>(pUser);
  CP2PLockScope lock(&pSelf->harness.lock);
  uint32_t anKey[4];
  if (!pSelf->m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) return;
  if (anKey[0] == eTimerSession) {
    if (CP2PSession* pSession = pSelf->FindSession(int32_t(anKey[1]))) pSession->OnTimer(anKey[2]);
  } else if (anKey[0] == eTimerTransfer) {
    auto* pTransfer = reinterpret_cast<CFileTransfer*>(uintptr_t(uint64_t(anKey[2]) << 32 | anKey[1]));
    // The pointer is used only if it was still in the set, so a timeout for a transfer whose timer
    // was killed is ignored. Erasing before the call also means that a timer set again from within
    // OnAcceptTimeout keeps its new entry.
    if (pSelf->m_transfersWithTimers.erase(pTransfer) != 0) pTransfer->OnAcceptTimeout();
  }
}

void CSessionClient::LogLine(const char* pszText) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_log.emplace_back(pszText);
}

bool CSessionClient::GetAdapterIpAddress(uint32_t& nAddress) {
  // The address is in network byte order; zero means none was configured and yields 127.0.0.1.
  nAddress = adapterAddress != 0 ? adapterAddress : htonl(INADDR_LOOPBACK);
  return true;
}

bool CSessionClient::GetProductVersion(int& nMajor, int& nMinor, int& nBuild) {
  // With the version unknown, the three outputs are left untouched.
  if (!bVersionKnown) return false;
  nMajor = versionMajor;
  nMinor = versionMinor;
  nBuild = versionBuild;
  return true;
}

}  // namespace p2ptest
