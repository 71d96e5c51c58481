// CSmsMessage: one SMS the user sends through the operator's servers, a
// text or a contact card to one number, at once or scheduled for later. It
// builds the request, follows the server's answer, the later delivery
// notification and a cancellation through its state machine, and supplies
// the texts of the SMS page, the history list and the desktop control API.
// It lives in the history store from the moment it is sent; the main window
// finds it by its GUID when a reply or a delivery notification arrives.
//
// A request without an answer fails after 60 s (end cause 4); an answer or
// a delivery notification that comes later still counts.
//
// The actions take the kernel lock for their whole run; the setters and
// queries do not lock (the main window's thread uses them).
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "calls/call_services.h"
#include "records/history_object.h"
#include "signalling/message.h"

class CSmsMessage : public IHistorySms {
 public:
  enum ESmsState : int32_t {
    eNull = 0,
    eRequesting = 1,
    eFailed = 3,
    eDelivered = 4,
    eScheduled = 5,
    eCancelling = 6,
    eCancelled = 7,
  };
  enum ESmsEvent : int32_t { evtSend = 0, evtTimeout = 1, evtReply = 2, evtDeliveryNotification = 3, evtCancel = 4 };
  // How long a request waits for its answer.
  static constexpr uint32_t kResponseTimeoutMs = 60000;

  // An SMS read from the history: no kernel.
  explicit CSmsMessage(const TCallServices& services);
  explicit CSmsMessage(ICallKernel* pKernel);
  CSmsMessage(const CSmsMessage&) = delete;
  CSmsMessage& operator=(const CSmsMessage&) = delete;
  ~CSmsMessage() override;

  void SetOtherPartyNumber(const CString& strNumber) { m_strOtherPartyNumber = strNumber; }
  void SetOtherPartyName(const CString& strName) { m_strOtherPartyName = strName; }
  void SetMessage(const CString& strText) { m_strMessage = strText; }
  void SetSenderId(const CString& strSenderId) { m_strSenderId = strSenderId; }
  void SetCountry(uint32_t nCountry) { m_nCountry = nCountry; }
  void SetDestinationIsContact(bool bContact) { m_bDestinationIsContact = bContact; }
  void SetTimeToSend(const CVoipSignalingMessageV2::TDateTime& timeToSend);
  void SetVcard(const CVoipSignalingMessageV2::IESmsVcardV1& vcard);

  // False, nothing sent, when no GUID can be made.
  bool Send();
  // A server reply naming this SMS; other types than 28 are ignored.
  void OnReply(const CVoipSignalingMessageV2& message);
  // The XML text of a delivery notification; one that cannot be parsed is
  // dropped.
  void OnDeliveryNotification(const CString& strXml);
  // A scheduled SMS read from the history can be cancelled with the kernel.
  void Cancel(ICallKernel* pKernel);
  void OnTimer(uint32_t nTimer);
  void HandleEvent(int32_t nEvent);

  int32_t GetState() const { return m_nState; }
  int32_t GetEndCause() const { return m_nEndCause; }
  int32_t GetDirection() const { return m_nDirection; }
  int64_t GetTime() const { return m_nTime; }
  CString GetGuid() override { return m_strGuid; }
  CString GetOtherPartyNumber() const { return m_strOtherPartyNumber; }
  CString GetOtherPartyName() const { return m_strOtherPartyName; }
  // The number with "+" before one that starts with neither "0" nor "+";
  // with a name: "name (number)".
  CString GetOtherPartyText() const;
  // Line breaks become blanks unless bRaw.
  CString GetMessageText(bool bRaw) const;
  CString GetStatusText() const;

  int64_t GetHistoryTime() const override { return m_nTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override;
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override;

 private:
  void SendRequest();
  void SendCancel();
  void AddIdentity(CVoipSignalingMessageV2& message);
  void TakeFailure(const CVoipSignalingMessageV2& reply, bool bSetFailValue);
  void TakeRequestReply(const CVoipSignalingMessageV2& reply);
  void TakeRequestNotification();
  void SetState(int32_t nState);
  ICallKernel* EventKernel() const { return m_pCancelKernel ? m_pCancelKernel : m_pKernel; }
  void Log(const char* pszFormat, ...) const
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  ICallKernel* m_pKernel = nullptr;
  const TCallServices* m_pServices = nullptr;
  int64_t m_nTime = 0;
  CString m_strGuid;
  CString m_strOtherPartyNumber;
  CString m_strOtherPartyName;
  CString m_strMessage;
  bool m_bVcard = false;
  CVoipSignalingMessageV2::IESmsVcardV1 m_vcard;
  uint32_t m_nCountry = 0;
  int32_t m_nDirection = 0;
  int32_t m_nEndCause = 0;
  int32_t m_nFailValue = 0;
  CString m_strSenderId;
  bool m_bScheduled = false;
  CVoipSignalingMessageV2::TDateTime m_timeToSend;
  bool m_bDestinationIsContact = false;
  int32_t m_nState = eNull;
  bool m_bTimedOut = false;  // Failed for want of an answer: a late one still counts
  bool m_bTimerArmed = false;
  // The parameters of the event being handled.
  const CVoipSignalingMessageV2* m_pReply = nullptr;
  int32_t m_nDeliveryStatus = 0;
  ICallKernel* m_pCancelKernel = nullptr;
};

// "Null", "Requesting", "Failed", "Delivered", "Scheduled", else "Unknown".
const char* SmsStateName(int32_t nState);
