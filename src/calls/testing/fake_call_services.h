// Stand-ins for everything the calls use, so that their state machines run
// in a test with a clock the test moves: a platform that records log lines,
// window notifications and sounds; a voice engine and key objects that
// record what they are asked and fail on request; the P2P interface's
// channels; and a kernel that records the call messages it is asked to
// send and fires the objects' timers when the test advances its clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "base/ticksource.h"
#include "base/timerqueue.h"
#include "calls/call_services.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "kernel/signaling_objects.h"
#include "signalling/message.h"

class CCallGroup;

namespace Zel::Calls::Testing {

class CManualTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow; }
  uint32_t m_nNow = 100000;
};

// One window notification: the code, and either the lparam value or the
// text of a heap string (which the fake frees).
struct TNotification {
  uint32_t nMessage = 0;
  int32_t nCode = 0;
  intptr_t nValue = 0;
  std::string strText;
  bool bCallCopy = false;  // lparam held a heap call (code 3)
};

// What a fake engine was asked, in order, as short texts ("start 2", "mute
// mic 1", "insert 180 repeat", ...).
class CFakeEngine final : public ICallEngine {
 public:
  struct TShared {
    std::vector<std::string> journal;
    bool bFailInit = false;
    bool bFailStart = false;
    bool bFailChangeDevice = false;
    bool bFailAddStream = false;
    std::string strConfiguration;
    int nEnginesMade = 0;
    int nFramesWritten = 0;
    std::vector<uint8_t> lastFrame;  // the payload written last
    CFakeEngine* pLast = nullptr;  // the engine made last, while it lives
  };

  explicit CFakeEngine(TShared& shared) : m_shared(shared) {
    ++m_shared.nEnginesMade;
    m_shared.pLast = this;
  }
  ~CFakeEngine() override {
    if (m_shared.pLast == this) m_shared.pLast = nullptr;
  }

  bool Init(const TSetup& setup, TFrameCallback pfnFrame) override;
  bool InitConference(const TSetup& setup, TConferenceFrameCallback pfnFrame) override;
  bool IsInitialized() override { return m_bInitialized; }
  bool IsStarted() override { return m_bStarted; }
  bool Start(uint32_t nCodec, void* pFrameUser) override;
  bool Stop() override;
  bool ChangeDevice(int nMicDevice, int nSpeakerDevice) override;
  bool ChangeCodec(uint32_t nCodec) override;
  void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) override;
  void MuteMicrophone(bool bMute) override;
  void MuteSpeaker(bool bMute) override;
  bool InsertSound(const TCallSound& sound, bool bRepeat, uint32_t nCookie) override;
  void StopSoundInsertion() override;
  bool InsertTone(char cTone, uint32_t nCookie) override;
  void StartSilenceTicker() override;
  void StopSilenceTicker() override;
  void GetStatistics(TCallMediaStatistics& statistics) override;
  void GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) override;
  void GetEchoFilter(float* pBuffer, int nMaxCount, int& nCount) override;
  void DumpMicSpeaker(bool, const char*) override {}
  void DumpEcPerform(bool, const char*) override {}
  void DumpEcStates(bool, const char*) override {}
  void DumpEcDtd(bool, const char*) override {}
  CString GetConfiguration() override { return CString(m_shared.strConfiguration); }
  bool AddConferenceStream(void* pUser, uint32_t nCodec, int& nStream) override;
  void ActivateConferenceStream(int nStream) override;
  void RemoveConferenceStream(int nStream) override;
  void WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) override;

  // The engine's callbacks, as its threads would make them.
  void EmitFrame(uint8_t* pData, int nLength);
  void EmitEvent(int nEvent, uint32_t nValue);
  void EmitConferenceFrame(int nStream, uint8_t* pData, int nLength);

  std::string m_strProfile;

 private:
  void Note(const std::string& strEntry) { m_shared.journal.push_back(strEntry); }

  TShared& m_shared;
  bool m_bInitialized = false;
  bool m_bStarted = false;
  TSetup m_setup;
  TFrameCallback m_pfnFrame = nullptr;
  TConferenceFrameCallback m_pfnConferenceFrame = nullptr;
  void* m_pFrameUser = nullptr;
  int m_nNextStream = 1;
};

class CFakeSessionKey final : public ICallSessionKey {
 public:
  struct TShared {
    bool bFailAcquire = false;
    bool bFailImport = false;
    bool bFailCreate = false;
    bool bFailPublicKey = false;
    std::vector<std::string> journal;
  };
  explicit CFakeSessionKey(TShared& shared) : m_shared(shared) {}
  bool AcquireContext(const char* pszContainer, uint32_t nProviderType) override;
  bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) override;
  bool ImportSessionKey(const uint8_t* pBlob, uint32_t nLength) override;
  bool CreateSessionKey(const uint8_t* pPeerBlob, uint32_t nPeerLength, uint8_t* pOut, uint32_t nCapacity,
                        uint32_t& nLength) override;
  void ResetStreams() override { m_shared.journal.push_back("reset"); }

 private:
  TShared& m_shared;
};

class CFakePlatform final : public ICallPlatform {
 public:
  explicit CFakePlatform(CManualTicks& ticks) : m_ticks(ticks) {}

  bool IsWindow(TCallWindow hWnd) override { return hWnd != nullptr; }
  bool NotifyWindow(TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override;
  uint32_t GetTickCount() override { return m_ticks.GetTickMs(); }
  void LogLine(const char* pszText) override { m_log.emplace_back(pszText); }
  void SendErrorReport(const CString& strTitle, const CString& strText) override {
    m_reports.push_back(strTitle.Std() + "|" + strText.Std());
  }
  void IncrementUsage(int32_t nCounter) override { ++m_usage[nCounter]; }
  bool IsAutoPhonebookEnabled() override { return m_bAutoPhonebook; }
  int32_t GetProcessorSpeedMHz() override { return m_nMHz; }
  bool GetMacAddress(uint8_t abAddress[6]) override;
  bool CreateGuidString(CString& strGuid) override;
  bool GetProductVersion(int32_t& nMajor, int32_t& nMinor, int32_t& nBuild) override;
  // "<Status>n</Status>" anywhere in the text; the program parses with MSXML.
  bool ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) override;
  int32_t ResolveAudioDevice(int32_t nKind, const CString& strName) override;
  CString GetAudioDeviceName(int32_t nKind, int32_t nDevice) override;
  std::unique_ptr<ICallEngine> CreateVoiceEngine() override;
  std::unique_ptr<ICallSoundPlayer> CreateSoundPlayer() override;
  std::unique_ptr<ICallSessionKey> CreateSessionKey() override;

  // The log lines that contain the text, in order.
  std::vector<std::string> LogLinesWith(const std::string& strPart) const;
  // The notification codes of one window message, in order.
  std::vector<int32_t> Codes(uint32_t nMessage) const;

  CManualTicks& m_ticks;
  std::vector<std::string> m_log;
  std::vector<std::string> m_reports;
  std::vector<TNotification> m_notifications;
  std::map<int32_t, int> m_usage;
  std::vector<std::string> m_sounds;  // "slot 1 play 183"
  // Makes the calls' key objects when set (the real ones in the program's
  // end-to-end tests); the fake's otherwise.
  std::function<std::unique_ptr<ICallSessionKey>()> m_fnSessionKeys;
  // Makes the calls' voice engines when set (the real one on the audio
  // bench); the fake's otherwise.
  std::function<std::unique_ptr<ICallEngine>()> m_fnVoiceEngines;
  std::function<std::unique_ptr<ICallSoundPlayer>()> m_fnSoundPlayers;
  // When set, the notifications go on to a window of the test's own, which
  // owns their payloads; only their codes are kept here.
  std::function<bool(TCallWindow, uint32_t, uintptr_t, intptr_t)> m_fnWindow;
  bool m_bAutoPhonebook = true;
  int32_t m_nMHz = 1000;
  bool m_bGuids = true;
  int m_nGuids = 0;
  // Audio devices by kind: their names, index = device id.
  std::vector<std::string> m_inputs{"Microphone A", "Microphone B"};
  std::vector<std::string> m_outputs{"Speaker A", "Speaker B"};
  CFakeEngine::TShared m_engines;
  CFakeSessionKey::TShared m_keys;
};

class CFakeTexts final : public ICallTexts {
 public:
  CString LoadString(uint32_t nId) override;
  // "EUR" and the amount with two to six decimals.
  CString FormatMoneyAmount(int64_t nAmount) override;
  CString FormatLongDate(int nYear, int nMonth, int nDay) override;
  CString FormatShortTime(int nHour, int nMinute, int nSecond) override;
};

class CFakeChannels final : public ICallChannels {
 public:
  struct TEntry {
    CSignalingObject* pOwner = nullptr;
    bool bClick2Call = false;
  };

  bool AllocateOutboundPstnChannel(void* pOwner, int32_t& nId, TMediaInfo& offer) override;
  bool AllocateInboundPstnChannel(void* pOwner, uint32_t nRequested, int32_t& nId, TMediaInfo& media) override;
  bool BindChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) override;
  bool UpdateChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) override;
  bool GetChannelAddress(int32_t nId, uint32_t& nAddress, uint16_t& nPort) override;
  int32_t StartOutboundP2PChannel(void* pOwner, int32_t& nId, TMediaInfo& offer, uint32_t nZStunTimeoutMs,
                                  int32_t nProbeTimeoutMs) override;
  bool ConnectP2PChannel(int32_t nId, const TMediaInfo& answer, ICallSessionKey* pKey, int32_t nPathMode,
                         const uint32_t* pProxyValue) override;
  int32_t StartInboundP2PChannel(void* pOwner, const TMediaInfo& offer, uint64_t nClientId, uint32_t nPeerCallId,
                                 int32_t& nId, TMediaInfo& reply, int32_t nOtherPartyType,
                                 const uint32_t* pProxyValue, uint32_t nZStunTimeoutMs,
                                 int32_t nProbeTimeoutMs) override;
  bool SetChannelCrypto(int32_t nId, ICallSessionKey* pKey) override;
  void StartChannelKeepAlive(int32_t nId) override;
  void StopChannelKeepAlive(int32_t nId) override;
  bool SendMedia(int32_t nId, uint16_t nSequence, uint8_t* pFrame, int32_t nSize, CString& strError) override;
  bool SetChannelCodec(int32_t nId, uint32_t nCodec) override;
  bool ReuseChannelForPstn(int32_t nId, TMediaInfo& offer) override;
  bool AllocateChannel(void* pOwner, int32_t& nId) override;

  void Free(int32_t nId) { m_entries.erase(nId); }
  CCall* CallOn(int32_t nId) const;
  CClick2Call* Click2CallOn(int32_t nId) const;

  // Told of every object registered on a channel (a kernel's transport
  // finds it there).
  std::function<void(int32_t nId, CSignalingObject* pObject)> m_fnRegistered;
  std::map<int32_t, TEntry> m_entries;
  std::vector<std::string> m_journal;  // "bind 0 key", "send 0 seq 3 len 20", ...
  std::vector<uint16_t> m_mediaSequences;
  int32_t m_nOutboundStatus = eStartOk;
  int32_t m_nInboundStatus = eStartOk;
  bool m_bFull = false;
  bool m_bFailBind = false;
  bool m_bFailSend = false;
  bool m_bFailCrypto = false;
  bool m_bFailReuse = false;
  std::vector<uint32_t> m_refusedCodecs;

 private:
  bool Take(void* pOwner, int32_t& nId, bool bClick2Call);
};

// One call message the kernel was asked to send.
struct TSentCallMessage {
  int32_t nType = 0;          // 20, 301 to 309, 305 for click-to-calls too
  int32_t nCallId = -1;
  bool bResponseRequired = false;
  int32_t nCause = -1;        // 305, and a 302 with an end cause
  std::string strText;
  bool bMedia = false;        // 301, 302 and 309 carry a media record
  TMediaInfo media;
  bool bUseProxy = false;     // 301 of a P2P call
  bool bOverruleForwarding = false;
};

class CFakeKernel final : public ICallKernel {
 public:
  CFakeKernel();
  ~CFakeKernel() override;

  const TCallServices& Services() override { return m_services; }
  CSyncObject* GetLock() override { return &m_lock; }
  CTimerQueue& GetTimerQueue() override { return m_timers; }
  ICallChannels& Channels() override { return m_channels; }
  bool IsLoggedOn() override { return m_bLoggedOn; }
  CString GetUserName() override { return "me"; }
  int32_t GetConnectionSpeed() override { return m_nConnectionSpeed; }
  uint32_t GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) override;
  bool GetPublicKeyHex(CString& strText, int nLimit) override;
  const TCallSound* GetSound(uint32_t nResource) override;
  CCall* FindCall(int32_t nId) override;
  int32_t GetConnectedCallId() override;
  void ReleaseCallId(int32_t nId) override { m_channels.Free(nId); }
  void HangupCall(int32_t nId, const CString& strText, int32_t nCause, int32_t nCleanupDelayMs) override;
  CCallConference* GetConference() override { return m_pConference; }
  CCallGroupTable* GetCallGroupTable() override { return m_pGroups.get(); }

  bool SendCallStart(CCall& call, const TMediaInfo& offer) override;
  bool SendInboundCallReply(CCall& call, const TMediaInfo* pAnswer, const int32_t* pEndCause) override;
  bool SendCallMessage303(CCall& call) override { return Record(call, 303); }
  bool SendCallMessage304(CCall& call) override { return Record(call, 304); }
  bool SendCallMessage306(CCall& call) override { return Record(call, 306); }
  bool SendCallMessage307(CCall& call) override { return Record(call, 307); }
  bool SendCallMessage308(CCall& call) override { return Record(call, 308); }
  bool SendCallEnd(CCall& call, bool bResponseRequired, int32_t nCause, const CString* pText) override;
  bool SendCallMedia(CCall& call, const TMediaInfo& offer) override;
  bool SendCallStatistics(CCall& call) override { return Record(call, 20); }
  bool SendClick2CallEnd(CClick2Call& click2Call, bool bResponseRequired, int32_t nCause,
                         const CString* pText) override;
  bool SendSignalingMessage(CVoipSignalingMessageV2& message) override;
  void SetSmsTimer(CSmsMessage& sms, uint32_t nDelayMs) override;
  void KillSmsTimer(CSmsMessage& sms) override;

  // Moves the clock and fires every timer that falls due, under the lock.
  void Advance(uint32_t nMs);
  // The types of the call messages sent so far, as "301", "305 r1 c3", ...
  std::vector<std::string> SentSummary() const;
  // Deletes a call or click-to-call and frees its channel, as the main
  // window's release does.
  void Release(int32_t nId);

  CManualTicks m_ticks;
  CFixedZoneClock m_clock;
  CMemoryFileSystem m_files;
  CFakePlatform m_platform;
  CFakeTexts m_texts;
  TCallServices m_services;
  CMutex m_lock;
  CTimerQueue m_timers;
  CFakeChannels m_channels;
  bool m_bLoggedOn = true;
  int32_t m_nConnectionSpeed = 0;
  std::vector<TSentCallMessage> m_sent;
  std::vector<CVoipSignalingMessageV2> m_messages;  // SendSignalingMessage
  std::map<CSmsMessage*, uint64_t> m_smsDue;        // time on m_ticks' 64-bit scale
  CCallConference* m_pConference = nullptr;
  std::unique_ptr<CCallGroupTable> m_pGroups;
  std::map<uint32_t, TCallSound> m_sounds;
  std::vector<std::vector<uint8_t>> m_soundData;

 private:
  bool Record(CCall& call, int32_t nType);
};

// Builds the messages the server and peers send to a call.
CVoipSignalingMessageV2 MakeMessage(int32_t nType);

}  // namespace Zel::Calls::Testing
