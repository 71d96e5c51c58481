// An I/O completion port and the pool of threads that wait on it, as the
// UDP sockets and the TCP engine both run them. The threads' loop is the
// owner's; it must end on an empty completion (no bytes, key 0, no
// OVERLAPPED), which is how Stop wakes each of them.
#pragma once

#include <windows.h>

namespace Zel::Net {

class CCompletionWorkers {
 public:
  static constexpr int kMaxWorkers = 16;
  enum EStart { eStarted, ePortFailed, eThreadFailed };

  CCompletionWorkers() = default;
  CCompletionWorkers(const CCompletionWorkers&) = delete;
  CCompletionWorkers& operator=(const CCompletionWorkers&) = delete;
  ~CCompletionWorkers() { Stop(); }

  // Creates the port and nWorkers threads (two per processor when nWorkers
  // is 0 or less, kMaxWorkers at most) running pfnWork(pParam) at
  // nPriority. On failure dwError holds the system error of the step that
  // failed; what did start stays until Stop.
  EStart Start(int nWorkers, int nPriority, LPTHREAD_START_ROUTINE pfnWork, void* pParam, DWORD& dwError);
  // Posts one empty completion per thread, waits for every thread to end
  // and closes the port. Does nothing when nothing was started.
  void Stop();

  HANDLE Port() const { return m_hPort; }
  int Count() const { return m_nWorkers; }

 private:
  HANDLE m_hPort = nullptr;
  HANDLE m_ahWorkers[kMaxWorkers] = {};
  int m_nWorkers = 0;
};

}  // namespace Zel::Net
