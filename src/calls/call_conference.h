// CCallConference: the one conference of the kernel, in which every joined
// call hears every other one. It holds a voice engine of its own in
// conference mode: while any call is joined, that engine owns the
// microphone and the speaker, mixes the participants and makes one encoded
// stream per participant. A joined call stops its own engine; its received
// frames go into the conference engine, and the conference engine's frames
// for it leave on its channel.
//
// Every entry point takes the kernel lock (recursive); the engine's frame
// callback takes it before it touches the members, as a call does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calls/call_services.h"
#include "kernel/signaling_objects.h"
#include "tables/tableinstances.h"

class CCallConference : public IKernelConference {
 public:
  enum EState : int32_t { eConferenceNull = 0, eConferenceRunning = 1 };
  enum EEvent : int32_t { eAddCall = 0, eRemoveCall = 1, eLocalData = 2, eRemoteData = 3 };

  explicit CCallConference(ICallKernel* pKernel);
  CCallConference(const CCallConference&) = delete;
  CCallConference& operator=(const CCallConference&) = delete;
  ~CCallConference() override;

  int32_t GetCallCount();
  int32_t GetState();
  // Joins a call that is ringing, connected or held; any other call is
  // ignored. True in every case.
  bool AddCall(CCall& call);
  bool AddCall(IKernelCall& call) override;
  bool AddCallById(int32_t nCallId);
  // Takes the call out and puts it on hold with its own engine running.
  void RemoveCall(CCall& call);
  bool RemoveCall(IKernelCall& call) override;
  // A joined call reached Final.
  void OnCallEnded(CCall& call);
  // A joined call's received media frame.
  void OnRemoteData(int32_t nStream, const uint8_t* pData, int32_t nLength, uint16_t nSequence);
  // Only while running; false otherwise, the record untouched.
  bool GetStatistics(TCallMediaStatistics& statistics);
  bool GetEchoData(float* pBuffer, uint32_t nLength, uint32_t& nCount) override;
  // The conference engine, for the joined calls' tones, levels and devices.
  ICallEngine* GetEngine() { return m_pEngine.get(); }

 private:
  struct TEventArgs {
    CCall* pCall = nullptr;
    int32_t nStream = -1;
    const uint8_t* pData = nullptr;
    int32_t nLength = 0;
    uint16_t nSequence = 0;
    bool bResume = false;
  };

  static void OnFrame(void* pUser, int nStream, uint8_t* pData, int nLength);
  static void OnEngineEvent(void* pUser, int nEvent, uint32_t nValue);
  void HandleEvent(int32_t nEvent, const TEventArgs& args);
  bool AddStream(CCall& call);
  void Join(CCall& call);
  void Leave(CCall& call, bool bResume);
  void SetState(int32_t nState);
  void Log(const char* pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  CSyncObject* m_pLock;
  ICallKernel* m_pKernel;
  std::unique_ptr<ICallEngine> m_pEngine;
  int32_t m_nState = eConferenceNull;
  std::vector<CCall*> m_members;
  Zel::Tables::CIntPtrTable m_streams;
};
