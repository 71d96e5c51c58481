// CCall: one voice call of the logged-on user, to or from a telephone
// number through one of the operator's media gateways (a PSTN call) or to
// or from another user over the Internet (a P2P call). Its call id is the
// index of its channel in the P2P interface; the kernel routes every
// message, media frame and timer of that id to it. Numbered events drive
// it through one of two state machines, chosen by the call type; it tells
// the main window what happens with the call message (WM_APP+6), owns its
// session key object and, while media flows, its voice engine, and ends by
// handing itself to the history.
//
// Every public operation takes the kernel lock (recursive) when the call
// has a kernel; the state machines, the state change and the notifications
// run under it. A call built for the history has no kernel and answers its
// queries from its fields.
//
// The files: call.cpp (life, events, state change, timers, notifications),
// call_pstn.cpp and call_p2p.cpp (the two machines), call_machine_actions.cpp
// (what both machines do alike), call_setup.cpp (start operations, offers,
// received messages, media frames out), call_media.cpp (the voice engine,
// sounds, devices, calibration), call_texts.cpp (queries and texts),
// call_history.cpp (the history record).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "calls/call_services.h"
#include "records/call_types.h"
#include "records/history_object.h"
#include "kernel/signaling_objects.h"
#include "signalling/message.h"

class CCallGroup;
struct TCallHistoryFields;

class CCall : public IKernelCall, public IHistoryCall {
 public:
  // The events of both machines; CallEventName gives their log names.
  enum ECallEvent : int32_t {
    evtLocalStart = 0,
    evtRemoteStart = 1,
    evtRinging = 2,
    evtLocalEnd = 3,
    evtRemoteEnd = 4,
    evtCleanup = 5,
    evtAccept = 6,
    evtEndOk = 7,
    evtLocalData = 8,
    evtRemoteData = 9,
    evtDataTimeout = 10,
    evtServerTimeout = 11,
    evtLocalConnect = 12,
    evtRemoteConnect = 13,
    evtDuration = 14,
    evtResponseTimeout = 15,
    evtStartSilenceTicker = 16,
    evtPublicAddressOk = 17,
    evtPublicAddressFail = 18,
    evtPublicAddressTimeout = 19,
    evtTestMessage = 20,
    evtLocalHold = 21,
    evtRemoteHold = 22,
    evtLocalResume = 23,
    evtRemoteResume = 24,
    evtNoAnswerTimeout = 25,
    evtForwarded = 26,
    evtAdditionalSessionInfo = 27,
    evtP2PConnectionTimeout = 28,
    evtDialingTimeout = 29,
    evtActivateVoiceMail = 30,
    evtPlayComplete = 31,
    evtPlayCanceled = 32,
    evtDtmf = 33,
    evtVoicemailNext = 34,
    evtVoicemailPrevious = 35,
    evtVoiceEngineStopped = 36,
  };

  // A call for the history reader: no kernel, every field empty, its start
  // time now.
  explicit CCall(const TCallServices& services);
  // A live call: the log sink the engine writes to, the creation text, the
  // window and message of the notifications, the kernel, the creation
  // flag, the audio devices by name, the mixer-control flag and the two
  // halves of the credit value.
  CCall(void* pLogSink, const CString& strCreationText, TCallWindow hNotifyWindow, uint32_t nNotifyMessage,
        ICallKernel* pKernel, bool bCreationFlag, const CString& strOutputDevice, const CString& strInputDevice,
        bool bMixerControl, uint32_t nCreditLow, int32_t nCreditHigh);
  CCall(const CCall&) = delete;
  CCall& operator=(const CCall&) = delete;
  ~CCall() override;

  // Copies the fields the history keeps.
  void CopyCallRecord(const CCall& other);

  // ---- Start operations (call_setup.cpp) -----------------------------------
  // True when the call then holds a call id, which is written to nCallId;
  // on failure the end cause, location 4 and a text are stored and no event
  // is posted.
  bool StartOutboundPstn(const CString& strNumber, int32_t nStartValue, bool bPstnStartFlag,
                         const CString& strCallerId, int32_t& nCallId, CCallConference* pConference,
                         int32_t nWanSpecifier, bool bDestinationIsContact);
  bool StartOutboundP2P(const CString& strUserName, int32_t nStartValue, bool bUseP2PProxy, int32_t& nCallId,
                        const CString& strCallerId, CCallConference* pConference, int32_t nOtherPartyType,
                        bool bDestinationIsContact);
  bool StartOutboundP2PCall(int32_t nLanguage, const CString& strUserName, int32_t nStartValue, bool bUseP2PProxy,
                            int32_t& nCallId, const CString& strCallerId, CCallConference* pConference,
                            int32_t nOtherPartyType, bool bDestinationIsContact);
  bool StartInboundPstn(const CVoipSignalingMessageV2& offer, int32_t& nCallId, int32_t nRefusalCause);
  bool StartInboundP2P(const CVoipSignalingMessageV2& offer, int32_t& nCallId, int32_t nRefusalCause, bool bHidden,
                       bool bSarOnly);

  // ---- Entry points (each takes the kernel lock) ----------------------------
  // Logs the text, keeps the cause (the local end cause) and the clean-up
  // delay, and ends the call.
  void Hangup(int32_t nCause, const CString& strText, int32_t nCleanupDelayMs) override;
  void Answer();
  // Holds (or resumes) the call; nToggle: by the hold toggle.
  void Hold(bool bHold, int32_t nToggle) override;
  // The kernel's receive path: a media frame, a test message of the peer,
  // the public-address result of the NAT detection, a call message (with
  // whether it arrived on the server link).
  void OnRemoteData(const uint8_t* pData, uint32_t nSize, uint16_t nSequence) override;
  void OnTestMessage();
  void OnPublicAddressResult(int32_t nResult, const TMediaInfo* pAddress);
  void OnSignalingMessage(const CVoipSignalingMessageV2& message, bool bFromServer) override;
  // The kernel's timer callback, under the kernel lock.
  void OnTimer(uint32_t nTimer) override;
  void StartAutoPhonebookTimer(uint32_t nMs);

  void PostEvent(int32_t nEvent) override;
  void PostEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage);

  // ---- Media (call_media.cpp) ------------------------------------------------
  bool StartVoiceEngine();
  void StopVoiceEngine();
  // A DTMF key tone (its character) into the outgoing audio.
  bool InsertTone(int32_t nTone) override;
  bool GetLevels(float afLevels[4]) override;
  bool GetMediaStatistics(TCallMediaStatistics& statistics);
  // The echo canceller's filter (at most nLength values).
  bool GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) override;
  bool IsInConference() override;
  void ChangeAudioDevices(const CString& strInput, const CString& strOutput) override;
  void SetWaveTrace(bool bOn) override;
  static bool GetWaveTraceSwitch();

  // ---- Queries and texts (call_texts.cpp) ------------------------------------
  int32_t GetCallId();
  int32_t GetCallType();
  int32_t GetDirection();
  int32_t GetState();
  bool IsOutbound();
  bool IsConnected() override;
  bool IsRinging();
  bool IsRinging(int32_t& nDirection);
  bool IsOnHold() override;
  bool IsEstablished() override;
  bool IsActive();
  bool IsSettingUp(int32_t& nDirection) override;
  bool IsHistoryReported();
  CString GetNumber();
  CString GetOtherPartyName();
  void SetOtherPartyName(const CString& strName) override;
  // The number, the name unless it is hidden (then untouched), and the
  // destination text of the server's answer when asked for.
  bool GetNumberAndName(CString& strNumber, CString& strName, CString* pDestinationText = nullptr) override;
  CString GetDisplayName() override;
  int32_t GetEndCause();
  int32_t GetEndLocation();
  int64_t GetStartTime();
  CString GetEndCauseText();
  CString GetConnectionInfoText();
  bool GetDurationText(CString& strText);
  void GetDateText(CString& strText, bool bTimeOnly);
  bool GetChargeText(CString& strText);
  bool GetAlternativeChargeText(CString& strText);
  CCallGroup* GetCallGroup() { return m_pGroup; }

  // ---- The kernel's view (call_kernel_link.cpp) -----------------------------
  TKernelCallFields& Fields() override;
  void OnMediaControl(const uint8_t* pData, uint32_t nLength) override;
  void OnPeerConnectResult(int32_t nCode, const TMediaInfo* pRecord) override;
  bool GetMediaStatistics(TCallStatisticsRecord& statistics) override;
  void CopyCallRecord(IHistoryCall& record) override;
  CString GetStateText() override { return GetConnectionInfoText(); }
  CString GetDurationText() override;
  // nWhich: 0 the date and time of the start, else its time alone.
  CString GetDateText(int32_t nWhich) override;
  CString GetChargeText() override;
  // What another operator would have charged.
  CString GetRateText() override;
  bool RefreshEndStatistics(uint32_t& nFirst, uint32_t& nFifth) override;
  int32_t GetOtherPartyType();
  uint32_t GetChosenCodec();
  bool UsesP2PProxy();
  bool OverrulesForwarding();

  // ---- IHistoryCall (call_history.cpp) ---------------------------------------
  int64_t GetHistoryTime() const override { return m_nStartTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override;
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override;
  bool GetRecordingFile(CString* pPath) override;
  bool IsNewVoicemail() override;
  void SetNewVoicemail(bool bNew) override;

 private:
  friend class CCallConference;

  // What one event brings with it.
  struct TEventArgs {
    const CVoipSignalingMessageV2* pMessage = nullptr;
    bool bFromServer = true;
    uint8_t* pData = nullptr;
    int32_t nSize = 0;
    uint16_t nSequence = 0;
    const TMediaInfo* pAddress = nullptr;
  };

  // Takes the kernel lock when the call has a kernel.
  class CLock {
   public:
    explicit CLock(const CCall& call);
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

   private:
    CSyncObject* m_pLock;
  };

  // call.cpp
  void Init(void* pLogSink);
  void Dispatch(int32_t nEvent, const TEventArgs& args);
  void SetState(int32_t nNewState);
  void OnExitState(int32_t nOldState);
  void OnEnterState(int32_t nNewState);
  void EnterFinal();
  void ComputeEndTimes();
  void SetEndCause(int32_t nCause, int32_t nLocation, const CString& strText);
  void SetEndLocation(int32_t nLocation) { m_nEndLocation = nLocation; }
  void NotifyWindow(int32_t nCode);
  void NotifyWindowValue(int32_t nCode, intptr_t nValue);
  void NotifyWindowText(int32_t nCode, const CString& strText);
  void Announce();
  void ReportToHistory();
  void ArmCreditWarning();
  void SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic = false);
  void KillTimer(uint32_t nTimer);
  void RestartTimer(uint32_t nTimer);
  void StopTimers();
  void LogUnhandled(int32_t nEvent);
  // A request of the user, the kernel or the microphone that comes after
  // the call has ended (or while its end is being confirmed), or the lost
  // server link's notice to an ended call.
  bool IsLateEvent(int32_t nEvent) const;
  void Log(const char* pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  uint32_t Now();
  int64_t NowSeconds();

  // call_machine_actions.cpp: what both machines do alike.
  void LogMachineEvent(const char* pszMachine, int32_t nEvent);
  bool HandleNullEvent(int32_t nEvent, const TEventArgs& args);
  bool HandleFinalEvent(int32_t nEvent);
  bool HandleConnectedEvent(int32_t nEvent, const TEventArgs& args, int32_t nEndLocation);
  bool HandleLocalEndingEvent(int32_t nEvent, const CVoipSignalingMessageV2* pMessage);
  // An outgoing media frame to the other side; an incoming one to the engine.
  void SendLocalFrame(const TEventArgs& args);
  void PlayRemoteFrame(const TEventArgs& args);
  // The start time, and the call id this side chose.
  void MarkStart();
  void TakeOwnCallId(int32_t nId);
  // Sends the call start and arms its response timer.
  void SendStart(const TMediaInfo& offer);
  // Answers an inbound start with the refusal cause and ends with nCause.
  void RefuseInbound(int32_t nCause);
  void SendEnd(bool bResponseRequired, int32_t nCause, const char* pszText);
  // Sends this side's end with nCause and waits for the answer.
  void EndLocally(int32_t nCause);
  void LocalEnd();
  // No sound device for the engine: the start failed.
  void EndWithoutSound();
  void EndRemoteRingingLocally();
  // Ends at once, with no message to the other side.
  void EndFinally(int32_t nCause, int32_t nLocation);
  // Answers an end that asks for it and keeps its cause (else nDefaultCause).
  void TakeRemoteEnd(const CVoipSignalingMessageV2* pMessage, int32_t nDefaultCause, int32_t nLocation);
  // The other side ended the call before it connected: the start failed.
  void EndOnRemoteRefusal(const CVoipSignalingMessageV2* pMessage, int32_t nDefaultCause, int32_t nLocation);
  // The ends of a connected or held call; bEndSoundWhenHeard: the end sound
  // plays only for the call the user hears.
  void EndEstablishedLocally();
  void EndEstablishedRemotely(const CVoipSignalingMessageV2* pMessage, int32_t nLocation, bool bEndSoundWhenHeard);
  bool BindMedia(const CVoipSignalingMessageV2* pMessage, bool bFromServer, bool bUpdate);
  void SetMediaEncrypted(bool bEncrypted, bool bFromServer);
  void UnmuteEngine();
  void JoinPendingConference();

  // call_pstn.cpp and call_p2p.cpp
  void HandlePstnEvent(int32_t nEvent, const TEventArgs& args);
  void HandleP2PEvent(int32_t nEvent, const TEventArgs& args);
  void PstnStartOutbound();
  void PstnStartInbound(const TEventArgs& args);
  void PstnAccept(const TEventArgs& args);
  void PstnStartMediaLocal(int32_t nFailureState);
  void PstnUpdateMedia(const TEventArgs& args);
  void P2PStartOutbound();
  void P2PStartInbound(const TEventArgs& args);
  void P2PAccept(const TEventArgs& args);
  void P2PForwarded(const TEventArgs& args);
  void P2PRemoteConnect(const TEventArgs& args);
  void P2PLocalConnect();
  void P2PFallBackToProxy();
  void SetCodecByList(const CVoipSignalingMessageV2* pMessage);
  void LogCodec();
  ICallSessionKey* KeyObject();
  bool ResetSessionKeyForPstn();
  CCall* StartForwardingCall(const CString& strDestination, bool bUseP2PProxy);
  void RegisterForwardingGroup();

  // What the P2P interface registers on the call's channel: the kernel
  // finds the call there.
  CSignalingObject* ChannelOwner() { return static_cast<IKernelCall*>(this); }

  // call_setup.cpp
  bool PrepareStart();
  bool PrepareOutboundKey(bool bPstn);
  bool FailStart(int32_t nCause, const char* pszText);
  bool FailInboundP2PStart(int32_t nCause, const char* pszText);
  bool StartOutboundP2PLocked(const CString& strUserName, int32_t nStartValue, bool bUseP2PProxy, int32_t& nCallId,
                              const CString& strCallerId, CCallConference* pConference, int32_t nOtherPartyType,
                              bool bDestinationIsContact);
  void TakePeerVersion(const CVoipSignalingMessageV2& message);
  void TakeAnswerElements(const CVoipSignalingMessageV2& message, int32_t& nEvent, CVoipSignalingMessageV2& copy);
  void BuildMediaOffer(TMediaInfo& offer);
  uint32_t ChooseCodec(const TMediaInfo& media);
  bool IsFastProcessor();
  bool P2PSendMessage(uint8_t* pFrame, int32_t nSize);

  // call_history.cpp
  void FillHistoryFields(TCallHistoryFields& fields);

  // call_media.cpp
  bool InitVoiceEngine();
  static void OnEncodedFrame(void* pUser, uint8_t* pData, int nLength);
  static void OnEngineEvent(void* pUser, int nEvent, uint32_t nValue);
  bool WriteRemoteFrame(const uint8_t* pData, int32_t nSize, uint16_t nSequence);
  void PlaySound(int nSlot, uint32_t nResource);
  void StopSound(int nSlot);
  void InsertSound(uint32_t nResource, bool bRepeat);
  void ApplyWaveTrace(bool bOn);
  CString LoadCalibrationProfile();
  void SaveCalibrationProfile();
  bool CalibrationFilePath(CString& strPath);

  // ---- Fields ------------------------------------------------------------------
  int32_t m_nId = -1;                   // the call id: the channel, -1 while none
  void* m_pLogSink = nullptr;
  int32_t m_nRefusalCause = 0;
  bool m_bHidden = false;
  CCallConference* m_pConferenceToJoin = nullptr;
  CCallConference* m_pConference = nullptr;
  int32_t m_nConferenceSlot = -1;       // the conference stream, -1 when none
  CString m_strCreationText;
  TCallWindow m_hNotifyWindow = nullptr;
  uint32_t m_nNotifyMessage = 0;
  ICallKernel* m_pKernel = nullptr;
  const TCallServices* m_pServices = nullptr;
  CCallGroup* m_pGroup = nullptr;
  bool m_bUseP2PProxy = false;
  uint32_t m_nMediaSequence = 0;
  uint32_t m_nProxyValue = 0;           // the relay's value of UseP2PProxyV1
  bool m_bMixerControl = true;
  std::unique_ptr<ICallEngine> m_pEngine;
  CString m_strCalibration;
  bool m_bNoHistory = false;
  bool m_bHistoryReported = false;
  bool m_bHoldByToggle = false;
  bool m_bMediaUpdated = false;
  std::array<std::unique_ptr<ICallSoundPlayer>, 10> m_apSoundPlayers;
  int32_t m_nCleanupDelayMs = 8000;
  bool m_bClientIdentifierPresent = false;
  uint64_t m_nClientIdentifier = 0;
  uint8_t m_nCallIdOwner = 0;           // CallIdV1: the owner flag and the id
  int32_t m_nCallIdValue = 0;
  bool m_bPeerVersionPresent = false;
  int32_t m_anPeerVersion[4] = {-1, -1, -1, -1};
  bool m_bOverruleForwarding = false;
  int32_t m_nLocalEndCause = 0;
  int32_t m_nPlayCompleteKind = 0;
  char m_cLastDtmf = 0;
  bool m_bAnnounced = false;
  int32_t m_nType = eCallTypeNone;
  CString m_strCallerId;
  int32_t m_nStartValue = 0;
  int32_t m_nLanguage = 0;
  int32_t m_nOtherPartyType = 0;
  CString m_strNumber;
  CString m_strDestinationText;
  CString m_strOtherPartyName;
  bool m_bNameHidden = false;
  int32_t m_nPeerMediaWord = 0;
  uint32_t m_nChosenCodec = 0;
  CString m_strInputDevice;
  CString m_strOutputDevice;
  int32_t m_nInputDevice = -1;
  int32_t m_nOutputDevice = -1;
  bool m_bPstnStartFlag = false;
  bool m_bCreationFlag = false;
  bool m_bNewVoicemail = false;
  int32_t m_nWanSpecifier = -1;
  bool m_bDestinationIsContact = false;
  bool m_bPeerPathEstablished = false;
  bool m_bMediaEncrypted = true;
  std::unique_ptr<ICallSessionKey> m_pSessionKey;
  uint8_t m_abKeyBlob[100] = {};
  uint32_t m_nKeyBlobLength = 0;
  TMediaInfo m_savedOffer;
  bool m_bConnectedOnce = false;
  int64_t m_nStartTime = 0;
  int64_t m_nConnectTime = 0;
  int64_t m_nEndTime = 0;
  uint32_t m_nHoldTick = 0;
  bool m_bHoldToneInjected = false;
  uint32_t m_nStartTick = 0;
  uint32_t m_nRingStartTick = 0;
  uint32_t m_nRingEndTick = 0;
  uint32_t m_nConnectTick = 0;
  uint32_t m_nEndTick = 0;
  uint32_t m_nDuration = 0;
  TCallMediaStatistics m_statistics = {};
  bool m_bChargeInfoPresent = false;
  int64_t m_nConnectionFee = 0;
  int64_t m_nPrice = 0;
  uint32_t m_nChargeUnit = 0;
  bool m_bFairUseExceeded = false;
  int64_t m_nCreditValue = -1;
  bool m_bAlternativeChargePresent = false;
  Zel::Ng::Signalling::TSignalingValues::IEAlternativeChargeInfoV2 m_alternativeCharge;
  CString m_strRecordingFile;
  int32_t m_nState = eCallNull;
  int32_t m_nVoicemailMode = 0;
  int32_t m_nEndCause = 0;
  CString m_strEndCauseText;
  int32_t m_nSipEndCause = -1;
  int32_t m_nEndLocation = 0;
  bool m_bCreditWarningArmed = false;
  bool m_bStartSent = false;            // a call start left for the other side
  // What the kernel reads; it keeps the signalling counter and the
  // peer-reached flag there itself.
  TKernelCallFields m_kernelFields;
};
