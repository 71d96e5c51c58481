// The operating-system seam on POSIX systems (the host build).
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "os/os.h"
#include "os/poison.h"

namespace Zel::Os {

// The header offers only raw bytes, so that it needs no pthread types; the mutex is built in place
// there and must fit.
static_assert(sizeof(pthread_mutex_t) <= 64, "CLock storage too small");

namespace {

pthread_mutex_t* AsMutex(unsigned char* pStorage) {
  return reinterpret_cast<pthread_mutex_t*>(pStorage);
}

// Turns a relative time-out into the absolute time the pthread waits expect. At 10.7 s, 1500 ms
// gives 11 s and 1200000000 ns, which the carry makes 12 s and 200000000 ns. One carry is enough,
// as both parts are below a second; the waits reject a nanosecond field of a full second or more.
timespec DeadlineAfter(uint32_t nTimeoutMs, clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts;
  clock_gettime(clock, &ts);
  ts.tv_sec += nTimeoutMs / 1000;
  ts.tv_nsec += long(nTimeoutMs % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

}  // namespace

CLock::CLock() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // A default mutex would not let its owner lock it a second time.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(AsMutex(m_storage), &attr);
  pthread_mutexattr_destroy(&attr);
}
CLock::~CLock() { pthread_mutex_destroy(AsMutex(m_storage)); }
void CLock::Lock() { pthread_mutex_lock(AsMutex(m_storage)); }
bool CLock::TryLock() { return pthread_mutex_trylock(AsMutex(m_storage)) == 0; }
void CLock::Unlock() { pthread_mutex_unlock(AsMutex(m_storage)); }

// The flag is the event itself and is read and written under the mutex; the condition only wakes
// threads to look at it again.
struct CEvent::TState {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  bool bManualReset;
  bool bSignalled;
};

CEvent::CEvent(bool bManualReset, bool bSignalled) : m_pState(new TState) {
  pthread_mutex_init(&m_pState->mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Wait computes its deadline on the monotonic clock, while a condition measures against the
  // realtime clock by default. The two must agree, or time-outs would be wrong.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&m_pState->cond, &attr);
  pthread_condattr_destroy(&attr);
  m_pState->bManualReset = bManualReset;
  m_pState->bSignalled = bSignalled;
}

CEvent::~CEvent() {
  pthread_cond_destroy(&m_pState->cond);
  pthread_mutex_destroy(&m_pState->mutex);
  delete m_pState;
}

void CEvent::Set() {
  pthread_mutex_lock(&m_pState->mutex);
  m_pState->bSignalled = true;
  // A manual-reset event lets all waiters through, so all are woken; an auto-reset one can satisfy
  // a single waiter. With nobody waiting the flag stays set for the next Wait, and two Sets before
  // it count as one.
  if (m_pState->bManualReset)
    pthread_cond_broadcast(&m_pState->cond);
  else
    pthread_cond_signal(&m_pState->cond);
  pthread_mutex_unlock(&m_pState->mutex);
}

void CEvent::Reset() {
  pthread_mutex_lock(&m_pState->mutex);
  m_pState->bSignalled = false;
  pthread_mutex_unlock(&m_pState->mutex);
}

bool CEvent::Wait(uint32_t nTimeoutMs) {
  // The deadline is fixed before the loop, so repeated wake-ups do not lengthen the wait. For an
  // endless wait it is computed but not used.
  const timespec deadline = DeadlineAfter(nTimeoutMs == kWaitForever ? 0 : nTimeoutMs);
  pthread_mutex_lock(&m_pState->mutex);
  int nResult = 0;
  // Condition waits may wake without a signal, and another thread may have taken an auto-reset
  // event first, so the flag is checked again each time. With a time-out of 0 a set flag skips the
  // loop.
  while (!m_pState->bSignalled && nResult != ETIMEDOUT) {
    if (nTimeoutMs == kWaitForever)
      nResult = pthread_cond_wait(&m_pState->cond, &m_pState->mutex);
    else
      nResult = pthread_cond_timedwait(&m_pState->cond, &m_pState->mutex, &deadline);
  }
  // The flag decides, not nResult: a Set that arrives just as the time runs out still counts.
  // Clearing it under the same mutex gives an auto-reset event to one waiter only.
  const bool bSignalled = m_pState->bSignalled;
  if (bSignalled && !m_pState->bManualReset) m_pState->bSignalled = false;
  pthread_mutex_unlock(&m_pState->mutex);
  return bSignalled;
}

namespace {

struct TThreadStart {
  CThread::TProc pProc;
  void* pArg;
};

// Owns the start block: copies it and frees it before the procedure runs, however long that takes.
// Join ignores the exit value returned here.
void* RunThread(void* pStart) {
  TThreadStart start = *static_cast<TThreadStart*>(pStart);
  delete static_cast<TThreadStart*>(pStart);
  return reinterpret_cast<void*>(uintptr_t(start.pProc(start.pArg)));
}

}  // namespace

CThread::~CThread() {
  if (m_pHandle) {
    // Detaching lets the system reclaim the thread when it ends; the heap cell holds only its
    // identifier.
    pthread_detach(*static_cast<pthread_t*>(m_pHandle));
    delete static_cast<pthread_t*>(m_pHandle);
  }
}

bool CThread::Start(TProc pProc, void* pArg, size_t nStackBytes) {
  // A thread that has ended still occupies the object until Join releases it.
  if (m_pHandle) return false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (nStackBytes) pthread_attr_setstacksize(&attr, nStackBytes);
  auto* pThread = new pthread_t;
  auto* pStart = new TThreadStart{pProc, pArg};
  const int nResult = pthread_create(pThread, &attr, RunThread, pStart);
  pthread_attr_destroy(&attr);
  // RunThread never ran, so the start block is still ours to free; after a success it belongs to
  // the new thread.
  if (nResult != 0) {
    delete pStart;
    delete pThread;
    return false;
  }
  m_pHandle = pThread;
  return true;
}

bool CThread::Join(uint32_t nTimeoutMs) {
  if (!m_pHandle) return false;
  auto* pThread = static_cast<pthread_t*>(m_pHandle);
  int nResult;
  if (nTimeoutMs == kWaitForever) {
    nResult = pthread_join(*pThread, nullptr);
  } else {
    // pthread_timedjoin_np measures against the realtime clock.
    const timespec deadline = DeadlineAfter(nTimeoutMs, CLOCK_REALTIME);
    nResult = pthread_timedjoin_np(*pThread, nullptr, &deadline);
  }
  // On a time-out the handle is kept, so the caller can join again later.
  if (nResult != 0) return false;
  delete pThread;
  m_pHandle = nullptr;
  return true;
}

void CThread::SetCurrentPriority(EThreadPriority ePriority) {
  // Only lowering is allowed to unprivileged processes; raising is skipped.
  if (ePriority == EThreadPriority::eIdle) {
    // SCHED_IDLE accepts only a static priority of 0, hence the zeroed parameter.
    sched_param param = {};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
  }
}

uint32_t CThread::CurrentId() { return uint32_t(syscall(SYS_gettid)); }

void SleepMs(uint32_t nMilliseconds) {
  timespec ts = {time_t(nMilliseconds / 1000), long(nMilliseconds % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep writes the remaining time back to ts, and the
  // loop sleeps just that.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t TickCountMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The sum is made in 64 bits and then cut: 4294967297 ms becomes 1. Unsigned 32-bit differences
  // of two readings stay right across one wrap.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

uint64_t HighResCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Counts nanoseconds, matching the 1000000000 per second of HighResFrequency.
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint64_t HighResFrequency() { return 1000000000u; }

uint32_t MultimediaTimeMs() { return TickCountMs(); }

// The monotonic clock already counts in nanoseconds: there is no period to set.
bool BeginFineTimerResolution(uint32_t& nPeriodMs) {
  nPeriodMs = 1;
  return true;
}

void EndFineTimerResolution(uint32_t) {}

int64_t SystemTimeSeconds() { return int64_t(time(nullptr)); }

bool LocalCalendarTime(int64_t nSeconds, tm& out) {
  const time_t t = time_t(nSeconds);
  // Filled locally first, so that a failed conversion leaves out as it was.
  tm result;
  if (!localtime_r(&t, &result)) return false;
  out = result;
  return true;
}

bool UtcCalendarTime(int64_t nSeconds, tm& out) {
  const time_t t = time_t(nSeconds);
  tm result;
  if (!gmtime_r(&t, &result)) return false;
  out = result;
  return true;
}

int64_t LocalCalendarSeconds(tm& local) { return int64_t(mktime(&local)); }

void RefreshTimeZone() { tzset(); }

uint32_t LastSystemError() { return uint32_t(errno); }
void SetLastSystemError(uint32_t nError) { errno = int(nError); }

std::string ExecutablePath() {
  char szPath[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // an empty path.
  const ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof szPath - 1);
  return nLength > 0 ? std::string(szPath, size_t(nLength)) : std::string();
}

bool GetEnv(const char* pszName, std::string& value) {
  const char* pszValue = getenv(pszName);
  // A variable that is set but empty still returns true, with an empty value.
  if (!pszValue) return false;
  value = pszValue;
  return true;
}

void SetEnv(const char* pszName, const char* pszValue) {
  if (pszValue && *pszValue)
    setenv(pszName, pszValue, 1);
  else
    unsetenv(pszName);
}

char PathSeparator() { return '/'; }

namespace {

// Segments freed lately, kept for the next request of the same size. Pools
// that empty and fill again (a parser's tables for each message) would
// otherwise map, fault in, zero and unmap the same memory over and over.
class CSegmentCache {
 public:
  // Hands out a segment of exactly this size, the newest first, or null. Its old contents are
  // still in it; AllocSegment clears them.
  void* Take(size_t nBytes) {
    void* pSegment = nullptr;
    pthread_mutex_lock(&m_mutex);
    for (size_t i = m_nCount; i-- > 0;) {
      if (m_entries[i].nBytes == nBytes) {
        pSegment = m_entries[i].pSegment;
        // The last entry fills the gap, so the used entries stay contiguous: taking A from A, B, C
        // leaves C, B.
        m_entries[i] = m_entries[--m_nCount];
        UnpoisonMemory(pSegment, nBytes);
        break;
      }
    }
    pthread_mutex_unlock(&m_mutex);
    return pSegment;
  }

  // False leaves the segment with the caller, who must unmap it. Sizes above 256 KB are refused,
  // so 16 full entries hold at most 4 MB.
  bool Keep(void* pSegment, size_t nBytes) {
    if (nBytes > kLargestKept) return false;
    pthread_mutex_lock(&m_mutex);
    const bool bKept = m_nCount < kCapacity;
    if (bKept) {
      // A use of a segment after its free stays a fault the sanitizer reports.
      PoisonMemory(pSegment, nBytes);
      m_entries[m_nCount++] = {pSegment, nBytes};
    }
    pthread_mutex_unlock(&m_mutex);
    return bKept;
  }

 private:
  static constexpr size_t kCapacity = 16;
  static constexpr size_t kLargestKept = 4 * kSegmentAlignment;
  struct TEntry {
    void* pSegment;
    size_t nBytes;
  };
  pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
  TEntry m_entries[kCapacity] = {};
  size_t m_nCount = 0;
};

// This relies on CSegmentCache having a trivial destructor; a member that needs destruction would
// break it.
CSegmentCache& SegmentCache() {
  static CSegmentCache cache;  // never destroyed: segments may be freed during exit
  return cache;
}

void* MapSegment(size_t nBytes) {
  // Map one alignment more than asked, then give back the unaligned head
  // and the tail.
  const size_t nMapped = nBytes + kSegmentAlignment;
  void* pMapped = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pMapped == MAP_FAILED) return nullptr;
  const uintptr_t nStart = reinterpret_cast<uintptr_t>(pMapped);
  // Rounds up to the next 64 KB boundary. A 0x10000 request mapped at 0x13000 spans 0x20000 bytes:
  // the segment starts at 0x20000, the head returns 0xD000 bytes and the tail 0x3000.
  const uintptr_t nAligned = (nStart + kSegmentAlignment - 1) & ~uintptr_t(kSegmentAlignment - 1);
  if (nAligned > nStart) munmap(pMapped, nAligned - nStart);
  const size_t nTail = nStart + nMapped - (nAligned + nBytes);
  if (nTail) munmap(reinterpret_cast<void*>(nAligned + nBytes), nTail);
  return reinterpret_cast<void*>(nAligned);
}

}  // namespace

void* AllocSegment(size_t nBytes) {
  if (void* pSegment = SegmentCache().Take(nBytes)) {
    // Callers are promised zeroed memory; a fresh anonymous mapping is zero already, a reused
    // segment is not.
    std::memset(pSegment, 0, nBytes);
    return pSegment;
  }
  return MapSegment(nBytes);
}

bool PinSegment(void* pSegment, size_t nBytes) { return mlock(pSegment, nBytes) == 0; }

// nBytes must be the size that was allocated: the cache matches on it and munmap releases exactly
// that range.
void FreeSegment(void* pSegment, size_t nBytes) {
  if (!pSegment) return;
  // A kept segment is unpinned first, so its next owner gets plain memory
  // and pinned pages do not count against the lock limit while it waits.
  munlock(pSegment, nBytes);
  if (!SegmentCache().Keep(pSegment, nBytes)) munmap(pSegment, nBytes);
}

}  // namespace Zel::Os
