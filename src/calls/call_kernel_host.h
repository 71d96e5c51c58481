// The connection kernel as the calls use it (ICallKernel over CKernel),
// and the kernel's factory with the calls subsystem's parts: the call-group
// table, the conference, the sounds and the objects the history is read
// into. A decorator over the factory that supplies the rest (transport,
// resolver, keys, settings, sessions), so that the program and the tests
// compose the same kernel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "calls/call_objects.h"
#include "calls/call_services.h"
#include "kernel/kernel.h"
#include "kernel/kernel_services.h"

// One of the kernel's sounds: 16-bit PCM in memory with its format.
class CCallSound final : public IKernelSound {
 public:
  CCallSound(std::vector<uint8_t> data, uint16_t nChannels, uint32_t nSampleRate, uint16_t nBitsPerSample);
  const TCallSound& Sound() const { return m_sound; }

 private:
  std::vector<uint8_t> m_data;
  TCallSound m_sound;
};

class CKernelCallHost final : public ICallKernel, public IKernelSmsTimers {
 public:
  CKernelCallHost(CKernel& kernel, ICallChannels& channels, const TCallServices& services);
  ~CKernelCallHost() override;
  CKernelCallHost(const CKernelCallHost&) = delete;
  CKernelCallHost& operator=(const CKernelCallHost&) = delete;

  const TCallServices& Services() override { return m_services; }
  CSyncObject* GetLock() override { return m_kernel.GetLock(); }
  CTimerQueue& GetTimerQueue() override { return m_kernel.GetTimerQueue(); }
  ICallChannels& Channels() override { return m_channels; }
  bool IsLoggedOn() override { return m_kernel.IsLoggedOn(); }
  CString GetUserName() override { return m_kernel.GetUserName(); }
  int32_t GetConnectionSpeed() override { return m_kernel.GetConnectionSpeed(); }
  uint32_t GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) override;
  bool GetPublicKeyHex(CString& strText, int nLimit) override;
  const TCallSound* GetSound(uint32_t nResource) override;
  CCall* FindCall(int32_t nId) override;
  int32_t GetConnectedCallId() override { return m_kernel.GetConnectedCallId(); }
  void ReleaseCallId(int32_t nId) override { m_kernel.ReleaseCallId(nId); }
  void HangupCall(int32_t nId, const CString& strText, int32_t nCause, int32_t nCleanupDelayMs) override {
    m_kernel.HangupCall(nId, strText, nCause, nCleanupDelayMs);
  }
  CCallConference* GetConference() override;
  CCallGroupTable* GetCallGroupTable() override;

  bool SendCallStart(CCall& call, const TMediaInfo& offer) override { return m_kernel.SendCallStart(call, offer); }
  bool SendInboundCallReply(CCall& call, const TMediaInfo* pAnswer, const int32_t* pEndCause) override {
    return m_kernel.SendInboundCallReply(call, pAnswer, pEndCause);
  }
  bool SendCallMessage303(CCall& call) override { return m_kernel.SendCallMessage303(call); }
  bool SendCallMessage304(CCall& call) override { return m_kernel.SendCallMessage304(call); }
  bool SendCallMessage306(CCall& call) override { return m_kernel.SendCallMessage306(call); }
  bool SendCallMessage307(CCall& call) override { return m_kernel.SendCallMessage307(call); }
  bool SendCallMessage308(CCall& call) override { return m_kernel.SendCallMessage308(call); }
  bool SendCallEnd(CCall& call, bool bResponseRequired, int32_t nCause, const CString* pText) override;
  bool SendCallMedia(CCall& call, const TMediaInfo& offer) override { return m_kernel.SendCallMedia(call, offer); }
  bool SendCallStatistics(CCall& call) override { return m_kernel.SendCallStatistics(call); }
  bool SendClick2CallEnd(CClick2Call& click2Call, bool bResponseRequired, int32_t nCause,
                         const CString* pText) override;
  bool SendSignalingMessage(CVoipSignalingMessageV2& message) override;
  void SetSmsTimer(CSmsMessage& sms, uint32_t nDelayMs) override;
  void KillSmsTimer(CSmsMessage& sms) override;
  void OnSmsTimer(uint32_t nSms, uint32_t nTimer) override;

 private:
  CKernel& m_kernel;
  ICallChannels& m_channels;
  const TCallServices& m_services;
  // SMS objects with a timer, by the number their timer carries.
  std::map<uint32_t, CSmsMessage*> m_smsByNumber;
  uint32_t m_nNextSms = 1;
};

// The program's factory with the calls subsystem's parts. The conference
// is made last in the kernel's constructor; the host for that kernel comes
// with it, on the channels that the caller supplies for the kernel's
// transport.
class CCallKernelFactory final : public IKernelFactory {
 public:
  // The sounds of the program's WAVE resources; none: no sounds.
  typedef std::function<std::unique_ptr<CCallSound>(uint32_t nResource)> TSoundLoader;
  // The channels of a kernel's transport, once the kernel exists.
  typedef std::function<ICallChannels&(CKernel& kernel)> TChannelsOf;

  CCallKernelFactory(IKernelFactory& inner, const TCallServices& services, TChannelsOf fnChannels,
                     TSoundLoader fnSounds);
  ~CCallKernelFactory();

  std::unique_ptr<IKernelTransport> CreateTransport() override { return m_inner.CreateTransport(); }
  std::unique_ptr<IKernelResolver> CreateResolver() override { return m_inner.CreateResolver(); }
  std::unique_ptr<IKernelSessionKeys> CreateSessionKeys() override { return m_inner.CreateSessionKeys(); }
  std::unique_ptr<IKernelSettings> CreateSettings(CSyncObject* pKernelLock) override {
    return m_inner.CreateSettings(pKernelLock);
  }
  std::unique_ptr<IKernelCallGroupTable> CreateCallGroupTable() override;
  std::unique_ptr<IKernelConference> CreateConference(CKernel* pKernel) override;
  std::unique_ptr<IKernelSound> LoadSound(uint32_t nResource) override;
  IP2PSessionObject* CreateSession(CKernel* pKernel, TWindowHandle hWnd, uint32_t nMessage) override {
    return m_inner.CreateSession(pKernel, hWnd, nMessage);
  }
  IHistoryObjectFactory& HistoryObjects() override { return m_objects; }
  uint64_t RandomSeed() override { return m_inner.RandomSeed(); }

  // The host of the kernel made with this factory (null before).
  CKernelCallHost* Host() { return m_pHost.get(); }

 private:
  IKernelFactory& m_inner;
  const TCallServices& m_services;
  TChannelsOf m_fnChannels;
  TSoundLoader m_fnSounds;
  CCallObjectFactory m_objects;
  std::unique_ptr<CKernelCallHost> m_pHost;
};
