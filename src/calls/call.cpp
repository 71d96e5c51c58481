// The call object's life: construction, the event entry points, the state
// change with its entry and exit actions, the timers, the window
// notifications, the end cause, the history hand-over and the credit
// warning.
#include "calls/call.h"

#include <cstdarg>
#include <cstdio>

#include "afx/afxmt.h"
#include "base/timerqueue.h"
#include "calls/call_conference.h"
#include "calls/call_group.h"

namespace {

// The credit warning sounds a minute before the credit runs out, and only
// when that moment lies between one minute and four hours ahead.
constexpr int64_t kCreditWarningLeadSeconds = 60;
constexpr int64_t kCreditWarningMaxSeconds = 14400;

}  // namespace

// The lock pointer is read once and kept, so the destructor releases the same object even if the
// call's kernel pointer changes meanwhile. A call without a kernel leaves it null, and then both
// ends of the guard do nothing.
CCall::CLock::CLock(const CCall& call) : m_pLock(call.m_pKernel ? call.m_pKernel->GetLock() : nullptr) {
  if (m_pLock) m_pLock->Lock();
}

CCall::CLock::~CLock() {
  if (m_pLock) m_pLock->Unlock();
}

// The services pointer is set before the body runs because Init reads the start time through it.
CCall::CCall(const TCallServices& services) : m_pServices(&services) {
  Init(nullptr);
}

CCall::CCall(void* pLogSink, const CString& strCreationText, TCallWindow hNotifyWindow, uint32_t nNotifyMessage,
             ICallKernel* pKernel, bool bCreationFlag, const CString& strOutputDevice, const CString& strInputDevice,
             bool bMixerControl, uint32_t nCreditLow, int32_t nCreditHigh)
    : m_pServices(pKernel ? &pKernel->Services() : nullptr) {
  // Init comes first: it puts the kernel, the mixer flag, the credit value and others back to
  // their defaults, so running it after the assignments below would wipe the arguments.
  Init(pLogSink);
  m_strCreationText = strCreationText;
  m_hNotifyWindow = hNotifyWindow;
  m_nNotifyMessage = nNotifyMessage;
  m_pKernel = pKernel;
  m_bCreationFlag = bCreationFlag;
  m_strOutputDevice = strOutputDevice;
  m_strInputDevice = strInputDevice;
  m_bMixerControl = bMixerControl;
  // The high half carries the sign and the low half is widened without one, so it cannot disturb
  // the upper bits. A high half of -1 with a low half of 0xFFFFFF9C gives -100.
  m_nCreditValue = int64_t((uint64_t(uint32_t(nCreditHigh)) << 32) | nCreditLow);
}

void CCall::Init(void* pLogSink) {
  m_pLogSink = pLogSink;
  m_pKernel = nullptr;
  m_pGroup = nullptr;
  m_pEngine.reset();
  m_pSessionKey.reset();
  m_pConference = nullptr;
  m_pConferenceToJoin = nullptr;
  m_nState = eCallNull;
  m_nType = eCallTypeNone;
  m_nEndCause = 0;
  m_nEndLocation = 0;
  m_nLocalEndCause = 0;
  m_nId = -1;
  m_nConferenceSlot = -1;
  m_nSipEndCause = -1;
  m_nWanSpecifier = -1;
  m_nCreditValue = -1;
  // Without services both start values are 0; that happens when a call is constructed with a null
  // kernel.
  m_nStartTime = m_pServices ? m_pServices->files.pClock->NowSeconds() : 0;
  m_nStartTick = m_pServices && m_pServices->pPlatform ? m_pServices->pPlatform->GetTickCount() : 0;
  m_nConnectTime = 0;
  m_nEndTime = 0;
  m_nCleanupDelayMs = 8000;
  m_bMixerControl = true;
  m_bMediaEncrypted = true;
  m_nLanguage = 0;
  for (auto& pPlayer : m_apSoundPlayers) pPlayer.reset();
  for (auto& b : m_abKeyBlob) b = 0;
  m_nKeyBlobLength = 0;
}

CCall::~CCall() {
  // A deleted call leaves no timer behind for the next call on its channel.
  if (m_pKernel && m_nId >= 0) {
    // The lock covers only the removal of the timers and is released at the end of this block,
    // before the engine is destroyed.
    CLock lock(*this);
    CTimerQueue& timers = m_pKernel->GetTimerQueue();
    for (uint32_t nTimer = eCallTimerResponse; nTimer <= eCallTimerCreditWarning; ++nTimer)
      timers.KillTimer(kCallTimerOwner, uint32_t(m_nId), nTimer, 0);
  }
  // The explicit order matters: left to the members' own destruction, which runs against their
  // declaration order, the session key and the sound players would go before the engine.
  m_pEngine.reset();
  for (auto& pPlayer : m_apSoundPlayers) pPlayer.reset();
  m_pSessionKey.reset();
}

// Copies plain record data only. The id, kernel, window, engine and key stay as they are in the
// target, so a fresh history call remains without a kernel and without an id.
void CCall::CopyCallRecord(const CCall& other) {
  m_strNumber = other.m_strNumber;
  m_strOtherPartyName = other.m_strOtherPartyName;
  m_nType = other.m_nType;
  m_nEndCause = other.m_nEndCause;
  m_strEndCauseText = other.m_strEndCauseText;
  m_nSipEndCause = other.m_nSipEndCause;
  m_nEndLocation = other.m_nEndLocation;
  m_bConnectedOnce = other.m_bConnectedOnce;
  m_nStartTime = other.m_nStartTime;
  m_nConnectTime = other.m_nConnectTime;
  m_nEndTime = other.m_nEndTime;
  m_nOtherPartyType = other.m_nOtherPartyType;
  m_statistics = other.m_statistics;
  m_nDuration = other.m_nDuration;
  m_strRecordingFile = other.m_strRecordingFile;
  m_bNewVoicemail = other.m_bNewVoicemail;
  m_nConferenceSlot = other.m_nConferenceSlot;
  m_nWanSpecifier = other.m_nWanSpecifier;
  // The record of a group member names the group, as the history writes it.
  m_pGroup = nullptr;
  // This must follow the plain copies above, since it replaces the number, name and type they set.
  // The group is read here once and not kept, so the record does not depend on how long the group
  // lives.
  if (other.m_pGroup) {
    m_strNumber.Empty();
    m_strOtherPartyName = other.m_pGroup->GetName();
    m_nType = eOutboundP2P;
  }
}

// ---- Logging ---------------------------------------------------------------------

void CCall::Log(const char* pszFormat, ...) {
  if (!m_pServices || !m_pServices->pPlatform) return;
  // A longer line is cut to 1023 characters and still terminated.
  char szLine[1024];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof szLine, pszFormat, args);
  va_end(args);
  m_pServices->pPlatform->LogLine(szLine);
}

void CCall::LogUnhandled(int32_t nEvent) {
  // The end of an inserted sound is a notice that no state acts on, not a
  // fault: it is logged as what it is.
  if (nEvent == evtPlayComplete || nEvent == evtPlayCanceled) {
    Log("Sound %d %s in state %s", int(m_nPlayCompleteKind),
        nEvent == evtPlayComplete ? "played to its end" : "was cancelled", CallStateName(m_nState));
    return;
  }
  // A request or notice that reaches a call after its end is expected, not a
  // fault: a log-off ends every call, the start of a call holds the others,
  // those in Final included, the microphone's last frames arrive while the
  // end is being confirmed, and a lost server link reaches calls already
  // ended. No state past the end acts on one; it is dropped.
  if (IsLateEvent(nEvent)) {
    Log("Call ended: %s dropped in state %s", CallEventName(nEvent), CallStateName(m_nState));
    return;
  }
  Log("Previous event %s not handled in state %s", CallEventName(nEvent), CallStateName(m_nState));
}

bool CCall::IsLateEvent(int32_t nEvent) const {
  switch (nEvent) {
    case evtLocalEnd:
    case evtLocalHold:
    case evtLocalResume:
    case evtLocalConnect:
    case evtLocalData:
      return m_nState == eCallFinal || m_nState == eCallLocalEnding;
    // The ending state is left out here, so a server timeout that no handler takes while the end
    // is being confirmed is logged as unhandled rather than as late.
    case evtServerTimeout:
      return m_nState == eCallFinal || m_nState == eCallNull;
    default:
      return false;
  }
}

uint32_t CCall::Now() { return m_pServices && m_pServices->pPlatform ? m_pServices->pPlatform->GetTickCount() : 0; }

int64_t CCall::NowSeconds() { return m_pServices ? m_pServices->files.pClock->NowSeconds() : 0; }

// ---- Events ----------------------------------------------------------------------

void CCall::PostEvent(int32_t nEvent) { Dispatch(nEvent, TEventArgs()); }

void CCall::PostEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage) {
  TEventArgs args;
  args.pMessage = pMessage;
  Dispatch(nEvent, args);
}

// Nothing is queued, in spite of the name PostEvent: the machine runs before this returns, so the
// state may have changed by then, and pointers in the arguments need only outlive the call. No
// lock is taken here; callers hold the kernel lock, as the entry points below do. A call whose
// type belongs to neither machine drops the event.
void CCall::Dispatch(int32_t nEvent, const TEventArgs& args) {
  if (IsPstnCallType(m_nType))
    HandlePstnEvent(nEvent, args);
  else if (IsP2PCallType(m_nType))
    HandleP2PEvent(nEvent, args);
}

void CCall::Hangup(int32_t nCause, const CString& strText, int32_t nCleanupDelayMs) {
  CLock lock(*this);
  if (!m_pKernel) return;
  // The text goes in as an argument, not as the format, so percent signs in it are printed as they
  // are.
  if (!strText.IsEmpty()) Log("%s", strText.GetString());
  // Cause and delay are stored before the event because the event is handled at once; EnterFinal
  // reads the delay when it arms the clean-up timer.
  m_nLocalEndCause = nCause;
  m_nCleanupDelayMs = nCleanupDelayMs;
  PostEvent(evtLocalEnd);
}

void CCall::Answer() {
  CLock lock(*this);
  if (m_pKernel) PostEvent(evtLocalConnect);
}

// A plain resume ends either kind of hold, a toggle resume only a hold made by the toggle. After
// Hold(true, 0), Hold(false, 1) does nothing and Hold(false, 0) resumes. A second hold request on
// a held call is ignored and leaves the remembered kind unchanged. A call held only by the other
// side does not count as held here, so it can still be held locally.
void CCall::Hold(bool bHold, int32_t nToggle) {
  CLock lock(*this);
  if (!m_pKernel) return;
  const bool bToggle = nToggle != 0;
  const bool bHeld = m_nState == eCallLocalHeld || m_nState == eCallLocalAndRemoteHeld;
  if (bHold && !bHeld) {
    m_bHoldByToggle = bToggle;
    PostEvent(evtLocalHold);
  } else if (!bHold && bHeld && (!bToggle || m_bHoldByToggle)) {
    PostEvent(evtLocalResume);
  }
}

void CCall::OnRemoteData(const uint8_t* pData, uint32_t nSize, uint16_t nSequence) {
  CLock lock(*this);
  if (!m_pKernel) return;
  TEventArgs args;
  // The event arguments use one non-const pointer for frames of both directions, hence the cast.
  // The buffer still belongs to the caller and is not copied here.
  args.pData = const_cast<uint8_t*>(pData);
  args.nSize = int32_t(nSize);
  args.nSequence = nSequence;
  Dispatch(evtRemoteData, args);
}

void CCall::OnTestMessage() {
  CLock lock(*this);
  if (m_pKernel) PostEvent(evtTestMessage);
}

void CCall::OnPublicAddressResult(int32_t nResult, const TMediaInfo* pAddress) {
  CLock lock(*this);
  if (!m_pKernel) return;
  // Success without an address, and result codes other than the three tested here, post no event,
  // so the machine is left waiting as before.
  if (nResult == 0 && pAddress) {
    TEventArgs args;
    args.pAddress = pAddress;
    Dispatch(evtPublicAddressOk, args);
  } else if (nResult == 3) {
    PostEvent(evtPublicAddressFail);
  } else if (nResult == 10) {
    PostEvent(evtPublicAddressTimeout);
  }
}

// Runs under the kernel lock its caller holds. Most timers become an event for the state machine;
// the phonebook and credit warning timers act directly, whatever the state, so they have to be
// paused or killed when they no longer apply.
void CCall::OnTimer(uint32_t nTimer) {
  switch (nTimer) {
    case eCallTimerResponse:
      PostEvent(evtResponseTimeout);
      break;
    case eCallTimerCleanup:
      PostEvent(evtCleanup);
      break;
    case eCallTimerDuration:
      PostEvent(evtDuration);
      break;
    case eCallTimerStartSilence:
      PostEvent(evtStartSilenceTicker);
      break;
    case eCallTimerNoAnswer:
      PostEvent(evtNoAnswerTimeout);
      break;
    case eCallTimerPhonebook:
      NotifyWindow(eCallCodeOfferToPhonebook);
      break;
    case eCallTimerP2PConnection:
      PostEvent(evtP2PConnectionTimeout);
      break;
    case eCallTimerDialing:
      PostEvent(evtDialingTimeout);
      break;
    case eCallTimerVoicemail:
      PostEvent(evtActivateVoiceMail);
      break;
    case eCallTimerRecording:
      // The cause is set first because the end event is handled before PostEvent returns.
      m_nLocalEndCause = eCauseRecordingTime;
      PostEvent(evtLocalEnd);
      break;
    case eCallTimerCreditWarning:
      PlaySound(0, eCallWaveCreditWarning);
      break;
    default:
      break;
  }
}

// Leaving the connected state pauses this timer instead of killing it. When it still exists it is
// therefore continued and nMs is ignored; nMs counts only when the timer is armed anew.
void CCall::StartAutoPhonebookTimer(uint32_t nMs) {
  CLock lock(*this);
  if (!m_pKernel || m_nId < 0 || !IsPstnCallType(m_nType)) return;
  if (!m_pServices->pPlatform->IsAutoPhonebookEnabled()) return;
  CTimerQueue& timers = m_pKernel->GetTimerQueue();
  if (timers.IsTimerSet(kCallTimerOwner, uint32_t(m_nId), eCallTimerPhonebook, 0))
    timers.ResumeTimer(kCallTimerOwner, uint32_t(m_nId), eCallTimerPhonebook, 0);
  else
    SetTimer(eCallTimerPhonebook, nMs);
}

// ---- Timers ----------------------------------------------------------------------

// Timers are keyed by the call id; a call without one arms none (its
// creator deletes it when the start fails).
void CCall::SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) {
  if (!m_pKernel || m_nId < 0) return;
  m_pKernel->GetTimerQueue().SetTimer(kCallTimerOwner, uint32_t(m_nId), nTimer, 0, nDelayMs, bPeriodic);
}

void CCall::KillTimer(uint32_t nTimer) {
  if (!m_pKernel || m_nId < 0) return;
  m_pKernel->GetTimerQueue().KillTimer(kCallTimerOwner, uint32_t(m_nId), nTimer, 0);
}

void CCall::RestartTimer(uint32_t nTimer) {
  if (!m_pKernel || m_nId < 0) return;
  m_pKernel->GetTimerQueue().RestartTimer(kCallTimerOwner, uint32_t(m_nId), nTimer, 0);
}

void CCall::StopTimers() {
  // Timer 8 is deliberately passed over here, while the destructor's loop over the same range has
  // no such exception.
  for (uint32_t nTimer = eCallTimerResponse; nTimer <= eCallTimerCreditWarning; ++nTimer)
    if (nTimer != 8) KillTimer(nTimer);
}

// ---- State change ----------------------------------------------------------------

void CCall::SetState(int32_t nNewState) {
  // Setting the current state again runs no exit or entry actions, so it neither re-arms timers
  // nor sends notices.
  if (nNewState == m_nState) return;
  const int32_t nOldState = m_nState;
  Log("CALL[%d]: statechange old=%s new=%s", m_nId, CallStateName(nOldState), CallStateName(nNewState));
  // The new state is stored before the actions run, so whatever they call already sees it. The
  // general state notice goes out last: on reaching Final the window is sent eCallCodeFinal before
  // eCallCodeStateChanged.
  m_nState = nNewState;
  OnExitState(nOldState);
  OnEnterState(nNewState);
  NotifyWindow(eCallCodeStateChanged);
}

void CCall::OnExitState(int32_t nOldState) {
  switch (nOldState) {
    case eCallRemoteAccepted:
      KillTimer(eCallTimerDialing);
      break;
    case eCallLocalRinging:
      m_nRingEndTick = Now();
      KillTimer(eCallTimerVoicemail);
      NotifyWindow(eCallCodeLocalRingingEnded);
      break;
    case eCallRemoteRinging:
      m_nRingEndTick = Now();
      break;
    case eCallConnected: {
      if (m_pKernel && m_nId >= 0)
        m_pKernel->GetTimerQueue().PauseTimer(kCallTimerOwner, uint32_t(m_nId), eCallTimerPhonebook, 0);
      if (GetRecordingFile(nullptr)) NotifyWindow(eCallCodeRecordingLeft);
      break;
    }
    default:
      break;
  }
}

void CCall::OnEnterState(int32_t nNewState) {
  // Each entry arms the timers that bound the new state and kills those that no longer apply.
  // Since SetTimer and KillTimer do nothing without a call id, these actions can also run for a
  // call whose start failed.
  const bool bPstn = IsPstnCallType(m_nType);
  const uint32_t nWatchdogMs = bPstn ? 5000 : 60000;
  switch (nNewState) {
    case eCallNull:
      StopTimers();
      break;
    case eCallFinal:
      EnterFinal();
      break;
    case eCallLocalEnding:
      // EnterFinal computes the end times again, so the values taken here hold only until the end
      // is confirmed or times out.
      ComputeEndTimes();
      KillTimer(eCallTimerDuration);
      KillTimer(eCallTimerNoAnswer);
      KillTimer(eCallTimerMediaWatchdog);
      SetTimer(eCallTimerResponse, 30000);
      break;
    case eCallLocalHeld:
      NotifyWindow(eCallCodeLocalHeld);
      break;
    case eCallLocalAccepted:
      if (m_nType == eInboundPstn || m_nType == eInboundP2P) SetTimer(eCallTimerMediaWatchdog, nWatchdogMs);
      break;
    case eCallRemoteAccepted:
      // OnExitState kills this timer when the state is left, so it limits the time spent in this
      // state alone to 40 seconds.
      SetTimer(eCallTimerDialing, 40000);
      if (m_nType == eOutboundPstn || m_nType == eOutboundP2P) SetTimer(eCallTimerMediaWatchdog, nWatchdogMs);
      break;
    case eCallLocalRinging:
      StopSound(0);
      m_nRingStartTick = Now();
      if (m_nType == eInboundPstn || m_nType == eInboundP2P) SetTimer(eCallTimerMediaWatchdog, nWatchdogMs);
      break;
    case eCallRemoteRinging:
      StopSound(0);
      m_nRingStartTick = Now();
      NotifyWindow(eCallCodeRemoteRinging);
      if (m_nType == eOutboundPstn || m_nType == eOutboundP2P) SetTimer(eCallTimerMediaWatchdog, nWatchdogMs);
      // Two minutes of ringing raise evtNoAnswerTimeout unless connecting, a hold by the other
      // side or the end of the call kills the timer first.
      SetTimer(eCallTimerNoAnswer, 120000);
      break;
    case eCallConnected:
      // The connected state is entered again after a hold. The guard keeps the first connect time
      // and counts the call once; as a result the duration runs from the first connection and
      // includes time on hold.
      if (!m_bConnectedOnce) {
        m_bConnectedOnce = true;
        m_nConnectTime = NowSeconds();
        m_nConnectTick = Now();
        if (m_nType == eOutboundPstn) m_pServices->pPlatform->IncrementUsage(eUsageConnectedPstn);
        if (m_nType == eOutboundP2P) m_pServices->pPlatform->IncrementUsage(eUsageConnectedP2P);
      }
      NotifyWindow(eCallCodeConnected);
      StopSound(0);
      KillTimer(eCallTimerNoAnswer);
      // Periodic: it raises evtDuration twice a second and keeps running through a hold, until
      // LocalEnding or Final kills it.
      SetTimer(eCallTimerDuration, 500, true);
      SetTimer(eCallTimerMediaWatchdog, nWatchdogMs);
      ArmCreditWarning();
      break;
    case eCallRemoteHeld:
      NotifyWindow(eCallCodeRemoteHeld);
      KillTimer(eCallTimerMediaWatchdog);
      KillTimer(eCallTimerNoAnswer);
      break;
    case eCallLocalStarting:
    case eCallRemoteStarting:
    case eCallLocalAndRemoteHeld:
      KillTimer(eCallTimerMediaWatchdog);
      KillTimer(eCallTimerNoAnswer);
      break;
    default:
      break;
  }
}

void CCall::ComputeEndTimes() {
  m_nEndTime = NowSeconds();
  m_nEndTick = Now();
  // A connect tick of 0 means the call never connected and gives duration 0. The subtraction is
  // unsigned, so a tick counter that wraps once does no harm: connected at 4294967000 and ended at
  // 704 gives 1000 ms, or 1 second. Fractions of a second are dropped.
  m_nDuration = m_nConnectTick != 0 ? (m_nEndTick - m_nConnectTick) / 1000 : 0;
}

// The order counts: the duration is needed to choose the end sound, the statistics must be read
// while the engine still exists, and they must be stored before the kernel sends them from this
// call. The engine is stopped before the conference hears that the call ended.
void CCall::EnterFinal() {
  if (m_pKernel && m_nId >= 0) m_pKernel->Channels().StopChannelKeepAlive(m_nId);
  ComputeEndTimes();
  const bool bOutbound = m_nType == eOutboundPstn || m_nType == eOutboundP2P;
  const bool bGroupRinging = m_pGroup && m_pGroup->IsRinging();
  // A duration of 0 covers calls that never connected and those that lasted less than a full
  // second; for example, 999 ms still plays the sound. Inbound calls, calls answered elsewhere and
  // members of a group that is still ringing end silently.
  if (bOutbound && !bGroupRinging && m_nDuration == 0 && m_nEndCause != eCauseAnsweredElsewhere)
    PlaySound(1, m_nEndCause == eCauseBusy ? eCallWaveBusy : eCallWaveEndOfCall);
  KillTimer(eCallTimerDuration);
  KillTimer(eCallTimerNoAnswer);
  KillTimer(eCallTimerMediaWatchdog);
  // The credit no longer runs down: no warning after the end.
  KillTimer(eCallTimerCreditWarning);
  if (m_pEngine && m_pEngine->IsInitialized())
    m_pEngine->GetStatistics(m_statistics);
  else
    m_statistics = TCallMediaStatistics();
  if (m_pKernel) m_pKernel->SendCallStatistics(*this);
  StopVoiceEngine();
  if (m_nConferenceSlot != -1 && m_pConference) m_pConference->OnCallEnded(*this);
  // The delay is 8000 ms unless Hangup gave another. When it runs out, OnTimer raises evtCleanup,
  // so the ended call keeps its channel id in the meantime.
  SetTimer(eCallTimerCleanup, uint32_t(m_nCleanupDelayMs));
  ReportToHistory();
  NotifyWindow(eCallCodeFinal);
}

// ---- End cause -------------------------------------------------------------------

void CCall::SetEndCause(int32_t nCause, int32_t nLocation, const CString& strText) {
  // The cause, location and text are stored before any notice goes out, so a receiver that queries
  // the call finds them in place.
  m_nEndCause = nCause;
  m_nEndLocation = nLocation;
  m_strEndCauseText = strText;
  switch (nCause) {
    case eCauseNoCredit:
      NotifyWindow(eCallCodeNoCredit);
      break;
    case eCauseNotFree:
      NotifyWindow(eCallCodeNotFree);
      break;
    case eCauseTimeLimit19:
      NotifyWindowText(eCallCodeTimeLimit19, strText);
      break;
    case eCauseTimeLimit20:
      NotifyWindowText(eCallCodeTimeLimit20, strText);
      break;
    case eCausePersonUnknown:
      // This notice carries the other party's name; the text passed in is only stored.
      NotifyWindowText(eCallCodePersonUnknown, m_strOtherPartyName);
      break;
    case eCauseFreeCallsUsed:
      NotifyWindow(eCallCodeFreeCallsUsed);
      break;
    default:
      break;
  }
  // These four causes send a second notice that tells whether the call had ever connected. Running
  // out of credit during a conversation sends eCallCodeNoCredit and then
  // eCallCodeChargeEndConnected.
  if (nCause == eCauseNoCredit || nCause == eCauseNotFree || nCause == eCauseTimeLimit19 ||
      nCause == eCauseTimeLimit20)
    NotifyWindow(m_bConnectedOnce ? eCallCodeChargeEndConnected : eCallCodeChargeEndNeverConnected);
}

// ---- Notifications ---------------------------------------------------------------

void CCall::NotifyWindow(int32_t nCode) { NotifyWindowValue(nCode, m_nId); }

void CCall::NotifyWindowValue(int32_t nCode, intptr_t nValue) {
  // The kernel test must come first: a live call takes its services from its kernel, so without
  // one the services pointer may be null. It also keeps calls built for the history silent.
  if (!m_pKernel || !m_pServices->pPlatform->IsWindow(m_hNotifyWindow)) return;
  m_pServices->pPlatform->NotifyWindow(m_hNotifyWindow, m_nNotifyMessage, uintptr_t(nCode), nValue);
}

void CCall::NotifyWindowText(int32_t nCode, const CString& strText) {
  if (!m_pKernel || !m_pServices->pPlatform->IsWindow(m_hNotifyWindow)) return;
  // The text travels as a heap copy because the receiver may read it after this function returns.
  // A successful notification hands the copy over to the receiver; on failure it still belongs to
  // this function and is deleted.
  CString* pText = new CString(strText);
  if (!m_pServices->pPlatform->NotifyWindow(m_hNotifyWindow, m_nNotifyMessage, uintptr_t(nCode),
                                            reinterpret_cast<intptr_t>(pText)))
    delete pText;
}

void CCall::Announce() {
  CLock lock(*this);
  // A hidden call returns before the flag is set, so it does not count as announced. For others
  // the flag is set even when there is no window to tell, and the notice is not tried again.
  if (m_bHidden || m_bAnnounced) return;
  m_bAnnounced = true;
  NotifyWindow(eCallCodeAnnounced);
}

// ---- History hand-over -----------------------------------------------------------

void CCall::ReportToHistory() {
  if (m_bHidden || m_bNoHistory) return;
  // Of a group whose calls never connected, the last one to end reports.
  if (m_pGroup && !m_bConnectedOnce && m_pKernel) {
    // If A ends while B still rings, A returns here unreported; when B ends and finds A in Final,
    // B reports for the group. Members the kernel no longer finds are passed over. A call that did
    // connect skips this wait and reports for itself.
    for (uint32_t nMember : m_pGroup->GetCallIds()) {
      if (int32_t(nMember) == m_nId) continue;
      CCall* pOther = m_pKernel->FindCall(int32_t(nMember));
      if (pOther && pOther->m_nState != eCallNull && pOther->m_nState != eCallFinal) return;
    }
  }
  if (m_bHistoryReported) return;
  // Without an id the window has no number by which to find this call, so it gets a kernel-free
  // copy of the record. The receiver owns the copy once the notification succeeds. This path does
  // not set m_bHistoryReported.
  if (m_nId < 0) {
    if (!m_pKernel || !m_pServices->pPlatform->IsWindow(m_hNotifyWindow)) return;
    CCall* pCopy = new CCall(*m_pServices);
    pCopy->CopyCallRecord(*this);
    if (!m_pServices->pPlatform->NotifyWindow(m_hNotifyWindow, m_nNotifyMessage, eCallCodeToHistoryCopy,
                                              reinterpret_cast<intptr_t>(pCopy)))
      delete pCopy;
    return;
  }
  m_bHistoryReported = true;
  NotifyWindow(eCallCodeToHistory);
}

// ---- Credit warning --------------------------------------------------------------

void CCall::ArmCreditWarning() {
  // Only a negative credit value is taken as credit to run down; zero or above arms nothing.
  // Returning here or on a zero price leaves the flag unset, so the next entry into the connected
  // state tries again.
  if (m_bCreditWarningArmed || !m_bChargeInfoPresent || m_nCreditValue >= 0) return;
  // With a credit value of -500, a fee of 200, a price of 100 and a charge unit of 60, 5000 - 200
  // = 4800 remains. That pays for 48 units, or 2880 seconds, and the warning is due after 2820.
  // The division drops a unit that cannot be paid in full.
  const int64_t nRemaining = -m_nCreditValue * 10 - m_nConnectionFee;
  if (m_nPrice == 0) return;
  const int64_t nSeconds = (nRemaining / m_nPrice) * int64_t(m_nChargeUnit);
  // Set even when the moment turns out to lie outside the range below. The calculation starts from
  // the full credit, so repeating it after a hold would place the warning too late.
  m_bCreditWarningArmed = true;
  const int64_t nWarnIn = nSeconds - kCreditWarningLeadSeconds;
  // The lower bound is included and the upper is not: 120 seconds of credit warn after 60, 119
  // give no warning, and 14460 give none either. The upper bound also keeps the milliseconds well
  // within 32 bits.
  if (nWarnIn >= kCreditWarningLeadSeconds && nWarnIn < kCreditWarningMaxSeconds)
    SetTimer(eCallTimerCreditWarning, uint32_t(nWarnIn * 1000));
}
