// The operating-system seam of the portable code: locks, events, threads,
// counters and 64 KB-aligned memory segments. Portable code reaches the
// system only through this header; os_win32.cpp and os_posix.cpp implement
// it and the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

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

// The multimedia timer: milliseconds wrapping at 2^32, as fine as the
// resolution set below allows.
uint32_t MultimediaTimeMs();
// Sets the system timer to its finest period while a caller needs it; true
// with the period in milliseconds, which EndFineTimerResolution takes back.
bool BeginFineTimerResolution(uint32_t& nPeriodMs);
void EndFineTimerResolution(uint32_t nPeriodMs);

// Calendar time. Seconds count from 1970-01-01 00:00:00 UTC. The conversions
// are safe on any thread; false when the system cannot convert the value
// (the out structure is then unchanged).
int64_t SystemTimeSeconds();
bool LocalCalendarTime(int64_t nSeconds, tm& out);
bool UtcCalendarTime(int64_t nSeconds, tm& out);
// The seconds of a local calendar time (normalising its fields like
// mktime); -1 when it cannot be represented.
int64_t LocalCalendarSeconds(tm& local);
// Reads the time-zone settings of the system again.
void RefreshTimeZone();

// The calling thread's last system error code (the Windows last error, or
// errno elsewhere), and setting it.
uint32_t LastSystemError();
void SetLastSystemError(uint32_t nError);

// The process: the full path of its executable, and its environment.
std::string ExecutablePath();
// True with the value when the variable is set.
bool GetEnv(const char* pszName, std::string& value);
// Sets the variable for this process (an empty value removes it).
void SetEnv(const char* pszName, const char* pszValue);
// The separator of directories in paths that the system prefers.
char PathSeparator();

// Memory segments of a multiple of kSegmentAlignment bytes, aligned to it,
// zero-filled, straight from the system.
constexpr size_t kSegmentAlignment = 65536;
void* AllocSegment(size_t nBytes);
// Keeps a segment in physical memory; false when the system refused.
bool PinSegment(void* pSegment, size_t nBytes);
void FreeSegment(void* pSegment, size_t nBytes);

}  // namespace Zel::Os
