// The objects that live on the P2P interface's channels, as the kernel sees
// them: calls (kind 1), P2P sessions (kind 2) and click-to-calls (kind 3),
// and the call groups and the conference that calls belong to. The calls
// subsystem implements these, the P2P sessions IP2PSessionObject; the kernel routes
// messages, media and timers to them, answers the windows' questions
// through them and builds their signalling from their fields.
//
// Every operation runs under the kernel lock.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "base/versionnumber.h"
#include "p2p/p2p_session_object.h"
#include "p2p/signaling_object.h"
#include "records/call_types.h"
#include "signalling/message.h"

class IHistoryCall;
class IHistoryClick2Call;

enum ESignalingObjectKind : int32_t { eObjectCall = 1, eObjectSession = 2, eObjectClick2Call = 3 };

// A call's media statistics: the engine's record as 32-bit words.
struct TCallStatisticsRecord {
  uint32_t anWords[24] = {};
};

class IKernelCallGroup;

// The fields of a call that the kernel reads when it sends for the call and
// answers questions about it; the kernel writes the sequence counter and
// the peer-reached flag.
struct TKernelCallFields {
  int32_t nId = -1;                      // its channel
  int32_t nType = 0;                     // ECallType
  int32_t nState = 0;                    // ECallState
  int32_t nDirection = 0;                // 1 inbound, 2 outbound
  uint32_t nSequence = 0;                // the call's own signalling counter
  int32_t nOtherPartyType = 0;           // 3: a SIP party, reached on the peer route
  CString strOtherPartyName;             // the other party's user name
  uint64_t nClientIdentifier = 0;        // the P2P peer's
  CString strNumber;                     // the dialled number
  uint32_t nLanguage = 0;
  uint32_t nDestinationKind = 0;
  bool bSourcePrivate = false;           // the PSTN start flag, SourceV3's private flag
  uint32_t nSourceValue = 0;             // the start value, SourceV3's last word
  CString strCallerId;
  bool bDestinationIsContact = false;
  bool bOverruleForwarding = false;
  bool bUseProxy = false;
  uint32_t nProxyValue = 0;
  uint8_t abKey[100] = {};               // the public key (outbound) or wrapped session key (inbound)
  uint32_t nKeyLength = 0;
  int32_t nWan = -1;                     // -1: none
  CString strStartText1;                 // the two start texts (the audio devices)
  CString strStartText2;
  bool bVersionKnown = false;            // the offer carried the other side's version
  CVersionNumber otherVersion;
  bool bCallIdOwner = false;             // CallIdV1: the owner flag and the id
  uint32_t nCallId = 0;
  uint32_t nPeerValue = 0;               // the other side's media word
  uint32_t nChosenCodec = 0;
  int32_t nEndCause = 0;
  int32_t nEndLocation = 0;
  uint32_t nEndStatsCounter = 0;         // the third word of the end statistics
  uint32_t anEngineCounters[3] = {};     // the three words of the call statistics
  int64_t nStartTime = 0;                // seconds since 1970
  int64_t nConnectTime = 0;
  uint32_t nStartTick = 0;
  uint32_t nRingStartTick = 0;
  uint32_t nRingEndTick = 0;
  uint32_t nConnectTick = 0;
  uint32_t nEndTick = 0;
  bool bPeerReached = false;             // set by the kernel at the first direct packet
  bool bRecording = false;
  IKernelCallGroup* pGroup = nullptr;
};

class IKernelCall : public CSignalingObject {
 public:
  IKernelCall() : CSignalingObject(eObjectCall) {}

  virtual TKernelCallFields& Fields() = 0;
  // Logs the text, keeps the cause and the clean-up delay, and ends the call.
  virtual void Hangup(int32_t nCause, const CString& strText, int32_t nCleanupDelayMs) = 0;
  virtual void PostEvent(int32_t nEvent) = 0;
  virtual void OnTimer(uint32_t nTimer) = 0;
  // bFromServer: the message came on the server link, not from the peer.
  virtual void OnSignalingMessage(const CVoipSignalingMessageV2& message, bool bFromServer) = 0;
  virtual void OnRemoteData(const uint8_t* pData, uint32_t nLength, uint16_t nSequence) = 0;
  virtual void OnMediaControl(const uint8_t* pData, uint32_t nLength) = 0;
  virtual void OnPeerConnectResult(int32_t nCode, const Zel::Ng::Signalling::TP2PAddressInfo* pRecord) = 0;
  virtual void Hold(bool bHold, int32_t nValue) = 0;
  virtual bool IsSettingUp(int32_t& nDirection) = 0;
  virtual bool IsConnected() = 0;
  virtual bool IsOnHold() = 0;
  virtual bool IsEstablished() = 0;
  virtual bool IsInConference() = 0;
  virtual CString GetDisplayName() = 0;
  virtual bool GetNumberAndName(CString& strNumber, CString& strName, CString* pDestinationText) = 0;
  virtual void SetOtherPartyName(const CString& strName) = 0;
  virtual bool GetMediaStatistics(TCallStatisticsRecord& statistics) = 0;
  virtual void SetWaveTrace(bool bOn) = 0;
  virtual void CopyCallRecord(IHistoryCall& record) = 0;
  virtual CString GetStateText() = 0;
  virtual CString GetDurationText() = 0;
  virtual CString GetDateText(int32_t nWhich) = 0;
  virtual CString GetChargeText() = 0;
  virtual CString GetRateText() = 0;
  virtual void ChangeAudioDevices(const CString& strInput, const CString& strOutput) = 0;
  // The voice engine's: false without an engine.
  virtual bool InsertTone(int32_t nTone) = 0;
  virtual bool GetLevels(float afLevels[4]) = 0;
  virtual bool GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) = 0;
  // Refills the engine's statistics and gives their first and fifth word.
  virtual bool RefreshEndStatistics(uint32_t& nFirst, uint32_t& nFifth) = 0;
};

class IKernelClick2Call : public CSignalingObject {
 public:
  IKernelClick2Call() : CSignalingObject(eObjectClick2Call) {}

  virtual int32_t GetChannel() = 0;
  virtual void End(const CString& strText, int32_t nCause) = 0;
  virtual void Abort() = 0;
  virtual void HandleEvent(int32_t nEvent) = 0;
  virtual void OnTimer(uint32_t nTimer) = 0;
  virtual void OnMessage(const CVoipSignalingMessageV2& message) = 0;
  virtual bool IsActive() = 0;
  virtual CString GetStateText() = 0;
  virtual CString GetDurationText() = 0;
  virtual CString GetDateText(int32_t nWhich) = 0;
  virtual int64_t GetStartTime() = 0;
  virtual CString GetChargeText() = 0;
  virtual void GetNumbers(CString& strA, CString& strB) = 0;
  virtual int32_t GetEndCause() = 0;
  virtual void CopyRecord(IHistoryClick2Call& record) = 0;
};

class IKernelCallGroup {
 public:
  virtual ~IKernelCallGroup() = default;
  virtual int32_t GetId() = 0;
  virtual CString GetStateText() = 0;
  virtual CString GetDurationText() = 0;
  virtual CString GetDateText(int32_t nWhich) = 0;
  virtual int64_t GetStartTime() = 0;
  virtual CString GetChargeText() = 0;
  virtual bool IsActive() = 0;
  virtual void Hangup(int32_t nCause, const CString& strText) = 0;
  virtual void Hold(bool bHold, int32_t nValue) = 0;
  virtual bool InsertTone(int32_t nTone) = 0;
  virtual CString GetDisplayName() = 0;
  virtual bool GetNumberAndName(CString& strNumber, CString& strName) = 0;
  virtual bool IsOnHold() = 0;
  virtual bool IsRinging(int32_t& nDirection) = 0;
  virtual bool IsSettingUp(int32_t& nDirection) = 0;
  virtual bool IsEstablished() = 0;
  virtual bool GetLevels(float afLevels[4]) = 0;
  virtual void SetWaveTrace(bool bOn) = 0;
  virtual bool GetPeerUserName(CString& strName) = 0;
  // Removes the call; true when the group became empty.
  virtual bool RemoveCall(int32_t nCallId) = 0;
};

// The call groups by id (65 upward).
class IKernelCallGroupTable {
 public:
  virtual ~IKernelCallGroupTable() = default;
  virtual IKernelCallGroup* Find(int32_t nId) = 0;
  // Removes the group from the table and deletes it.
  virtual void Remove(int32_t nId) = 0;
};

class IKernelConference {
 public:
  virtual ~IKernelConference() = default;
  virtual bool AddCall(IKernelCall& call) = 0;
  virtual bool RemoveCall(IKernelCall& call) = 0;
  virtual bool GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) = 0;
};

// The response timers of SMS requests, keyed (14, the SMS's number, the
// timer, 0) on the kernel's queue: SMS objects live in the history store,
// not on a channel, so the calls subsystem finds them by their number.
class IKernelSmsTimers {
 public:
  virtual void OnSmsTimer(uint32_t nSms, uint32_t nTimer) = 0;

 protected:
  ~IKernelSmsTimers() = default;
};

// Who takes the file transfers' accept timers (kind 17, keyed by the
// transfer's two words).
class IKernelTransferTimers {
 public:
  virtual void OnTransferTimer(uint32_t nLow, uint32_t nHigh) = 0;

 protected:
  ~IKernelTransferTimers() = default;
};

// One of the sounds that the kernel holds for calls and the main window.
class IKernelSound {
 public:
  virtual ~IKernelSound() = default;
};
