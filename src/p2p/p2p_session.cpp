#include "p2p/p2p_session.h"

#include <algorithm>
#include <cstdarg>

#include "base/sessioncrypto.h"
#include "p2p/p2p_interface.h"

namespace {

using TP2PAddressInfo = Zel::Ng::Signalling::TP2PAddressInfo;

constexpr int32_t kCauseNone = 0;
constexpr int32_t kCauseTimeout = 4;
constexpr int32_t kCauseLocalClose = 25;
constexpr int32_t kCauseKey = 26;
constexpr int32_t kCauseNoSource = 29;
constexpr int32_t kCauseVersion = 45;
constexpr uint32_t kResultAccepted = 1;
constexpr uint32_t kResultRefused = 30;

// The names of states and events in the session's log lines, so that a log
// tells the session's course without the source at hand.
const char* StateName(int32_t nState) {
  static const char* const kNames[] = {"NONE",          "REQUESTING",        "OFFERED", "CONNECTED_VIA_SERVER",
                                       "CONNECTED_DIRECT", "CONNECTED_NO_PROBE", "CLOSING", "ENDED"};
  return nState >= 0 && nState < int32_t(sizeof(kNames) / sizeof(kNames[0])) ? kNames[nState] : "unknown";
}

const char* EventName(int32_t nEvent) {
  static const char* const kNames[] = {"ACCEPT",        "REJECT",       "CLOSE",         "ANSWER",
                                       "RELEASE",       "DATA",         "PROBE_RESULT",  "PROBE_FAILED",
                                       "PROBE_TIMEOUT", "PEER_PACKET",  "PEER_TIMEOUT",  "DELETE_TIMER",
                                       "ANSWER_TIMEOUT", "CLOSE_TIMEOUT", "TRANSPORT_CLOSED"};
  return nEvent >= 0 && nEvent < int32_t(sizeof(kNames) / sizeof(kNames[0])) ? kNames[nEvent] : "unknown";
}

}  // namespace

CP2PSession::CP2PSession(IP2PSessionHost* pHost, HWND hOwner, UINT nMessage)
    : m_pHost(pHost),
      m_hOwner(hOwner),
      m_nMessage(nMessage),
      m_pKey(std::make_unique<CSessionCrypto>()) {}

CP2PSession::~CP2PSession() {
  if (m_nId >= 0) m_pHost->ReleaseCallId(m_nId);
}

void CP2PSession::Log(const char* pszFormat, ...) {
  CString strLine;
  va_list args;
  va_start(args, pszFormat);
  strLine.FormatV(pszFormat, args);
  va_end(args);
  m_pHost->LogLine(strLine);
}

void CP2PSession::SetTimer(uint32_t nTimer, uint32_t nDelayMs) {
  if (m_nId >= 0) m_pHost->SetSessionTimer(m_nId, nTimer, nDelayMs);
}

void CP2PSession::KillTimer(uint32_t nTimer) {
  if (m_nId >= 0) m_pHost->KillSessionTimer(m_nId, nTimer);
}

// --- Notifications and observers --------------------------------------------------

void CP2PSession::Post(uint32_t nCode, const CVoipSignalingMessageV2* pMessage) {
  if (m_hOwner == nullptr || !IsWindow(m_hOwner)) return;
  auto* pNotify = new TSessionNotify;
  pNotify->nSessionId = m_nId;
  pNotify->nSessionType = m_nSessionType;
  pNotify->pMessage = pMessage != nullptr ? new CVoipSignalingMessageV2(*pMessage) : nullptr;
  if (!PostMessageA(m_hOwner, m_nMessage, WPARAM(nCode), reinterpret_cast<LPARAM>(pNotify))) {
    delete pNotify->pMessage;
    delete pNotify;
  }
}

void CP2PSession::NotifyWithMessage(uint32_t nCode, const CVoipSignalingMessageV2& message) {
  Post(nCode, &message);
  m_pUnreportedMessage = nullptr;
}

void CP2PSession::AddStateObserver(TStateObserver pfn, void* pContext) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_stateObservers.emplace_back(pfn, pContext);
}

void CP2PSession::RemoveStateObserver(TStateObserver pfn, void* pContext) {
  CP2PLockScope lock(m_pHost->SessionLock());
  auto it = std::find(m_stateObservers.begin(), m_stateObservers.end(), std::make_pair(pfn, pContext));
  if (it != m_stateObservers.end()) m_stateObservers.erase(it);
}

void CP2PSession::AddMessageObserver(TMessageObserver pfn, void* pContext) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_messageObservers.emplace_back(pfn, pContext);
}

void CP2PSession::RemoveMessageObserver(TMessageObserver pfn, void* pContext) {
  CP2PLockScope lock(m_pHost->SessionLock());
  auto it = std::find(m_messageObservers.begin(), m_messageObservers.end(), std::make_pair(pfn, pContext));
  if (it != m_messageObservers.end()) m_messageObservers.erase(it);
}

void CP2PSession::SetMinimumPeerVersion(const CVersionNumber& version) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_minimumVersion = version;
  m_bMinimumVersionSet = true;
}

// --- Starting ---------------------------------------------------------------------

bool CP2PSession::StartOutbound(uint32_t nSessionType, const CString& strPeer, const CString& strDisplayName,
                                int32_t& nId, uint32_t nDeletionDelayMs) {
  m_bOutbound = true;
  m_nSessionType = nSessionType;
  m_strPeer = strPeer;
  m_strDisplayName = strDisplayName;
  m_nDeletionDelayMs = nDeletionDelayMs;
  DWORD dwLength = 0;
  if (!m_pKey->AcquireContext(kKeyContainer, PROV_RSA_FULL) ||
      !m_pKey->GetPublicKeyBlob(m_abKeyData, sizeof(m_abKeyData), &dwLength))
    return false;
  m_nKeyDataLength = dwLength;

  CP2PLockScope lock(m_pHost->SessionLock());
  TP2PAddressInfo record;
  const int32_t nResult = m_pHost->P2P().StartOutboundP2PSession(static_cast<CSignalingObject*>(this), m_nId, record,
                                                                 kZStunProbeTimeoutMs, -1);
  nId = m_nId;
  switch (nResult) {
    case eP2PError:
      m_bViaServer = true;
      [[fallthrough]];
    case eP2POk:
      SendSessionRequest(record);
      SetState(eRequesting);
      SetTimer(eTimerAnswer, kAnswerTimeoutMs);
      return true;
    case eP2PWaitForResult:
      SetState(eRequesting);  // the request goes out with the probe's result
      return true;
    default:
      if (m_nId >= 0) m_pHost->ReleaseCallId(m_nId);
      m_nId = nId = -1;
      SetState(eEnded);
      if (nResult == eP2PNoFreeCallId) Notify(eNotifyOutboundFailed);
      return false;
  }
}

bool CP2PSession::Refuse(int32_t nCause) {
  SendSessionAnswer(&nCause);
  return false;
}

bool CP2PSession::StartInbound(const CVoipSignalingMessageV2& request, int32_t nProbeTimeoutMs) {
  using M = CVoipSignalingMessageV2;
  CP2PLockScope lock(m_pHost->SessionLock());
  m_bOutbound = false;
  // The peer's ids, name and session type first, so that even a refusal
  // finds its way back and is read as one.
  if (request.IsPresent(M::eCallIdV1)) m_nRemoteId = int32_t(request.m_ieCallIdV1.nId);
  if (request.IsPresent(M::eClientIdentifierV1)) {
    m_bPeerClientIdKnown = true;
    m_nPeerClientId = request.m_ieClientIdentifierV1.nId;
  }
  if (request.IsPresent(M::eSourceV3)) m_strPeer = request.m_ieSourceV3.strUserName;
  if (request.IsPresent(M::eSessionTypeV1)) m_nSessionType = request.m_ieSessionTypeV1.nValue;
  if (!m_pKey->AcquireContext(kKeyContainer, PROV_RSA_FULL)) return Refuse(kCauseKey);
  if (request.IsPresent(M::eProcessVersionV1)) {
    const auto& version = request.m_ieProcessVersionV1;
    m_bPeerVersionKnown = true;
    m_peerVersion = CVersionNumber(int(version.nMajor), int(version.nMinor), int(version.nThird), -1);
    if (m_bMinimumVersionSet && m_peerVersion < m_minimumVersion) return Refuse(kCauseVersion);
  } else if (m_bMinimumVersionSet) {
    return Refuse(kCauseVersion);
  }
  // The request must come from the user it names.
  if (!request.IsPresent(M::eSourceV3) ||
      request.m_ieSourceV3.strUserName.CompareNoCase(request.m_ieHeaderV2.strUserName) != 0)
    return Refuse(kCauseNoSource);
  if (!request.IsPresent(M::eSessionTypeV1)) return Refuse(kCauseNone);
  if (request.IsPresent(M::eDisplayNameV1)) m_strDisplayName = request.m_ieDisplayNameV1.strText;
  if (!request.IsPresent(M::eCryptoKeyV1)) return false;
  DWORD dwLength = 0;
  if (!m_pKey->CreateSessionKey(request.m_ieCryptoKeyV1.abKey, request.m_ieCryptoKeyV1.nLength, m_abKeyData,
                                sizeof(m_abKeyData), &dwLength))
    return Refuse(kCauseKey);
  m_nKeyDataLength = dwLength;

  const uint32_t anClientId[2] = {uint32_t(m_nPeerClientId >> 32), uint32_t(m_nPeerClientId)};
  TP2PAddressInfo record;
  const int32_t nResult = m_pHost->P2P().StartInboundP2PSession(
      static_cast<CSignalingObject*>(this), request.m_ieMediaInfoV2, anClientId, int32_t(request.m_ieCallIdV1.nId),
      m_nId, record, 1, nullptr, kZStunProbeTimeoutMs, nProbeTimeoutMs);
  Log("SESSION[%d,%d]: StartInboundP2PSession returned %d", m_nId, m_nRemoteId, nResult);
  switch (nResult) {
    case eP2POk:
      m_localRecord = record;
      m_bChannelConnected = m_pHost->P2P().ConnectChannel(m_nId, m_pKey.get());
      NotifyWithMessage(eNotifyOffered, request);
      SetState(eOffered);
      return true;
    case eP2PWaitForResult:
      m_localRecord = record;
      SetState(eOffered);
      return true;
    case eP2PError:
      return Refuse(kCauseNone);
    default:
      return false;
  }
}

// --- Messages ---------------------------------------------------------------------

void CP2PSession::FillOwnAddress(TP2PAddressInfo& record) {
  if (record.dwPrivateAddress == 0) {
    uint32_t nAddress = 0;
    if (m_pHost->GetAdapterIpAddress(nAddress)) record.dwPrivateAddress = nAddress;
  }
  if (record.nPrivatePort == 0) {
    uint16_t nPort = 0;
    if (m_pHost->P2P().GetLocalPort(nPort)) record.nPrivatePort = nPort;
  }
}

void CP2PSession::AddProcessVersion(CVoipSignalingMessageV2& message) {
  int nMajor = 0, nMinor = 0, nBuild = 0;
  if (!m_pHost->GetProductVersion(nMajor, nMinor, nBuild)) return;
  message.m_ieProcessVersionV1.nFormat = 1;
  message.m_ieProcessVersionV1.nMajor = uint32_t(nMajor);
  message.m_ieProcessVersionV1.nMinor = uint32_t(nMinor);
  message.m_ieProcessVersionV1.nThird = uint32_t(nBuild);
  message.SetPresent(CVoipSignalingMessageV2::eProcessVersionV1);
}

bool CP2PSession::SendSessionRequest(const TP2PAddressInfo& record) {
  using M = CVoipSignalingMessageV2;
  M message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_SETUP;
  message.m_ieMediaInfoV2 = record;
  message.m_ieMediaInfoV2.bEncrypted = 1;
  FillOwnAddress(message.m_ieMediaInfoV2);
  message.SetPresent(M::eMediaInfoV2);
  AddProcessVersion(message);
  message.m_ieDestinationV1.nType = 1;
  message.m_ieDestinationV1.strDestination = m_strPeer;
  message.SetPresent(M::eDestinationV1);
  std::copy(m_abKeyData, m_abKeyData + m_nKeyDataLength, message.m_ieCryptoKeyV1.abKey);
  message.m_ieCryptoKeyV1.nLength = m_nKeyDataLength;
  message.SetPresent(M::eCryptoKeyV1);
  message.m_ieSessionTypeV1.nValue = m_nSessionType;
  message.SetPresent(M::eSessionTypeV1);
  const CString strOwnName = m_pHost->OwnDisplayName();
  if (!strOwnName.IsEmpty()) {
    message.m_ieDisplayNameV1.strText = strOwnName;
    message.SetPresent(M::eDisplayNameV1);
  }
  message.SetPresent(M::eSAREnabledV1);
  return SendMessage(message);
}

bool CP2PSession::SendSessionAnswer(const int32_t* pEndCause) {
  using M = CVoipSignalingMessageV2;
  M message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_REPLY;
  const CString strOwnName = m_pHost->OwnDisplayName();
  if (!strOwnName.IsEmpty()) {
    message.m_ieDisplayNameV1.strText = strOwnName;
    message.SetPresent(M::eDisplayNameV1);
  }
  message.m_ieResultV1.nDetail = 0;
  message.m_ieResultV1.strText.Empty();
  if (pEndCause == nullptr) {
    message.m_ieResultV1.nCode = kResultAccepted;
    message.m_ieMediaInfoV2 = m_localRecord;
    FillOwnAddress(message.m_ieMediaInfoV2);
    message.SetPresent(M::eMediaInfoV2);
    std::copy(m_abKeyData, m_abKeyData + m_nKeyDataLength, message.m_ieCryptoKeyV1.abKey);
    message.m_ieCryptoKeyV1.nLength = m_nKeyDataLength;
    message.SetPresent(M::eCryptoKeyV1);
  } else {
    message.m_ieResultV1.nCode = kResultRefused;
    message.m_ieEndCauseV1.nCause = uint32_t(*pEndCause);
    message.SetPresent(M::eEndCauseV1);
  }
  message.SetPresent(M::eResultV1);
  AddProcessVersion(message);
  message.m_ieSessionTypeV1.nValue = m_nSessionType;
  message.SetPresent(M::eSessionTypeV1);
  message.SetPresent(M::eSAREnabledV1);
  return SendMessage(message);
}

bool CP2PSession::SendEnd(int32_t nEndCause) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_RELEASE;
  message.m_ieEndCauseV1.nCause = uint32_t(nEndCause);
  message.m_ieEndCauseV1.strText.Empty();
  message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  return SendMessage(message);
}

bool CP2PSession::SendMessage(CVoipSignalingMessageV2& message) {
  using M = CVoipSignalingMessageV2;
  const CString strUser = m_pHost->LoggedOnUserName();
  auto& header = message.m_ieHeaderV2;
  header.nSequenceNumber = m_nSequence++;
  header.nSessionId = m_pHost->ServerSessionId();
  header.bPeerToPeer = true;
  message.SetPresent(M::eHeaderV2);
  message.m_ieUsernameV1.strText = m_strPeer;
  message.SetPresent(M::eUsernameV1);
  if (m_bPeerClientIdKnown) {
    message.m_ieClientIdentifierV1.nId = m_nPeerClientId;
    message.SetPresent(M::eClientIdentifierV1);
  }
  if (m_bOutbound && m_nId >= 0) {
    message.m_ieCallIdV1 = {true, uint32_t(m_nId)};
    message.SetPresent(M::eCallIdV1);
  } else if (!m_bOutbound && m_nRemoteId >= 0) {
    message.m_ieCallIdV1 = {false, uint32_t(m_nRemoteId)};
    message.SetPresent(M::eCallIdV1);
  } else {
    message.SetPresent(M::eCallIdV1, false);
  }
  message.m_ieSourceV3.nType = 1;
  message.m_ieSourceV3.strUserName = strUser;
  message.SetPresent(M::eSourceV3);
  if (!message.Encode(eContextPeer, strUser, 12, true)) {
    Log("Unencodable message error=%s (%d)\r\n%s", M::GetErrorName(message.GetErrorCode()).GetString(),
        int(message.GetErrorCode()), M::Dump(message).GetString());
    return false;
  }
  int32_t nRoute =
      m_bViaServer || m_nState == eConnectedViaServer ? CP2PInterface::eRouteServer : CP2PInterface::eRouteAuto;
  if (!m_pHost->P2P().SendSignalingMessage(message.GetBuffer(), int(message.GetEncodedLength()), true, nRoute, m_nId)) {
    Log("P2P NOT Sent:\n%s", M::Dump(message).GetString());
    return false;
  }
  const char* pszTitle = nRoute == CP2PInterface::eRouteServer ? "CSSent"
                         : nRoute == CP2PInterface::eRoutePeer ? "P2PSent"
                                                               : "AutoSent";
  Log("%s:\n%s", pszTitle, M::Dump(message).GetString());
  return true;
}

// --- Entry points -----------------------------------------------------------------

void CP2PSession::Accept(uint32_t nDeletionDelayMs) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_nDeletionDelayMs = nDeletionDelayMs;
  OnEvent(evtAccept);
}

void CP2PSession::Reject(int32_t nEndCause, uint32_t nDeletionDelayMs) {
  CP2PLockScope lock(m_pHost->SessionLock());
  m_nDeletionDelayMs = nDeletionDelayMs;
  m_pCurrentEndCause = &nEndCause;
  OnEvent(evtReject);
  m_pCurrentEndCause = nullptr;
}

void CP2PSession::Close(int32_t nEndCause) {
  CP2PLockScope lock(m_pHost->SessionLock());
  const int32_t* pOuter = m_pCurrentEndCause;
  m_pCurrentEndCause = &nEndCause;
  OnEvent(evtClose);
  m_pCurrentEndCause = pOuter;
}

bool CP2PSession::IsEstablished(int32_t* pState) const {
  if (pState != nullptr) *pState = m_nState;
  return m_nState == eConnectedViaServer || m_nState == eConnectedDirect || m_nState == eConnectedProbeFailed;
}

void CP2PSession::CloseChannel() {
  CP2PLockScope lock(m_pHost->SessionLock());
  if (m_nId >= 0) m_pHost->P2P().CloseChannel(m_nId, false);
}

void CP2PSession::OnMessage(const CVoipSignalingMessageV2& message) {
  CP2PLockScope lock(m_pHost->SessionLock());
  // Only the peer speaks in its session.
  if (message.m_ieHeaderV2.strUserName.CompareNoCase(m_strPeer) != 0) {
    Log("SESSION[%d,%d]: message of type %d from %s dropped", m_nId, m_nRemoteId,
        int(message.m_ieHeaderV2.nMessageType), message.m_ieHeaderV2.strUserName.GetString());
    return;
  }
  m_pUnreportedMessage = &message;
  m_pCurrentMessage = &message;
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_CALL_REPLY:
      OnEvent(evtAnswer);
      break;
    case MT_CALL_RELEASE:
      OnEvent(evtRelease);
      break;
    case MT_SESSION_DATA:
      OnEvent(evtData);
      break;
    default:
      break;
  }
  m_pCurrentMessage = nullptr;
  if (m_pUnreportedMessage != nullptr) NotifyWithMessage(eNotifyOtherMessage, message);
  m_pUnreportedMessage = nullptr;
  // Observers may take themselves off the list while it is walked.
  const auto observers = m_messageObservers;
  for (const auto& observer : observers) observer.first(observer.second, m_nId, message);
}

void CP2PSession::OnNatEvent(int32_t nKind, const TP2PAddressInfo* pPayload) {
  CP2PLockScope lock(m_pHost->SessionLock());
  Log("SESSION[%d,%d]: P2PNATMessage %d", m_nId, m_nRemoteId, nKind);
  m_pCurrentEventData = pPayload;
  switch (nKind) {
    case eP2POk:
      OnEvent(evtProbeResult);
      break;
    case eP2PError:
      OnEvent(evtProbeFailed);
      break;
    case eP2PTimeout:
      OnEvent(evtProbeTimeout);
      break;
    default:
      break;
  }
  m_pCurrentEventData = nullptr;
}

void CP2PSession::OnPeerPacket() {
  CP2PLockScope lock(m_pHost->SessionLock());
  OnEvent(evtPeerPacket);
}

void CP2PSession::OnTransportClosed(int32_t nReason) {
  CP2PLockScope lock(m_pHost->SessionLock());
  if (nReason < 0 || nReason > 4) return;
  m_pTransportCloseReason = &nReason;
  OnEvent(evtTransportClosed);
  m_pTransportCloseReason = nullptr;
}

void CP2PSession::OnTimer(uint32_t nTimer) {
  IP2PLock* pLock = m_pHost->SessionLock();
  CP2PLockScope lock(pLock);
  switch (nTimer) {
    case eTimerPeer:
      OnEvent(evtPeerTimeout);
      break;
    case eTimerAnswer:
      OnEvent(evtAnswerTimeout);
      break;
    case eTimerClose:
      OnEvent(evtCloseTimeout);
      break;
    case eTimerDelete: {
      OnEvent(evtDeleteTimer);
      const int32_t nId = m_nId, nRemoteId = m_nRemoteId;
      SetState(eStateNone);
      Log("SESSION[%d,%d]: deleted", nId, nRemoteId);
      delete this;
      break;
    }
    default:
      break;
  }
}

// --- The state machine ------------------------------------------------------------

void CP2PSession::OnEvent(EEvent eEvent) {
  Log("SESSION[%d,%d]: event=%s state=%s", m_nId, m_nRemoteId, EventName(eEvent), StateName(m_nState));
  const int32_t nState = m_nState;
  if (!HandleEvent(eEvent))
    Log("SESSION[%d,%d]: previous event=%s NOT HANDLED in state %s", m_nId, m_nRemoteId, EventName(eEvent),
        StateName(nState));
  m_pCurrentMessage = nullptr;
  m_pCurrentEventData = nullptr;
}

void CP2PSession::SetState(int32_t nState) {
  if (nState == m_nState) return;
  Log("SESSION[%d,%d]: statechange old=%s new=%s", m_nId, m_nRemoteId, StateName(m_nState), StateName(nState));
  CP2PInterface& p2p = m_pHost->P2P();
  switch (nState) {
    case eConnectedViaServer:
      Notify(eNotifyConnectedViaServer);
      break;
    case eConnectedDirect:
      Notify(eNotifyConnectedDirect);
      SetTimer(eTimerPeer, kPeerTimeoutMs);
      break;
    case eConnectedProbeFailed:
      Notify(eNotifyConnectedProbeFailed);
      break;
    case eClosing:
      if (m_nId >= 0) p2p.StopKeepAlive(m_nId);
      KillTimer(eTimerPeer);
      SetTimer(eTimerClose, kCloseTimeoutMs);
      break;
    case eEnded:
      if (m_nId >= 0) p2p.StopKeepAlive(m_nId);
      KillTimer(eTimerPeer);
      SetTimer(eTimerDelete, m_nDeletionDelayMs);
      Notify(eNotifyEnded);
      break;
    default:
      break;
  }
  const int32_t nOld = m_nState;
  m_nState = nState;
  const auto observers = m_stateObservers;
  for (const auto& observer : observers) observer.first(observer.second, m_nId, nOld, nState);
}

void CP2PSession::EndWith(int32_t nSide, int32_t nCause, int32_t nState) {
  m_nEndSide = nSide;
  m_nEndCause = nCause;
  SetState(nState);
}

void CP2PSession::OnAnswer() {
  using M = CVoipSignalingMessageV2;
  const M& answer = *m_pCurrentMessage;
  KillTimer(eTimerAnswer);
  if (answer.IsPresent(M::eProcessVersionV1)) {
    const auto& version = answer.m_ieProcessVersionV1;
    m_bPeerVersionKnown = true;
    m_peerVersion = CVersionNumber(int(version.nMajor), int(version.nMinor), int(version.nThird), -1);
  }
  if (m_bMinimumVersionSet && (!answer.IsPresent(M::eProcessVersionV1) || m_peerVersion < m_minimumVersion)) {
    m_nEndSide = eEndRemote;
    m_nEndCause = kCauseVersion;
    SendEnd(kCauseVersion);
    NotifyWithMessage(eNotifyOutboundFailed, answer);
    SetState(eEnded);
    return;
  }
  if (!answer.IsPresent(M::eSessionTypeV1) || answer.m_ieSessionTypeV1.nValue != m_nSessionType) {
    m_nEndSide = eEndRemote;
    m_nEndCause = kCauseLocalClose;
    NotifyWithMessage(eNotifyOutboundFailed, answer);
    SetState(eEnded);
    return;
  }
  if (answer.IsPresent(M::eEndCauseV1)) {
    EndWith(eEndRemote, int32_t(answer.m_ieEndCauseV1.nCause), eEnded);
    return;
  }
  if (!answer.IsPresent(M::eResultV1) || answer.m_ieResultV1.nCode != kResultAccepted) {
    NotifyWithMessage(eNotifyOutboundFailed, answer);
    SetState(eEnded);
    return;
  }
  if (answer.IsPresent(M::eClientIdentifierV1)) {
    m_bPeerClientIdKnown = true;
    m_nPeerClientId = answer.m_ieClientIdentifierV1.nId;
  }
  DWORD dwLength = answer.m_ieCryptoKeyV1.nLength;
  if (!answer.IsPresent(M::eCryptoKeyV1) || !m_pKey->ImportSessionKey(answer.m_ieCryptoKeyV1.abKey, &dwLength)) {
    Close(kCauseKey);  // in this state it ends with cause 25
    SetState(eEnded);
    return;
  }
  if (answer.IsPresent(M::eDisplayNameV1))
    m_strDisplayName = answer.m_ieDisplayNameV1.strText;
  else
    m_strDisplayName = m_pHost->ContactDisplayName(m_strPeer);
  CP2PInterface& p2p = m_pHost->P2P();
  if (!p2p.ConnectChannelToPeer(m_nId, answer.m_ieMediaInfoV2, m_pKey.get(), 1, nullptr)) {
    Close(kCauseLocalClose);
    return;
  }
  m_bChannelConnected = true;
  if (m_bPeerPacketSeen) {
    p2p.StartKeepAlive(m_nId);
    SetState(eConnectedDirect);
  } else {
    SetState(eConnectedViaServer);
  }
}

// The transitions; false for a pair the table does not list.
bool CP2PSession::HandleEvent(EEvent eEvent) {
  CP2PInterface& p2p = m_pHost->P2P();
  const int32_t nGivenCause = m_pCurrentEndCause != nullptr ? *m_pCurrentEndCause : 0;
  const auto ReleaseCause = [this] {
    return m_pCurrentMessage != nullptr && m_pCurrentMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1)
               ? int32_t(m_pCurrentMessage->m_ieEndCauseV1.nCause)
               : 0;
  };
  switch (m_nState) {
    case eRequesting:
      switch (eEvent) {
        case evtProbeFailed:
          m_bViaServer = true;
          [[fallthrough]];
        case evtProbeResult:
          SendSessionRequest(m_pCurrentEventData != nullptr ? *m_pCurrentEventData : TP2PAddressInfo());
          SetTimer(eTimerAnswer, kAnswerTimeoutMs);
          return true;
        case evtAnswer:
          OnAnswer();
          return true;
        case evtPeerPacket:
          m_bPeerPacketSeen = true;
          if (m_bChannelConnected) {
            KillTimer(eTimerAnswer);
            p2p.StartKeepAlive(m_nId);
            SetState(eConnectedDirect);
          }
          return true;
        case evtClose:
          KillTimer(eTimerAnswer);
          m_nEndCause = kCauseLocalClose;
          m_nEndSide = eEndLocal;
          SendEnd(kCauseLocalClose);
          p2p.CloseChannel(m_nId, false);
          SetState(eClosing);
          return true;
        case evtAnswerTimeout:
          KillTimer(eTimerAnswer);
          EndWith(eEndLocal, kCauseTimeout, eEnded);
          return true;
        default:
          return false;
      }
    case eOffered:
      switch (eEvent) {
        case evtReject:
          SendSessionAnswer(&nGivenCause);
          EndWith(eEndLocal, nGivenCause, eEnded);
          return true;
        case evtProbeResult:
          if (m_pCurrentEventData != nullptr) m_localRecord = *m_pCurrentEventData;
          if (p2p.ConnectChannel(m_nId, m_pKey.get())) {
            m_bChannelConnected = true;
            Notify(eNotifyOffered);
          } else {
            const int32_t nCause = kCauseLocalClose;
            SendSessionAnswer(&nCause);
            EndWith(eEndLocal, nCause, eEnded);
          }
          return true;
        case evtPeerPacket:
          m_bPeerPacketSeen = true;
          p2p.StartKeepAlive(m_nId);
          if (m_bChannelConnected) SetState(eConnectedDirect);
          return true;
        case evtClose: {
          const int32_t nCause = kCauseLocalClose;
          m_nEndCause = nCause;
          m_nEndSide = eEndLocal;
          SendSessionAnswer(&nCause);
          p2p.CloseChannel(m_nId, false);
          SetState(eClosing);
          return true;
        }
        case evtAccept:
          SendSessionAnswer(nullptr);
          if (m_bPeerPacketSeen) {
            p2p.StartKeepAlive(m_nId);
            SetState(eConnectedDirect);
          } else {
            SetState(eConnectedViaServer);
          }
          return true;
        default:
          return false;
      }
    case eConnectedViaServer:
    case eConnectedProbeFailed:
    case eConnectedDirect: {
      const bool bDirect = m_nState == eConnectedDirect;
      switch (eEvent) {
        case evtPeerPacket:
          if (bDirect) {
            SetTimer(eTimerPeer, kPeerTimeoutMs);
          } else {
            p2p.StartKeepAlive(m_nId);
            SetState(eConnectedDirect);
          }
          return true;
        case evtClose:
          m_nEndSide = eEndLocal;
          m_nEndCause = nGivenCause;
          SendEnd(nGivenCause);
          p2p.CloseChannel(m_nId, false);
          SetState(bDirect ? eClosing : eEnded);
          return true;
        case evtRelease:
          m_nEndSide = eEndRemote;
          m_nEndCause = ReleaseCause();
          p2p.CloseChannel(m_nId, false);
          SetState(eEnded);
          return true;
        case evtData: {
          const CVoipSignalingMessageV2& message = *m_pCurrentMessage;
          if (m_nSessionType == eTypeChat || m_nSessionType == eTypeChat2)
            NotifyWithMessage(eNotifyChat, message);
          else if (m_nSessionType == eTypeContacts)
            (message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2) ||
             message.IsListPresent(CVoipSignalingMessageV2::eUserInfoV2))
                ? NotifyWithMessage(eNotifyContacts, message)
                : void();
          else
            NotifyWithMessage(eNotifyData, message);
          return true;
        }
        case evtPeerTimeout:
          EndWith(eEndLocal, kCauseTimeout, eEnded);
          return true;
        case evtProbeTimeout:
          if (bDirect) return false;
          SetState(eConnectedProbeFailed);
          return true;
        default:
          return false;
      }
    }
    case eClosing:
      switch (eEvent) {
        case evtAccept:
        case evtCloseTimeout:
          SetState(eEnded);
          return true;
        case evtTransportClosed:
          KillTimer(eTimerClose);
          SetState(eEnded);
          return true;
        default:
          return false;
      }
    case eEnded:
      if (eEvent != evtDeleteTimer) return false;
      if (m_nId >= 0) m_pHost->ReleaseCallId(m_nId);
      Notify(eNotifyReleased);
      m_nId = -1;
      return true;
    default:
      return false;
  }
}
