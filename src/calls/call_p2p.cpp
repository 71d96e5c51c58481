// The state machine of calls between two users: type 3 (another user calls
// this user) and type 4 (this user calls another user, or a SIP party
// through the server). It negotiates the media path: each side's public
// address comes from the NAT detection, media goes directly or, when no
// packet gets through within 2 s of the answer, through the operator's
// relay; the callee confirms a working path with a test message before it
// rings; holds are signalled to the peer; and an outbound call can be
// forwarded by the callee into further calls. It runs with the kernel lock
// held.
#include "base/timerqueue.h"
#include "calls/call.h"
#include "calls/call_conference.h"
#include "calls/call_group.h"

namespace {

constexpr uint32_t kZStunTimeoutMs = 5000;
constexpr int32_t kNoProbeTimeout = -1;
// Runs once from the call start and once more from the answer. A media frame or a test message
// that arrives in RemoteAccepted cancels it; otherwise the call falls back to the relay.
constexpr uint32_t kP2PConnectionTimeoutMs = 2000;
constexpr const char* kOldPeerText =
    "The other peer is probably using an old version that does not support encrypted P2P messaging.";

// Accepts a null message, so the remote-end cases can call it first and read m_ieEndCauseV1 only
// when it returns true.
bool HasEndCause(const CVoipSignalingMessageV2* pMessage) {
  return pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1);
}

}  // namespace

// "OK_SWITCH_SOCKET" to "TIMEOUT" for the statuses of the channel start.
const char* P2PTransactionStatusName(int32_t nStatus) {
  // The status is the index, so the entries must stay in the order of the status values. The bound
  // below must grow with the table: 10 gives "TIMEOUT", while 11 or -1 gives "<UNDEFINED>".
  static const char* const kNames[] = {"",
                                       "OK_SWITCH_SOCKET",
                                       "WAIT_FOR_RESULT",
                                       "ERROR",
                                       "INFO",
                                       "INFO_DONE",
                                       "HEARTBEAT_TIME",
                                       "HEARTBEAT_RESULT",
                                       "CLOSED",
                                       "NO_FREE_CALLID",
                                       "TIMEOUT"};
  return nStatus >= 0 && nStatus <= 10 ? kNames[nStatus] : "<UNDEFINED>";
}

// The pointer is borrowed and the call keeps the key object. Null tells the channel functions that
// the media has no key, even if a key object exists while encryption is off.
ICallSessionKey* CCall::KeyObject() { return m_bMediaEncrypted ? m_pSessionKey.get() : nullptr; }

// ---- Outbound start and answer ---------------------------------------------------

void CCall::P2PStartOutbound() {
  MarkStart();
  TMediaInfo offer;
  BuildMediaOffer(offer);
  int32_t nId = -1;
  const int32_t nStatus =
      m_pKernel->Channels().StartOutboundP2PChannel(ChannelOwner(), nId, offer, kZStunTimeoutMs, kNoProbeTimeout);
  Log("CALL [%d]: StartOutboundP2PSession returned: %s(%u)", nId, P2PTransactionStatusName(nStatus),
      unsigned(nStatus));
  // The start can go out only once the public address is known. With eStartOk the offer is
  // complete and is sent here; with eStartWaitForResult the same steps follow later, in the
  // evtPublicAddressOk case of LocalStarting.
  switch (nStatus) {
    case ICallChannels::eStartOk:
      TakeOwnCallId(nId);
      SendStart(offer);
      SetState(eCallLocalStarting);
      Announce();
      // The timer exists only to trigger the change to the relay, so a call that already uses the
      // relay does not need it.
      if (!m_bUseP2PProxy) SetTimer(eCallTimerP2PConnection, kP2PConnectionTimeoutMs);
      // P2PFallBackToProxy() sends this offer again, so it has to outlive this function.
      m_savedOffer = offer;
      break;
    case ICallChannels::eStartWaitForResult:
      // The offer goes out with the public address (evtPublicAddressOk).
      TakeOwnCallId(nId);
      SetState(eCallLocalStarting);
      Announce();
      break;
    case ICallChannels::eStartNoFreeCallId:
      SetEndCause(eCauseSystemError, eEndLocationLocal, "No free call id's available");
      NotifyWindow(eCallCodeStartFailed);
      m_nId = -1;
      break;
    default:
      // The channel start may have reserved an id before it failed, so the id is given back. The
      // branch above has none to return.
      m_pKernel->ReleaseCallId(nId);
      SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to start outbound P2P session");
      NotifyWindow(eCallCodeStartFailed);
      m_nId = -1;
      break;
  }
}

// Takes the callee's answer in LocalStarting: it settles codec, party type, relay and key,
// connects the channel with them, and only then moves to RemoteAccepted, where frames start to
// flow. Both early returns leave the call in Final. The message must not be null, which the caller
// checks.
void CCall::P2PAccept(const TEventArgs& args) {
  const CVoipSignalingMessageV2& answer = *args.pMessage;
  // Zero stands for no codec chosen yet. An answer with an empty list leaves it at 0, and
  // SetCodecByList() then gets a second chance when the callee picks up.
  m_nChosenCodec = answer.m_ieMediaInfoV2.nCodecCount > 0 ? answer.m_ieMediaInfoV2.anCodecs[0] : 0;
  KillTimer(eCallTimerResponse);
  // The answer fills in the party type only if it is still unknown; a type known from dialling is
  // not overwritten.
  if (m_nOtherPartyType == 0 && answer.IsPresent(CVoipSignalingMessageV2::eSourceV3))
    m_nOtherPartyType = int32_t(answer.m_ieSourceV3.nType);
  // The answer has the last word on the relay: this replaces the value the call was started with,
  // and both the proxy pointer and the connection timer below follow it.
  m_bUseP2PProxy = answer.IsPresent(CVoipSignalingMessageV2::eUseP2PProxyV1);
  int32_t nPathMode = 1;
  // A SIP party has no key material; only the server can say the answer
  // comes from one.
  if (m_nOtherPartyType == 3 && args.bFromServer) {
    // With the key object gone, KeyObject() returns null below, so the channel is connected
    // without a key and in path mode 3 instead of 1.
    m_pSessionKey.reset();
    SetMediaEncrypted(false, true);
    nPathMode = 3;
  } else {
    // Between two users an answer without a key ends the call instead of connecting the channel
    // without encryption. The peer is told first, and the window gets a text that explains the
    // likely reason.
    if (!answer.IsPresent(CVoipSignalingMessageV2::eCryptoKeyV1)) {
      SendEnd(true, eCauseNone, "Missing encryption key");
      SetEndCause(eCauseCrypto, eEndLocationLocal, CString());
      SetState(eCallFinal);
      NotifyWindowText(eCallCodeOldPeerText, kOldPeerText);
      return;
    }
    const auto& key = answer.m_ieCryptoKeyV1;
    if (!m_pSessionKey || !m_pSessionKey->ImportSessionKey(key.abKey, key.nLength)) {
      SetEndCause(eCauseCrypto, eEndLocationLocal, CString());
      SetState(eCallFinal);
      return;
    }
  }
  // Points into the message, so it is valid only during this event. Null asks for the direct path.
  const uint32_t* pProxy = m_bUseP2PProxy ? &answer.m_ieUseP2PProxyV1.nValue : nullptr;
  m_pKernel->Channels().ConnectP2PChannel(m_nId, answer.m_ieMediaInfoV2, KeyObject(), nPathMode, pProxy);
  // The peer's packets can only come once it has answered, and a slow answer
  // may arrive after the timer armed with the start has run out unheard, which
  // would leave the call waiting for its dialling timeout: the 2 s are counted
  // from the answer. Through the relay no connection timer runs.
  KillTimer(eCallTimerP2PConnection);
  if (!m_bUseP2PProxy) SetTimer(eCallTimerP2PConnection, kP2PConnectionTimeoutMs);
  SetState(eCallRemoteAccepted);
}

// No packet from the peer within 2 s of the answer: the call starts again
// through the relay, once (the relay arms no connection timer).
void CCall::P2PFallBackToProxy() {
  // The callee sits in LocalAccepted for this attempt and has to drop it before the second start
  // arrives. The cause tells it that the caller gave up on the path, not on the call.
  SendEnd(false, eCauseP2PImpossible, "P2P communication is not possible");
  SetState(eCallNull);
  m_bUseP2PProxy = true;
  // No second channel is started: the one from P2PStartOutbound() stays, and only the signalling
  // begins again with the saved offer. The next answer goes through P2PAccept() like the first.
  SendStart(m_savedOffer);
  SetState(eCallLocalStarting);
}

// Chooses a codec late, from the message of the callee's pick-up, when the answer named none. It
// tries the peer's list in order and keeps the first codec the channel takes. If the channel
// refuses the first of two, the member goes back to 0 and the second is tried; if all are refused
// it stays 0.
void CCall::SetCodecByList(const CVoipSignalingMessageV2* pMessage) {
  if (m_nChosenCodec != 0 || !pMessage || !pMessage->IsPresent(CVoipSignalingMessageV2::eMediaInfoV2)) return;
  const TMediaInfo& media = pMessage->m_ieMediaInfoV2;
  // The count comes from the peer, so the second bound limits the loop: a count of 9 still reads
  // only entries 0 to 4.
  for (uint32_t i = 0; i < media.nCodecCount && i < 5; ++i) {
    m_nChosenCodec = media.anCodecs[i];
    if (m_pKernel->Channels().SetChannelCodec(m_nId, m_nChosenCodec)) return;
    m_nChosenCodec = 0;
  }
}

void CCall::LogCodec() { Log("CODEC:%s", "Unknown"); }

// The callee has picked up, with or without ringing before. The codec is settled before the engine
// starts, and the call becomes Connected only when the engine runs; otherwise EndWithoutSound()
// ends it.
void CCall::P2PRemoteConnect(const TEventArgs& args) {
  if (m_pEngine) m_pEngine->MuteSpeaker(false);
  SetCodecByList(args.pMessage);
  LogCodec();
  // Has to be tested before the state changes below. A call answered straight from RemoteAccepted
  // never reported ringing to the window, so there is none to end.
  if (m_nState == eCallRemoteRinging) NotifyWindow(eCallCodeRemoteRingingEnded);
  if (!StartVoiceEngine()) {
    EndWithoutSound();
    return;
  }
  SetState(eCallConnected);
  JoinPendingConference();
  // The forwarded calls of a group ring side by side; the first one answered wins and ends the
  // others.
  if (m_pGroup) m_pGroup->HangupOthers(m_nId);
  if (IsInConference()) m_pConference->AddCall(*this);
}

// ---- Inbound start ---------------------------------------------------------------

void CCall::P2PStartInbound(const TEventArgs& args) {
  MarkStart();
  const CVoipSignalingMessageV2& offer = *args.pMessage;
  // A call that is to be refused is turned away before a channel is started, so no id or address
  // lookup is spent on it.
  if (m_nRefusalCause != 0) {
    RefuseInbound(m_nRefusalCause);
    return;
  }
  // The choice is made once and then used on both sides. From an offer of three codecs where the
  // second is chosen, the channel gets a list of one and the reply names the same one, so the
  // caller has nothing left to choose.
  m_nChosenCodec = ChooseCodec(offer.m_ieMediaInfoV2);
  TMediaInfo channelOffer = offer.m_ieMediaInfoV2;
  channelOffer.nCodecCount = 1;
  channelOffer.anCodecs[0] = m_nChosenCodec;
  // An offer without the source element counts as coming from party type 1.
  m_nOtherPartyType = offer.IsPresent(CVoipSignalingMessageV2::eSourceV3) ? int32_t(offer.m_ieSourceV3.nType) : 1;
  const uint32_t* pProxy = m_bUseP2PProxy ? &offer.m_ieUseP2PProxyV1.nValue : nullptr;
  TMediaInfo reply;
  int32_t nId = -1;
  const int32_t nStatus = m_pKernel->Channels().StartInboundP2PChannel(
      ChannelOwner(), channelOffer, m_nClientIdentifier, uint32_t(m_nCallIdValue), nId, reply, m_nOtherPartyType, pProxy,
      kZStunTimeoutMs, kNoProbeTimeout);
  // Only these two statuses leave a channel behind, so only they give the call its id.
  if (nStatus == ICallChannels::eStartOk || nStatus == ICallChannels::eStartWaitForResult) m_nId = nId;
  if (nStatus == ICallChannels::eStartOk) {
    reply.nCodecCount = 1;
    reply.anCodecs[0] = m_nChosenCodec;
    // The channel gets its key before the reply goes out, so the caller does not start sending to
    // a channel that cannot decrypt yet. If that fails, the same reply carries the end cause
    // instead.
    if (m_pKernel->Channels().SetChannelCrypto(m_nId, KeyObject())) {
      m_pKernel->SendInboundCallReply(*this, &reply, nullptr);
      SetState(eCallLocalAccepted);
    } else {
      SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to connect inbound P2P session (1)");
      const int32_t nCause = eCauseSystemError;
      m_pKernel->SendInboundCallReply(*this, &reply, &nCause);
      SetState(eCallFinal);
    }
  } else if (nStatus == ICallChannels::eStartWaitForResult) {
    // No reply yet: it needs the public address, and the evtPublicAddressOk case of RemoteStarting
    // sends it.
    SetState(eCallRemoteStarting);
  } else {
    SendEnd(true, eCauseSystemError, "Unable to start inbound P2P session");
    SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to connect inbound P2P session (2)");
    NotifyWindow(eCallCodeStartFailed);
    SetState(eCallFinal);
  }
}

// The user picks up while the call rings here. The caller is told before the engine starts, so a
// sound device that fails is handled as the end of an answered call by EndWithoutSound().
void CCall::P2PLocalConnect() {
  NotifyWindow(eCallCodeLocalRingingEnded);
  m_pKernel->SendCallMessage304(*this);
  LogCodec();
  if (StartVoiceEngine()) {
    SetState(eCallConnected);
    if (m_pGroup) m_pGroup->HangupOthers(m_nId);
  } else {
    EndWithoutSound();
  }
  UnmuteEngine();
}

// ---- Forwarding ------------------------------------------------------------------

// A new key object for the gateway's media, with the server's session key.
bool CCall::ResetSessionKeyForPstn() {
  // The key made for the other user is of no use to the gateway, so the object is replaced as a
  // whole. A pointer obtained from KeyObject() before this must not be used afterwards.
  m_pSessionKey = m_pServices->pPlatform->CreateSessionKey();
  if (!m_pSessionKey || !m_pSessionKey->AcquireContext(kCallKeyContainer, kCallKeyProviderType)) {
    SetEndCause(eCauseCrypto, eEndLocationLocal, "Failed to start encryption");
    SetState(eCallFinal);
    return false;
  }
  uint8_t abKey[100] = {};
  const uint32_t nLength = m_pKernel->GetServerKey(abKey, sizeof abKey);
  if (!m_pSessionKey->ImportSessionKey(abKey, nLength))
    SetEndCause(eCauseCrypto, eEndLocationLocal, "Failed to set the session key");
  return true;
}

// Starts one further call with the window, devices and credit of this one, and adds it to the
// group. m_pGroup must already exist. Returns null if the start fails.
CCall* CCall::StartForwardingCall(const CString& strDestination, bool bUseP2PProxy) {
  // The constructor takes the 64-bit credit value as two halves, low one first: 4294967298 is
  // passed as 2 and 1.
  CCall* pCall = new CCall(m_pLogSink, m_strCreationText, m_hNotifyWindow, m_nNotifyMessage, m_pKernel,
                           m_bCreationFlag, m_strOutputDevice, m_strInputDevice, m_bMixerControl,
                           uint32_t(uint64_t(m_nCreditValue) & 0xFFFFFFFFu), int32_t(uint64_t(m_nCreditValue) >> 32));
  // A forwarding call carries overrule-forwarding in its call start, so
  // that its callee does not forward it again.
  pCall->m_bOverruleForwarding = true;
  int32_t nId = -1;
  if (pCall->StartOutboundP2PLocked(strDestination, m_nStartValue, bUseP2PProxy, nId, CString(), m_pConferenceToJoin,
                                    m_nOtherPartyType, m_bDestinationIsContact)) {
    // The group works with call ids, and the id exists only after a successful start. A call that
    // failed was therefore never a member and can be deleted below without touching the group.
    m_pGroup->AddCall(uint32_t(nId));
    pCall->m_pGroup = m_pGroup;
    return pCall;
  }
  delete pCall;
  return nullptr;
}

// The callee sends the call elsewhere. Depending on the message, this call itself turns into a
// gateway call (bFlag1) or ends; then the same user may be called anew (bFlag2) and each listed
// number gets a call of its own. All of them share one group, so that the first answer can end the
// rest.
void CCall::P2PForwarded(const TEventArgs& args) {
  const CVoipSignalingMessageV2& message = *args.pMessage;
  // Created before anything else because both the conversion below and StartForwardingCall() add
  // ids to it.
  m_pGroup = new CCallGroup(m_pKernel, m_strOtherPartyName);
  const bool bInfo = message.IsPresent(CVoipSignalingMessageV2::eStartForwardInfoV1);
  const auto& info = message.m_ieStartForwardInfoV1;
  if (bInfo && info.bFlag1) {
    m_bOverruleForwarding = true;
    TMediaInfo offer;
    if (m_pKernel->Channels().ReuseChannelForPstn(m_nId, offer)) {
      NotifyWindow(eCallCodeForwarded);
      // The converted call keeps its channel id and joins the group like the new calls, so it is
      // hung up too when another one is answered.
      m_pGroup->AddCall(uint32_t(m_nId));
      NotifyWindow(eCallCodeAnnounced);
      if (!ResetSessionKeyForPstn()) {
        // The group already holds this call's id, so it goes into the kernel's table even though
        // the call itself has ended.
        RegisterForwardingGroup();
        return;
      }
      // The direction stays and only the kind changes. PstnAccept() accepts an answer only for
      // eOutboundPstn, so the type has to be set before the gateway can reply to the media message
      // below.
      m_nType = m_nType == eInboundP2P ? eInboundPstn : eOutboundPstn;
      BuildMediaOffer(offer);
      m_pKernel->SendCallMedia(*this, offer);
      // The call stays in LocalStarting; the PSTN machine takes the answer.
    } else {
      // The call stays in LocalStarting until its response time-out.
      SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to convert outbound P2P session to PSTN");
      // No id has been added on this path, so this deletes the group and clears m_pGroup.
      RegisterForwardingGroup();
      return;
    }
  } else {
    SetEndCause(eCauseSystemError, eEndLocationPeer, CString());
    SetState(eCallFinal);
    NotifyWindow(eCallCodeForwarded);
  }
  if (bInfo && info.bFlag2) StartForwardingCall(m_strOtherPartyName, m_bUseP2PProxy);
  if (bInfo)
    for (const CString& strDestination : info.astrNumbers)
      if (!strDestination.IsEmpty()) StartForwardingCall(strDestination, false);
  // Must come after all starts, because an empty group is deleted here. With two numbers of which
  // one fails to start, one id remains and the group is kept.
  RegisterForwardingGroup();
}

// A group with calls joins the kernel's table; an empty one goes at once.
void CCall::RegisterForwardingGroup() {
  // Nobody else can hold the pointer of an empty group, since StartForwardingCall() hands it to a
  // new call only after adding that call's id. Clearing m_pGroup makes the group tests at connect
  // time skip it.
  if (!m_pGroup->GetCallIds().empty()) {
    m_pKernel->GetCallGroupTable()->Insert(m_pGroup);
  } else {
    delete m_pGroup;
    m_pGroup = nullptr;
  }
}

// ---- The machine -----------------------------------------------------------------

void CCall::HandleP2PEvent(int32_t nEvent, const TEventArgs& args) {
  // Calls read from a history file have no kernel, and the cases below use m_pKernel without
  // testing it.
  if (!m_pKernel) return;
  LogMachineEvent("P2P", nEvent);
  const CVoipSignalingMessageV2* pMessage = args.pMessage;
  // Puts the call on hold from Connected or RemoteHeld. The second caller passes false for the
  // keep-alive, because the peer's hold has already started it.
  auto localHoldFromConnected = [&](int32_t nNextState, bool bKeepAlive) {
    if (IsInConference()) {
      m_pConference->RemoveCall(*this);
      // Leaving the conference holds the call already.
      if (m_nState != eCallConnected && m_nState != eCallRemoteHeld) return;
    }
    SetState(nNextState);
    if (bKeepAlive) m_pKernel->Channels().StartChannelKeepAlive(m_nId);
    m_pKernel->SendCallMessage307(*this);
    PlaySound(3, eCallWaveHold);
    if (m_pEngine) m_pEngine->StartSilenceTicker();
  };
  // The ends and events 10, 11, 14 and 20, alike in Connected (which takes
  // the ends first) and the three held states.
  auto sharedEstablished = [&]() -> bool {
    switch (nEvent) {
      case evtLocalEnd:
        EndEstablishedLocally();
        return true;
      case evtRemoteEnd:
        EndEstablishedRemotely(pMessage, eEndLocationPeer, false);
        return true;
      case evtDataTimeout:
        EndLocally(eCauseNoMedia);
        return true;
      case evtServerTimeout:
        EndFinally(eCauseNetwork, eEndLocationPeer);
        return true;
      case evtDuration:
        NotifyWindow(eCallCodeStateChanged);
        return true;
      // The peer may still send test messages after the path is confirmed. They are accepted
      // silently so that they do not reach the log as unhandled.
      case evtTestMessage:
        return true;
      default:
        return false;
    }
  };
  // Stays true unless a branch does not know the event; the last line then logs it.
  bool bHandled = true;

  // An outbound call passes LocalStarting, RemoteAccepted and usually RemoteRinging before
  // Connected. An inbound one passes RemoteStarting only if it waits for its public address, then
  // LocalAccepted, LocalRinging and Connected.
  switch (m_nState) {
    case eCallNull:
      bHandled = HandleNullEvent(nEvent, args);
      break;

    case eCallFinal:
      bHandled = HandleFinalEvent(nEvent) || nEvent == evtTestMessage;
      break;

    case eCallLocalStarting:
      switch (nEvent) {
        case evtLocalEnd:
          SetEndCause(m_nLocalEndCause, eEndLocationLocal, CString());
          // A callee that has the call start waits for our end.
          if (m_bStartSent) SendEnd(false, m_nLocalEndCause, nullptr);
          SetState(eCallFinal);
          break;
        case evtRemoteEnd:
          if (HasEndCause(pMessage))
            SetEndCause(int32_t(pMessage->m_ieEndCauseV1.nCause), eEndLocationPeer, pMessage->m_ieEndCauseV1.strText);
          else
            SetEndCause(eCauseNone, eEndLocationPeer, CString());
          SetState(eCallFinal);
          break;
        case evtAccept:
          // P2PAccept() reads the message without a test, so an answer without one is dropped
          // here.
          if (pMessage) P2PAccept(args);
          break;
        case evtResponseTimeout:
          EndFinally(eCauseNetwork, eEndLocationLocal);
          break;
        case evtStartSilenceTicker:
          PlaySound(0, eCallWaveWaitingTick);
          break;
        case evtPublicAddressOk: {
          // Completes the waiting branch of P2PStartOutbound(): the start goes out with the
          // address just found, the offer is kept for the fallback, and the connection timer is
          // armed unless the relay is used.
          TMediaInfo offer = *args.pAddress;
          BuildMediaOffer(offer);
          SendStart(offer);
          m_savedOffer = offer;
          if (!m_bUseP2PProxy) SetTimer(eCallTimerP2PConnection, kP2PConnectionTimeoutMs);
          break;
        }
        case evtPublicAddressFail:
        case evtPublicAddressTimeout:
          // When the start was waiting for this address it has not been sent, so there is no
          // callee to tell.
          SetEndCause(eCauseNetwork, eEndLocationLocal, "Public address could not be retrieved");
          SetState(eCallFinal);
          break;
        case evtForwarded:
          if (pMessage) P2PForwarded(args);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallRemoteStarting:
      switch (nEvent) {
        case evtLocalEnd:
          EndFinally(m_nLocalEndCause, eEndLocationLocal);
          break;
        case evtPublicAddressOk: {
          // Completes P2PStartInbound(): the reply carries the address just found and the single
          // codec chosen from the offer.
          TMediaInfo reply = *args.pAddress;
          reply.nCodecCount = 1;
          reply.anCodecs[0] = m_nChosenCodec;
          m_pKernel->SendInboundCallReply(*this, &reply, nullptr);
          if (m_nRefusalCause != 0) {
            SetEndCause(eCauseBusy, eEndLocationLocal, "Multicalls not allowed");
            SetState(eCallFinal);
            Announce();
          } else if (m_pKernel->Channels().SetChannelCrypto(m_nId, KeyObject())) {
            SetState(eCallLocalAccepted);
          } else {
            SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to connect inbound P2P session");
            SetState(eCallFinal);
          }
          break;
        }
        case evtPublicAddressFail:
        case evtPublicAddressTimeout:
          SetEndCause(eCauseNetwork, eEndLocationLocal, "Unable to get public address");
          SetState(eCallFinal);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallLocalEnding:
      // A late test message is swallowed before the shared handler sees it.
      bHandled = nEvent == evtTestMessage || HandleLocalEndingEvent(nEvent, pMessage);
      break;

    case eCallLocalHeld:
      switch (nEvent) {
        case evtLocalData:
        // Frames are dropped in both directions while we hold. Unlike in RemoteHeld, a frame from
        // the peer changes nothing here, since only our own resume ends our hold.
        case evtRemoteData:
          break;
        case evtRemoteHold:
          // The two holds are independent, so both are remembered: when the peer resumes first,
          // the call returns to LocalHeld, not to Connected.
          SetState(eCallLocalAndRemoteHeld);
          break;
        case evtLocalResume:
          SetState(eCallConnected);
          if (m_pEngine) m_pEngine->StopSilenceTicker();
          // Tells the peer that the hold announced with message 307 is over.
          m_pKernel->SendCallMessage308(*this);
          PlaySound(3, eCallWaveResume);
          break;
        default:
          bHandled = sharedEstablished();
      }
      break;

    case eCallLocalAccepted:
      switch (nEvent) {
        case evtRinging:
          // A SIP party confirms the path with ringing instead of a test message. From another
          // party ringing is unexpected in this state and is logged.
          if (m_nOtherPartyType != 3) {
            bHandled = false;
            break;
          }
          [[fallthrough]];
        case evtTestMessage:
          // The path to the caller works: ring.
          m_pKernel->SendCallMessage303(*this);
          Announce();
          SetState(eCallLocalRinging);
          NotifyWindow(eCallCodeLocalRingingStarted);
          break;
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          // This is the cause P2PFallBackToProxy() sends before the caller tries again through the
          // relay. The abandoned attempt is marked before the end is processed, and the second
          // attempt stands for the call.
          if (HasEndCause(pMessage) && pMessage->m_ieEndCauseV1.nCause == eCauseP2PImpossible) m_bNoHistory = true;
          EndOnRemoteRefusal(pMessage, eCauseUserEnded, eEndLocationPeer);
          break;
        case evtDataTimeout:
          SetEndCause(eCauseNoMedia, eEndLocationLocal, CString());
          SendEnd(true, eCauseNoMedia, nullptr);
          SetState(eCallFinal);
          break;
        case evtServerTimeout:
          EndFinally(eCauseNetwork, eEndLocationPeer);
          break;
        case evtStartSilenceTicker:
          PlaySound(0, eCallWaveWaitingTick);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallRemoteAccepted:
      switch (nEvent) {
        case evtRinging:
          SetState(eCallRemoteRinging);
          break;
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          EndOnRemoteRefusal(pMessage, eCauseRejected, eEndLocationPeer);
          break;
        case evtLocalData:
          SendLocalFrame(args);
          break;
        case evtRemoteData:
          // A frame proves that the path works, as a test message does below, so the change to the
          // relay is called off.
          KillTimer(eCallTimerP2PConnection);
          PlayRemoteFrame(args);
          break;
        case evtServerTimeout:
        case evtDialingTimeout:
          EndFinally(eCauseNetwork, eEndLocationPeer);
          break;
        case evtRemoteConnect:
          // Answered without ringing first: the media starts here as it
          // would in RemoteRinging.
          P2PRemoteConnect(args);
          break;
        case evtStartSilenceTicker:
          PlaySound(0, eCallWaveWaitingTick);
          break;
        case evtTestMessage:
          KillTimer(eCallTimerP2PConnection);
          break;
        case evtP2PConnectionTimeout:
          P2PFallBackToProxy();
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallLocalRinging:
      switch (nEvent) {
        case evtLocalEnd:
          SetEndCause(m_nLocalEndCause, eEndLocationLocal, CString());
          SendEnd(true, m_nLocalEndCause, nullptr);
          NotifyWindow(eCallCodeLocalRingingEnded);
          SetState(eCallLocalEnding);
          break;
        case evtRemoteEnd:
          TakeRemoteEnd(pMessage, eCauseNoAnswer, eEndLocationPeer);
          // Overwrites what TakeRemoteEnd() stored, so it has to follow it. A caller who hangs up
          // while we ring sends eCauseUserEnded, which on this side means that the call was not
          // answered.
          if (HasEndCause(pMessage) && pMessage->m_ieEndCauseV1.nCause == eCauseUserEnded)
            SetEndCause(eCauseNoAnswer, eEndLocationPeer, CString());
          NotifyWindow(eCallCodeLocalRingingEnded);
          SetState(eCallFinal);
          break;
        case evtDataTimeout:
          SetEndCause(eCauseNoMedia, eEndLocationLocal, CString());
          SendEnd(true, eCauseNoMedia, nullptr);
          SetState(eCallFinal);
          break;
        case evtServerTimeout:
          EndFinally(eCauseNetwork, eEndLocationPeer);
          break;
        case evtLocalConnect:
          P2PLocalConnect();
          break;
        case evtTestMessage:
          break;
        default:
          NotifyWindow(eCallCodeLocalRingingEnded);
          bHandled = false;
      }
      break;

    case eCallRemoteRinging:
      switch (nEvent) {
        case evtLocalEnd:
          EndRemoteRingingLocally();
          break;
        case evtRemoteEnd:
          TakeRemoteEnd(pMessage, eCauseRejected, eEndLocationPeer);
          // The same correction seen from the caller: a callee who ends a ringing call has
          // rejected it.
          if (HasEndCause(pMessage) && pMessage->m_ieEndCauseV1.nCause == eCauseUserEnded)
            SetEndCause(eCauseRejected, eEndLocationPeer, CString());
          SetState(eCallFinal);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          NotifyWindow(eCallCodeStartFailed);
          break;
        case evtDataTimeout:
          // The ringing's end goes to the window before the state change.
          NotifyWindow(eCallCodeRemoteRingingEnded);
          EndLocally(eCauseNoMedia);
          break;
        case evtServerTimeout:
          NotifyWindow(eCallCodeRemoteRingingEnded);
          EndFinally(eCauseNetwork, eEndLocationPeer);
          break;
        case evtRemoteConnect:
          P2PRemoteConnect(args);
          break;
        case evtStartSilenceTicker:
          // The waiting tick belongs to the time before the callee rings, so its timer is stopped
          // here instead of playing the sound.
          KillTimer(eCallTimerStartSilence);
          break;
        case evtTestMessage:
          break;
        case evtNoAnswerTimeout:
          EndLocally(eCauseNoAnswer);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          break;
        case evtP2PConnectionTimeout:
          // The timer can still run out after ringing began. It has a case of its own so that the
          // default below does not report the end of the ringing to the window.
          bHandled = false;
          break;
        default:
          NotifyWindow(eCallCodeRemoteRingingEnded);
          bHandled = false;
      }
      break;

    case eCallConnected:
      switch (nEvent) {
        case evtLocalHold:
          localHoldFromConnected(eCallLocalHeld, true);
          break;
        case evtRemoteHold:
          SetState(eCallRemoteHeld);
          // No voice frames flow during a hold, so the keep-alive takes over on the channel.
          m_pKernel->Channels().StartChannelKeepAlive(m_nId);
          PlaySound(3, eCallWaveHold);
          break;
        default:
          // The order matters: the shared ends run only if HandleConnectedEvent() declines the
          // event, so an end is not handled twice.
          bHandled = HandleConnectedEvent(nEvent, args, eEndLocationPeer) || sharedEstablished();
      }
      break;

    case eCallRemoteHeld:
      switch (nEvent) {
        case evtLocalData:
          break;
        case evtRemoteData:
          // The peer sends media again: it resumed.
          SetState(eCallConnected);
          // The frame that revealed the resume is played too, so the first sound is not lost.
          PlayRemoteFrame(args);
          break;
        case evtLocalHold:
          localHoldFromConnected(eCallLocalAndRemoteHeld, false);
          break;
        case evtRemoteResume:
          SetState(eCallConnected);
          PlaySound(3, eCallWaveResume);
          break;
        default:
          bHandled = sharedEstablished();
      }
      break;

    case eCallLocalAndRemoteHeld:
      switch (nEvent) {
        case evtLocalData:
        case evtRemoteData:
          break;
        case evtLocalResume:
          // Our resume ends only our own hold. The call is still held by the peer, so no resume
          // sound is played.
          SetState(eCallRemoteHeld);
          if (m_pEngine) m_pEngine->StopSilenceTicker();
          m_pKernel->SendCallMessage308(*this);
          break;
        case evtRemoteResume:
          SetState(eCallLocalHeld);
          break;
        default:
          bHandled = sharedEstablished();
      }
      break;

    default:
      bHandled = false;
  }
  if (!bHandled) LogUnhandled(nEvent);
}
