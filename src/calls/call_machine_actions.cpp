// What the two state machines of a call (call_pstn.cpp and call_p2p.cpp) do
// alike: the start's bookkeeping, the ends, the ending and final states and
// the media binding. Each helper keeps the order of its steps, which the
// window's notifications and the messages on the wire follow. They run with
// the kernel lock held.
#include "calls/call.h"
#include "calls/call_conference.h"

// ---- Events ----------------------------------------------------------------------

// Every event but the frames and the duration ticks goes to the log.
void CCall::LogMachineEvent(const char* pszMachine, int32_t nEvent) {
  if (nEvent == evtLocalData || nEvent == evtRemoteData || nEvent == evtDuration) return;
  Log("CALL[%d] %s: event=%s state=%s", m_nId, pszMachine, CallEventName(nEvent), CallStateName(m_nState));
}

// The null state starts the call its type names.
bool CCall::HandleNullEvent(int32_t nEvent, const TEventArgs& args) {
  if (nEvent == evtLocalStart) {
    if (m_nType == eOutboundPstn)
      PstnStartOutbound();
    else if (m_nType == eOutboundP2P)
      P2PStartOutbound();
    else
      return false;
    return true;
  }
  if (nEvent != evtRemoteStart || !args.pMessage) return false;
  if (m_nType == eInboundPstn)
    PstnStartInbound(args);
  else if (m_nType == eInboundP2P)
    P2PStartInbound(args);
  else
    return false;
  return true;
}

// The final state is the same in both machines: the engine's stop arms the
// clean-up, whose timer returns the call to the null state.
bool CCall::HandleFinalEvent(int32_t nEvent) {
  if (nEvent == evtCleanup) {
    SetState(eCallNull);
    NotifyWindow(eCallCodeCleanedUp);
  } else if (nEvent == evtStartSilenceTicker) {
    KillTimer(eCallTimerStartSilence);
  } else if (nEvent == evtVoiceEngineStopped) {
    SetTimer(eCallTimerCleanup, uint32_t(m_nCleanupDelayMs));
  } else {
    return false;
  }
  return true;
}

// What a connected call does alike in both machines; nEndLocation: where
// the other side's end comes from.
bool CCall::HandleConnectedEvent(int32_t nEvent, const TEventArgs& args, int32_t nEndLocation) {
  switch (nEvent) {
    case evtLocalEnd:
      EndEstablishedLocally();
      return true;
    case evtRemoteEnd:
      EndEstablishedRemotely(args.pMessage, nEndLocation, true);
      return true;
    case evtLocalData:
      SendLocalFrame(args);
      return true;
    case evtRemoteData:
      PlayRemoteFrame(args);
      return true;
    case evtStartSilenceTicker:
      KillTimer(eCallTimerStartSilence);
      return true;
    default:
      return false;
  }
}

// The ending state waits for the other side's answer to this side's end;
// its response timer ends the wait.
bool CCall::HandleLocalEndingEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage) {
  switch (nEvent) {
    case evtRemoteEnd:
      if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1))
        m_pKernel->SendCallMessage306(*this);
      SetState(eCallFinal);
      KillTimer(eCallTimerResponse);
      return true;
    case evtEndOk:
    case evtServerTimeout:
      SetState(eCallFinal);
      KillTimer(eCallTimerResponse);
      return true;
    case evtResponseTimeout:
      SetState(eCallFinal);
      return true;
    case evtStartSilenceTicker:
      KillTimer(eCallTimerStartSilence);
      return true;
    case evtRemoteData:
      return true;
    default:
      return false;
  }
}

void CCall::SendLocalFrame(const TEventArgs& args) { P2PSendMessage(args.pData, args.nSize); }

void CCall::PlayRemoteFrame(const TEventArgs& args) { WriteRemoteFrame(args.pData, args.nSize, args.nSequence); }

// ---- Start -----------------------------------------------------------------------

void CCall::MarkStart() {
  m_nStartTime = NowSeconds();
  m_nStartTick = Now();
}

void CCall::TakeOwnCallId(int32_t nId) {
  m_nId = nId;
  m_nCallIdOwner = 1;
  m_nCallIdValue = nId;
}

void CCall::SendStart(const TMediaInfo& offer) {
  m_pKernel->SendCallStart(*this, offer);
  m_bStartSent = true;
  SetTimer(eCallTimerResponse, 30000);
}

void CCall::RefuseInbound(int32_t nCause) {
  const int32_t nRefusal = m_nRefusalCause;
  m_pKernel->SendInboundCallReply(*this, nullptr, &nRefusal);
  SetEndCause(nCause, eEndLocationLocal, "Multicalls not allowed");
  SetState(eCallFinal);
  Announce();
}

// ---- Ends ------------------------------------------------------------------------

void CCall::SendEnd(bool bResponseRequired, int32_t nCause, const char* pszText) {
  if (!m_pKernel) return;
  if (pszText) {
    const CString strText(pszText);
    m_pKernel->SendCallEnd(*this, bResponseRequired, nCause, &strText);
  } else {
    m_pKernel->SendCallEnd(*this, bResponseRequired, nCause, nullptr);
  }
}

void CCall::EndLocally(int32_t nCause) {
  SetEndCause(nCause, eEndLocationLocal, CString());
  SendEnd(true, nCause, nullptr);
  SetState(eCallLocalEnding);
}

void CCall::LocalEnd() { EndLocally(m_nLocalEndCause); }

void CCall::EndWithoutSound() {
  EndLocally(eCauseSoundDevice);
  NotifyWindow(eCallCodeStartFailed);
}

void CCall::EndFinally(int32_t nCause, int32_t nLocation) {
  SetEndCause(nCause, nLocation, CString());
  SetState(eCallFinal);
}

// The user ends an outbound call while it rings: a plain hang-up counts as
// not answered.
void CCall::EndRemoteRingingLocally() {
  SetEndCause(m_nLocalEndCause == eCauseUserEnded ? eCauseNoAnswer : m_nLocalEndCause, eEndLocationLocal, CString());
  SendEnd(true, m_nLocalEndCause, nullptr);
  SetState(eCallLocalEnding);
  NotifyWindow(eCallCodeRemoteRingingEnded);
}

void CCall::TakeRemoteEnd(const CVoipSignalingMessageV2* pMessage, int32_t nDefaultCause, int32_t nLocation) {
  if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1))
    m_pKernel->SendCallMessage306(*this);
  if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1))
    SetEndCause(int32_t(pMessage->m_ieEndCauseV1.nCause), nLocation, pMessage->m_ieEndCauseV1.strText);
  else
    SetEndCause(nDefaultCause, nLocation, CString());
}

void CCall::EndOnRemoteRefusal(const CVoipSignalingMessageV2* pMessage, int32_t nDefaultCause, int32_t nLocation) {
  TakeRemoteEnd(pMessage, nDefaultCause, nLocation);
  SetState(eCallFinal);
  NotifyWindow(eCallCodeStartFailed);
}

void CCall::EndEstablishedLocally() {
  StopVoiceEngine();
  SetEndCause(m_nLocalEndCause, eEndLocationLocal, CString());
  KillTimer(eCallTimerMediaWatchdog);
  SendEnd(true, m_nLocalEndCause, nullptr);
  SetState(eCallLocalEnding);
}

void CCall::EndEstablishedRemotely(const CVoipSignalingMessageV2* pMessage, int32_t nLocation,
                                   bool bEndSoundWhenHeard) {
  StopVoiceEngine();
  if (!bEndSoundWhenHeard || m_pKernel->GetConnectedCallId() == m_nId) PlaySound(1, eCallWaveEndOfCall);
  TakeRemoteEnd(pMessage, eCauseUserEnded, nLocation);
  SetState(eCallFinal);
}

// ---- Media -----------------------------------------------------------------------

// The other side's media flag switches encryption off only when it came
// through the server: a peer may not talk this client out of it.
void CCall::SetMediaEncrypted(bool bEncrypted, bool bFromServer) {
  if (bEncrypted || bFromServer) {
    if (m_bMediaEncrypted && !bEncrypted) Log("CALL[%d]: media encryption switched off by the other side", m_nId);
    m_bMediaEncrypted = bEncrypted;
    return;
  }
  if (m_bMediaEncrypted) Log("CALL[%d]: unenciphered media asked for on the peer route; encryption stays on", m_nId);
}

bool CCall::BindMedia(const CVoipSignalingMessageV2* pMessage, bool bFromServer, bool bUpdate) {
  if (!pMessage) return false;
  const TMediaInfo& media = pMessage->m_ieMediaInfoV2;
  SetMediaEncrypted(media.bEncrypted != 0, bFromServer);
  ICallSessionKey* pKey = m_bMediaEncrypted ? m_pSessionKey.get() : nullptr;
  ICallChannels& channels = m_pKernel->Channels();
  return bUpdate ? channels.UpdateChannelMedia(m_nId, media, pKey) : channels.BindChannelMedia(m_nId, media, pKey);
}

void CCall::UnmuteEngine() {
  if (!m_pEngine) return;
  m_pEngine->MuteSpeaker(false);
  m_pEngine->MuteMicrophone(false);
}

void CCall::JoinPendingConference() {
  if (!m_pConferenceToJoin) return;
  CCallConference* pConference = m_pConferenceToJoin;
  m_pConferenceToJoin = nullptr;
  pConference->AddCall(*this);
}
