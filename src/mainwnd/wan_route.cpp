/*
 * Runs the WAN test and turns its result into a route for calls. OnTestEvent, on the test's
 * thread, only posts the best WAN; OnTestFinished stores it on the UI thread. Without a test
 * object m_bStarted stays false, which keeps the other methods off the null pointer.
 */
#include "mainwnd/wan_route.h"

void CWanRoute::Start(CZelBase* pLog) {
  if (!m_pTest || m_bStarted) return;
  m_pTest->Start(pLog);
  m_bStarted = true;
}

void CWanRoute::OnStartTimer() {
  m_host.KillWanTestTimer();
  if (m_host.IsLoggedOn() && m_host.IsWanTestingEnabled())
    StartTest();
  else
    m_host.StoreWanRoute(-1);
}

void CWanRoute::StartTest() {
  if (!m_bStarted || !m_host.IsLoggedOn() || !m_host.IsWanTestingEnabled()) return;
  m_pTest->StartWanTest(&CWanRoute::OnTestEvent, this);
}

void CWanRoute::Stop() {
  m_host.KillWanTestTimer();
  if (m_bStarted) m_pTest->StopWanTest();
}

int32_t CWanRoute::TakeBestRoute() {
  Stop();
  const int32_t nBest = m_nLastBest;
  return nBest != -1 ? nBest : m_host.GetStoredWanRoute();
}

void CWanRoute::OnTestFinished(int32_t nWan) {
  m_nLastBest = nWan;
  m_host.StoreWanRoute(nWan);
}

void CWanRoute::Shutdown() {
  if (!m_bStarted) return;
  m_pTest->Shutdown();
  m_bStarted = false;
}

void CWanRoute::End() {
  // Stop comes first because it reaches the test only while m_bStarted is set, and Shutdown clears
  // that.
  Stop();
  Shutdown();
}

// On the test's thread: only a finished test with results counts; its
// first result is the best.
void CWanRoute::OnTestEvent(void* pUser, int nCode, intptr_t nValue1, intptr_t nValue2) {
  if (nCode != evtWanTestFinished || nValue1 == 0 || nValue2 <= 0) return;
  const auto* pResults = reinterpret_cast<const TWanResult*>(nValue1);
  static_cast<CWanRoute*>(pUser)->m_host.PostTestFinished(int32_t(pResults[0].nWan));
}
