/*
 * Runs a call that a server sets up between two numbers as a state machine, and keeps its result
 * for the history. Start, End, Abort, server messages and timers 1 to 3 become events that
 * PostEvent hands to Dispatch under the kernel lock. Dispatch picks the transition, SetEndCause
 * records why the call ends, and SetState runs the entry actions: timers, tick stamps and window
 * notifications. A new end cause is stored before the move to eFinal, which announces it. An
 * object without a kernel takes no lock, ignores events and serves for its stored fields.
 */
#include "calls/click2call.h"

#include <cstdarg>
#include <cstdio>

#include "afx/afxmt.h"
#include "base/timerqueue.h"
#include "calls/call_strings.h"
#include "calls/call_text_format.h"
#include "records/call_types.h"
#include "calls/client_identity.h"
#include "records/history_records.h"

namespace {

// The progress messages of the server, by type.
enum EClick2CallMessage : int32_t {
  eMessageASideDialing = 312,
  eMessageBSideAnswered = 317,
};

constexpr uint32_t kResponseTimeoutMs = 5000;
constexpr uint32_t kCleanupDelayMs = 8000;
constexpr uint32_t kTickMs = 500;

// The end-cause texts by cause and end location 3 to 7 and any other; 0
// stands for no text.
struct TCauseTexts {
  int32_t nCause;
  uint32_t anByLocation[6];  // locations 3, 4, 5, 6, 7, other
};

// The column is the end location minus 3, or 5 for a location outside 3 to 7: cause 21 at location
// 6 takes column 3, text 518, and at location 0 column 5, text 519.
const TCauseTexts kCauseTexts[] = {
    {1, {508, 506, 508, 506, 507, 508}},  {2, {0, 0, 0, 509, 510, 0}},          {3, {511, 0, 0, 512, 511, 0}},
    {4, {515, 515, 515, 513, 514, 515}},  {5, {415, 415, 415, 415, 415, 415}},  {6, {413, 413, 413, 413, 413, 413}},
    {7, {412, 412, 412, 412, 412, 412}},  {8, {516, 516, 516, 516, 516, 516}},  {9, {414, 414, 414, 414, 414, 414}},
    {10, {515, 515, 515, 515, 515, 515}}, {11, {494, 494, 494, 494, 494, 494}}, {12, {515, 515, 515, 515, 515, 515}},
    {13, {515, 515, 515, 515, 515, 515}}, {14, {515, 515, 515, 515, 515, 515}}, {15, {515, 515, 515, 515, 515, 515}},
    {16, {516, 516, 516, 516, 516, 516}}, {17, {516, 516, 516, 516, 516, 516}}, {18, {516, 516, 516, 516, 516, 516}},
    {19, {412, 412, 412, 412, 412, 412}}, {20, {412, 412, 412, 412, 412, 412}}, {21, {519, 519, 519, 518, 517, 519}},
    {22, {522, 760, 522, 521, 520, 522}}, {23, {525, 525, 525, 524, 523, 525}}, {24, {526, 526, 526, 526, 526, 526}},
    {25, {530, 530, 530, 529, 528, 530}}, {26, {533, 533, 533, 532, 531, 533}}, {27, {536, 536, 536, 537, 538, 536}},
    {28, {542, 542, 542, 542, 542, 542}}, {29, {543, 543, 543, 543, 543, 543}}, {30, {565, 565, 565, 565, 565, 565}},
    {31, {591, 591, 591, 589, 590, 591}}, {32, {611, 610, 606, 611, 611, 611}}, {48, {887, 887, 887, 887, 887, 887}},
};
// Cause 0, 33 to 47 and above 48.
const TCauseTexts kUnknownCause = {0, {505, 416, 505, 416, 504, 505}};

// Indexed by m_nState, so the order must follow the state enum and a new state needs an entry
// here. GetConnectionInfoText returns before it would load entry 0.
const uint32_t kStateTexts[] = {0,   kStrClick2CallEnded, kStrClick2CallConnecting, kStrASideDialing, kStrASideRinging,
                                kStrASideConnected, kStrBSideDialing, kStrBSideRinging, kStrClick2CallConnected};

}  // namespace

// The lock pointer is kept, so the destructor releases the very lock taken here; without a kernel
// both do nothing. Methods call each other with the lock held, so it must allow nested entry by
// one thread.
CClick2Call::CLock::CLock(const CClick2Call& object)
    : m_pLock(object.m_pKernel ? object.m_pKernel->GetLock() : nullptr) {
  if (m_pLock) m_pLock->Lock();
}

CClick2Call::CLock::~CLock() {
  if (m_pLock) m_pLock->Unlock();
}

CClick2Call::CClick2Call(const TCallServices& services) : m_pServices(&services) {}

// The kernel must outlive this object, since the destructor still uses its lock and timer queue. A
// null kernel leaves m_pServices null too, so the queries that load texts must not be called then.
CClick2Call::CClick2Call(const CString& strUserName, TCallWindow hNotifyWindow, uint32_t nNotifyMessage,
                         ICallKernel* pKernel)
    : m_strUserName(strUserName),
      m_hNotifyWindow(hNotifyWindow),
      m_nNotifyMessage(nNotifyMessage),
      m_pKernel(pKernel),
      m_pServices(pKernel ? &pKernel->Services() : nullptr) {}

CClick2Call::~CClick2Call() {
  // A deleted object leaves no timer behind for the next one on its id.
  if (m_pKernel && m_nId >= 0) {
    CLock lock(*this);
    for (uint32_t nTimer = 1; nTimer <= 4; ++nTimer) KillTimer(nTimer);
  }
}

void CClick2Call::Log(const char* pszFormat, ...) {
  if (!m_pServices || !m_pServices->pPlatform) return;
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof szLine, pszFormat, args);
  va_end(args);
  m_pServices->pPlatform->LogLine(szLine);
}

uint32_t CClick2Call::Now() { return m_pServices->pPlatform->GetTickCount(); }

bool CClick2Call::Start(const CString& strANumber, const CString& strBNumber, uint32_t nCountry, bool bSourceFlag,
                        int32_t* pId, bool bDestinationIsContact) {
  CLock lock(*this);
  m_strANumber = strANumber;
  m_strBNumber = strBNumber;
  m_nCountry = nCountry;
  m_bSourceFlag = bSourceFlag;
  m_bDestinationIsContact = bDestinationIsContact;
  // Without a kernel or a login the machine is not entered: the end cause alone records the
  // failure, and pId is left untouched.
  if (!m_pKernel || !m_pKernel->IsLoggedOn()) {
    SetEndCause(eCauseLoggedOff, eEndLocationLocal, CString());
    return false;
  }
  // Dispatch runs to its end inside PostEvent, so m_nId is settled when the lines below read it:
  // -1 means that Begin got no id.
  PostEvent(evtStart);
  if (pId) *pId = m_nId;
  return m_nId != -1;
}

// Leaves out the id, the state, the kernel and the charge info. It takes no lock itself;
// CopyRecord calls it with the source's lock held.
void CClick2Call::CopyFrom(const CClick2Call& other) {
  m_strANumber = other.m_strANumber;
  m_strBNumber = other.m_strBNumber;
  m_nEndCause = other.m_nEndCause;
  m_strEndCauseText = other.m_strEndCauseText;
  m_nEndLocation = other.m_nEndLocation;
  m_nStartTime = other.m_nStartTime;
  m_nConnectTime = other.m_nConnectTime;
  m_nEndTime = other.m_nEndTime;
  m_nConnectTick = other.m_nConnectTick;
  m_nEndTick = other.m_nEndTick;
  m_nDuration = other.m_nDuration;
}

// ---- Entry points ----------------------------------------------------------------

void CClick2Call::OnMessage(const CVoipSignalingMessageV2& message) {
  CLock lock(*this);
  // A reply or a release ends the call. The six progress types map by offset, so 315 becomes
  // evtASideDialing + 3; the events must stay consecutive and in the order of the message types.
  // Other types are dropped.
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  if (nType == MT_CALL_REPLY || nType == MT_CALL_RELEASE)
    PostEvent(evtRemoteEnd, &message);
  else if (nType >= eMessageASideDialing && nType <= eMessageBSideAnswered)
    PostEvent(evtASideDialing + (nType - eMessageASideDialing), &message);
}

// Timer 1 runs while the request waits for an answer, 2 after the end and 3 while connected. Timer
// 4 bypasses the machine and only notifies the window, so no state check applies to it.
void CClick2Call::OnTimer(uint32_t nTimer) {
  switch (nTimer) {
    case 1:
      PostEvent(evtResponseTimeout);
      break;
    case 2:
      PostEvent(evtCleanup);
      break;
    case 3:
      PostEvent(evtTick);
      break;
    case 4:
      NotifyWindow(eCodeOfferContact);
      break;
    default:
      break;
  }
}

void CClick2Call::PostEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage) {
  CLock lock(*this);
  // Events are dropped without a kernel, so Dispatch and the steps it calls can use m_pKernel
  // unchecked.
  if (m_pKernel) Dispatch(nEvent, pMessage);
}

void CClick2Call::End(const CString& strText, int32_t nCause) {
  CLock lock(*this);
  if (!m_pKernel) return;
  if (!strText.IsEmpty()) Log("%s", strText.GetString());
  // LocalEnd reads the cause from this field, so it must be set before the event is posted.
  // strText goes to the log alone, not into the end-cause text.
  m_nRequestedEndCause = nCause;
  PostEvent(evtLocalEnd);
}

// A connected call is ended as logged off without SendClick2CallEnd; in the states before that an
// abort takes the same way as End.
void CClick2Call::Abort() { PostEvent(evtAbort); }

void CClick2Call::StartAutoAddTimer(uint32_t nDelayMs) {
  CLock lock(*this);
  if (!m_pKernel || m_nId < 0 || !m_pServices->pPlatform->IsAutoPhonebookEnabled()) return;
  CTimerQueue& timers = m_pKernel->GetTimerQueue();
  // When the queue still has timer 4 set, it is resumed and nDelayMs has no effect. SetState
  // pauses that timer when the call leaves eConnected.
  if (timers.IsTimerSet(kTimerOwner, uint32_t(m_nId), 4, 0))
    timers.ResumeTimer(kTimerOwner, uint32_t(m_nId), 4, 0);
  else
    SetTimer(4, nDelayMs, false);
}

// ---- The machine -----------------------------------------------------------------

// The request goes out once the object holds an id; without a free id
// nothing is sent and the creator, told false, deletes the object.
void CClick2Call::Begin() {
  m_nStartTime = m_pServices->files.pClock->NowSeconds();
  int32_t nId = -1;
  if (!m_pKernel->Channels().AllocateChannel(static_cast<CSignalingObject*>(this), nId)) {
    Log("CLICK2CALL: no free id, the request is not sent");
    return;
  }
  // The request carries this id, and SetTimer ignores an object without one, so it must be stored
  // before the steps below.
  m_nId = nId;
  SendRequest();
  SetState(eConnecting);
  NotifyWindow(eCodeStarted);
  NotifyWindow(eCodeRequestSent);
  SetTimer(1, kResponseTimeoutMs, false);
}

void CClick2Call::SendRequest() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CALL_SETUP;
  message.m_ieCallIdV1 = {true, uint32_t(m_nId)};
  message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
  message.m_ieSessionTypeV1.nValue = 4;
  message.SetPresent(CVoipSignalingMessageV2::eSessionTypeV1);
  AddClientIdentity(*m_pServices->pPlatform, message);
  CString strKey;
  // The element is left out when the kernel gives no key; otherwise it reads PK:, the key's hex
  // text and a semicolon.
  if (m_pKernel->GetPublicKeyHex(strKey, 507)) {
    message.m_ieUniqueIdV1.strText = "PK:" + strKey + ";";
    message.SetPresent(CVoipSignalingMessageV2::eUniqueIdV1);
  }
  message.m_ieSourceV3 = {2, false, m_strANumber, m_bSourceFlag, m_nCountry};
  message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  message.m_ieDestinationV1 = {2, m_strBNumber};
  message.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
  Zel::Calls::ICalendarClock& clock = *m_pServices->files.pClock;
  Zel::Calls::ToMessageDateTime(clock, clock.NowSeconds(), message.m_ieDateTimeV1);
  message.SetPresent(CVoipSignalingMessageV2::eDateTimeV1);
  message.m_ieProductInfoV1 = {100, 580};
  message.SetPresent(CVoipSignalingMessageV2::eProductInfoV1);
  message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  message.m_ieClickToCallTypeV1.nValue = 2;
  message.SetPresent(CVoipSignalingMessageV2::eClickToCallTypeV1);
  if (m_bDestinationIsContact) message.SetPresent(CVoipSignalingMessageV2::eDestinationIsContactV1);
  m_pKernel->SendSignalingMessage(message);
}

// The end goes to the kernel before SetState(eFinal), while the object is still in its old state.
void CClick2Call::LocalEnd() {
  SetEndCause(m_nRequestedEndCause, eEndLocationLocal, CString());
  m_pKernel->SendClick2CallEnd(*this, false, m_nRequestedEndCause, nullptr);
  SetState(eFinal);
}

// Without an end-cause element the end counts as a rejection by the server and nLocation is
// ignored. The cause is stored before SetState, whose eCodeToHistory and eCodeFinal would
// otherwise go out with the old one.
void CClick2Call::RemoteEnd(const CVoipSignalingMessageV2* pMessage, int32_t nLocation) {
  if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1))
    SetEndCause(int32_t(pMessage->m_ieEndCauseV1.nCause), nLocation, pMessage->m_ieEndCauseV1.strText);
  else
    SetEndCause(eCauseRejected, eEndLocationServer, CString());
  SetState(eFinal);
  NotifyWindow(eCodeServerEnded);
}

void CClick2Call::Dispatch(int32_t nEvent, const CVoipSignalingMessageV2* pMessage) {
  // This object's log lines name no state or event.
  if (nEvent != evtTick) Log("CLICK2CALL[%d]: event=%s state=%s", m_nId, "unknown", "unknown");
  const bool bLocalEnd = nEvent == evtLocalEnd || nEvent == evtAbort;
  // 0 stands for a message without an end location; GetEndCauseText maps it to the last column.
  const int32_t nLaterLocation =
      pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndLocationV1) ? int32_t(pMessage->m_ieEndLocationV1.nValue)
                                                                              : 0;
  bool bHandled = true;
  switch (m_nState) {
    case eNull:
      if (nEvent == evtStart)
        Begin();
      else if (bLocalEnd)
        LocalEnd();
      else
        bHandled = false;
      break;
    case eFinal:
      // Nothing but the cleanup event leaves this state, so a late release from the server or a
      // second End cannot overwrite the recorded cause.
      if (nEvent == evtCleanup) {
        SetState(eNull);
        NotifyWindow(eCodeCleanedUp);
      } else {
        bHandled = false;
      }
      break;
    case eConnected:
      if (nEvent == evtLocalEnd) {
        LocalEnd();
      } else if (nEvent == evtAbort) {
        SetEndCause(eCauseLoggedOff, eEndLocationLocal, CString());
        SetState(eFinal);
      } else if (nEvent == evtRemoteEnd) {
        // Without an end cause in the message the fields keep their earlier values. Unlike
        // RemoteEnd, this path sends no eCodeServerEnded.
        if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eEndCauseV1))
          SetEndCause(int32_t(pMessage->m_ieEndCauseV1.nCause), nLaterLocation, pMessage->m_ieEndCauseV1.strText);
        SetState(eFinal);
      } else if (nEvent == evtTick) {
        // The tick also watches the login: once that is lost, the next tick, at most about half a
        // second later, ends the call.
        NotifyWindow(eCodeStateChanged);
        CLock lock(*this);
        if (!m_pKernel->IsLoggedOn()) {
          SetEndCause(eCauseLoggedOff, eEndLocationLocal, CString());
          SetState(eFinal);
        }
      } else {
        bHandled = false;
      }
      break;
    default:  // Connecting to BSideRinging
      if (bLocalEnd) {
        LocalEnd();
      } else if (nEvent == evtRemoteEnd) {
        // An end during eConnecting is put down to the server; in later states the message's own
        // end location counts.
        RemoteEnd(pMessage, m_nState == eConnecting ? eEndLocationServer : nLaterLocation);
      } else if (m_nState == eConnecting && nEvent == evtASideDialing) {
        if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eClickToCallChargeInfoV1)) {
          m_chargeInfo = pMessage->m_ieClickToCallChargeInfoV1;
          m_bChargeInfoKnown = true;
        }
        if (pMessage && pMessage->IsPresent(CVoipSignalingMessageV2::eFairUsePolicyExceededV1))
          m_bFairUseExceeded = true;
        SetState(eASideDialing);
      } else if (m_nState == eConnecting && nEvent == evtResponseTimeout) {
        SetEndCause(eCauseNetwork, eEndLocationLocal, CString());
        SetState(eFinal);
        KillTimer(1);
      } else if (m_nState == eASideDialing && nEvent == evtASideRinging) {
        SetState(eASideRinging);
      } else if ((m_nState == eASideDialing || m_nState == eASideRinging) && nEvent == evtASideAnswered) {
        // Reached from eASideDialing too, so an answer without a ringing message before it is
        // accepted; the B side allows the same.
        SetState(eASideConnected);
        NotifyWindowText(eCodeASideAnswered, m_strANumber);
      } else if (m_nState == eASideConnected && nEvent == evtBSideDialing) {
        SetState(eBSideDialing);
      } else if (m_nState == eBSideDialing && nEvent == evtBSideRinging) {
        SetState(eBSideRinging);
      } else if ((m_nState == eBSideDialing || m_nState == eBSideRinging) && nEvent == evtBSideAnswered) {
        m_nConnectTime = m_pServices->files.pClock->NowSeconds();
        SetState(eConnected);
      } else {
        // Events out of sequence, such as a B-side message before the A side has answered, are
        // logged and change nothing.
        bHandled = false;
      }
  }
  if (!bHandled) Log("Previous event %s not handled in state %s", "unknown", "unknown");
}

// m_nState keeps the old value through the entry actions and their notifications; only the closing
// eCodeStateChanged goes out with the new state stored. Setting the current state again does
// nothing, so the entry actions run once per change.
void CClick2Call::SetState(int32_t nState) {
  if (nState == m_nState) return;
  Log("CLICK2CALL[%d]: statechange old=%s new=%s", m_nId, "unknown", "unknown");
  if (m_nState == eConnected && m_nId >= 0)
    m_pKernel->GetTimerQueue().PauseTimer(kTimerOwner, uint32_t(m_nId), 4, 0);
  switch (nState) {
    case eFinal:
      m_nEndTime = m_pServices->files.pClock->NowSeconds();
      m_nEndTick = Now();
      // A call that never connected has connect tick 0 and gets duration 0; connect tick 10000 and
      // end tick 75400 give 65 whole seconds.
      m_nDuration = m_nConnectTick != 0 ? (m_nEndTick - m_nConnectTick) / 1000 : 0;
      KillTimer(3);
      KillTimer(1);
      SetTimer(2, kCleanupDelayMs, false);
      // The flag is set before the notification goes out, so eCodeToHistory is sent once at most;
      // an object marked as a history source sends none.
      if (!m_bHistorySource && !m_bHistoryNotified) {
        m_bHistoryNotified = true;
        NotifyWindow(eCodeToHistory);
      }
      NotifyWindow(eCodeFinal);
      break;
    case eASideDialing:
      KillTimer(1);
      break;
    case eConnected:
      if (m_nConnectTick == 0) m_nConnectTick = Now();
      NotifyWindow(eCodeConnected);
      m_pServices->pPlatform->IncrementUsage(eUsageConnectedClick2Call);
      SetTimer(3, kTickMs, true);
      break;
    default:
      break;
  }
  m_nState = nState;
  NotifyWindow(eCodeStateChanged);
}

void CClick2Call::SetEndCause(int32_t nCause, int32_t nLocation, const CString& strText) {
  m_nEndCause = nCause;
  m_nEndLocation = nLocation;
  m_strEndCauseText = strText;
  switch (nCause) {
    case eCauseNoCredit:
      NotifyWindow(eCodeNoCredit);
      break;
    case eCauseNotFree:
      NotifyWindow(eCodeNotFree);
      break;
    case eCauseTimeLimit19:
      // The text goes to the window instead of being kept. strText must not refer to
      // m_strEndCauseText itself, which is emptied before strText is read again.
      m_strEndCauseText.Empty();
      NotifyWindowText(eCodeTimeLimit19, strText);
      break;
    case eCauseTimeLimit20:
      m_strEndCauseText.Empty();
      NotifyWindowText(eCodeTimeLimit20, strText);
      break;
    case eCausePersonUnknown:
      NotifyWindowText(eCodePersonUnknown, m_strBNumber);
      break;
    case eCauseFreeCallsUsed:
      m_strEndCauseText.Empty();
      NotifyWindow(eCodeFreeCallsUsed);
      break;
    default:
      break;
  }
  if (nCause == eCauseNoCredit || nCause == eCauseNotFree || nCause == eCauseTimeLimit19 ||
      nCause == eCauseTimeLimit20)
    NotifyWindow(m_nDuration == 0 ? eCodeChargeEndNeverConnected : eCodeChargeEndConnected);
}

// ---- Timers and notifications ----------------------------------------------------

void CClick2Call::SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) {
  if (m_pKernel && m_nId >= 0)
    m_pKernel->GetTimerQueue().SetTimer(kTimerOwner, uint32_t(m_nId), nTimer, 0, nDelayMs, bPeriodic);
}

void CClick2Call::KillTimer(uint32_t nTimer) {
  if (m_pKernel && m_nId >= 0) m_pKernel->GetTimerQueue().KillTimer(kTimerOwner, uint32_t(m_nId), nTimer, 0);
}

void CClick2Call::NotifyWindow(int32_t nCode) {
  if (!m_pKernel || !m_pServices->pPlatform->IsWindow(m_hNotifyWindow)) return;
  m_pServices->pPlatform->NotifyWindow(m_hNotifyWindow, m_nNotifyMessage, uintptr_t(nCode), m_nId);
}

// The last parameter is a heap copy of the text here, where NotifyWindow passes the id, so the
// window must tell them apart by the code. Once the notification is accepted the receiver owns the
// copy and must delete it; on failure it is deleted here.
void CClick2Call::NotifyWindowText(int32_t nCode, const CString& strText) {
  if (!m_pKernel || !m_pServices->pPlatform->IsWindow(m_hNotifyWindow)) return;
  CString* pText = new CString(strText);
  if (!m_pServices->pPlatform->NotifyWindow(m_hNotifyWindow, m_nNotifyMessage, uintptr_t(nCode),
                                            reinterpret_cast<intptr_t>(pText)))
    delete pText;
}

// ---- Queries ---------------------------------------------------------------------

int32_t CClick2Call::GetId() {
  CLock lock(*this);
  return m_nId;
}

int32_t CClick2Call::GetState() {
  CLock lock(*this);
  return m_nState;
}

bool CClick2Call::IsActive() {
  CLock lock(*this);
  // Relies on the enum order: eNull and eFinal must lie below eConnecting.
  return m_nState >= eConnecting && m_nState <= eConnected;
}

CString CClick2Call::GetConnectionInfoText() {
  CLock lock(*this);
  // This check also guards the array index, as kStateTexts ends with the entry for eConnected.
  if (m_nState <= eNull || m_nState > eConnected) return CString();
  const CString strText = m_pServices->pTexts->LoadString(kStateTexts[m_nState]);
  if (m_nState != eFinal) return strText;
  return strText + " (" + GetEndCauseText() + ")";
}

CString CClick2Call::GetEndCauseText() {
  CLock lock(*this);
  const TCauseTexts* pEntry = &kUnknownCause;
  for (const TCauseTexts& entry : kCauseTexts)
    if (entry.nCause == m_nEndCause) pEntry = &entry;
  const size_t nColumn = m_nEndLocation >= 3 && m_nEndLocation <= 7 ? size_t(m_nEndLocation - 3) : 5;
  const uint32_t nId = pEntry->anByLocation[nColumn];
  // Id 0 gives an empty text, as for cause 2 at location 3.
  return nId != 0 ? m_pServices->pTexts->LoadString(nId) : CString();
}

bool CClick2Call::GetDurationText(CString& strText) {
  CLock lock(*this);
  // A connected call has a text from the start, 00:00:00 in its first second, where CCall still
  // returns none.
  if (m_nDuration == 0 && m_nState != eConnected) return false;
  uint32_t nSeconds = m_nDuration;
  if (nSeconds == 0 && m_nConnectTick != 0) nSeconds = (Now() - m_nConnectTick) / 1000;
  strText = Zel::Calls::FormatCallDuration(nSeconds);
  return true;
}

void CClick2Call::GetDateText(CString& strText, bool bTimeOnly) {
  CLock lock(*this);
  strText = Zel::Calls::FormatCallDate(*m_pServices->pTexts, *m_pServices->files.pClock, m_nStartTime, bTimeOnly);
}

int64_t CClick2Call::GetStartTime() {
  CLock lock(*this);
  return m_nStartTime;
}

CString CClick2Call::SideChargeText(const Zel::Ng::Signalling::TSignalingValues::IEChargeInfoV1& side) {
  const CString strText =
      Zel::Calls::FormatFeeAndPrice(*m_pServices->pTexts, side.llConnectionFee, side.llPricePerMinute, false);
  return strText.IsEmpty() ? m_pServices->pTexts->LoadString(kStrFree) : strText;
}

bool CClick2Call::GetChargeText(CString& strText) {
  CLock lock(*this);
  // The charge info arrives with the move to eASideDialing, so earlier states have none to show;
  // an ended call gives no charge text either, though the info is still stored.
  if (!m_bChargeInfoKnown || m_nState < eASideDialing || m_nState > eConnected) return false;
  strText = "A-side: " + SideChargeText(m_chargeInfo.aLegs[0]) + ", B-side: " + SideChargeText(m_chargeInfo.aLegs[1]);
  if (m_bFairUseExceeded) strText += m_pServices->pTexts->LoadString(kStrFairUseExceeded);
  return true;
}

void CClick2Call::GetNumbers(CString& strANumber, CString& strBNumber) {
  CLock lock(*this);
  strANumber = m_strANumber;
  strBNumber = m_strBNumber;
}

int32_t CClick2Call::GetEndCause() {
  CLock lock(*this);
  return m_nEndCause;
}

int32_t CClick2Call::GetEndLocation() {
  CLock lock(*this);
  return m_nEndLocation;
}

CString CClick2Call::GetDurationText() {
  CString strText;
  GetDurationText(strText);
  return strText;
}

CString CClick2Call::GetDateText(int32_t nWhich) {
  CString strText;
  GetDateText(strText, nWhich != 0);
  return strText;
}

CString CClick2Call::GetChargeText() {
  CString strText;
  GetChargeText(strText);
  return strText;
}

// The target is either a full object or a plain history record; a record of another type is left
// unchanged. Only this object's lock is held, not the target's.
void CClick2Call::CopyRecord(IHistoryClick2Call& record) {
  CLock lock(*this);
  if (auto* pObject = dynamic_cast<CClick2Call*>(&record)) {
    pObject->CopyFrom(*this);
  } else if (auto* pRecord = dynamic_cast<CClick2CallHistoryRecord*>(&record)) {
    FillHistoryFields(pRecord->m_fields);
  }
}

// ---- History record --------------------------------------------------------------

bool CClick2Call::ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) {
  CLock lock(*this);
  TClick2CallHistoryFields fields;
  // The fields are taken over even when the result is false, which the caller has to check. The
  // record holds no ticks, so a loaded call shows its stored duration.
  const bool bKeep = ReadClick2CallHistoryRecord(file, fields);
  m_strANumber = fields.strANumber;
  m_strBNumber = fields.strBNumber;
  m_nEndCause = fields.nEndCause;
  m_strEndCauseText = fields.strEndCause;
  m_nEndLocation = fields.nEndLocation;
  m_nStartTime = fields.nStartTime;
  m_nConnectTime = fields.nConnectTime;
  m_nEndTime = fields.nEndTime;
  m_nDuration = fields.nDuration;
  return bKeep;
}

void CClick2Call::WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) {
  CLock lock(*this);
  TClick2CallHistoryFields fields;
  FillHistoryFields(fields);
  WriteClick2CallHistoryRecord(file, fields);
}

// Takes no lock, as both callers hold it. A field added here needs its counterpart in
// ReadHistoryRecord, or it is lost when the record is loaded.
void CClick2Call::FillHistoryFields(TClick2CallHistoryFields& fields) {
  fields.strANumber = m_strANumber;
  fields.strBNumber = m_strBNumber;
  fields.nEndCause = m_nEndCause;
  fields.strEndCause = m_strEndCauseText;
  fields.nEndLocation = m_nEndLocation;
  fields.nStartTime = m_nStartTime;
  fields.nConnectTime = m_nConnectTime;
  fields.nEndTime = m_nEndTime;
  fields.nDuration = m_nDuration;
}
