// CKernel: the client's one session with the operator's connection servers
// and the hub through which every signalling message passes. It connects
// by UDP or by the TCP link, exchanges keys, logs on or registers, keeps
// the link alive with heartbeats, reconnects with back-off and logs off;
// it sends every request of the windows and routes every received message
// to the call, P2P session or click-to-call it concerns, or handles it
// itself; it keeps the contact and group stores that the server fills and
// downloads the operator's web configuration. It tells the windows what
// happens with SendNotifyMessage only, so no kernel thread waits for them.
//
// The kernel lock is the main window's recursive mutex. Every entry point
// and every callback takes it for its whole run (IsRequestPending too),
// except Init, IsInitialised and the notification senders; Shutdown holds
// it only around the log-off and the timer removal. The lock comes before
// every other lock (timer queue, sockets, log, web configuration).
//
// The files: kernel.cpp (life, entry points, callbacks), kernel_state.cpp
// (the connection machine), kernel_timers.cpp (timers, heartbeat, back-off),
// kernel_link.cpp (sending and receiving), kernel_session_messages.cpp (the
// connect, logon, registration, heartbeat and log-off messages),
// kernel_notify.cpp (notifications, observers, pending requests),
// kernel_server.cpp (the server's messages), kernel_requests.cpp (the
// windows' requests), kernel_calls.cpp and kernel_call_messages.cpp (calls,
// sessions and click-to-calls).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/timerqueue.h"
#include "records/history_store.h"
#include "records/most_used_contacts.h"
#include "kernel/contact_store.h"
#include "kernel/group_store.h"
#include "kernel/kernel_random.h"
#include "kernel/kernel_records.h"
#include "kernel/kernel_services.h"
#include "kernel/kernel_types.h"
#include "kernel/web_config.h"
#include "kernel/window_message_relay.h"
#include "signalling/message.h"
#include "tables/tableinstances.h"

class CKernel {
 public:
  using TP2PAddressInfo = Zel::Ng::Signalling::TP2PAddressInfo;

  // The thirteen sounds' resources, in the order calls play them by.
  static constexpr std::array<uint32_t, 13> kSoundResources = {185, 836, 180, 718, 183, 181, 184,
                                                               182, 832, 835, 834, 874, 875};
  static constexpr uint16_t kUdpServerPort = 11113;
  static constexpr uint16_t kTcpServerPort = 443;

  CKernel(CSyncObject* pKernelLock, const TKernelServices& services);
  ~CKernel();
  CKernel(const CKernel&) = delete;
  CKernel& operator=(const CKernel&) = delete;

  // ---- Life (kernel.cpp) ---------------------------------------------------
  // Error kinds: 1 the P2P interface, 2 the resolver (code: the system
  // error), 3 the session keys (code: their error).
  bool Init(void* pMainWindow, TWindowHandle hMainWindow, const TMainWindowMessages& messages, int32_t& nErrorKind,
            int32_t& nErrorCode);
  bool IsInitialised() const { return m_bInitialised; }
  void Shutdown(TCodeText reason);

  // ---- Entry points that drive the connection ------------------------------
  // Takes the password over: the caller's copy is wiped.
  void Logon(const CString& strUserName, CString& strPassword);
  void Register(TWindowHandle hAnswerWindow, uint32_t nAnswerMessage, const CString& strUserName,
                CString& strPassword, const CString& strEmail, const CString& strFirstName,
                const CString& strMiddleName, const CString& strLastName, const CString& strHomeNumber,
                const CString& strMobileNumber, const CString& strCity, uint16_t nBirthYear, uint16_t nBirthMonth,
                uint16_t nBirthDay, int32_t nSex);
  void Relogon();
  void Logoff(const TCodeText& reason);
  bool IsLoggedOn();
  EConnectionState GetState();
  void PostEvent(EConnectionEvent eEvent);
  void PostEvent(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage);
  void PostEvent(EConnectionEvent eEvent, const TCodeText& reason);
  // Calls get Hangup (empty text, the cause, 2000 ms), sessions Close,
  // click-to-calls End (when bEndClick2Call) or Abort.
  void EndAllCalls(int32_t nCause, bool bEndClick2Call);
  void SetConnectionSpeed(int32_t nSpeed);
  int32_t GetConnectionSpeed();

  // ---- Callbacks of the transport, the resolver, the web configuration -----
  void OnTransportStatus(const TTransportStatus& status);
  void OnMessageReceived(uint8_t nKind, int32_t nChannel, const uint8_t* pData, uint32_t nLength, bool bDirect,
                         uint16_t nSequence);
  void OnPeerConnectResult(int32_t nCode, int32_t nChannel, const TP2PAddressInfo* pRecord);
  void OnNatResult(int32_t nResult);
  void OnHeartbeatDetermination(int32_t nType, int32_t nValueMs);
  // Result 0 found, 1 not found (after a wait outside the lock).
  void OnAddressResolved(const CString& strHost, int32_t nResult, const TServerAddress& address);
  static void OnWebConfigLoaded(void* pKernel, bool bDownloaded, bool bChanged);
  // The timer queue's callback: one due timer per call; false when none was due.
  bool OnTimer();

  // ---- The connection machine (kernel_state.cpp) ---------------------------
  void HandleEvent(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage, const TCodeText* pReason);
  void SetState(EConnectionState eState, const CVoipSignalingMessageV2* pMessage, intptr_t nDetail);

  // ---- Timers and heartbeat (kernel_timers.cpp) ----------------------------
  void StartTimer(uint32_t nTimer);
  void StopTimer(uint32_t nTimer);
  void SetHeartbeatInterval(const CVoipSignalingMessageV2& reply);
  int32_t GetHeartbeatInterval();
  int32_t GetReconnectAttempts();

  // ---- Sending and receiving (kernel_link.cpp) -----------------------------
  // Stamps the header, encodes and sends; the route becomes the one used.
  // A call gives its route and sequence numbers.
  bool SendSignalingMessage(CVoipSignalingMessageV2& message, int32_t& nRoute, IKernelCall* pCall, int32_t nChannel);

  // ---- The kernel's own messages (kernel_session_messages.cpp) ------------
  void SendConnect();
  void SendHeartbeat(int32_t nIntervalMs);
  void SendHeartbeatInterval(int32_t nIntervalMs);
  void SendMissingIeError();
  void SendLogon(bool bSilent);
  void SendRegister();
  void SendLogoff(const TCodeText* pReason);
  void FillUserInfoMessage(CContact& contact, CVoipSignalingMessageV2& message);

  // ---- Notifications, observers and pending requests (kernel_notify.cpp) ---
  bool Notify(int32_t nCode);
  bool NotifyValue(int32_t nCode, intptr_t nValue);
  bool NotifyMessage(int32_t nCode, const CVoipSignalingMessageV2* pMessage);
  bool NotifyText(int32_t nCode, const CString& strText);
  bool NotifyCell(int32_t nCode, int32_t nValue);
  void RegisterObserver(bool bAdd, TWindowHandle hWindow, uint32_t nMessage);
  bool SendRequest(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request,
                   uint32_t nTimeoutMs = 30000, int32_t nAnswersExpected = -1);
  bool IsRequestPending(uint32_t nRequestId);
  bool CancelRequest(uint32_t nRequestId);
  bool ChangeEmail(TWindowHandle hWindow, uint32_t nMessage, const CString& strEmail);
  bool SendMailRequest(TWindowHandle hWindow, uint32_t nMessage,
                       const Zel::Ng::Signalling::TSignalingValues::IEMailRequestV1& request);
  void CancelMailRequest();

  // ---- The server's messages (kernel_server.cpp) ----------------------------
  void HandleServerMessage(const CVoipSignalingMessageV2& message);

  // ---- Requests of the windows (kernel_requests.cpp) ----------------------
  bool AddContact(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, const CContact& contact);
  bool SendContactUpdate(const CString& strUserName, int32_t nKind);
  bool SendContactRemoved(const CContact& contact);
  bool ModifyContact(const CString& strOldUserName, CContact& contact);
  bool MoveContactToGroup(const CContact& contact);
  void RenameContact(const CString& strUserName, const CString& strDisplayName, int32_t nKind);
  bool AddGroup(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, const CContactGroup& group);
  bool RemoveGroup(const CContactGroup& group);
  bool SendGroupUpdate(int32_t nGroupId);
  bool SetUserStatus(int32_t nStatus);
  bool SendUserInfo(CContact& profile);
  void SendDisplayPictureChanged(uint32_t nChecksum);
  bool ChangePassword(TWindowHandle hWindow, uint32_t nMessage, CString& strNewPassword, CString& strOldPassword);
  void SendWindowMessage(CString& strGuid, const CString& strUserName, uint32_t nWindow, uint32_t nMessage);
  bool SearchUsersV2(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                     const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& search);
  bool SearchUsersV3(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                     const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV3& search);
  bool RequestChargeInfo(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, uint32_t nChargeType,
                         uint32_t nSourceValue, const CString& strSourceText, const CString& strDestination,
                         bool bDestinationIsContact);
  void SendUsageStatistics();
  void SendBandwidthStats(const Zel::Ng::Signalling::TSignalingValues::IEBandwidthStatsV1& stats);
  void SendAutoModifyContactStats(uint32_t nValue1, uint32_t nValue2);
  void AcknowledgeQueuedMessage(uint32_t nMessageId);
  void SendQueuedMessage(const CString& strText, uint32_t nValue1, uint32_t nValue2, uint32_t nValue3,
                         uint32_t nValue4);
  void SendKeepAlive();
  void SendMessage803();
  bool IsDisconnected();
  bool IsConnecting();
  void ScheduleReconnect();
  void GetLogonMediaInfo(Zel::Ng::Signalling::TSignalingValues::IELogonMediaInfoV1& info);

  // ---- Calls, sessions and click-to-calls (kernel_calls.cpp) ---------------
  IKernelCall* FindCall(int32_t nId);
  IP2PSessionObject* FindSession(int32_t nId);
  IKernelClick2Call* FindClick2Call(int32_t nId);
  IKernelCallGroup* FindCallGroup(int32_t nId);
  int32_t GetObjectKind(int32_t nId);
  CString GetStateText(int32_t nId);
  bool GetDurationText(int32_t nId, CString& strText);
  bool GetDateText(int32_t nId, CString& strText, int32_t nWhich);
  int64_t GetStartTime(int32_t nId);
  bool GetCallChargeText(int32_t nId, CString& strText);
  bool GetCallRateText(int32_t nId, CString& strText);
  bool IsCallActive(int32_t nId);
  void HangupCall(int32_t nId, const CString& strText, int32_t nEndCause, int32_t nCleanupDelayMs);
  void StartCallUiTimer(int32_t nId, uint32_t nMs);
  void HoldCall(int32_t nId, bool bHold, int32_t nValue);
  bool InsertCallTone(int32_t nId, int32_t nTone);
  CString GetCallDisplayName(int32_t nId);
  bool GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName, CString* pDestinationText = nullptr);
  bool IsCallOnHold(int32_t nId);
  bool IsCallRinging(int32_t nId, int32_t& nDirection);
  bool IsCallSettingUp(int32_t nId, int32_t& nDirection);
  bool IsCallEstablished(int32_t nId);
  bool GetCallLevels(int32_t nId, float afLevels[4]);
  void SetCallWaveTrace(int32_t nId, bool bOn);
  int32_t GetCallType(int32_t nId);
  int32_t GetCallDirection(int32_t nId);
  bool GetCallGroupId(int32_t nId, int32_t& nGroupId);
  void SetCallOtherPartyName(int32_t nId, const CString& strName);
  bool IsCallRecording(int32_t nId);
  bool CopyCallRecord(int32_t nId, IHistoryCall& record);
  // The end cause of a call that exists (0 until it ends); -1 when there
  // is no call of the id.
  int32_t GetCallEndCause(int32_t nId);
  bool GetCallStatistics(int32_t nId, TCallStatisticsRecord& statistics);
  bool GetCallEchoData(int32_t nId, float* pBuffer, uint32_t nLength, uint32_t& nCount);
  bool IsCallInConference(int32_t nId);
  bool AddCallToConference(int32_t nId);
  bool RemoveCallFromConference(int32_t nId);
  void AnswerCall(int32_t nId);
  int32_t GetActiveCalls(std::vector<int32_t>* pIds = nullptr);
  int32_t GetServerCallCount();
  int32_t GetEstablishedCallCount();
  int32_t GetRingingCallCount();
  int32_t GetHeldCallCount();
  int32_t GetFirstHeldCallId();
  int32_t GetConnectedCallId();
  int32_t FindCallByOtherPartyName(const CString& strName);
  void ChangeAudioDevices(const CString& strInput, const CString& strOutput);
  bool GetClick2CallNumbers(int32_t nId, CString& strA, CString& strB);
  bool CopyClick2Call(int32_t nId, IHistoryClick2Call& record);
  bool GetClick2CallEndCause(int32_t nId, int32_t& nCause);
  // The P2P sessions by id; ended sessions delete themselves at once.
  void AcceptSession(int32_t nId);
  void RejectSession(int32_t nId, int32_t nEndCause);
  void CloseSession(int32_t nId, int32_t nEndCause);
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message);
  bool GetSessionPeerName(int32_t nId, CString& strName);
  void ReleaseCallId(int32_t nId);
  void ReleaseCall(int32_t nId, int32_t& nGroupId);
  CString GetUserName();
  // The file of the logged-on user's own display picture of the name, and
  // where a contact's picture is kept; false when there is no data folder
  // or the names are not safe file names.
  bool GetOwnDisplayPicturePath(const CString& strPictureName, CString& strPath);
  bool GetContactPicturePath(const CString& strUserName, CString& strPath);
  bool GetPeerUserName(int32_t nId, CString& strName);
  bool GetVoicemailGreetingFile(CString& strPath);
  uint8_t GetP2PStatusByte();
  void GetConnectionInfo(int32_t& nMethod, CString& strAddress, bool& bFlag, CString& strPublicAddress,
                         uint32_t& nValue);

  // ---- Call signalling (kernel_call_messages.cpp) ---------------------------
  // Called by the state machines of calls and click-to-calls, which hold
  // the kernel lock.
  bool SendCallStart(IKernelCall& call, const TP2PAddressInfo& offer);
  bool SendInboundCallReply(IKernelCall& call, const TP2PAddressInfo* pAnswer, const int32_t* pEndCause);
  bool SendCallMessage303(IKernelCall& call);
  bool SendCallMessage304(IKernelCall& call);
  bool SendCallMessage306(IKernelCall& call);
  bool SendCallMessage307(IKernelCall& call);
  bool SendCallMessage308(IKernelCall& call);
  bool SendCallEnd(IKernelCall& call, bool bResponseRequired, int32_t nEndCause, int32_t nLocation,
                   const CString* pText);
  bool SendClick2CallEnd(IKernelClick2Call& click2Call, bool bResponseRequired, int32_t nEndCause, int32_t nLocation,
                         const CString* pText);
  bool SendCallMedia(IKernelCall& call, const TP2PAddressInfo& offer);
  bool SendCallStatistics(IKernelCall& call);

  // ---- What calls and the windows share through the kernel ------------------
  CSyncObject* GetLock() { return m_pLock; }
  CTimerQueue& GetTimerQueue() { return m_timers; }
  IKernelTransport& GetTransport() { return *m_pTransport; }
  IKernelSessionKeys& GetSessionKeys() { return *m_pKeys; }
  CContactStore& GetContactStore() { return *m_pContacts; }
  CGroupStore& GetGroupStore() { return *m_pGroups; }
  CHistoryStore& GetHistoryStore() { return *m_pHistory; }
  CMostUsedContacts& GetMostUsed() { return *m_pMostUsed; }
  CWebConfig& GetWebConfig() { return m_webConfig; }
  IKernelConference* GetConference() { return m_pConference.get(); }
  IKernelCallGroupTable* GetCallGroupTable() { return m_pCallGroups.get(); }
  IKernelSound* GetSound(size_t nIndex) { return nIndex < m_apSounds.size() ? m_apSounds[nIndex].get() : nullptr; }
  // Who takes the SMS request timers (none: they are logged and dropped).
  void SetSmsTimers(IKernelSmsTimers* pSmsTimers) { m_pSmsTimers = pSmsTimers; }
  // Who takes the file transfers' accept timers (none: they are dropped).
  void SetTransferTimers(IKernelTransferTimers* pTransferTimers) { m_pTransferTimers = pTransferTimers; }
  // The display name and the server's session id of the logged-on user.
  CString GetOwnDisplayName();
  uint32_t GetServerSessionId();
  // The server's session key blob, for the key objects of calls.
  uint32_t GetServerKey(uint8_t* pBuffer, uint32_t nCapacity);

 private:
  // kernel.cpp
  void Log(const char* pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  uint32_t Now();
  uint64_t NowMs();
  void WipeSecret(CString& strSecret);

  // kernel_state.cpp
  bool HandleNull(EConnectionEvent eEvent);
  bool HandleConnecting(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage);
  bool HandleLoggingOn(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage);
  bool HandleLoggedOn(EConnectionEvent eEvent, const TCodeText* pReason);
  bool HandleLoggingOff(EConnectionEvent eEvent);
  bool HandleRegistering(EConnectionEvent eEvent, const CVoipSignalingMessageV2* pMessage);
  void ChooseServerAndResolve();
  void ReportServerTimeout();
  void Reconnect() { StartTimer(tmrReconnect); }
  void EndLogoff();
  // Every kernel timer and the calls: what a lost connection leaves behind.
  void ClearConnectionTimers();
  void ForgetRegistration();

  // kernel_timers.cpp
  void HandleTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  void StartReconnectTimer();
  void OnAnswerTimeout();
  void HeartbeatStep();

  // kernel_link.cpp
  void RouteMessage(CVoipSignalingMessageV2& message, int32_t nChannel, bool bDirect, bool bFromServerLink);
  void OnUndecodable(const uint8_t* pData, uint32_t nLength, uint32_t nError, const CVoipSignalingMessageV2& partial,
                     bool bFromServerLink);
  void StartInboundSession(const CVoipSignalingMessageV2& message, bool bWithReference);

  // kernel_session_messages.cpp
  bool AddProcessVersion(CVoipSignalingMessageV2& message);
  void AddMacAddress(CVoipSignalingMessageV2& message);
  void AddPublicKey(CVoipSignalingMessageV2& message);
  bool FillMachineFields(CVoipSignalingMessageV2& message, const char* pszReportTitle);
  bool SendOwn(CVoipSignalingMessageV2& message);
  bool GetOwnDisplayPictureSum(uint32_t& nSum);

  // kernel_notify.cpp
  template <class T>
  bool NotifyObject(int32_t nCode, T* pObject);
  bool RegisterRequest(TWindowHandle hWindow, uint32_t nMessage, uint32_t nTimeoutMs, int32_t nAnswersExpected,
                       uint32_t& nRequestId);
  void AnswerRequest(uint32_t nRequestId, const CVoipSignalingMessageV2& reply);
  void AnswerRequestTimeout(uint32_t nRequestId);
  void ArmRequestTimer(uint32_t nRequestId, uint32_t nTimeoutMs);
  bool SendSearch(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& message);
  void NotifyObservers(EConnectionState eState);

  // kernel_server.cpp
  void HandleConnectReply(const CVoipSignalingMessageV2& message);
  void HandleLoggedOnMessage(const CVoipSignalingMessageV2& message);
  void HandleHeartbeatReply(const CVoipSignalingMessageV2& message);
  void HandleContactInfo(const CVoipSignalingMessageV2& message);
  void HandlePresence(const CVoipSignalingMessageV2& message);
  void HandleContactChange(const CVoipSignalingMessageV2& message, bool bReply);
  void HandlePictureChecksum(CContact& contact, const CVoipSignalingMessageV2& message, bool& bChanged);
  void NotifyErrorText(uint32_t nStringId, const CVoipSignalingMessageV2& message);

  // kernel_call_messages.cpp
  void AddPeerIdentity(IKernelCall& call, CVoipSignalingMessageV2& message);
  void AddEndStatistics(IKernelCall& call, CVoipSignalingMessageV2& message);
  void FillMediaAddress(TP2PAddressInfo& media);
  bool SendForCall(IKernelCall& call, CVoipSignalingMessageV2& message);
  bool SendIncomingCallProgress(IKernelCall& call, int32_t nMessageType);
  bool SendCallStep(IKernelCall& call, int32_t nMessageType, bool bWithEndStatistics);

  // ---- Members ---------------------------------------------------------------
  CSyncObject* m_pLock;
  TKernelServices m_services;
  IKernelWindows* m_pWindows;
  IKernelHost* m_pHost;
  CKernelRandom m_random;

  std::unique_ptr<IKernelSettings> m_pSettings;
  std::unique_ptr<CContactStore> m_pContacts;
  std::unique_ptr<CGroupStore> m_pGroups;
  std::unique_ptr<CHistoryStore> m_pHistory;
  std::unique_ptr<CMostUsedContacts> m_pMostUsed;
  std::unique_ptr<IKernelCallGroupTable> m_pCallGroups;
  std::unique_ptr<IKernelTransport> m_pTransport;
  std::unique_ptr<IKernelSessionKeys> m_pKeys;
  std::unique_ptr<IKernelResolver> m_pResolver;
  std::unique_ptr<IKernelConference> m_pConference;
  std::array<std::unique_ptr<IKernelSound>, 13> m_apSounds;
  IKernelSmsTimers* m_pSmsTimers = nullptr;
  IKernelTransferTimers* m_pTransferTimers = nullptr;

  CTimerQueue m_timers;
  Zel::Tables::CPendingRequestTable m_requests;
  CWebConfig m_webConfig;
  TAccountRequestState m_account;
  std::vector<TWindowHandle> m_observerWindows;
  std::vector<uint32_t> m_observerMessages;
  CWindowMessageRelay m_windowMessages;

  bool m_bInitialised = false;
  void* m_pMainWindow = nullptr;
  TWindowHandle m_hMainWindow = nullptr;
  uint32_t m_nKernelMessage = 0;
  uint32_t m_nCallMessage = 0;
  uint32_t m_nSessionMessage = 0;
  uint32_t m_nWebConfigMessage = 0;
  EConnectionState m_eState = eStateNull;

  // Connection set-up.
  CString m_astrUdpServers[2];
  CString m_astrTcpServers[2];
  CString m_astrOverrideServers[2];
  int32_t m_nOverridePort = -1;
  TServerAddress m_serverAddress;
  uint32_t m_nServerIndex = 0;
  int32_t m_nConnectAttempts = -1;
  int32_t m_nBackoff = 0;
  int32_t m_nConnectRetries = 0;

  // Credentials: the pending ones until the connect message, then the
  // current ones; passwords are wiped once sent. A registration keeps its
  // password protected until it ends, for a reconnect.
  CString m_strPendingUserName;
  CString m_strPendingPassword;
  CString m_strUserName;
  CString m_strPassword;
  std::string m_registrationSecret;

  // The user's own profile and the registration's fields.
  CString m_strOwnEmail;
  CString m_strOwnDisplayName;
  CString m_strFirstName;
  CString m_strMiddleName;
  CString m_strLastName;
  CString m_strCompany;
  CString m_strZipCode;
  CString m_strAreaCode;
  CString m_strHomeNumber;
  CString m_strMobileNumber;
  CString m_strCity;
  uint16_t m_nBirthYear = 0;
  uint16_t m_nBirthMonth = 0;
  uint16_t m_nBirthDay = 0;
  int32_t m_nSex = 0;

  // The server session.
  uint32_t m_nSessionId = 0;
  uint32_t m_nSequence = 0;
  uint8_t m_abServerKey[100] = {};
  uint32_t m_nServerKeyLength = 0;
  bool m_bServerAtLeast101 = false;
  TCodeText m_logoffReason;

  bool m_bHeartbeatAnswered = true;
  bool m_bLinkLostDuringDetermination = false;
  bool m_bServerAddressSet = false;
  bool m_bNatWorking = false;
  bool m_bRegisterMode = false;
  bool m_bLogonAfterLogoff = false;
  bool m_bSilentLogon = false;
  int32_t m_nConnectionSpeed = 0;
  uint16_t m_nNextRequestId = 1;

  // The heartbeat.
  int32_t m_nHeartbeatIntervalMs = 0;
  int32_t m_nIntervalAtTimeoutMs = 0;
  uint32_t m_nTimeoutTick = 0;
  bool m_bTimeoutRecorded = false;
  int64_t m_nLogonTime = 0;
  int64_t m_nOnlineSecondsAtTimeout = 0;
};
