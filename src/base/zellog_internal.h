// What the object side of CZelBase (zelbase.cpp) and the line side
// (zellog.cpp) share; not for other callers.
#pragma once

#include "os/os.h"
#include "base/zelbase.h"

namespace ZelLog {

// Holds a process-wide lock for a scope.
class CLockGuard {
 public:
  explicit CLockGuard(Zel::Os::CLock& lock) : m_lock(lock) { m_lock.Lock(); }
  ~CLockGuard() { m_lock.Unlock(); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  Zel::Os::CLock& m_lock;
};

// Process-wide locks. They are never destroyed, so objects may be built and
// destroyed during static construction and destruction.
Zel::Os::CLock& ConstructionLock();
Zel::Os::CLock& TreeLock();
Zel::Os::CLock& LogLock();

// The writers' state: started with the first object, stopped (after
// writing every queued line) with the last. Called under the construction lock.
void StartWriters();
void StopWriters();

struct TCallbacks {
  TLogCallback pLog;
  TTraceCallback pTrace;
  bool bMirror;
  bool bKeep;
};
// Under the log lock: the callbacks to use and the mirror switches.
TCallbacks CurrentCallbacks();

}  // namespace ZelLog

// The per-object settings that the default callbacks read, under the
// object's lock (held while a callback runs).
struct TZelLineSettings {
  bool bHasName;
  const char* pszName;
  bool bShowSeverity;
  bool bShowColumn1;
  bool bShowColumn2;
  const char* pszColumn1Label;  // null without a label
  const char* pszColumn2Label;

  static TZelLineSettings Of(const CZelBase& object, bool bTraceChannel);
};
