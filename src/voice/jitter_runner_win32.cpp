// The jitter buffer's thread shell on Windows: the packet queue, a thread at
// the highest normal priority, and one two-object wait on (frame lock, stop
// event) per turn, so that stopping never waits on the frame lock.
#include <windows.h>

#include <process.h>

#include "afx/afxmt.h"
#include "base/errornames.h"
#include "base/zelbase.h"
#include "voice/frame_lock.h"
#include "voice/jitter_buffer.h"
#include "voice/packet_queue.h"

namespace {

class CJitterBufferThread final : public IJitterBufferRunner {
 public:
  CJitterBufferThread() { m_hStop = CreateEventA(nullptr, FALSE, FALSE, nullptr); }
  ~CJitterBufferThread() override {
    StopThread();
    if (m_hStop) CloseHandle(m_hStop);
  }

  bool Start(CJitterBuffer& buffer) override {
    if (m_hThread) return true;
    m_pBuffer = &buffer;
    CZelBase* pLog = buffer.GetLog();
    if (!m_queue.Init(CJitterBuffer::kQueueSlots)) return false;
    m_queue.Reset();
    ResetEvent(m_hStop);
    unsigned nId = 0;
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadProc, this, 0, &nId));
    if (!m_hThread) {
      if (pLog)
        pLog->Log(SEVERITY_CRITICAL, "CJitterBuffer::Start - Could not start thread [%s]",
                  GetWindowsErrorName(GetLastError()));
      return false;
    }
    if (!SetThreadPriority(m_hThread, THREAD_PRIORITY_HIGHEST) && pLog)
      pLog->Log(SEVERITY_MAJOR, "CJitterBuffer::StartThread - Could not set thread priority to priority_highest [%s]",
                GetWindowsErrorName(GetLastError()));
    return true;
  }

  void StopThread() override {
    if (!m_hThread) return;
    m_queue.Close();
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }

  bool IsRunning() const override { return m_hThread != nullptr; }
  int Put(const TPacketItem& item) override { return m_queue.Put(item); }
  uint32_t GetQueuedCount() override { return m_queue.GetCount(); }

 private:
  static unsigned __stdcall ThreadProc(void* pArg) {
    static_cast<CJitterBufferThread*>(pArg)->Run();
    return 0;
  }

  void Run() {
    CSyncObject* pLock = m_pBuffer->GetFrameLock();
    auto* pItem = new TPacketItem;
    for (;;) {
      const uint32_t nWait = m_pBuffer->BeginTurn();
      const int nResult = m_queue.Get(*pItem, nWait);
      if (nResult != CPacketQueue::eDone && nResult != CPacketQueue::eTimeout) break;
      if (!WaitForFrameLockOrStop(pLock, m_hStop)) break;
      if (nResult == CPacketQueue::eTimeout)
        m_pBuffer->OnTimeout();
      else
        m_pBuffer->OnItem(*pItem);
      ReleaseFrameLock(pLock);
    }
    delete pItem;
  }

  CJitterBuffer* m_pBuffer = nullptr;
  CPacketQueue m_queue;
  HANDLE m_hStop = nullptr;
  HANDLE m_hThread = nullptr;
};

}  // namespace

IJitterBufferRunner* CreateJitterBufferRunner() { return new CJitterBufferThread; }
