// CP2PSession: one peer-to-peer session with another user of the service,
// for chat, sending contacts and exchanging display pictures (with file
// transfers on top). It is set up with the call messages (MT_CALL_SETUP,
// MT_CALL_REPLY, MT_CALL_RELEASE), exchanges a session key that enciphers
// its channel, connects the channel to the peer (directly once a control
// datagram of the peer arrives, else through the connection server),
// carries MT_SESSION_DATA for its users and ends with an end cause.
//
// It reports to its owner window with a posted message (the code as the
// first parameter, a TSessionNotify the receiver deletes as the second),
// and to registered observer functions. Every entry takes the kernel's
// lock (re-entrant) except the constructor and SendMessage, whose callers
// hold it. An ended session deletes itself when its deletion timer expires.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "afx/afxstr.h"
#include "base/versionnumber.h"
#include "p2p/p2p_session_host.h"
#include "p2p/p2p_session_object.h"
#include "signalling/message.h"

class CSessionCrypto;

// The record posted with each notification; the receiver deletes it and
// the message copy.
struct TSessionNotify {
  int32_t nSessionId = -1;
  uint32_t nSessionType = 0;
  CVoipSignalingMessageV2* pMessage = nullptr;
};

class CP2PSession : public IP2PSessionObject {
 public:
  enum EState : int32_t {
    eStateNone = 0,
    eRequesting = 1,
    eOffered = 2,
    eConnectedViaServer = 3,
    eConnectedDirect = 4,
    eConnectedProbeFailed = 5,
    eClosing = 6,
    eEnded = 7,
  };
  // Notification codes (the window message's first parameter).
  enum ENotify : uint32_t {
    eNotifyOffered = 1,
    eNotifyEnded = 2,
    eNotifyConnectedViaServer = 3,
    eNotifyConnectedDirect = 4,
    eNotifyConnectedProbeFailed = 5,
    eNotifyOutboundFailed = 6,
    eNotifyReleased = 7,
    eNotifyData = 100,
    eNotifyChat = 101,
    eNotifyContacts = 102,
    eNotifyOtherMessage = 103,
  };
  // Session types (SessionTypeV1) in use.
  enum ESessionType : uint32_t { eTypeContacts = 2, eTypeChat = 3, eTypePictures = 5, eTypeChat2 = 7 };
  // Timers of kind 10, by number.
  enum ETimer : uint32_t { eTimerPeer = 3, eTimerDelete = 4, eTimerAnswer = 5, eTimerClose = 6 };
  // The end side.
  enum EEndSide : int32_t { eEndLocal = 4, eEndRemote = 5 };

  typedef void (*TStateObserver)(void* pContext, int32_t nSessionId, int32_t nOldState, int32_t nNewState);
  typedef void (*TMessageObserver)(void* pContext, int32_t nSessionId, const CVoipSignalingMessageV2& message);

  static constexpr char kKeyContainer[] = "P2P Phonaro";
  static constexpr uint32_t kAnswerTimeoutMs = 5000;
  static constexpr uint32_t kPeerTimeoutMs = 5000;
  static constexpr uint32_t kCloseTimeoutMs = 5000;
  static constexpr uint32_t kZStunProbeTimeoutMs = 5000;

  CP2PSession(IP2PSessionHost* pHost, HWND hOwner, UINT nMessage);
  ~CP2PSession() override;

  // False: the caller deletes the session.
  bool StartOutbound(uint32_t nSessionType, const CString& strPeer, const CString& strDisplayName, int32_t& nId,
                     uint32_t nDeletionDelayMs);
  bool StartInbound(const CVoipSignalingMessageV2& request, int32_t nProbeTimeoutMs) override;
  void Accept(uint32_t nDeletionDelayMs) override;
  void Reject(int32_t nEndCause, uint32_t nDeletionDelayMs) override;
  void Close(int32_t nEndCause) override;
  // Completes and sends a message of the session's users; the caller holds the lock.
  bool SendMessage(CVoipSignalingMessageV2& message) override;
  bool IsEstablished(int32_t* pState = nullptr) const override;
  void GetEndInfo(int32_t& nEndCause, int32_t& nEndSide) const {
    nEndCause = m_nEndCause;
    nEndSide = m_nEndSide;
  }
  uint32_t GetSessionType() const { return m_nSessionType; }
  int32_t GetState() const { return m_nState; }
  const CString& GetPeerUserName() const override { return m_strPeer; }
  const CString& GetDisplayName() const override { return m_strDisplayName; }
  void CloseChannel();
  void SetMinimumPeerVersion(const CVersionNumber& version) override;

  void AddStateObserver(TStateObserver pfn, void* pContext);
  void RemoveStateObserver(TStateObserver pfn, void* pContext);
  void AddMessageObserver(TMessageObserver pfn, void* pContext);
  void RemoveMessageObserver(TMessageObserver pfn, void* pContext);

  // From the kernel, its lock held.
  void OnMessage(const CVoipSignalingMessageV2& message) override;
  void OnNatEvent(int32_t nKind, const Zel::Ng::Signalling::TP2PAddressInfo* pPayload) override;
  void OnPeerPacket() override;
  void OnTransportClosed(int32_t nReason) override;
  // Timer 4 deletes the session: the caller must not touch it afterwards.
  void OnTimer(uint32_t nTimer) override;

 private:
  enum EEvent : int32_t {
    evtAccept,
    evtReject,
    evtClose,
    evtAnswer,
    evtRelease,
    evtData,
    evtProbeResult,
    evtProbeFailed,
    evtProbeTimeout,
    evtPeerPacket,
    evtPeerTimeout,
    evtDeleteTimer,
    evtAnswerTimeout,
    evtCloseTimeout,
    evtTransportClosed,
  };

  void OnEvent(EEvent eEvent);
  bool HandleEvent(EEvent eEvent);
  void OnAnswer();
  void SetState(int32_t nState);
  void EndWith(int32_t nSide, int32_t nCause, int32_t nState);
  void Notify(uint32_t nCode) { Post(nCode, nullptr); }
  void NotifyWithMessage(uint32_t nCode, const CVoipSignalingMessageV2& message);
  void Post(uint32_t nCode, const CVoipSignalingMessageV2* pMessage);
  void Log(const char* pszFormat, ...);
  bool Refuse(int32_t nCause);
  void SetTimer(uint32_t nTimer, uint32_t nDelayMs);
  void KillTimer(uint32_t nTimer);

  void FillOwnAddress(Zel::Ng::Signalling::TP2PAddressInfo& record);
  void AddProcessVersion(CVoipSignalingMessageV2& message);
  bool SendSessionRequest(const Zel::Ng::Signalling::TP2PAddressInfo& record);
  bool SendSessionAnswer(const int32_t* pEndCause);
  bool SendEnd(int32_t nEndCause);

  IP2PSessionHost* m_pHost;
  HWND m_hOwner;
  UINT m_nMessage;
  uint32_t m_nDeletionDelayMs = 0;
  std::vector<std::pair<TStateObserver, void*>> m_stateObservers;
  std::vector<std::pair<TMessageObserver, void*>> m_messageObservers;
  int32_t m_nState = eStateNone;
  uint32_t m_nSessionType = 0;
  CString m_strPeer;
  CString m_strDisplayName;
  bool m_bPeerClientIdKnown = false;
  uint64_t m_nPeerClientId = 0;
  Zel::Ng::Signalling::TP2PAddressInfo m_localRecord;
  bool m_bPeerVersionKnown = false;
  CVersionNumber m_peerVersion;
  int32_t m_nEndSide = 0;
  int32_t m_nEndCause = 0;
  bool m_bChannelConnected = false;
  bool m_bPeerPacketSeen = false;
  bool m_bMinimumVersionSet = false;
  CVersionNumber m_minimumVersion;
  const CVoipSignalingMessageV2* m_pCurrentMessage = nullptr;
  const Zel::Ng::Signalling::TP2PAddressInfo* m_pCurrentEventData = nullptr;
  const int32_t* m_pCurrentEndCause = nullptr;
  const CVoipSignalingMessageV2* m_pUnreportedMessage = nullptr;
  const int32_t* m_pTransportCloseReason = nullptr;
  bool m_bViaServer = false;
  std::unique_ptr<CSessionCrypto> m_pKey;
  uint8_t m_abKeyData[100] = {};
  uint32_t m_nKeyDataLength = 0;
  uint32_t m_nSequence = 0;
};
