// The operating-system seam on Win32.
#include <windows.h>
#include <process.h>

#include <mmsystem.h>

#include <new>

#include "os/os.h"

namespace Zel::Os {

// The critical section is built inside the lock's raw bytes, so it must fit in them.
static_assert(sizeof(CRITICAL_SECTION) <= 64, "CLock storage too small");

// A critical section is recursive by nature, so no attribute is needed for the owner to enter it
// again.
CLock::CLock() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
CLock::~CLock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
void CLock::Lock() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
bool CLock::TryLock() {
  return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)) != FALSE;
}
void CLock::Unlock() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }

struct CEvent::TState {
  HANDLE hEvent;
};

// The system object keeps the state; for an auto-reset event a successful wait also resets it, so
// Wait has no flag to clear.
CEvent::CEvent(bool bManualReset, bool bSignalled)
    : m_pState(new TState{CreateEventA(nullptr, bManualReset, bSignalled, nullptr)}) {}
CEvent::~CEvent() {
  if (m_pState->hEvent) CloseHandle(m_pState->hEvent);
  delete m_pState;
}
void CEvent::Set() { SetEvent(m_pState->hEvent); }
void CEvent::Reset() { ResetEvent(m_pState->hEvent); }
bool CEvent::Wait(uint32_t nTimeoutMs) {
  // kWaitForever has the value of INFINITE and passes through unchanged. A time-out and a failed
  // wait both give false.
  return WaitForSingleObject(m_pState->hEvent, nTimeoutMs) == WAIT_OBJECT_0;
}

namespace {

struct TThreadStart {
  CThread::TProc pProc;
  void* pArg;
};

// The run-time library calls thread procedures with the system's calling
// convention, which differs from a plain function's on 32-bit builds.
unsigned __stdcall RunThread(void* pStart) {
  // Copied and freed before the procedure runs, since the new thread owns the block.
  TThreadStart start = *static_cast<TThreadStart*>(pStart);
  delete static_cast<TThreadStart*>(pStart);
  return start.pProc(start.pArg);
}

}  // namespace

CThread::~CThread() {
  // Closing the handle does not stop the thread; it runs on by itself.
  if (m_pHandle) CloseHandle(m_pHandle);
}

bool CThread::Start(TProc pProc, void* pArg, size_t nStackBytes) {
  if (m_pHandle) return false;
  auto* pStart = new TThreadStart{pProc, pArg};
  // _beginthreadex sets up the run-time library's data for the thread and, unlike _beginthread,
  // leaves the handle open for Join to wait on and close.
  uintptr_t hThread = _beginthreadex(nullptr, unsigned(nStackBytes), RunThread, pStart, 0, nullptr);
  if (!hThread) {
    // No thread started, so nobody else will free the block.
    delete pStart;
    return false;
  }
  m_pHandle = reinterpret_cast<void*>(hThread);
  return true;
}

bool CThread::Join(uint32_t nTimeoutMs) {
  if (!m_pHandle) return false;
  // After a time-out the handle stays, and Join can be called again.
  if (WaitForSingleObject(m_pHandle, nTimeoutMs) != WAIT_OBJECT_0) return false;
  CloseHandle(m_pHandle);
  m_pHandle = nullptr;
  return true;
}

void CThread::SetCurrentPriority(EThreadPriority ePriority) {
  // eNormal keeps this default, so it also brings a raised or lowered thread back to normal.
  int nPriority = THREAD_PRIORITY_NORMAL;
  if (ePriority == EThreadPriority::eIdle) nPriority = THREAD_PRIORITY_IDLE;
  if (ePriority == EThreadPriority::eTimeCritical) nPriority = THREAD_PRIORITY_TIME_CRITICAL;
  SetThreadPriority(GetCurrentThread(), nPriority);
}

uint32_t CThread::CurrentId() { return GetCurrentThreadId(); }

void SleepMs(uint32_t nMilliseconds) { Sleep(nMilliseconds); }

uint32_t TickCountMs() { return GetTickCount(); }

uint64_t HighResCounter() {
  LARGE_INTEGER counter;
  // Raw counts: divide a difference by HighResFrequency for seconds, so 30000000 counts at
  // 10000000 per second are 3 s.
  QueryPerformanceCounter(&counter);
  return uint64_t(counter.QuadPart);
}

uint64_t HighResFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return uint64_t(frequency.QuadPart);
}

uint32_t MultimediaTimeMs() { return timeGetTime(); }

bool BeginFineTimerResolution(uint32_t& nPeriodMs) {
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return false;
  if (timeBeginPeriod(caps.wPeriodMin) != TIMERR_NOERROR) return false;
  // Written only once the period is in force; timeEndPeriod must later get the same value.
  nPeriodMs = caps.wPeriodMin;
  return true;
}

void EndFineTimerResolution(uint32_t nPeriodMs) { timeEndPeriod(nPeriodMs); }

int64_t SystemTimeSeconds() { return int64_t(_time64(nullptr)); }

bool LocalCalendarTime(int64_t nSeconds, tm& out) {
  const __time64_t t = nSeconds;
  // A local result keeps out unchanged when the conversion fails.
  tm result;
  if (_localtime64_s(&result, &t) != 0) return false;
  out = result;
  return true;
}

bool UtcCalendarTime(int64_t nSeconds, tm& out) {
  const __time64_t t = nSeconds;
  tm result;
  if (_gmtime64_s(&result, &t) != 0) return false;
  out = result;
  return true;
}

int64_t LocalCalendarSeconds(tm& local) { return int64_t(_mktime64(&local)); }

void RefreshTimeZone() { _tzset(); }

uint32_t LastSystemError() { return GetLastError(); }
void SetLastSystemError(uint32_t nError) { SetLastError(nError); }

std::string ExecutablePath() {
  char szPath[MAX_PATH + 1];
  const DWORD nLength = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so a length of
  // MAX_PATH gives an empty string instead of a cut path.
  return (nLength > 0 && nLength < MAX_PATH) ? std::string(szPath, nLength) : std::string();
}

bool GetEnv(const char* pszName, std::string& value) {
  // The first call returns the size with the terminator, the second the length without it: "abc"
  // gives 4, then 3. An empty variable gives 1, then 0, and counts as set.
  const DWORD nSize = GetEnvironmentVariableA(pszName, nullptr, 0);
  if (nSize == 0) return false;
  std::string buffer(nSize, '\0');
  const DWORD nLength = GetEnvironmentVariableA(pszName, &buffer[0], nSize);
  // The value grew between the two calls and no longer fits; value is left untouched.
  if (nLength >= nSize) return false;
  buffer.resize(nLength);
  value.swap(buffer);
  return true;
}

void SetEnv(const char* pszName, const char* pszValue) {
  // A null value removes the variable.
  SetEnvironmentVariableA(pszName, (pszValue && *pszValue) ? pszValue : nullptr);
}

char PathSeparator() { return '\\'; }

// VirtualAlloc hands out whole allocation-granularity blocks (64 KB), so
// every segment starts on a 64 KB boundary.
void* AllocSegment(size_t nBytes) {
  // Committed pages come zero-filled from the system; a failure returns null.
  return VirtualAlloc(nullptr, nBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

bool PinSegment(void* pSegment, size_t nBytes) { return VirtualLock(pSegment, nBytes) != FALSE; }

void FreeSegment(void* pSegment, size_t) {
  // MEM_RELEASE demands a size of 0 and the address VirtualAlloc returned, and frees the whole
  // block, so the caller's size is not used.
  if (pSegment) VirtualFree(pSegment, 0, MEM_RELEASE);
}

}  // namespace Zel::Os
