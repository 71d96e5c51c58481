// The WAN quality test: reads the operator's WANs and their probe servers
// from DNS (the system resolver first, the operator's name server when that
// gives nothing), probes one server of every WAN 50 times over UDP, and
// ranks the WANs by lost probes and round trips. It runs as a state machine
// on a thread of its own and reports to one callback on that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "afx/afxmt.h"
#include "base/messagequeue.h"
#include "os/os.h"
#include "options/rtp_transceiver.h"
#include "options/test_timers.h"
#include "options/wan_config.h"
#include "options/wan_result.h"

class CZelBase;

// Fetches the configuration on a worker thread and hands it over once. The
// worker shares only the lookups and the name with its fetch: a fetch given
// up leaves its worker to finish its lookup alone, unwaited for, and drops
// its answer, so that nobody waits for a name server that does not answer.
class CGetDnsConfig {
 public:
  CGetDnsConfig(std::shared_ptr<IWanDns> pDns, const char* pszConfigName);
  virtual ~CGetDnsConfig();
  // Drops a configuration being fetched.
  void SetStopFlag();

 protected:
  void StartFetch(bool bUseRemoteServer);
  // Gives the fetch under way up; once this returns its worker no longer
  // reaches this object.
  void StopFetch();
  // Under the lock, for the fetch under way only.
  virtual void OnConfigReady(const TWanList& list) = 0;

  CCriticalSection m_lock;

 private:
  struct TFetch;
  static unsigned Worker(void* pFetch);
  // On a worker, under its fetch's lock.
  void Deliver(const TWanList& list);

  std::shared_ptr<IWanDns> m_pDns;
  CString m_strConfigName;
  std::shared_ptr<TFetch> m_pFetch;  // under m_lock; none when no fetch runs
};

class CWanTesting : public CGetDnsConfig, public IWanTest, private ITestTimerHandler {
 public:
  enum EState { eIdle, eRetrievingConfigFromLocalDns, eRetrievingConfigFromRemoteDns, eSending, eResultAvailable };
  enum ESignal { eRetrieveConfig, eStop, eConfigReady, eConfigFailed, eTimer };
  static constexpr uint32_t kTickMs = 20;

  // The timers and the clock are the test's own unless given.
  CWanTesting(std::shared_ptr<IWanDns> pDns, IWanUdp* pUdp, const char* pszConfigName,
              std::unique_ptr<ITestTimers> pTimers = nullptr, ITickSource* pTicks = nullptr);
  ~CWanTesting() override;

  // IWanTest
  void Start(CZelBase* pLog) override;
  void StartWanTest(TCallback pCallback, void* pUser) override;
  void StopWanTest() override;
  void Shutdown() override;

  // The results of the last complete test, or of the one before when the
  // last gave none; false when there are none. The results stay valid until
  // the second test after them ends.
  bool GetResult(const TWanResult*& pResults, int32_t& nCount);
  EState GetState() const { return m_eState; }
  static const char* StateName(int nState);
  static const char* SignalName(int nSignal);

 private:
  static unsigned StateMachineThread(void* pSelf);
  void OnConfigReady(const TWanList& list) override;
  void OnTestTimer(uint32_t nTimer) override;
  void Handle(int nSignal);
  void StartSending();
  void Callback(int nCode, intptr_t nValue1 = 0, intptr_t nValue2 = 0);
  void SetState(EState eState, int nSignal);
  void Trace(const char* pszFormat, ...);

  CZelBase* m_pLog = nullptr;
  TWanList m_list;          // under m_lock until the state machine takes it
  TWanList m_sendingList;   // the list of the test being sent
  CRtpTransceiver m_transceiver;
  std::vector<TWanResult> m_results[2];
  int m_nCurrentResult = -1;
  std::vector<TWanResult> m_lastOutput;
  std::atomic<EState> m_eState{eIdle};
  Zel::Os::CThread m_thread;
  std::atomic<bool> m_bRunning{false};
  CMessageQueue<int32_t> m_signals;
  std::unique_ptr<ITestTimers> m_pTimers;
  int32_t m_nLastProgress = -1;
  TCallback m_pCallback = nullptr;
  void* m_pUser = nullptr;
};
