/*
 * Runs the WAN quality test as a state machine on its own thread: it looks up the probe servers,
 * sends probes on a timer and hands the ranked results to a callback. Callers, timer ticks and
 * finished lookups put signals in a queue, and Handle takes them one at a time. A lookup without a
 * usable server is repeated through the operator's name server before the test reports an error.
 * Start has to come before StartWanTest, which does nothing while the thread is not running.
 */
#include "options/wan_testing.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "base/zelbase.h"
#include "options/diag_log.h"

// Shared by the owner and one worker, so it outlives whichever ends first and keeps the resolver
// alive during a lookup.
struct CGetDnsConfig::TFetch {
  std::shared_ptr<IWanDns> pDns;
  CString strName;
  bool bUseRemoteServer = false;
  CCriticalSection lock;
  CGetDnsConfig* pOwner = nullptr;  // under lock; none once given up
};

CGetDnsConfig::CGetDnsConfig(std::shared_ptr<IWanDns> pDns, const char* pszConfigName)
    : m_pDns(std::move(pDns)), m_strConfigName(pszConfigName ? pszConfigName : "") {}

CGetDnsConfig::~CGetDnsConfig() { StopFetch(); }

void CGetDnsConfig::SetStopFlag() { StopFetch(); }

void CGetDnsConfig::StartFetch(bool bUseRemoteServer) {
  // Gives up the earlier fetch first, so that at most one fetch can still deliver to this object.
  StopFetch();
  auto pFetch = std::make_shared<TFetch>();
  pFetch->pDns = m_pDns;
  pFetch->strName = m_strConfigName;
  pFetch->bUseRemoteServer = bUseRemoteServer;
  pFetch->pOwner = this;
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pFetch = pFetch;
  }
  // The worker holds its fetch; the thread is let go, never joined.
  auto* pHeld = new std::shared_ptr<TFetch>(pFetch);
  Zel::Os::CThread worker;
  if (worker.Start(&CGetDnsConfig::Worker, pHeld)) return;
  delete pHeld;
  // Without a worker there is no configuration: the test goes on as if none
  // was found instead of waiting for ever.
  CSingleLock lock(&pFetch->lock, TRUE);
  if (pFetch->pOwner) Deliver(TWanList());
}

void CGetDnsConfig::StopFetch() {
  std::shared_ptr<TFetch> pFetch;
  {
    CSingleLock lock(&m_lock, TRUE);
    // Taken out under m_lock, which is released before the fetch's lock is requested. The worker
    // holds the fetch's lock while Deliver takes m_lock, so holding both here in the other order
    // could deadlock.
    pFetch.swap(m_pFetch);
  }
  if (!pFetch) return;
  // Waits only for a hand-over already under way, never for a lookup.
  CSingleLock lock(&pFetch->lock, TRUE);
  pFetch->pOwner = nullptr;
}

unsigned CGetDnsConfig::Worker(void* pFetch) {
  // Frees the worker's reference on return. It is declared before the lock below and so destroyed
  // after it, which keeps the fetch alive until its lock is released.
  const std::unique_ptr<std::shared_ptr<TFetch>> pHeld(static_cast<std::shared_ptr<TFetch>*>(pFetch));
  TFetch& fetch = **pHeld;
  std::vector<CString> texts;
  TWanList list;
  if (fetch.pDns && fetch.pDns->QueryTexts(fetch.strName, fetch.bUseRemoteServer, texts))
    list = BuildWanList(texts, *fetch.pDns);
  CSingleLock lock(&fetch.lock, TRUE);
  // The owner is checked and called under the fetch's lock. StopFetch needs the same lock, so the
  // owner cannot go away in the middle of Deliver.
  if (fetch.pOwner) fetch.pOwner->Deliver(list);
  return 0;
}

void CGetDnsConfig::Deliver(const TWanList& list) {
  CSingleLock lock(&m_lock, TRUE);
  OnConfigReady(list);
}

CWanTesting::CWanTesting(std::shared_ptr<IWanDns> pDns, IWanUdp* pUdp, const char* pszConfigName,
                         std::unique_ptr<ITestTimers> pTimers, ITickSource* pTicks)
    : CGetDnsConfig(std::move(pDns), pszConfigName), m_transceiver(pUdp, pTicks), m_pTimers(std::move(pTimers)) {
  if (!m_pTimers) m_pTimers = std::make_unique<CQueueTestTimers>();
  m_pTimers->Start(this);
}

// The fetch is given up here although the base destructor does it too: by then this class's
// members are gone, and a worker could still have called OnConfigReady.
CWanTesting::~CWanTesting() {
  Shutdown();
  m_pTimers->Stop();
  StopFetch();
}

void CWanTesting::Start(CZelBase* pLog) {
  if (!m_pLog) m_pLog = pLog;
  if (m_bRunning) return;
  m_signals.Reset();
  if (!m_signals.Init(10)) return;
  m_bRunning = m_thread.Start(&CWanTesting::StateMachineThread, this);
}

void CWanTesting::StartWanTest(TCallback pCallback, void* pUser) {
  const EState eState = m_eState;
  if (!m_bRunning || (eState != eIdle && eState != eResultAvailable)) return;
  m_pCallback = pCallback;
  m_pUser = pUser;
  m_signals.Put(eRetrieveConfig);
}

void CWanTesting::StopWanTest() { m_signals.Put(eStop); }

// Closing the queue ends the loop of the state machine's thread, which is then joined. So this
// must be called from another thread, not from the test's callback.
void CWanTesting::Shutdown() {
  if (!m_bRunning) return;
  SetStopFlag();
  m_signals.Close();
  m_thread.Join();
  m_bRunning = false;
}

unsigned CWanTesting::StateMachineThread(void* pSelf) {
  auto* pThis = static_cast<CWanTesting*>(pSelf);
  int32_t nSignal = 0;
  while (pThis->m_signals.Get(nSignal, Zel::Os::kWaitForever) == eQueueDone) pThis->Handle(nSignal);
  pThis->m_pTimers->KillAllTimers();
  pThis->m_transceiver.Stop();
  // Handle may have started a fetch after Shutdown gave up the earlier one, so the thread clears
  // up once more on its way out.
  pThis->StopFetch();
  return 0;
}

void CWanTesting::OnConfigReady(const TWanList& list) {
  // Under m_lock, on the configuration worker.
  m_list = list;
  m_signals.Put(m_list.empty() ? eConfigFailed : eConfigReady);
}

void CWanTesting::OnTestTimer(uint32_t) {
  // A tick already queued when sending ends does no harm, since Handle ignores eTimer in the other
  // states.
  if (m_eState == eSending) m_signals.Put(eTimer);
}

void CWanTesting::Handle(int nSignal) {
  const EState eOld = m_eState;
  if (nSignal != eTimer)
    Trace("%s - Signal %s(%d) in state %s(%d)", "CWanTesting::StateMachineThread", SignalName(nSignal), nSignal,
          StateName(eOld), int(eOld));
  switch (eOld) {
    case eIdle:
    case eResultAvailable:
      if (nSignal == eRetrieveConfig) {
        if (eOld == eIdle) m_nLastProgress = -1;
        // Even a lookup that ends at once cannot overtake the state change below: its signal waits
        // in the queue until this call of Handle returns.
        StartFetch(false);
        SetState(eRetrievingConfigFromLocalDns, nSignal);
      }
      break;
    case eRetrievingConfigFromLocalDns:
    case eRetrievingConfigFromRemoteDns:
      if (nSignal == eConfigReady) {
        StartSending();
      } else if (nSignal == eConfigFailed) {
        // The first failure leads to the operator's name server, the second to eIdle and an error.
        if (eOld == eRetrievingConfigFromLocalDns) {
          StartFetch(true);
          SetState(eRetrievingConfigFromRemoteDns, nSignal);
        } else {
          SetState(eIdle, nSignal);
          Callback(evtWanTestError);
        }
      } else if (nSignal == eStop) {
        // Once this returns, the fetch can put no more signals. One that it queued before is taken
        // in eIdle and ignored there.
        SetStopFlag();
        SetState(eIdle, nSignal);
        Callback(evtWanTestStopped);
      }
      break;
    case eSending:
      if (nSignal == eTimer) {
        if (m_transceiver.SendNext()) {
          {
            CSingleLock lock(&m_lock, TRUE);
            m_pTimers->KillTimer(0);
          }
          // Set before the finished event, so that a callback which calls StartWanTest finds a
          // state that accepts it.
          SetState(eResultAvailable, nSignal);
          const TWanResult* pResults = nullptr;
          int32_t nCount = 0;
          if (!GetResult(pResults, nCount)) {
            Trace("%s - GetResult returned false", "CWanTesting::StateMachineThread");
          } else {
            for (int32_t i = 0; i < nCount; ++i) {
              const TWanResult& r = pResults[i];
              Trace("%s - WAN:%u -> MinLatency:%u -> MaxLatency:%u -> AvgLatency:%u -> Loss:%u(%u%%)",
                    "CWanTesting::StateMachineThread", r.nWan, r.nMinLatencyMs, r.nMaxLatencyMs, r.nAvgLatencyMs,
                    r.nLost, r.nLossPercent);
            }
          }
          Callback(evtWanTestFinished, reinterpret_cast<intptr_t>(pResults), nCount);
        } else {
          const int32_t nProgress = int32_t(m_transceiver.Progress());
          // Sends a percentage when it differs from the last one sent, so ticks that do not move
          // it cause no event.
          if (nProgress != m_nLastProgress) {
            m_nLastProgress = nProgress;
            Callback(evtWanTestProgress, nProgress);
          }
        }
      } else if (nSignal == eStop) {
        {
          CSingleLock lock(&m_lock, TRUE);
          m_pTimers->KillAllTimers();
        }
        Trace("%s - StopAllTimers(done)", "CWanTesting::StateMachineThread");
        m_transceiver.Stop();
        SetState(eIdle, nSignal);
        Callback(evtWanTestStopped);
      }
      break;
  }
}

void CWanTesting::StartSending() {
  {
    CSingleLock lock(&m_lock, TRUE);
    // The transceiver gets a pointer to the list, so it works on a copy that a later lookup's
    // result does not overwrite.
    m_sendingList = m_list;
  }
  CString strError;
  int32_t nServerIndex = -1;
  const bool bStarted = m_transceiver.Start(&m_sendingList, strError, nServerIndex);
  // Sent before the outcome is checked, so a refused start also reports its index, ahead of the
  // error.
  Callback(evtWanTestServerInfo, nServerIndex);
  if (!bStarted) {
    Trace("%s - %s", "CWanTesting::StateMachineThread", strError.GetString());
    SetState(eIdle, eConfigReady);
    Callback(evtWanTestError);
    return;
  }
  // Comes before SetTimer, because OnTestTimer discards ticks in any state but eSending.
  SetState(eSending, eConfigReady);
  m_nLastProgress = 0;
  Callback(evtWanTestProgress, 0);
  CSingleLock lock(&m_lock, TRUE);
  m_pTimers->SetTimer(0, kTickMs, true);
  Trace("%s - StartTimer(done)", "CWanTesting::StateMachineThread");
}

bool CWanTesting::GetResult(const TWanResult*& pResults, int32_t& nCount) {
  m_lastOutput.clear();
  const CRtpTransceiver::EResult eResult = m_transceiver.GetResults(m_lastOutput);
  if (eResult == CRtpTransceiver::eResultOk) {
    // Two buffers take turns: the first results go to 0, the next to 1, the third overwrite 0. A
    // pointer handed out thus survives one further set of results.
    const int nNext = m_nCurrentResult == 0 ? 1 : 0;
    m_results[nNext] = m_lastOutput;
    m_nCurrentResult = nNext;
  }
  // When the transceiver has nothing new, the last good results are handed out again. False means
  // that there have been none so far.
  if (m_nCurrentResult >= 0) {
    pResults = m_results[m_nCurrentResult].data();
    nCount = int32_t(m_results[m_nCurrentResult].size());
    return true;
  }
  pResults = m_lastOutput.empty() ? nullptr : m_lastOutput.data();
  nCount = int32_t(m_lastOutput.size());
  return false;
}

void CWanTesting::Callback(int nCode, intptr_t nValue1, intptr_t nValue2) {
  if (m_pCallback) m_pCallback(m_pUser, nCode, nValue1, nValue2);
}

void CWanTesting::SetState(EState eState, int nSignal) {
  const EState eOld = m_eState;
  m_eState = eState;
  if (eOld == eState) return;
  Trace("%s - Signal %s(%d) in state %s(%d) -> New state %s(%d)", "CWanTesting::StateMachineThread",
        SignalName(nSignal), nSignal, StateName(eOld), int(eOld), StateName(eState), int(eState));
}

const char* CWanTesting::StateName(int nState) {
  static const char* const kNames[] = {"Idle", "RetrievingConfigFromLocalDns", "RetrievingConfigFromRemoteDns",
                                       "Sending", "ResultAvailable"};
  // The state's value is the index, so the names must keep the order of EState, and a new state
  // needs both a name and a higher bound.
  return nState >= 0 && nState < 5 ? kNames[nState] : "Unknown";
}

const char* CWanTesting::SignalName(int nSignal) {
  static const char* const kNames[] = {"RetrieveConfig", "Stop", "ConfigReady", "Unknown", "Timer"};
  return nSignal >= 0 && nSignal < 5 ? kNames[nSignal] : "Unknown";
}

void CWanTesting::Trace(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  DiagLogV(m_pLog, true, pszFormat, args);
  va_end(args);
}
