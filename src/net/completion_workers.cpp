/*
 * Start opens a completion port and launches threads that loop in Work, passing each dequeued
 * operation to the owner's callback. Stop wakes them through the same port and joins them before
 * closing it. The callback and owner are stored before any thread exists, so workers read them
 * without a lock.
 */
#include "net/completion_workers.h"

namespace Zel::Net {

namespace {

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return int(info.dwNumberOfProcessors);
}

}  // namespace

CCompletionWorkers::EStart CCompletionWorkers::Start(int nWorkers, int nPriority, PfnCompletion pfnCompletion,
                                                     void* pOwner, DWORD& dwError) {
  m_pfnCompletion = pfnCompletion;
  m_pOwner = pOwner;
  m_hPort = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
  if (m_hPort == nullptr) {
    dwError = GetLastError();
    return ePortFailed;
  }
  // With nWorkers 0 on 12 processors, 24 are wanted and 16 started.
  const int nWanted = nWorkers > 0 ? nWorkers : 2 * ProcessorCount();
  const int nCount = nWanted < kMaxWorkers ? nWanted : kMaxWorkers;
  // The member itself is the loop counter, so after a failed CreateThread it counts exactly the
  // threads Stop must join.
  for (m_nWorkers = 0; m_nWorkers < nCount; ++m_nWorkers) {
    DWORD dwId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, WorkerThread, this, CREATE_SUSPENDED, &dwId);
    if (hThread == nullptr) {
      dwError = GetLastError();
      return eThreadFailed;
    }
    m_ahWorkers[m_nWorkers] = hThread;
    SetThreadPriority(hThread, nPriority);
    ResumeThread(hThread);
  }
  return eStarted;
}

void CCompletionWorkers::Stop() {
  // Each thread returns after taking one empty completion, so one post per thread reaches them
  // all.
  for (int i = 0; i < m_nWorkers; ++i) PostQueuedCompletionStatus(m_hPort, 0, 0, nullptr);
  for (int i = 0; i < m_nWorkers; ++i) {
    WaitForSingleObject(m_ahWorkers[i], INFINITE);
    CloseHandle(m_ahWorkers[i]);
    m_ahWorkers[i] = nullptr;
  }
  m_nWorkers = 0;
  if (m_hPort != nullptr) CloseHandle(m_hPort);
  m_hPort = nullptr;
}

DWORD WINAPI CCompletionWorkers::WorkerThread(LPVOID pParam) {
  static_cast<CCompletionWorkers*>(pParam)->Work();
  return 0;
}

void CCompletionWorkers::Work() {
  for (;;) {
    DWORD dwBytes = 0;
    ULONG_PTR nKey = 0;
    OVERLAPPED* pOverlapped = nullptr;
    const BOOL bOk = GetQueuedCompletionStatus(m_hPort, &dwBytes, &nKey, &pOverlapped, INFINITE);
    // A failed operation also arrives here, with bOk FALSE but its OVERLAPPED set.
    if (pOverlapped != nullptr) {
      m_pfnCompletion(m_pOwner, bOk, dwBytes, pOverlapped);
    } else if (bOk && dwBytes == 0 && nKey == 0) {
      return;  // posted by Stop
    }
  }
}

}  // namespace Zel::Net
