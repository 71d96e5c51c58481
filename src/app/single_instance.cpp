/*
 * Decides whether this start may run, by ownership of a named mutex rather than by its mere
 * existence. Acquire tries for that ownership in up to three stages of growing force: at once,
 * after a broadcast to the other instance, and after ending the process named by -pid.
 * IsSameProgramInSession guards the last stage. The CSingleInstance object has to live as long as
 * the program runs, since its destructor closes the handle.
 */
#include "app/single_instance.h"

#include "app/instance_handover.h"
#include "base/identity.h"
#include "shell/applog.h"
#include "shell/switches.h"

namespace {

bool OwnsAfterWait(HANDLE hMutex, DWORD nMs) {
  const DWORD nResult = WaitForSingleObject(hMutex, nMs);
  // An abandoned mutex passes to the waiter too. That is the result when the former owner ended
  // without releasing it, as after TerminateProcess in Acquire.
  return nResult == WAIT_OBJECT_0 || nResult == WAIT_ABANDONED;
}

CString ImagePathOf(HANDLE hProcess) {
  char szPath[MAX_PATH * 2] = {};
  DWORD nLength = sizeof(szPath);
  if (!QueryFullProcessImageNameA(hProcess, 0, szPath, &nLength)) return CString();
  return CString(szPath, int(nLength));
}

// Probes that the instance mutex can be created at all (a start that
// cannot create it reports so and goes on).
void ProbeInstanceMutex(const CString& name, const TInstanceWaits& waits) {
  DWORD nError = 0;
  for (int i = 0; i < waits.nProbeAttempts; ++i) {
    HANDLE hProbe = CreateMutexA(nullptr, FALSE, name);
    if (hProbe) {
      CloseHandle(hProbe);
      return;
    }
    nError = GetLastError();
    // No pause follows the last attempt: 27 attempts 1000 ms apart give up after about 26 s.
    if (i + 1 < waits.nProbeAttempts) Sleep(waits.nProbePauseMs);
  }
  LogLine("Unable to create testmutex, error %lu", nError);
}

}  // namespace

bool IsSameProgramInSession(DWORD nProcessId) {
  // Refusing the own id keeps -pid from making a start end itself. The failures below give false
  // as well, so a process that cannot be identified is left running.
  if (nProcessId == 0 || nProcessId == GetCurrentProcessId()) return false;
  HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, nProcessId);
  if (!hProcess) return false;
  const CString other = ImagePathOf(hProcess);
  CloseHandle(hProcess);
  char szOwn[MAX_PATH * 2] = {};
  const DWORD nOwn = GetModuleFileNameA(nullptr, szOwn, sizeof(szOwn));
  if (other.IsEmpty() || nOwn == 0 || other.CompareNoCase(szOwn) != 0) return false;
  DWORD nOwnSession = 0;
  DWORD nOtherSession = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &nOwnSession) &&
         ProcessIdToSessionId(nProcessId, &nOtherSession) && nOwnSession == nOtherSession;
}

CString CSingleInstance::GetInstanceMutexName() { return GetBrandProductName() + " Running"; }

CSingleInstance::~CSingleInstance() {
  if (m_hInstanceMutex) CloseHandle(m_hInstanceMutex);
}

CSingleInstance::EResult CSingleInstance::Acquire(LPCTSTR pszArguments, const TInstanceWaits& waits) {
  // Two starts that overlap take turns here; the outcome does not matter.
  HANDLE hStartLock = CreateMutexA(nullptr, FALSE, "PhonaroRunning");
  if (hStartLock) WaitForSingleObject(hStartLock, waits.nStartLockMs);

  const CString name = GetInstanceMutexName();
  ProbeInstanceMutex(name, waits);
  m_hInstanceMutex = CreateMutexA(nullptr, FALSE, name);

  EResult result = kOwned;
  // Tested before any wait, so such a start sends no broadcast. The handle it keeps open blocks
  // nobody, because only ownership counts.
  if (HasSwitchIn(pszArguments, "multistart")) {
    result = kMultiStart;
  } else if (!m_hInstanceMutex || !OwnsAfterWait(m_hInstanceMutex, 0)) {
    SendNotifyMessageA(HWND_BROADCAST, GetSecondStartMessage(), 0, 0);
    if (!m_hInstanceMutex || !OwnsAfterWait(m_hInstanceMutex, waits.nOtherInstanceMs)) {
      unsigned nProcessId = 0;
      if (GetSwitchUIntIn(pszArguments, "pid", nProcessId)) {
        if (IsSameProgramInSession(nProcessId)) {
          HANDLE hOld = OpenProcess(PROCESS_TERMINATE, FALSE, nProcessId);
          if (hOld) {
            TerminateProcess(hOld, 0);
            CloseHandle(hOld);
          }
        } else {
          LogLine("Process %u named by -pid is not this program in this session; it is left alone", nProcessId);
        }
        // Also reached when the process was refused or could not be opened; the mutex may have
        // come free meanwhile, so it is tried once more.
        if (!m_hInstanceMutex || !OwnsAfterWait(m_hInstanceMutex, waits.nAfterEndingMs)) {
          LogLine("Another instance is active, this instance will quit. (a)");
          result = kOtherInstance;
        }
      } else {
        LogLine("Another instance is active, this instance will quit. (b)");
        result = kOtherInstance;
      }
    }
  }
  if (hStartLock) {
    ReleaseMutex(hStartLock);
    CloseHandle(hStartLock);
  }
  return result;
}
