// The operating-system seam of the portable code: locks, events, threads,
// counters and 64 KB-aligned memory segments. Portable code reaches the
// system only through this header; os_win32.cpp and os_posix.cpp implement
// it and the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zel::Os {

constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// A recursive lock: the owning thread may take it again and must release it
// as many times.
class CLock {
 public:
  CLock();
  ~CLock();
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

  void Lock();
  bool TryLock();
  void Unlock();

 private:
  alignas(8) unsigned char m_storage[64];
};

// An event a thread can wait on. An auto-reset event releases one waiter
// and resets itself; a manual-reset event stays set until Reset.
class CEvent {
 public:
  explicit CEvent(bool bManualReset = false, bool bSignalled = false);
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was signalled within the time-out (milliseconds).
  bool Wait(uint32_t nTimeoutMs = kWaitForever);

 private:
  struct TState;
  TState* m_pState;
};

enum class EThreadPriority { eIdle, eNormal, eTimeCritical };

// A joinable thread. The destructor releases a thread that was never
// joined without waiting for it.
class CThread {
 public:
  using TProc = unsigned (*)(void* pArg);

  CThread() = default;
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts pProc(pArg) on a new thread; nStackBytes 0 takes the default.
  // False when the system refused (the object then holds no thread).
  bool Start(TProc pProc, void* pArg, size_t nStackBytes = 0);
  // Waits for the thread to end; true when it ended and was released.
  bool Join(uint32_t nTimeoutMs = kWaitForever);
  bool IsRunning() const { return m_pHandle != nullptr; }

  // Best effort: POSIX systems may refuse raised priorities to plain users.
  static void SetCurrentPriority(EThreadPriority ePriority);
  static uint32_t CurrentId();

 private:
  void* m_pHandle = nullptr;
};

void SleepMs(uint32_t nMilliseconds);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the
// system's tick count.
uint32_t TickCountMs();

// The high-resolution counter and its counts per second.
uint64_t HighResCounter();
uint64_t HighResFrequency();

// Memory segments of a multiple of kSegmentAlignment bytes, aligned to it,
// zero-filled, straight from the system.
constexpr size_t kSegmentAlignment = 65536;
void* AllocSegment(size_t nBytes);
// Keeps a segment in physical memory; false when the system refused.
bool PinSegment(void* pSegment, size_t nBytes);
void FreeSegment(void* pSegment, size_t nBytes);

}  // namespace Zel::Os
