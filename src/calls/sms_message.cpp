/*
 * Drives one SMS through a state machine. The actions take the kernel lock, leave what an event
 * carries in a member and call HandleEvent, which chooses the transition from the current state
 * and the event. Requests go out through the kernel, and replies, delivery notifications and the
 * timer come back as further events. The state, end cause and fail value left behind are what
 * GetStatusText words and the history record stores. Number, text, card and time must be set
 * before Send, because the request is built inside that call.
 */
#include "calls/sms_message.h"

#include <cstdarg>
#include <cstdio>

#include "afx/afxmt.h"
#include "calls/call_strings.h"
#include "calls/call_text_format.h"
#include "calls/client_identity.h"
#include "records/history_records.h"

namespace {

// Compared whole with the result text of a refusal; any other wording gives cause 4 instead of 41.
constexpr const char* kNoRouteText = "No route found for this destination";
constexpr int32_t kCauseDelivered = 1;
constexpr int32_t kCauseTechnical = 4;
constexpr int32_t kCauseNoRoute = 41;
constexpr int32_t kStatusDelivered = 8;
constexpr uint32_t kResultOk = 1;
constexpr uint32_t kResultScheduled = 46;
constexpr uint32_t kRequestSend = 1;
constexpr uint32_t kRequestCancel = 7;

// The texts of a failure by end cause; a cause not listed is a technical
// problem, with its number.
struct TFailureText {
  int32_t nCause;
  // String id for LoadString, not the text itself.
  uint32_t nText;
};

// Cause 41, for example, shows text 709. Cause 4 is not listed, so it ends in the general text
// with the number 4 in it.
const TFailureText kFailureTexts[] = {{5, 626},  {9, 623},  {33, 625}, {35, 624}, {39, 702},
                                      {40, 704}, {41, 709}, {42, 752}, {48, 886}};

// Takes and releases the lock of a kernel, when there is one.
class CKernelLock {
 public:
  // HandleEvent takes the lock again while Send, OnReply and the other actions hold it, so the
  // lock must let one thread enter more than once. The pointer is kept so that the destructor
  // releases exactly what was taken here.
  explicit CKernelLock(ICallKernel* pKernel) : m_pLock(pKernel ? pKernel->GetLock() : nullptr) {
    if (m_pLock) m_pLock->Lock();
  }
  ~CKernelLock() {
    if (m_pLock) m_pLock->Unlock();
  }
  // A copy would release the lock a second time.
  CKernelLock(const CKernelLock&) = delete;
  CKernelLock& operator=(const CKernelLock&) = delete;

 private:
  CSyncObject* m_pLock;
};

}  // namespace

const char* SmsStateName(int32_t nState) {
  switch (nState) {
    case CSmsMessage::eNull:
      return "Null";
    case CSmsMessage::eRequesting:
      return "Requesting";
    case CSmsMessage::eFailed:
      return "Failed";
    case CSmsMessage::eDelivered:
      return "Delivered";
    case CSmsMessage::eScheduled:
      return "Scheduled";
    default:
      return "Unknown";
  }
}

// Only the address is kept, so the services must outlive the message. Without a kernel Send
// returns false and the locks do nothing.
CSmsMessage::CSmsMessage(const TCallServices& services) : m_pServices(&services) {}

CSmsMessage::CSmsMessage(ICallKernel* pKernel)
    : m_pKernel(pKernel), m_pServices(pKernel ? &pKernel->Services() : nullptr) {}

// The timer was set with a reference to this object, so an armed one has to be killed before the
// object is gone.
CSmsMessage::~CSmsMessage() {
  if (m_bTimerArmed && m_pKernel) {
    CKernelLock lock(m_pKernel);
    m_pKernel->KillSmsTimer(*this);
  }
}

void CSmsMessage::Log(const char* pszFormat, ...) const {
  if (!m_pServices || !m_pServices->pPlatform) return;
  // vsnprintf cuts a longer line to 511 characters and the terminator.
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof szLine, pszFormat, args);
  va_end(args);
  m_pServices->pPlatform->LogLine(szLine);
}

// The flag, not the time, is what SendRequest and GetStatusText test to treat the message as
// scheduled.
void CSmsMessage::SetTimeToSend(const CVoipSignalingMessageV2::TDateTime& timeToSend) {
  m_timeToSend = timeToSend;
  m_bScheduled = true;
}

void CSmsMessage::SetVcard(const CVoipSignalingMessageV2::IESmsVcardV1& vcard) {
  m_vcard = vcard;
  m_bVcard = true;
}

// ---- Actions ---------------------------------------------------------------------

bool CSmsMessage::Send() {
  // The lock accepts a null kernel, so it can be taken before the check below.
  CKernelLock lock(m_pKernel);
  if (!m_pKernel) return false;
  m_nTime = m_pServices->files.pClock->NowSeconds();
  m_nDirection = 2;
  // The GUID must exist before the event, because AddIdentity copies it into the request and
  // replies are matched by it. On failure the state stays Null.
  if (!m_pServices->pPlatform->CreateGuidString(m_strGuid)) return false;
  HandleEvent(evtSend);
  return true;
}

void CSmsMessage::OnReply(const CVoipSignalingMessageV2& message) {
  CKernelLock lock(m_pKernel);
  if (message.m_ieHeaderV2.nMessageType != MT_SMS_REPLY) return;
  // Borrowed only while the event is handled. It is cleared afterwards because the message belongs
  // to the caller and may not outlive this call.
  m_pReply = &message;
  HandleEvent(evtReply);
  m_pReply = nullptr;
}

// HandleEvent takes just an event number, so the parsed status travels in m_nDeliveryStatus. Text
// that cannot be parsed changes neither the state nor the last status.
void CSmsMessage::OnDeliveryNotification(const CString& strXml) {
  CKernelLock lock(m_pKernel);
  if (!m_pServices) return;
  int32_t nStatus = 0;
  if (!m_pServices->pPlatform->ParseSmsDeliveryNotification(strXml, nStatus)) return;
  m_nDeliveryStatus = nStatus;
  HandleEvent(evtDeliveryNotification);
}

// Locks the kernel passed in, since a message read from the history has none of its own. While
// m_pCancelKernel is set, EventKernel prefers it, so the request goes out through that kernel. In
// a state other than Scheduled the event is only logged.
void CSmsMessage::Cancel(ICallKernel* pKernel) {
  CKernelLock lock(pKernel);
  m_pCancelKernel = pKernel;
  if (!m_pServices && pKernel) m_pServices = &pKernel->Services();
  HandleEvent(evtCancel);
  m_pCancelKernel = nullptr;
}

void CSmsMessage::OnTimer(uint32_t nTimer) {
  if (nTimer != 1) return;
  CKernelLock lock(m_pKernel);
  // Cleared before the event, so that neither the destructor nor a late answer kills this timer
  // again.
  m_bTimerArmed = false;
  HandleEvent(evtTimeout);
}

// ---- Requests --------------------------------------------------------------------

void CSmsMessage::AddIdentity(CVoipSignalingMessageV2& message) {
  AddClientIdentity(*m_pServices->pPlatform, message);
  message.m_ieGuidV1.strText = m_strGuid;
  message.SetPresent(CVoipSignalingMessageV2::eGuidV1);
  message.m_ieDestinationV1 = {2, m_strOtherPartyNumber};
  message.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
}

// HandleEvent has checked that there is a kernel. An element's value and its presence are set
// separately, so each optional element filled here also needs its SetPresent.
void CSmsMessage::SendRequest() {
  ICallKernel& kernel = *EventKernel();
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_SMS;
  message.m_ieSmsRequestTypeV1.nValue = kRequestSend;
  message.SetPresent(CVoipSignalingMessageV2::eSmsRequestTypeV1);
  AddIdentity(message);
  message.m_ieSourceV3 = {1, false, kernel.GetUserName(), false, m_nCountry};
  message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  if (m_bDestinationIsContact) message.SetPresent(CVoipSignalingMessageV2::eDestinationIsContactV1);
  if (!m_strSenderId.IsEmpty()) {
    message.m_ieCallerIdV2 = {false, m_strSenderId};
    message.SetPresent(CVoipSignalingMessageV2::eCallerIdV2);
  }
  if (!m_strMessage.IsEmpty()) {
    message.m_ieGenericTextV1.strText = m_strMessage;
    message.SetPresent(CVoipSignalingMessageV2::eGenericTextV1);
  }
  if (m_bVcard) {
    message.m_ieSmsVcardV1 = m_vcard;
    message.SetPresent(CVoipSignalingMessageV2::eSmsVcardV1);
  }
  if (m_bScheduled) {
    message.m_ieDateTimeV1 = m_timeToSend;
    message.SetPresent(CVoipSignalingMessageV2::eDateTimeV1);
    Zel::Calls::ICalendarClock& clock = *m_pServices->files.pClock;
    // The client's present time goes along with the wanted time, and only for a scheduled message.
    Zel::Calls::ToMessageDateTime(clock, clock.NowSeconds(), message.m_ieClientDateTimeV1);
    message.SetPresent(CVoipSignalingMessageV2::eClientDateTimeV1);
  }
  kernel.SendSignalingMessage(message);
}

void CSmsMessage::SendCancel() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_SMS;
  message.m_ieSmsRequestTypeV1.nValue = kRequestCancel;
  message.SetPresent(CVoipSignalingMessageV2::eSmsRequestTypeV1);
  AddIdentity(message);
  EventKernel()->SendSignalingMessage(message);
}

// ---- The machine -----------------------------------------------------------------

// A refusal: the server's end cause, else 41 for a number without a route,
// else 4.
void CSmsMessage::TakeFailure(const CVoipSignalingMessageV2& reply, bool bSetFailValue) {
  SetState(eFailed);
  if (reply.IsPresent(CVoipSignalingMessageV2::eEndCauseV1)) {
    m_nEndCause = int32_t(reply.m_ieEndCauseV1.nCause);
    // Set only for the answer to the first request. A refusal that reaches an already scheduled
    // message keeps the earlier fail value.
    if (bSetFailValue) m_nFailValue = int32_t(reply.m_ieResultV1.nDetail);
  } else {
    m_nEndCause = reply.m_ieResultV1.strText == kNoRouteText ? kCauseNoRoute : kCauseTechnical;
  }
}

// A result takes precedence over an end cause: code 1 gives Delivered, 46 gives Scheduled, and
// another code goes to TakeFailure. The end cause alone decides only when there is no result.
void CSmsMessage::TakeRequestReply(const CVoipSignalingMessageV2& reply) {
  if (reply.IsPresent(CVoipSignalingMessageV2::eDestinationV1))
    m_strOtherPartyNumber = reply.m_ieDestinationV1.strDestination;
  const bool bResult = reply.IsPresent(CVoipSignalingMessageV2::eResultV1);
  const bool bEndCause = reply.IsPresent(CVoipSignalingMessageV2::eEndCauseV1);
  if (bResult) {
    if (reply.m_ieResultV1.nCode == kResultOk) {
      m_nEndCause = 0;
      SetState(eDelivered);
    } else if (reply.m_ieResultV1.nCode == kResultScheduled) {
      m_nEndCause = 0;
      SetState(eScheduled);
    } else {
      TakeFailure(reply, true);
    }
  } else if (bEndCause) {
    SetState(eFailed);
    m_nEndCause = int32_t(reply.m_ieEndCauseV1.nCause);
    m_nFailValue = 0;
  } else {
    // With neither element nothing is decided: the timer and m_bTimedOut stay as they are, so a
    // later answer or the time-out still counts.
    return;
  }
  // From here a failure is final, because HandleEvent treats Failed as waiting only while this
  // flag is set.
  m_bTimedOut = false;
  if (m_bTimerArmed && m_pKernel) {
    m_pKernel->KillSmsTimer(*this);
    m_bTimerArmed = false;
  }
}

// Settles a waiting request without a reply. Status 8 gives Delivered with end cause 1, where a
// reply with code 1 leaves 0; another status gives Failed with 4.
void CSmsMessage::TakeRequestNotification() {
  m_bTimedOut = false;
  if (m_nDeliveryStatus == kStatusDelivered) {
    SetState(eDelivered);
    m_nEndCause = kCauseDelivered;
  } else {
    SetState(eFailed);
    m_nEndCause = kCauseTechnical;
  }
  if (m_bTimerArmed && m_pKernel) {
    m_pKernel->KillSmsTimer(*this);
    m_bTimerArmed = false;
  }
}

void CSmsMessage::HandleEvent(int32_t nEvent) {
  CKernelLock lock(EventKernel());
  bool bHandled = true;
  // A request that failed for want of an answer takes a late answer as if
  // it were still waiting.
  const bool bWaiting = m_nState == eRequesting || (m_nState == eFailed && m_bTimedOut);
  // The lock is held over the request, the state change and the timer, so an answer arriving on
  // another thread is handled only once the state is Requesting.
  if (m_nState == eNull && nEvent == evtSend && EventKernel()) {
    SendRequest();
    SetState(eRequesting);
    if (m_pKernel) {
      m_pKernel->SetSmsTimer(*this, kResponseTimeoutMs);
      m_bTimerArmed = true;
    }
  } else if (m_nState == eRequesting && nEvent == evtTimeout) {
    SetState(eFailed);
    m_nEndCause = kCauseTechnical;
    // Keeps the failure open: after 60 s without an answer the message is Failed with cause 4, and
    // a reply with code 1 after that still makes it Delivered with cause 0.
    m_bTimedOut = true;
  } else if (bWaiting && nEvent == evtReply && m_pReply) {
    TakeRequestReply(*m_pReply);
  } else if (bWaiting && nEvent == evtDeliveryNotification) {
    TakeRequestNotification();
  } else if (m_nState == eScheduled && nEvent == evtReply && m_pReply) {
    if (m_pReply->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
      if (m_pReply->m_ieResultV1.nCode == kResultOk)
        SetState(eDelivered);
      else
        TakeFailure(*m_pReply, false);
    }
  } else if (m_nState == eScheduled && nEvent == evtDeliveryNotification) {
    if (m_nDeliveryStatus == kStatusDelivered) {
      // The delivery time replaces the planned one, so GetStatusText shows when the message went
      // out. The flag may still be false here if the server answered 46 to a message that had no
      // time set.
      m_bScheduled = true;
      Zel::Calls::ICalendarClock& clock = *m_pServices->files.pClock;
      Zel::Calls::ToMessageDateTime(clock, clock.NowSeconds(), m_timeToSend);
      SetState(eDelivered);
      m_nEndCause = kCauseDelivered;
    } else {
      SetState(eFailed);
      m_nEndCause = kCauseTechnical;
    }
  } else if (m_nState == eScheduled && nEvent == evtCancel && m_pCancelKernel) {
    // Adopted for good, because m_pCancelKernel is cleared when Cancel returns and the reply to
    // the cancellation comes later.
    m_pKernel = m_pCancelKernel;
    SendCancel();
    SetState(eCancelling);
  } else if (m_nState == eCancelling && nEvent == evtReply && m_pReply) {
    // A refused cancellation returns to Scheduled, from where it can be tried again. A reply
    // without a result leaves the state at Cancelling.
    if (m_pReply->IsPresent(CVoipSignalingMessageV2::eResultV1))
      SetState(m_pReply->m_ieResultV1.nCode == kResultOk ? eCancelled : eScheduled);
  } else {
    bHandled = false;
  }
  if (!bHandled) Log("Sms: Event not handled");
}

void CSmsMessage::SetState(int32_t nState) {
  Log("SMS[%s]: old=%s new=%s", m_strGuid.GetString(), SmsStateName(m_nState), SmsStateName(nState));
  m_nState = nState;
}

// ---- Texts -----------------------------------------------------------------------

CString CSmsMessage::GetOtherPartyText() const {
  CString strNumber = m_strOtherPartyNumber;
  // "44123" becomes "+44123", while "0044123" stays. The empty test comes first so that no first
  // character is read from an empty number.
  if (!strNumber.IsEmpty() && strNumber[0] != '0' && strNumber[0] != '+') strNumber = "+" + strNumber;
  if (m_strOtherPartyName.IsEmpty()) return strNumber;
  return m_strOtherPartyName + " (" + strNumber + ")";
}

CString CSmsMessage::GetMessageText(bool bRaw) const {
  CString strText = m_strMessage;
  if (bRaw) return strText;
  // The pair goes first; otherwise "a\r\nb" would end up with two blanks instead of one.
  strText.Replace("\r\n", " ");
  strText.Replace("\n", " ");
  strText.Replace("\r", " ");
  return strText;
}

CString CSmsMessage::GetStatusText() const {
  ICallTexts& texts = *m_pServices->pTexts;
  const auto& when = m_timeToSend;
  const CString strDate = texts.FormatLongDate(when.date.nYear, when.date.nMonth, when.date.nDay);
  const CString strTime = texts.FormatShortTime(when.time.nHour, when.time.nMinute, when.time.nSecond);
  CString strText;
  switch (m_nState) {
    case eNull:
      return CString();
    case eRequesting:
      strText.Format("%s...", texts.LoadString(m_bScheduled ? kStrSmsRequesting : kStrSmsSending).GetString());
      return strText;
    case eFailed:
      for (const TFailureText& entry : kFailureTexts) {
        if (entry.nCause != m_nEndCause) continue;
        // Only this text is a format taking the fail value. The others are copied unformatted, so
        // a percent sign in them stays as it is.
        if (entry.nText == kStrSmsScheduleTooFar)
          strText.Format(texts.LoadString(entry.nText).GetString(), m_nFailValue);
        else
          strText = texts.LoadString(entry.nText);
        return strText;
      }
      strText.Format(texts.LoadString(kStrSmsTechnicalProblem).GetString(), m_nEndCause);
      return strText;
    case eDelivered:
      if (!m_bScheduled) return texts.LoadString(kStrSmsSent);
      strText.Format(texts.LoadString(kStrSmsScheduledSent).GetString(), strDate.GetString(), strTime.GetString());
      return strText;
    case eScheduled:
      // A message the server scheduled without a time set here has no date to show, so it reads as
      // still being sent.
      if (m_bScheduled)
        strText.Format(texts.LoadString(kStrSmsScheduledFor).GetString(), strDate.GetString(), strTime.GetString());
      else
        strText.Format("%s...", texts.LoadString(kStrSmsSending).GetString());
      return strText;
    case eCancelled:
      return texts.LoadString(kStrSmsCancelled);
    default:
      // Reached by Cancelling, and by a state number from a history record that has no case above.
      return texts.LoadString(kStrSmsPending);
  }
}

// ---- History record --------------------------------------------------------------

bool CSmsMessage::ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) {
  TSmsHistoryFields fields;
  const bool bKeep = ReadSmsHistoryRecord(file, fields);
  m_nTime = fields.nTime;
  m_strOtherPartyNumber = fields.strOtherPartyNumber;
  m_strOtherPartyName = fields.strOtherPartyName;
  m_strGuid = fields.strGuid;
  m_strMessage = fields.strMessage;
  m_nState = int32_t(fields.nState);
  m_nDirection = int32_t(fields.nDirection);
  m_nEndCause = fields.nEndCause;
  m_nFailValue = fields.nFailCode;
  m_bScheduled = fields.bScheduled;
  m_timeToSend = fields.timeToSend;
  return bKeep;
}

// Has to stay the mirror of ReadHistoryRecord. The card, sender id and country are not stored, so
// they are lost once the message is read back.
void CSmsMessage::WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) {
  TSmsHistoryFields fields;
  fields.nTime = m_nTime;
  fields.strOtherPartyNumber = m_strOtherPartyNumber;
  fields.strOtherPartyName = m_strOtherPartyName;
  fields.strGuid = m_strGuid;
  fields.strMessage = m_strMessage;
  fields.nState = uint32_t(m_nState);
  fields.nDirection = uint32_t(m_nDirection);
  fields.nEndCause = m_nEndCause;
  fields.nFailCode = m_nFailValue;
  fields.bScheduled = m_bScheduled;
  fields.timeToSend = m_timeToSend;
  WriteSmsHistoryRecord(file, fields);
}
