// The state machine of calls through a media gateway: type 1 (a telephone
// number calls this user) and type 2 (this user calls a number). It runs
// with the kernel lock held. The machine sends no hold or resume message:
// the caller hears the hold sound, frames go on for 500 ms after the hold
// began, and the engine then pauses until the call is resumed.
#include "calls/call.h"
#include "calls/call_conference.h"
#include "calls/call_group.h"

namespace {

// Frames keep flowing this long after a hold, so the caller hears the
// hold sound.
constexpr uint32_t kHoldToneMs = 500;

}  // namespace

// ---- PSTN actions ----------------------------------------------------------------

void CCall::PstnStartOutbound() {
  // Unlike a call between users, this one waits for no public address: the channel is either
  // allocated at once, and the start goes out, or the call ends in Final.
  MarkStart();
  TMediaInfo offer;
  BuildMediaOffer(offer);
  int32_t nId = -1;
  if (!m_pKernel->Channels().AllocateOutboundPstnChannel(ChannelOwner(), nId, offer)) {
    SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to start outbound pstn session");
    NotifyWindow(eCallCodeStartFailed);
    SetState(eCallFinal);
    return;
  }
  TakeOwnCallId(nId);
  SendStart(offer);
  // Drives the waiting tick heard in LocalStarting and RemoteAccepted, until RemoteRinging stops
  // it.
  SetTimer(eCallTimerStartSilence, 5000, true);
  SetState(eCallLocalStarting);
  Announce();
  NotifyWindow(eCallCodeStartSent);
}

// Takes the gateway's offer and goes one of three ways once a channel exists: refuse it, reply and
// wait in RemoteStarting for the media address, or bind the media, reply and start the engine at
// once. The message must not be null.
void CCall::PstnStartInbound(const TEventArgs& args) {
  MarkStart();
  const CVoipSignalingMessageV2& offer = *args.pMessage;
  TMediaInfo media;
  int32_t nId = -1;
  if (!m_pKernel->Channels().AllocateInboundPstnChannel(ChannelOwner(), offer.m_ieCallIdV1.nId, nId, media)) {
    SendEnd(true, eCauseSystemError, "StartInboundPSTN failed");
    SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to start inbound pstn session");
    NotifyWindow(eCallCodeStartFailed);
    SetState(eCallFinal);
    return;
  }
  m_nId = nId;
  if (m_nRefusalCause != 0) {
    RefuseInbound(eCauseBusy);
    return;
  }
  // Port 0 means that the offer names no media address yet, so nothing can be bound. The
  // evtAdditionalSessionInfo case of RemoteStarting does the binding and starts the engine later.
  if (offer.m_ieMediaInfoV2.nPublicPort == 0) {
    // The gateway's media address follows in an additional session info.
    SetState(eCallRemoteStarting);
    BuildMediaOffer(media);
    m_pKernel->SendInboundCallReply(*this, &media, nullptr);
    return;
  }
  if (!BindMedia(&offer, args.bFromServer, false)) {
    SendEnd(false, eCauseSystemError, "StartInboundPSTN failed");
    SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to connect pstn session");
    SetState(eCallFinal);
    return;
  }
  m_nChosenCodec = ChooseCodec(offer.m_ieMediaInfoV2);
  // The reply names only the chosen codec, so the gateway has nothing left to choose from.
  media.nCodecCount = 1;
  media.anCodecs[0] = m_nChosenCodec;
  m_pKernel->SendInboundCallReply(*this, &media, nullptr);
  PstnStartMediaLocal(eCallLocalAccepted);
  KillTimer(eCallTimerResponse);
}

// The engine of an inbound call starts with the microphone muted: the
// caller hears the ring tone until the user answers.
void CCall::PstnStartMediaLocal(int32_t nState) {
  if (StartVoiceEngine()) {
    SetState(nState);
    if (m_pEngine) m_pEngine->MuteMicrophone(true);
    return;
  }
  // Without a sound device the call cannot go on, so the other side is told and the call waits in
  // LocalEnding. Nothing is returned: a caller that needs to know the outcome has to look at
  // m_nState.
  SendEnd(false, eCauseSoundDevice, nullptr);
  SetEndCause(eCauseSoundDevice, eEndLocationLocal, CString());
  SetState(eCallLocalEnding);
  NotifyWindow(eCallCodeStartFailed);
}

// Handles the server's answer to our start, and also the one for a user call that P2PForwarded()
// turned into a gateway call. The media is bound before the engine starts, and RemoteAccepted is
// entered only with a running engine.
void CCall::PstnAccept(const TEventArgs& args) {
  const CVoipSignalingMessageV2* pMessage = args.pMessage;
  m_nMediaSequence = 0;
  // The result must be present and equal to 1; a code of 0, a missing result or a missing message
  // ends the call. The test also guards the uses of pMessage below.
  const bool bAccepted = m_nType == eOutboundPstn && pMessage &&
                         pMessage->IsPresent(CVoipSignalingMessageV2::eResultV1) &&
                         pMessage->m_ieResultV1.nCode == 1;
  if (!bAccepted) {
    SetEndCause(eCauseSystemError, eEndLocationLocal, "Some mandatory IE's are missing in the message");
    SetState(eCallFinal);
    KillTimer(eCallTimerResponse);
    return;
  }
  const TMediaInfo& answer = pMessage->m_ieMediaInfoV2;
  m_nChosenCodec = answer.nCodecCount > 0 ? answer.anCodecs[0] : 0;
  BindMedia(pMessage, args.bFromServer, false);
  uint32_t nAddress = 0;
  uint16_t nPort = 0;
  if (m_pKernel->Channels().GetChannelAddress(m_nId, nAddress, nPort)) {
    // The bytes are taken in memory order, which gives the usual dotted form only for an address
    // kept in network byte order.
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&nAddress);
    Log("Callid %d over gateway %u.%u.%u.%u:%d", m_nId, pBytes[0], pBytes[1], pBytes[2], pBytes[3], int(nPort));
  }
  if (StartVoiceEngine())
    SetState(eCallRemoteAccepted);
  else
    EndWithoutSound();
  KillTimer(eCallTimerResponse);
  if (pMessage->IsPresent(CVoipSignalingMessageV2::eDestinationV1))
    m_strDestinationText = pMessage->m_ieDestinationV1.strDestination;
  NotifyWindow(eCallCodeAcceptedByServer);
}

// The gateway changes the media while the call is being set up or rings. The key streams and the
// sequence number both start again from the beginning, so that they match the new stream; the
// engine keeps its codec if the message lists none.
void CCall::PstnUpdateMedia(const TEventArgs& args) {
  if (m_pSessionKey) m_pSessionKey->ResetStreams();
  BindMedia(args.pMessage, args.bFromServer, true);
  if (args.pMessage && args.pMessage->m_ieMediaInfoV2.nCodecCount > 0 && m_pEngine)
    m_pEngine->ChangeCodec(args.pMessage->m_ieMediaInfoV2.anCodecs[0]);
  m_nMediaSequence = 0;
  m_bMediaUpdated = true;
}

// ---- The machine -----------------------------------------------------------------

void CCall::HandlePstnEvent(int32_t nEvent, const TEventArgs& args) {
  if (!m_pKernel) return;
  LogMachineEvent("PSTN", nEvent);
  const CVoipSignalingMessageV2* pMessage = args.pMessage;
  bool bHandled = true;

  // The states are those of the user calls without the two remote-held ones, because the gateway
  // does not signal a hold. An event that arrives in a state not listed here is logged.
  switch (m_nState) {
    case eCallNull:
      bHandled = HandleNullEvent(nEvent, args);
      break;

    case eCallFinal:
      bHandled = HandleFinalEvent(nEvent);
      break;

    case eCallLocalStarting:
      switch (nEvent) {
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          // Ends that come from the other side are attributed to the server, where the machine for
          // user calls names the peer.
          EndOnRemoteRefusal(pMessage, eCauseRejected, eEndLocationServer);
          KillTimer(eCallTimerResponse);
          break;
        case evtAccept:
          PstnAccept(args);
          break;
        case evtServerTimeout:
          EndFinally(eCauseNetwork, eEndLocationServer);
          KillTimer(eCallTimerResponse);
          break;
        case evtResponseTimeout:
          EndFinally(eCauseNetwork, eEndLocationLocal);
          NotifyWindow(eCallCodeStartFailed);
          break;
        case evtStartSilenceTicker:
          PlaySound(0, eCallWaveWaitingTick);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallRemoteStarting:
      switch (nEvent) {
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          EndOnRemoteRefusal(pMessage, eCauseUserEnded, eEndLocationServer);
          break;
        case evtServerTimeout:
          EndFinally(eCauseNetwork, eEndLocationServer);
          break;
        case evtAdditionalSessionInfo:
          // Completes PstnStartInbound() for an offer that came with port 0. The reply has already
          // been sent, so only the binding and the engine start remain.
          if (!BindMedia(pMessage, args.bFromServer, false)) {
            SetEndCause(eCauseSystemError, eEndLocationLocal, "Unable to connect pstn session");
            SetState(eCallFinal);
            break;
          }
          if (pMessage->m_ieMediaInfoV2.nCodecCount > 0) m_nChosenCodec = pMessage->m_ieMediaInfoV2.anCodecs[0];
          PstnStartMediaLocal(eCallLocalAccepted);
          KillTimer(eCallTimerResponse);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallLocalEnding:
      bHandled = HandleLocalEndingEvent(nEvent, pMessage);
      break;

    case eCallLocalHeld:
      switch (nEvent) {
        case evtLocalEnd:
          EndEstablishedLocally();
          break;
        case evtRemoteEnd:
          EndEstablishedRemotely(pMessage, eEndLocationServer, false);
          break;
        case evtLocalData:
          if (m_bHoldToneInjected) break;
          // The frames themselves drive the end of the hold sound. With a hold begun at tick 1000,
          // a frame at 1400 is still sent; one at 1500 is not, but starts the silence ticker and
          // sets the flag, and later frames are dropped by the test above.
          if (Now() - m_nHoldTick < kHoldToneMs) {
            SendLocalFrame(args);
          } else {
            if (m_pEngine) m_pEngine->StartSilenceTicker();
            m_bHoldToneInjected = true;
          }
          break;
        case evtRemoteData:
          break;
        case evtDataTimeout:
          EndLocally(eCauseNoMedia);
          break;
        case evtServerTimeout:
          EndFinally(eCauseNetwork, eEndLocationServer);
          break;
        case evtDuration:
          NotifyWindow(eCallCodeStateChanged);
          if (!m_pKernel->IsLoggedOn()) EndFinally(eCauseLoggedOff, eEndLocationLocal);
          break;
        case evtLocalResume:
          SetState(eCallConnected);
          // Has to be cleared for the next hold, which would otherwise drop its frames at once and
          // cut off the hold sound.
          m_bHoldToneInjected = false;
          if (m_pEngine) m_pEngine->StopSilenceTicker();
          PlaySound(3, eCallWaveResume);
          // PlaySound() is for the user here, while the inserted sound goes into the outgoing
          // audio for the other party, who gets no resume message.
          InsertSound(eCallWaveResume, false);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallLocalAccepted:
      switch (nEvent) {
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          EndOnRemoteRefusal(pMessage, eCauseUserEnded, eEndLocationServer);
          break;
        case evtLocalData:
          // Frames are sent before the user answers, although the microphone is muted, because the
          // ring tone travels in them.
          SendLocalFrame(args);
          break;
        case evtRemoteData:
          // The first media frame: the gateway reaches us, so we ring, and
          // the caller hears the ring tone in our outgoing audio.
          m_pKernel->SendCallMessage303(*this);
          Announce();
          NotifyWindow(eCallCodeLocalRingingStarted);
          // The tone has to be stopped again: every case that leaves LocalRinging calls
          // StopSoundInsertion(), and a new one must do so too.
          InsertSound(eCallWaveRingTone, true);
          SetState(eCallLocalRinging);
          break;
        case evtDataTimeout:
          SetEndCause(eCauseNoMedia, eEndLocationLocal, CString());
          SendEnd(false, eCauseNoMedia, nullptr);
          NotifyWindow(eCallCodeLocalRingingEnded);
          SetState(eCallLocalEnding);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallRemoteAccepted:
      switch (nEvent) {
        case evtRinging:
          SetState(eCallRemoteRinging);
          // Opened at ringing and not only at the answer, so that sound the gateway sends before
          // the pick-up is heard.
          if (m_pEngine) m_pEngine->MuteSpeaker(false);
          break;
        case evtLocalEnd:
          LocalEnd();
          break;
        case evtRemoteEnd:
          EndOnRemoteRefusal(pMessage, eCauseRejected, eEndLocationServer);
          break;
        case evtLocalData:
          SendLocalFrame(args);
          break;
        case evtRemoteData:
          // In a forwarding group several calls can be under way at once, so their early sound is
          // not played until one of them is connected.
          if (!m_pGroup) PlayRemoteFrame(args);
          break;
        case evtServerTimeout:
        case evtDialingTimeout:
          EndFinally(eCauseNetwork, eEndLocationServer);
          break;
        case evtRemoteConnect:
          // The engine has been running since PstnAccept(), so unlike in the machine for user
          // calls nothing has to be started here.
          SetState(eCallConnected);
          JoinPendingConference();
          if (m_pEngine) m_pEngine->MuteSpeaker(false);
          if (m_pGroup) m_pGroup->HangupOthers(m_nId);
          break;
        case evtStartSilenceTicker:
          PlaySound(0, eCallWaveWaitingTick);
          break;
        case evtAdditionalSessionInfo:
          PstnUpdateMedia(args);
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallLocalRinging:
      switch (nEvent) {
        case evtLocalEnd:
          // Hanging up a call that still rings is a rejection, not the normal end of a
          // conversation. The cause is changed before LocalEnd() runs, so that it works with the
          // new one.
          if (m_nLocalEndCause == eCauseUserEnded) m_nLocalEndCause = eCauseRejected;
          LocalEnd();
          NotifyWindow(eCallCodeLocalRingingEnded);
          if (m_pEngine) m_pEngine->StopSoundInsertion();
          break;
        case evtRemoteEnd:
          NotifyWindow(eCallCodeLocalRingingEnded);
          // The end is acknowledged only if the message asks for it.
          if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eResponseRequiredV1))
            m_pKernel->SendCallMessage306(*this);
          if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1)) {
            const auto& cause = pMessage->m_ieEndCauseV1;
            // A caller who hangs up before we answer leaves an unanswered call, as does an end
            // without a cause. Another cause is kept as sent, but without its text.
            if (cause.nCause == eCauseUserEnded)
              SetEndCause(eCauseNoAnswer, eEndLocationServer, cause.strText);
            else
              SetEndCause(int32_t(cause.nCause), eEndLocationServer, CString());
          } else {
            SetEndCause(eCauseNoAnswer, eEndLocationServer, CString());
          }
          if (m_pEngine) m_pEngine->StopSoundInsertion();
          SetState(eCallFinal);
          NotifyWindow(eCallCodeStartFailed);
          break;
        case evtLocalData:
          SendLocalFrame(args);
          break;
        case evtRemoteData:
          break;
        case evtDataTimeout:
          SetEndCause(eCauseNoMedia, eEndLocationLocal, CString());
          SendEnd(true, eCauseNoMedia, nullptr);
          if (m_pEngine) m_pEngine->StopSoundInsertion();
          NotifyWindow(eCallCodeLocalRingingEnded);
          SetState(eCallLocalEnding);
          break;
        case evtServerTimeout:
          if (m_pEngine) m_pEngine->StopSoundInsertion();
          NotifyWindow(eCallCodeLocalRingingEnded);
          EndFinally(eCauseNetwork, eEndLocationServer);
          break;
        case evtLocalConnect:
          m_pKernel->SendCallMessage304(*this);
          SetState(eCallConnected);
          // Undoes the muting from PstnStartMediaLocal(): from here on the caller hears the user
          // and no longer only the ring tone.
          UnmuteEngine();
          if (m_pGroup) m_pGroup->HangupOthers(m_nId);
          NotifyWindow(eCallCodeLocalRingingEnded);
          if (m_pEngine) m_pEngine->StopSoundInsertion();
          break;
        case evtDtmf:
          // Only '*' is accepted while the call rings; another key is logged as unhandled.
          bHandled = m_cLastDtmf == '*';
          break;
        default:
          bHandled = false;
      }
      break;

    case eCallRemoteRinging:
      switch (nEvent) {
        case evtLocalEnd:
          EndRemoteRingingLocally();
          break;
        case evtRemoteEnd:
          EndOnRemoteRefusal(pMessage, eCauseRejected, eEndLocationServer);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          break;
        case evtLocalData:
          SendLocalFrame(args);
          break;
        case evtRemoteData:
          if (!m_pGroup) PlayRemoteFrame(args);
          break;
        case evtDataTimeout:
          EndLocally(eCauseNoMedia);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          break;
        case evtServerTimeout:
          NotifyWindow(eCallCodeRemoteRingingEnded);
          EndFinally(eCauseNetwork, eEndLocationServer);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          break;
        case evtRemoteConnect:
          SetState(eCallConnected);
          JoinPendingConference();
          if (m_pGroup) {
            m_pGroup->HangupOthers(m_nId);
            NotifyWindow(eCallCodeRemoteRingingEnded);
          }
          break;
        case evtStartSilenceTicker:
          // The gateway's ringing replaces the waiting tick, so the timer is stopped the first
          // time it fires in this state.
          KillTimer(eCallTimerStartSilence);
          break;
        case evtNoAnswerTimeout:
          EndLocally(eCauseNoAnswer);
          NotifyWindow(eCallCodeRemoteRingingEnded);
          break;
        case evtAdditionalSessionInfo:
          PstnUpdateMedia(args);
          break;
        default:
          NotifyWindow(eCallCodeRemoteRingingEnded);
          bHandled = false;
      }
      break;

    case eCallConnected:
      switch (nEvent) {
        case evtDataTimeout:
          StopVoiceEngine();
          EndLocally(eCauseNoMedia);
          break;
        case evtServerTimeout:
          SetEndCause(eCauseNetwork, eEndLocationServer, CString());
          StopVoiceEngine();
          SetState(eCallFinal);
          break;
        case evtDuration:
          NotifyWindow(eCallCodeStateChanged);
          // The duration event doubles as a regular check of the login: a connected or held call
          // ends here once the user is logged off.
          if (!m_pKernel->IsLoggedOn()) EndFinally(eCauseLoggedOff, eEndLocationLocal);
          break;
        case evtLocalHold:
          if (IsInConference()) {
            m_pConference->RemoveCall(*this);
            // Leaving the conference holds the call already.
            if (m_nState != eCallConnected) break;
          }
          SetState(eCallLocalHeld);
          PlaySound(3, eCallWaveHold);
          // The other party learns of the hold only through this sound in the outgoing audio,
          // since no hold message is sent.
          InsertSound(eCallWaveHold, false);
          // Starts the 500 ms during which LocalHeld still sends frames; without a fresh tick the
          // hold sound would be cut off.
          m_nHoldTick = Now();
          break;
        default:
          bHandled = HandleConnectedEvent(nEvent, args, eEndLocationServer);
      }
      break;

    default:
      bHandled = false;
  }
  if (!bHandled) LogUnhandled(nEvent);
}
