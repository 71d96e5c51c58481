// Sending and receiving: every message of the client leaves through
// SendSignalingMessage, and every datagram of the P2P interface arrives in
// OnMessageReceived, which decodes it and hands it to the object it
// concerns.
//
// Only the server link speaks for the server: a message that arrived on a
// peer's channel never reaches the server-message handler, whatever its
// header says, and a failed send to a peer does not end the server session.
#include "kernel/kernel.h"

namespace {

constexpr uint32_t kTransportLeadBytes = 12;
constexpr int32_t kInboundSessionProbeMs = 2000;
constexpr uint8_t kKindSignalling = 0x00;
constexpr uint8_t kKindMedia = 0x40;
constexpr uint8_t kKindMediaControl = 0x80;

bool IsChannel(int32_t nChannel) { return nChannel >= 0 && nChannel < 64; }

}  // namespace

bool CKernel::SendSignalingMessage(CVoipSignalingMessageV2& message, int32_t& nRoute, IKernelCall* pCall,
                                   int32_t nChannel) {
  CSingleLock lock(m_pLock, TRUE);
  auto& header = message.m_ieHeaderV2;
  header.nSessionId = m_nSessionId;
  header.strUserName = m_strUserName;
  TKernelCallFields* pFields = pCall ? &pCall->Fields() : nullptr;
  if (pFields && pFields->nOtherPartyType == 3) nRoute = IKernelTransport::eRouteServer;
  const bool bPeer = pFields && (pFields->nType == eInboundP2P || pFields->nType == eOutboundP2P);
  header.bPeerToPeer = bPeer;
  if (bPeer) {
    if (nChannel == -1) nChannel = pFields->nId;
    auto& source = message.m_ieSourceV3;
    source.nType = 1;
    source.bHideName = false;
    source.strUserName = m_strUserName;
    source.bPrivate = pFields->bSourcePrivate;
    source.nValue = pFields->nSourceValue;
    message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
    header.nSequenceNumber = pFields->nSequence++;
  } else {
    header.nSequenceNumber = m_nSequence++;
  }
  // The connect message is the one message that goes out in the clear.
  const bool bEncrypt = header.nMessageType != MT_CONNECT;
  if (!message.EncodeAt(bPeer ? eContextPeer : eContextToServer, kTransportLeadBytes, bEncrypt)) {
    const uint32_t nError = message.GetErrorCode();
    Log("Unencodable message error=%s (%d)\r\n%s", CVoipSignalingMessageV2::GetErrorName(nError).GetString(),
        int(nError), message.ToString().GetString());
    return false;
  }
  if (!m_pTransport->Send(message.GetBuffer(), message.GetEncodedLength(), bEncrypt, nRoute, nChannel)) {
    Log("Unable to send message (P2PItf)");
    if (!bPeer) PostEvent(evtServerError);
    return false;
  }
  const char* pszWay = nRoute == IKernelTransport::eRouteServer ? "Sent CS : %s"
                       : nRoute == IKernelTransport::eRoutePeer ? "Sent P2P: %s"
                                                                : "Sent ???: %s";
  Log(pszWay, CVoipSignalingMessageV2::Outline(message).GetString());
  // Any other traffic to a recent server keeps the link alive instead of a heartbeat.
  if (m_bServerAtLeast101 && header.nMessageType != MT_HEARTBEAT && nRoute == IKernelTransport::eRouteServer)
    m_timers.RestartTimer(tmrHeartbeat, 0, 0, 0);
  return true;
}

void CKernel::OnMessageReceived(uint8_t nKind, int32_t nChannel, const uint8_t* pData, uint32_t nLength, bool bDirect,
                                uint16_t nSequence) {
  CSingleLock lock(m_pLock, TRUE);
  if (nChannel != -1 && bDirect) {
    IKernelCall* pCall = FindCall(nChannel);
    if (pCall && !pCall->Fields().bPeerReached) {
      Log("P2P communication established");
      pCall->Fields().bPeerReached = true;
    }
  }
  if (nKind == kKindMedia) {
    if (IKernelCall* pCall = FindCall(nChannel)) pCall->OnRemoteData(pData, nLength, nSequence);
    return;
  }
  if (nKind == kKindMediaControl) {
    if (IKernelCall* pCall = FindCall(nChannel)) pCall->OnMediaControl(pData, nLength);
    // A session's control datagrams only tell that the peer is reached directly.
    if (bDirect)
      if (IP2PSessionObject* pSession = FindSession(nChannel)) pSession->OnPeerPacket();
    return;
  }
  if (nKind != kKindSignalling) return;

  const bool bFromServerLink = nChannel == -1 && !bDirect;
  CVoipSignalingMessageV2 message;
  if (!message.Decode(eContextReceived, pData, nLength, true)) {
    OnUndecodable(pData, nLength, message.GetErrorCode(), message, bFromServerLink);
    return;
  }
  Log(bDirect ? "Received P2P: %s" : "Received CS : %s", CVoipSignalingMessageV2::Outline(message).GetString());
  if (message.IsPresent(CVoipSignalingMessageV2::eWindowMsgV1)) {
    // Delivered only as the answer to an element this client sent.
    if (!bFromServerLink || !m_windowMessages.Accept(message, NowMs()))
      Log("WindowMsgV1 for window %u message %u dropped", unsigned(message.m_ieWindowMsgV1.nWindow),
          unsigned(message.m_ieWindowMsgV1.nMessage));
    return;
  }
  RouteMessage(message, nChannel, bDirect, bFromServerLink);
}

void CKernel::RouteMessage(CVoipSignalingMessageV2& message, int32_t nChannel, bool bDirect, bool bFromServerLink) {
  const auto& header = message.m_ieHeaderV2;
  const bool bPeer = header.bPeerToPeer;
  const bool bCallId = message.IsPresent(CVoipSignalingMessageV2::eCallIdV1);
  const auto& callId = message.m_ieCallIdV1;
  if (header.nMessageType == MT_CALL_SETUP) {
    nChannel = -1;
  } else if (nChannel == -1) {
    if (bCallId && !callId.bOriginator)
      nChannel = IsChannel(int32_t(callId.nId)) ? int32_t(callId.nId) : -1;
    else if (!bPeer && bCallId)
      nChannel = m_pTransport->FindChannelByPeerCallId(callId.nId);
    else if (bPeer && bCallId && message.IsPresent(CVoipSignalingMessageV2::eClientIdentifierV1))
      nChannel = m_pTransport->FindChannelByClientId(message.m_ieClientIdentifierV1.nId, callId.nId);
  }

  if (nChannel >= 0 && bPeer) {
    if (IKernelCall* pCall = FindCall(nChannel))
      pCall->OnSignalingMessage(message, bFromServerLink);
    else if (IP2PSessionObject* pSession = FindSession(nChannel))
      pSession->OnMessage(message);
    else
      Log("P2P message received for callid/sessionid %d, but no object", int(nChannel));
    return;
  }
  if (nChannel < 0 && bPeer) {
    if (header.nMessageType != MT_CALL_SETUP) return;
    if (!message.IsPresent(CVoipSignalingMessageV2::eSessionTypeV1) || message.m_ieSessionTypeV1.nValue == 1) {
      HandleServerMessage(message);
      return;
    }
    StartInboundSession(message, message.m_ieSessionTypeV1.nValue == 5);
    return;
  }
  // From here on the message says it is the server's.
  if (!bFromServerLink) {
    Log("Message of type %d without the peer flag from channel %d%s dropped", int(header.nMessageType),
        int(nChannel), bDirect ? " (direct)" : "");
    return;
  }
  if (nChannel >= 0) {
    if (IKernelClick2Call* pClick2Call = FindClick2Call(nChannel))
      pClick2Call->OnMessage(message);
    else if (IKernelCall* pCall = FindCall(nChannel))
      pCall->OnSignalingMessage(message, true);
    else
      Log("Previous message discarded for non-existent callid %d", int(nChannel));
    return;
  }
  if (header.nMessageType == MT_HEARTBEAT_REPLY) {
    StopTimer(tmrHeartbeatResponse);
    m_bHeartbeatAnswered = true;
  }
  HandleServerMessage(message);
}

void CKernel::StartInboundSession(const CVoipSignalingMessageV2& message, bool bWithReference) {
  IP2PSessionObject* pSession = m_services.pFactory->CreateSession(this, m_hMainWindow, m_nSessionMessage);
  if (pSession == nullptr) {
    Log("Session request dropped: no sessions in this client");
    return;
  }
  if (bWithReference) pSession->SetMinimumPeerVersion(MinimumPicturePeerVersion());
  if (!pSession->StartInbound(message, kInboundSessionProbeMs)) delete pSession;
}

void CKernel::OnUndecodable(const uint8_t* pData, uint32_t nLength, uint32_t nError,
                            const CVoipSignalingMessageV2& partial, bool bFromServerLink) {
  PostEvent(evtMessageError);
  const CString strDump = partial.ToString();
  Log("Undecodable message of %u bytes received (%d=%s)\r\n%s", unsigned(nLength), int(nError),
      CVoipSignalingMessageV2::GetErrorName(nError).GetString(), strDump.GetString());
  if (nError != eSigMandatoryMissing || !bFromServerLink) return;
  CVoipSignalingMessageV2 peek;
  Zel::Ng::Signalling::TSignalingValues::IEHeaderV2 header;
  if (!peek.PeekHeader(pData, nLength, header) || header.bPeerToPeer) return;
  SendMissingIeError();
  TCodeText reason;
  reason.nCode = eLogoffMissingElement;
  reason.strText.Format("Missing mandatory IE in message:\n%s", strDump.GetString());
  SendLogoff(&reason);
  SetState(eStateNull, nullptr, 0);
  StartTimer(tmrReconnect);
}
