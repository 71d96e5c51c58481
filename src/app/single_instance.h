// One instance of the program per Windows logon. A start first serialises
// with other starts ("PhonaroRunning", up to 3 s), then tries to own the
// instance mutex (product name + " Running"); when another instance holds
// it, it asks that one to come to the front and waits (18 s). A restart
// passes -pid with the old instance's id: when the wait fails, that
// process is ended, but only when it runs this same executable in this
// same session.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// The waits of the sequence, in milliseconds (tests shorten them).
struct TInstanceWaits {
  DWORD nStartLockMs = 3000;
  int nProbeAttempts = 27;
  DWORD nProbePauseMs = 1000;
  DWORD nOtherInstanceMs = 18000;
  DWORD nAfterEndingMs = 2000;
};

// True when the process with that id runs the same executable as this one
// (full image paths compared without regard to case) in the same session.
bool IsSameProgramInSession(DWORD nProcessId);

class CSingleInstance {
 public:
  enum EResult {
    kOwned,           // this instance runs
    kMultiStart,      // -multistart: runs without owning
    kOtherInstance,   // another instance holds the mutex; this start ends
  };

  CSingleInstance() = default;
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // Runs the sequence for the start's arguments. The mutex, once owned,
  // stays owned until this object goes.
  EResult Acquire(LPCTSTR pszArguments, const TInstanceWaits& waits = TInstanceWaits());
  static CString GetInstanceMutexName();

 private:
  HANDLE m_hInstanceMutex = nullptr;
};
