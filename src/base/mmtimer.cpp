#include "base/mmtimer.h"

#include <mmsystem.h>

CMMTimer::CMMTimer() {
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    m_nPeriodMin = caps.wPeriodMin;
    m_bResolutionRaised = timeBeginPeriod(m_nPeriodMin) == TIMERR_NOERROR;
  }
}

CMMTimer::~CMMTimer() {
  Kill();
  if (m_bResolutionRaised) timeEndPeriod(m_nPeriodMin);
}

bool CMMTimer::SetOneShot(UINT nDelayMs) { return Arm(nDelayMs, false); }
bool CMMTimer::SetPeriodic(UINT nDelayMs) { return Arm(nDelayMs, true); }

bool CMMTimer::Arm(UINT nDelayMs, bool bPeriodic) {
  Kill();
  CSingleLock lock(&m_lock, TRUE);
  m_bPeriodic = bPeriodic;
  m_nTimerId = timeSetEvent(nDelayMs, 1, OnTick, reinterpret_cast<DWORD_PTR>(this),
                            (bPeriodic ? TIME_PERIODIC : TIME_ONESHOT) | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
  return m_nTimerId != 0;
}

void CMMTimer::Kill() {
  // The armed identifier is cleared first, so a tick that races with the
  // kill no longer matches it; the lock is not held around the system call,
  // which may wait for a tick in progress.
  UINT nTimerId;
  {
    CSingleLock lock(&m_lock, TRUE);
    nTimerId = m_nTimerId;
    m_nTimerId = 0;
  }
  if (nTimerId) timeKillEvent(nTimerId);
}

bool CMMTimer::IsSet() {
  CSingleLock lock(&m_lock, TRUE);
  return m_nTimerId != 0;
}

void CALLBACK CMMTimer::OnTick(UINT nTimerId, UINT, DWORD_PTR pUser, DWORD_PTR, DWORD_PTR) {
  CMMTimer* pTimer = reinterpret_cast<CMMTimer*>(pUser);
  {
    CSingleLock lock(&pTimer->m_lock, TRUE);
    if (nTimerId != pTimer->m_nTimerId) return;
    if (!pTimer->m_bPeriodic) pTimer->m_nTimerId = 0;
  }
  pTimer->OnTimer();
}
