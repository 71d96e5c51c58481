// CClick2Call: one click-to-call (phone-to-phone) call. The operator's
// servers ring the user's own telephone (the A side), then, once the user
// answers there, the destination (the B side), and join the two; no audio
// passes through the client. The object sends the request, follows the
// server's progress messages through its state machine, keeps the times,
// the end cause and the charges, tells the main window about every step
// with the click-to-call message (WM_APP+18) and supplies the texts of the
// pages and the history list.
//
// Its id is a channel index of the P2P interface, where the kernel finds
// it. Every entry point takes the kernel lock; an object built for the
// history has no kernel, is never driven and only answers queries.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "calls/call_services.h"
#include "records/history_object.h"
#include "kernel/signaling_objects.h"
#include "signalling/message.h"

struct TClick2CallHistoryFields;

class CClick2Call : public IKernelClick2Call, public IHistoryClick2Call {
 public:
  enum EClick2CallState : int32_t {
    eNull = 0,
    eFinal = 1,
    eConnecting = 2,
    eASideDialing = 3,
    eASideRinging = 4,
    eASideConnected = 5,
    eBSideDialing = 6,
    eBSideRinging = 7,
    eConnected = 8,
  };
  enum EClick2CallEvent : int32_t {
    evtStart = 0,
    evtASideDialing = 2,      // message 312
    evtASideRinging = 3,      // 313
    evtASideAnswered = 4,     // 314
    evtBSideDialing = 5,      // 315
    evtBSideRinging = 6,      // 316
    evtBSideAnswered = 7,     // 317
    evtLocalEnd = 8,
    evtAbort = 9,
    evtRemoteEnd = 10,        // messages 302 and 305
    evtCleanup = 11,          // timer 2
    evtTick = 12,             // timer 3
    evtTransportFailed = 13,
    evtResponseTimeout = 14,  // timer 1
  };
  // The codes of the click-to-call message in wparam; lparam is the id
  // unless a heap CString is named.
  enum ENotification : int32_t {
    eCodeStarted = 0,
    eCodeToHistory = 2,
    eCodeRequestSent = 3,
    eCodeASideAnswered = 4,   // the A-side number
    eCodeConnected = 5,
    eCodeServerEnded = 6,
    eCodeCleanedUp = 7,
    eCodeStateChanged = 8,
    eCodeFinal = 9,
    eCodeOfferContact = 10,
    eCodeNotFree = 11,
    eCodeNoCredit = 12,
    eCodeTimeLimit19 = 13,    // the end-cause text
    eCodeTimeLimit20 = 14,    // the end-cause text
    eCodePersonUnknown = 15,  // the B-side number
    eCodeFreeCallsUsed = 16,
    eCodeChargeEndNeverConnected = 17,
    eCodeChargeEndConnected = 18,
  };
  // True for the codes whose lparam is a heap CString, the receiver's.
  static constexpr bool CodeCarriesText(int32_t nCode) {
    return nCode == eCodeASideAnswered || nCode == eCodeTimeLimit19 || nCode == eCodeTimeLimit20 ||
           nCode == eCodePersonUnknown;
  }
  static constexpr uint32_t kTimerOwner = 16;

  // An object for the history: no kernel, no window.
  explicit CClick2Call(const TCallServices& services);
  CClick2Call(const CString& strUserName, TCallWindow hNotifyWindow, uint32_t nNotifyMessage, ICallKernel* pKernel);
  CClick2Call(const CClick2Call&) = delete;
  CClick2Call& operator=(const CClick2Call&) = delete;
  ~CClick2Call() override;

  // True when the request went out and the object holds an id (written to
  // pId when given). Not logged on: end cause 22, nothing sent, false.
  bool Start(const CString& strANumber, const CString& strBNumber, uint32_t nCountry, bool bSourceFlag,
             int32_t* pId, bool bDestinationIsContact);
  void CopyFrom(const CClick2Call& other);

  // The kernel's entry points.
  void OnMessage(const CVoipSignalingMessageV2& message) override;
  void OnTimer(uint32_t nTimer) override;
  void PostEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage = nullptr);
  void HandleEvent(int32_t nEvent) override { PostEvent(nEvent); }
  void End(const CString& strText, int32_t nCause) override;
  void Abort() override;
  void StartAutoAddTimer(uint32_t nDelayMs);

  // Queries.
  int32_t GetId();
  int32_t GetChannel() override { return GetId(); }
  int32_t GetState();
  CString GetConnectionInfoText();
  CString GetStateText() override { return GetConnectionInfoText(); }
  CString GetEndCauseText();
  bool GetDurationText(CString& strText);
  CString GetDurationText() override;
  void GetDateText(CString& strText, bool bTimeOnly);
  // nWhich: 0 the date and time of the start, else its time alone.
  CString GetDateText(int32_t nWhich) override;
  int64_t GetStartTime() override;
  bool GetChargeText(CString& strText);
  CString GetChargeText() override;
  void GetNumbers(CString& strANumber, CString& strBNumber) override;
  int32_t GetEndCause() override;
  int32_t GetEndLocation();
  bool IsActive() override;
  // Copies the record into a history object.
  void CopyRecord(IHistoryClick2Call& record) override;

  // IHistoryClick2Call
  int64_t GetHistoryTime() const override { return m_nStartTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override;
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override;

 private:
  class CLock {
   public:
    explicit CLock(const CClick2Call& object);
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

   private:
    CSyncObject* m_pLock;
  };

  void Dispatch(int32_t nEvent, const CVoipSignalingMessageV2* pMessage);
  void Begin();
  void SendRequest();
  void LocalEnd();
  void RemoteEnd(const CVoipSignalingMessageV2* pMessage, int32_t nLocation);
  void SetState(int32_t nState);
  void SetEndCause(int32_t nCause, int32_t nLocation, const CString& strText);
  void NotifyWindow(int32_t nCode);
  void NotifyWindowText(int32_t nCode, const CString& strText);
  void SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic);
  void KillTimer(uint32_t nTimer);
  void Log(const char* pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  uint32_t Now();
  // What the history record keeps.
  void FillHistoryFields(TClick2CallHistoryFields& fields);
  CString SideChargeText(const Zel::Ng::Signalling::TSignalingValues::IEChargeInfoV1& side);

  int32_t m_nId = -1;
  CString m_strUserName;
  TCallWindow m_hNotifyWindow = nullptr;
  uint32_t m_nNotifyMessage = 0;
  ICallKernel* m_pKernel = nullptr;
  const TCallServices* m_pServices = nullptr;
  uint32_t m_nCountry = 0;
  bool m_bSourceFlag = false;
  CString m_strANumber;
  CString m_strBNumber;
  bool m_bDestinationIsContact = false;
  bool m_bHistorySource = false;
  bool m_bHistoryNotified = false;
  int32_t m_nState = eNull;
  int32_t m_nRequestedEndCause = 0;
  int32_t m_nEndCause = 0;
  CString m_strEndCauseText;
  int32_t m_nEndLocation = 0;
  uint32_t m_nDuration = 0;
  int64_t m_nStartTime = 0;
  int64_t m_nConnectTime = 0;
  int64_t m_nEndTime = 0;
  uint32_t m_nConnectTick = 0;
  uint32_t m_nEndTick = 0;
  bool m_bChargeInfoKnown = false;
  bool m_bFairUseExceeded = false;
  Zel::Ng::Signalling::TSignalingValues::IEClickToCallChargeInfoV1 m_chargeInfo;
};
