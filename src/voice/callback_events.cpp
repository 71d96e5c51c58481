#include "voice/callback_events.h"

#include "base/errornames.h"
#include "base/winthread.h"
#include "base/zelbase.h"
#include "voice/frame_lock.h"

CCallbackEvents::CCallbackEvents() { m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr); }

CCallbackEvents::~CCallbackEvents() {
  Stop();
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

bool CCallbackEvents::Init(CZelBase* pLog, CSyncObject* pFrameLock, void* pUser, TEventCallback pCallback) {
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_pUser = pUser;
  m_pCallback = pCallback;
  if (m_bRunning) return true;
  if (!StartThread()) return false;
  m_bRunning = true;
  return true;
}

bool CCallbackEvents::StartThread() {
  if (m_hThread) return true;
  if (!m_queue.Init(10)) return false;
  m_queue.Reset();
  ResetEvent(m_hStopEvent);
  m_hThread = BeginThread(&CCallbackEvents::ThreadProc, this, 0);
  if (!m_hThread) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_CRITICAL, "CCallbackEvents::StartThread - Could not start thread [%s]",
                  GetWindowsErrorName(kLastError));
    return false;
  }
  return true;
}

void CCallbackEvents::Post(int nEvent, uint32_t nValue) { m_queue.Put(TEventItem{nEvent, nValue}); }

void CCallbackEvents::Stop() {
  if (!m_hThread) return;
  m_queue.Close();
  SetEvent(m_hStopEvent);
  WaitAndCloseThread(m_hThread);
  m_bRunning = false;
}

unsigned __stdcall CCallbackEvents::ThreadProc(void* pArg) {
  static_cast<CCallbackEvents*>(pArg)->Run();
  return 0;
}

void CCallbackEvents::Run() {
  for (;;) {
    TEventItem item = {};
    if (m_queue.Get(item, INFINITE) != eQueueDone) return;
    if (!WaitForFrameLockOrStop(m_pFrameLock, m_hStopEvent)) return;
    if (m_pUser && m_pCallback) m_pCallback(m_pUser, item.nEvent, item.nValue);
    ReleaseFrameLock(m_pFrameLock);
  }
}
