// What the calls, click-to-calls, SMS, call groups and the conference use of
// their neighbours, as narrow interfaces: the P2P interface's channels, the
// voice engine, the session key object, the sound players, the program's
// platform services and texts, and the kernel. The program hands in the real
// ones (the Windows build's adapters); tests hand in their own and drive
// the objects with a clock of their own.
//
// Every call into these is made with the kernel lock held unless a comment
// says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "records/user_files.h"
#include "signalling/ie_values.h"

class CSyncObject;
class CTimerQueue;
class CVoipSignalingMessageV2;
class CCall;
class CClick2Call;
class CSmsMessage;
class CCallConference;
class CCallGroupTable;

using TMediaInfo = Zel::Ng::Signalling::TP2PAddressInfo;

// A window as the calls hold it (a window handle of the system).
typedef void* TCallWindow;

// A sound of the program in memory: 16-bit PCM samples and their format.
struct TCallSound {
  const uint8_t* pData = nullptr;
  uint32_t nSize = 0;
  uint16_t nChannels = 1;
  uint32_t nSampleRate = 8000;
  uint16_t nBitsPerSample = 16;
};

// The voice engine's call-quality record (96 bytes, as the engine fills it).
struct TCallMediaStatistics {
  uint32_t nPacketsReceived;
  uint64_t nBytesReceived;
  uint32_t nPacketsLost;
  double fLossPercentage;
  uint32_t nReceiveRate;
  int32_t nFilteredDelayMs;
  int32_t nDelayEstimateMs;
  uint32_t nLatePackets;
  double fShrinkPercentage;
  double fStretchPercentage;
  uint32_t nSilenceGaps;
  uint32_t nSpeakerBufferMs;
  double fEffectiveSampleRate;
  int32_t nLinkQuality;
};

// The key container and provider type that every call's session key
// object acquires.
constexpr const char* kCallKeyContainer = "P2P Phonaro";
constexpr uint32_t kCallKeyProviderType = 1;

// The session key object of one call (CryptoAPI in the program).
class ICallSessionKey {
 public:
  virtual ~ICallSessionKey() = default;
  // Makes sure the key container exists and acquires it.
  virtual bool AcquireContext(const char* pszContainer, uint32_t nProviderType) = 0;
  // The exported public key blob of the exchange key pair; false when it
  // does not fit or does not exist.
  virtual bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) = 0;
  // Imports a wrapped session key as the packet key and both stream keys.
  virtual bool ImportSessionKey(const uint8_t* pBlob, uint32_t nLength) = 0;
  // Generates a 128-bit RC4 key, imports it, and exports it wrapped with
  // the peer's public key.
  virtual bool CreateSessionKey(const uint8_t* pPeerBlob, uint32_t nPeerLength, uint8_t* pOut, uint32_t nCapacity,
                                uint32_t& nLength) = 0;
  // Both stream keys start again from their beginning.
  virtual void ResetStreams() = 0;
};

// The P2P interface's channels as calls and click-to-calls use them. The
// owner is the CSignalingObject the channel is registered to (the kernel
// finds it there); ids are 0 to 63.
class ICallChannels {
 public:
  // StartOutboundP2PChannel and StartInboundP2PChannel results.
  enum EStartStatus : int32_t { eStartOk = 0, eStartWaitForResult = 2, eStartNoFreeCallId = 9 };

  virtual ~ICallChannels() = default;
  // Takes a free channel for an outbound PSTN call; writes the channel byte
  // and the framing flags into the offer.
  virtual bool AllocateOutboundPstnChannel(void* pOwner, int32_t& nId, TMediaInfo& offer) = 0;
  // Takes the channel the server asks for; false when it is out of range
  // or busy.
  virtual bool AllocateInboundPstnChannel(void* pOwner, uint32_t nRequested, int32_t& nId, TMediaInfo& media) = 0;
  // Sends the channel's media to the record's media address, enciphered
  // with the key when one is given (the key's streams are reset).
  virtual bool BindChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) = 0;
  virtual bool UpdateChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) = 0;
  // The channel's media address: the address in network byte order.
  virtual bool GetChannelAddress(int32_t nId, uint32_t& nAddress, uint16_t& nPort) = 0;
  virtual int32_t StartOutboundP2PChannel(void* pOwner, int32_t& nId, TMediaInfo& offer, uint32_t nZStunTimeoutMs,
                                          int32_t nProbeTimeoutMs) = 0;
  // Path mode 1: directly to the peer; 3: the relay reaches it at once.
  virtual bool ConnectP2PChannel(int32_t nId, const TMediaInfo& answer, ICallSessionKey* pKey, int32_t nPathMode,
                                 const uint32_t* pProxyValue) = 0;
  virtual int32_t StartInboundP2PChannel(void* pOwner, const TMediaInfo& offer, uint64_t nClientId,
                                         uint32_t nPeerCallId, int32_t& nId, TMediaInfo& reply,
                                         int32_t nOtherPartyType, const uint32_t* pProxyValue,
                                         uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs) = 0;
  virtual bool SetChannelCrypto(int32_t nId, ICallSessionKey* pKey) = 0;
  virtual void StartChannelKeepAlive(int32_t nId) = 0;
  virtual void StopChannelKeepAlive(int32_t nId) = 0;
  // The frame starts with 12 bytes of header room; on failure the error
  // text says why.
  virtual bool SendMedia(int32_t nId, uint16_t nSequence, uint8_t* pFrame, int32_t nSize, CString& strError) = 0;
  virtual bool SetChannelCodec(int32_t nId, uint32_t nCodec) = 0;
  // Turns an outbound P2P channel into a PSTN channel, once.
  virtual bool ReuseChannelForPstn(int32_t nId, TMediaInfo& offer) = 0;
  // A free id for a click-to-call.
  virtual bool AllocateChannel(void* pOwner, int32_t& nId) = 0;
};

// The voice engine of a call or of the conference.
class ICallEngine {
 public:
  typedef void (*TFrameCallback)(void* pUser, uint8_t* pData, int nLength);
  typedef void (*TConferenceFrameCallback)(void* pUser, int nStream, uint8_t* pData, int nLength);
  typedef void (*TEventCallback)(void* pUser, int nEvent, uint32_t nValue);
  // The engine's events: a sound's last chunk was released, a DTMF key was
  // detected, a sound was removed.
  enum EEvent { eEventSoundReleased = 1, eEventDtmf = 3, eEventSoundRemoved = 5 };

  struct TSetup {
    void* pLogSink = nullptr;
    CSyncObject* pFrameLock = nullptr;
    const char* pszProfile = "";
    int nHeaderRoom = 12;
    int nOverhead = 0;
    int nMicDevice = -1;
    int nSpeakerDevice = -1;
    void* pEventUser = nullptr;
    TEventCallback pfnEvent = nullptr;
    bool bMixerControl = true;
  };

  virtual ~ICallEngine() = default;
  virtual bool Init(const TSetup& setup, TFrameCallback pfnFrame) = 0;
  virtual bool InitConference(const TSetup& setup, TConferenceFrameCallback pfnFrame) = 0;
  virtual bool IsInitialized() = 0;
  virtual bool IsStarted() = 0;
  virtual bool Start(uint32_t nCodec, void* pFrameUser) = 0;
  virtual bool Stop() = 0;
  virtual bool ChangeDevice(int nMicDevice, int nSpeakerDevice) = 0;
  virtual bool ChangeCodec(uint32_t nCodec) = 0;
  virtual void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) = 0;
  virtual void MuteMicrophone(bool bMute) = 0;
  virtual void MuteSpeaker(bool bMute) = 0;
  virtual bool InsertSound(const TCallSound& sound, bool bRepeat, uint32_t nCookie) = 0;
  virtual void StopSoundInsertion() = 0;
  virtual bool InsertTone(char cTone, uint32_t nCookie) = 0;
  virtual void StartSilenceTicker() = 0;
  virtual void StopSilenceTicker() = 0;
  virtual void GetStatistics(TCallMediaStatistics& statistics) = 0;
  virtual void GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) = 0;
  virtual void GetEchoFilter(float* pBuffer, int nMaxCount, int& nCount) = 0;
  virtual void DumpMicSpeaker(bool bOn, const char* pszFile) = 0;
  virtual void DumpEcPerform(bool bOn, const char* pszFile) = 0;
  virtual void DumpEcStates(bool bOn, const char* pszFile) = 0;
  virtual void DumpEcDtd(bool bOn, const char* pszFile) = 0;
  // The calibration profile text (complete once the engine has stopped).
  virtual CString GetConfiguration() = 0;
  // Conference mode.
  virtual bool AddConferenceStream(void* pUser, uint32_t nCodec, int& nStream) = 0;
  virtual void ActivateConferenceStream(int nStream) = 0;
  virtual void RemoveConferenceStream(int nStream) = 0;
  virtual void WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) = 0;
};

// One player of a call's sound slot (a wave-out device).
class ICallSoundPlayer {
 public:
  virtual ~ICallSoundPlayer() = default;
  virtual bool Open(int nDevice, const char* pszDeviceName, const TCallSound& format) = 0;
  virtual bool Play(const TCallSound& sound) = 0;
  virtual void Stop() = 0;
};

// The program's services around the calls: its windows, its clocks, its
// machine and product facts, the log and error reports, the audio devices
// and the factories of engines, players and key objects.
class ICallPlatform {
 public:
  // ResolveAudioDevice kinds.
  enum EDeviceKind : int32_t { eDeviceInput = 1, eDeviceOutput = 2 };

  virtual ~ICallPlatform() = default;
  virtual bool IsWindow(TCallWindow hWnd) = 0;
  // SendNotifyMessage: never waits for another thread's window.
  virtual bool NotifyWindow(TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) = 0;
  // The system's millisecond tick count.
  virtual uint32_t GetTickCount() = 0;
  // One line of the application log.
  virtual void LogLine(const char* pszText) = 0;
  virtual void SendErrorReport(const CString& strTitle, const CString& strText) = 0;
  virtual void IncrementUsage(int32_t nCounter) = 0;
  virtual bool IsAutoPhonebookEnabled() = 0;
  // The first processor's speed, -1 when unknown.
  virtual int32_t GetProcessorSpeedMHz() = 0;
  virtual bool GetMacAddress(uint8_t abAddress[6]) = 0;
  virtual bool CreateGuidString(CString& strGuid) = 0;
  virtual bool GetProductVersion(int32_t& nMajor, int32_t& nMinor, int32_t& nBuild) = 0;
  // The status of an SMS delivery notification (an XML text); false when
  // the text cannot be parsed or has no status.
  virtual bool ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) = 0;
  // Audio devices by name: an unknown name gives the default device, -1
  // when no device of the kind exists.
  virtual int32_t ResolveAudioDevice(int32_t nKind, const CString& strName) = 0;
  virtual CString GetAudioDeviceName(int32_t nKind, int32_t nDevice) = 0;
  virtual std::unique_ptr<ICallEngine> CreateVoiceEngine() = 0;
  virtual std::unique_ptr<ICallSoundPlayer> CreateSoundPlayer() = 0;
  virtual std::unique_ptr<ICallSessionKey> CreateSessionKey() = 0;
};

// The program's texts: its string table and the formats of its locale.
class ICallTexts {
 public:
  virtual ~ICallTexts() = default;
  virtual CString LoadString(uint32_t nId) = 0;
  // An amount in millionths of the account currency.
  virtual CString FormatMoneyAmount(int64_t nAmount) = 0;
  // The date in the locale's long format, the time without seconds.
  virtual CString FormatLongDate(int nYear, int nMonth, int nDay) = 0;
  virtual CString FormatShortTime(int nHour, int nMinute, int nSecond) = 0;
};

struct TCallServices {
  ICallPlatform* pPlatform = nullptr;
  ICallTexts* pTexts = nullptr;
  Zel::Calls::TUserFileServices files;
};

// What the calls use of the connection kernel. The kernel's senders build
// the call messages from the call's fields and send them on the call's route.
class ICallKernel {
 public:
  virtual ~ICallKernel() = default;

  virtual const TCallServices& Services() = 0;
  // The kernel lock: recursive; every call object takes it.
  virtual CSyncObject* GetLock() = 0;
  virtual CTimerQueue& GetTimerQueue() = 0;
  virtual ICallChannels& Channels() = 0;
  virtual bool IsLoggedOn() = 0;
  virtual CString GetUserName() = 0;
  virtual int32_t GetConnectionSpeed() = 0;
  // The server's session key blob; its length, 0 when none.
  virtual uint32_t GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) = 0;
  // The kernel's own public key as hexadecimal text.
  virtual bool GetPublicKeyHex(CString& strText, int nLimit) = 0;
  // The kernel's sound of a WAVE resource; null when it is not loaded.
  virtual const TCallSound* GetSound(uint32_t nResource) = 0;
  virtual CCall* FindCall(int32_t nId) = 0;
  // The id of the first Connected call, -1 when none.
  virtual int32_t GetConnectedCallId() = 0;
  virtual void ReleaseCallId(int32_t nId) = 0;
  virtual void HangupCall(int32_t nId, const CString& strText, int32_t nCause, int32_t nCleanupDelayMs) = 0;
  virtual CCallConference* GetConference() = 0;
  virtual CCallGroupTable* GetCallGroupTable() = 0;

  // The call messages.
  virtual bool SendCallStart(CCall& call, const TMediaInfo& offer) = 0;
  virtual bool SendInboundCallReply(CCall& call, const TMediaInfo* pAnswer, const int32_t* pEndCause) = 0;
  virtual bool SendCallMessage303(CCall& call) = 0;
  virtual bool SendCallMessage304(CCall& call) = 0;
  virtual bool SendCallMessage306(CCall& call) = 0;
  virtual bool SendCallMessage307(CCall& call) = 0;
  virtual bool SendCallMessage308(CCall& call) = 0;
  virtual bool SendCallEnd(CCall& call, bool bResponseRequired, int32_t nCause, const CString* pText) = 0;
  virtual bool SendCallMedia(CCall& call, const TMediaInfo& offer) = 0;
  virtual bool SendCallStatistics(CCall& call) = 0;
  virtual bool SendClick2CallEnd(CClick2Call& click2Call, bool bResponseRequired, int32_t nCause,
                                 const CString* pText) = 0;
  // Any other message to the server.
  virtual bool SendSignalingMessage(CVoipSignalingMessageV2& message) = 0;

  // The response time-out of an SMS request (the SMS is not on a channel):
  // CSmsMessage::OnTimer(1) when it expires, under the kernel lock.
  virtual void SetSmsTimer(CSmsMessage& sms, uint32_t nDelayMs) = 0;
  virtual void KillSmsTimer(CSmsMessage& sms) = 0;
};
