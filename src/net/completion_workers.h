// An I/O completion port and the pool of threads that wait on it, as the
// UDP sockets and the TCP engine both run them. Each thread hands every
// completion of an operation to its owner; an empty completion (no bytes,
// key 0, no OVERLAPPED) ends the thread, which is how Stop ends them all.
#pragma once

#include <windows.h>

namespace Zel::Net {

class CCompletionWorkers {
 public:
  static constexpr int kMaxWorkers = 16;
  enum EStart { eStarted, ePortFailed, eThreadFailed };
  // What the owner does with one completed operation: bOk and dwBytes as
  // GetQueuedCompletionStatus gave them; when bOk is FALSE, GetLastError
  // still holds the operation's error.
  typedef void (*PfnCompletion)(void* pOwner, BOOL bOk, DWORD dwBytes, OVERLAPPED* pOverlapped);

  CCompletionWorkers() = default;
  CCompletionWorkers(const CCompletionWorkers&) = delete;
  CCompletionWorkers& operator=(const CCompletionWorkers&) = delete;
  ~CCompletionWorkers() { Stop(); }

  // Creates the port and nWorkers threads (two per processor when nWorkers
  // is 0 or less, kMaxWorkers at most) at nPriority, which call
  // pfnCompletion(pOwner, ...) for each completion. On failure dwError
  // holds the system error of the step that failed; what did start stays
  // until Stop.
  EStart Start(int nWorkers, int nPriority, PfnCompletion pfnCompletion, void* pOwner, DWORD& dwError);
  // Posts one empty completion per thread, waits for every thread to end
  // and closes the port. Does nothing when nothing was started.
  void Stop();

  HANDLE Port() const { return m_hPort; }
  int Count() const { return m_nWorkers; }

 private:
  static DWORD WINAPI WorkerThread(LPVOID pParam);
  void Work();

  PfnCompletion m_pfnCompletion = nullptr;
  void* m_pOwner = nullptr;
  HANDLE m_hPort = nullptr;
  HANDLE m_ahWorkers[kMaxWorkers] = {};
  int m_nWorkers = 0;
};

}  // namespace Zel::Net
