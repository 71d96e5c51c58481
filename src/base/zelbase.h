// CZelBase: the in-house base object through which components write
// diagnostic lines. Each object is a named source of lines and a node in a
// tree of such sources, with two channels:
//   - log: every Log call produces a line tagged with a severity;
//   - trace: Trace calls produce lines only while the object's trace flag is on.
// Lines go to process-wide callbacks. The default callbacks build the line
// (date, time, name, severity, two optional numeric columns, text) and queue
// it for two idle-priority writer threads that append to the log file and
// the trace file. The first object starts the writers; destroying the last
// one writes out every queued line and stops them.
//
// Lock order: the construction lock, the tree lock, an object's lock, the
// log lock. The tree (parents and children) changes only under the tree
// lock, and no code holds two objects' locks at once.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <set>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"

enum ESeverity : int32_t {
  SEVERITY_UNSPECIFIED = -1,
  SEVERITY_INFO = 0,
  SEVERITY_MINOR = 1,
  SEVERITY_MAJOR = 2,
  SEVERITY_CRITICAL = 3,
  SEVERITY_DEAD = 4,
};

class CZelBase;

// Column values are -1 when not given; pszText is null for an empty line.
typedef void (*TLogCallback)(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2,
                             ESeverity eSeverity, const char* pszText);
typedef void (*TTraceCallback)(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2,
                               const char* pszText);

#if defined(__GNUC__)
#define ZEL_PRINTF(nFormat) __attribute__((format(printf, nFormat, nFormat + 1)))
#else
#define ZEL_PRINTF(nFormat)
#endif

class CZelBase {
 public:
  // An object without a parent; the two numbers have no effect.
  explicit CZelBase(const char* pszName = nullptr, int nUnused1 = 0, int nUnused2 = 0);
  // An object linked under a parent (which may be null).
  CZelBase(const char* pszName, CZelBase* pParent);
  CZelBase(const CZelBase&) = delete;
  CZelBase& operator=(const CZelBase&) = delete;
  // Detaches the children (they are not destroyed) and leaves the parent.
  virtual ~CZelBase();

  virtual CZelBase* GetParent();
  // The object's name; empty when it has none.
  CString GetName();
  void SetName(const char* pszName);
  // Moves the object under a new parent (or none); with a parent, the
  // object takes over the parent's trace flag.
  void SetParent(CZelBase* pParent);
  void SetNameAndParent(const char* pszName, CZelBase* pParent);

  // The log channel.
  void Log(int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat, ...) ZEL_PRINTF(5);
  void Log(int nColumn1, int nColumn2, const char* pszFormat, ...) ZEL_PRINTF(4);
  void Log(int nColumn1, ESeverity eSeverity, const char* pszFormat, ...) ZEL_PRINTF(4);
  void Log(int nColumn1, const char* pszFormat, ...) ZEL_PRINTF(3);
  void Log(ESeverity eSeverity, const char* pszFormat, ...) ZEL_PRINTF(3);
  void Log(const char* pszFormat, ...) ZEL_PRINTF(2);
  void Log();  // an empty line
  void LogV(int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat, va_list args);

  // The trace channel: nothing happens while the trace flag is off.
  void Trace(int nColumn1, int nColumn2, const char* pszFormat, ...) ZEL_PRINTF(4);
  void Trace(int nColumn1, const char* pszFormat, ...) ZEL_PRINTF(3);
  void Trace(const char* pszFormat, ...) ZEL_PRINTF(2);
  void Trace();  // an empty line
  void TraceV(int nColumn1, int nColumn2, const char* pszFormat, va_list args);

  // Sets the trace flag of this object and, when asked, of its descendants
  // and ancestors up to the given depths (-1: unlimited).
  void EnableTraceTree(bool bOn, bool bToChildren, int nChildDepth, bool bToParents, int nParentDepth);
  void EnableTrace(bool bOn, bool bToChildren = false, bool bToParents = false) {
    EnableTraceTree(bOn, bToChildren, -1, bToParents, -1);
  }
  bool IsTraceEnabled() const { return m_nTrace.load() == 1; }

  // What the lines of this object show.
  void ShowSeverity(bool bOn) { m_bShowSeverity = bOn; }
  void SetColumn1Label(const char* pszLabel);
  void SetColumn2Label(const char* pszLabel);
  void ShowLogColumn1(bool bOn);
  void ShowLogColumn2(bool bOn);
  void ShowTraceColumn1(bool bOn);
  void ShowTraceColumn2(bool bOn);
  void ShowColumn1(bool bOn);
  void ShowColumn2(bool bOn);

 private:
  friend struct TZelLineSettings;

  void Init(const char* pszName, CZelBase* pParent);
  void Emit(bool bTraceChannel, int nColumn1, int nColumn2, ESeverity eSeverity, const char* pszFormat,
            va_list* pArgs);
  void LinkUnder(CZelBase* pParent);
  std::vector<CZelBase*> Children();
  void SetTraceTreeLocked(bool bOn, bool bToChildren, int nChildDepth, bool bToParents, int nParentDepth);

  CCriticalSection m_lock;
  CZelBase* m_pParent = nullptr;
  std::set<CZelBase*> m_children;
  CString m_name;
  bool m_bHasName = false;
  std::atomic<int32_t> m_nTrace{0};
  bool m_bShowLogColumn1 = false;
  bool m_bShowLogColumn2 = false;
  bool m_bShowTraceColumn1 = false;
  bool m_bShowTraceColumn2 = false;
  CString m_column1Label;
  bool m_bHasColumn1Label = false;
  CString m_column2Label;
  bool m_bHasColumn2Label = false;
  std::atomic<bool> m_bShowSeverity{true};
};

// Callbacks; a null callback restores the default.
void SetLogCallbacks(TLogCallback pLog, TTraceCallback pTrace);
void SetLogCallback(TLogCallback pLog);
void SetTraceCallback(TTraceCallback pTrace);
// The default callbacks, also for installed callbacks that want the line written.
void DefaultLogCallback(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2, ESeverity eSeverity,
                        const char* pszText);
void DefaultTraceCallback(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2,
                          const char* pszText);

// File names. A null name takes the executable's name with ".log" or ".trc";
// a name without a directory goes into the directory named by the variable
// "zellogpath" (log) or "ZELTRACEPATH" (trace) when it is set. Setting a name
// switches that channel's file output on.
void SetLogFileName(const char* pszName);
void SetTraceFileName(const char* pszName);
// Copy the name when it is shorter than the buffer; false otherwise.
bool GetLogFileName(char* pszBuffer, size_t nSize);
bool GetTraceFileName(char* pszBuffer, size_t nSize);

// Process-wide switches of the line format and destinations.
void SetLogConsoleOutput(bool bOn);
void SetLogFileOutput(bool bOn);
void SetLogDate(bool bOn);
void SetLogTime(bool bOn);
void SetLogMillisecondStamps(bool bOn);
void SetTraceConsoleOutput(bool bOn);
void SetTraceFileOutput(bool bOn);
void SetTraceDate(bool bOn);
void SetTraceTime(bool bOn);
void SetTraceMillisecondStamps(bool bOn);
// 0: the text as it is; 1: every further line of a text repeats the header;
// 2 (and others): further lines are indented by the header's width.
void SetMultiLineMode(int nMode);
// Mirror: log lines of a tracing object go to its trace too; keep: they
// then stay in the log as well.
void SetLogToTrace(bool bMirror, bool bKeep);
bool IsLogFileOutputOn();
bool IsLogConsoleOutputOn();
bool IsTraceFileOutputOn();
bool IsTraceConsoleOutputOn();

// "INFO" (short) or "SEVERITY_INFO" (long); "UNKNOWN" or "SEVERITY_UNKNOWN"
// for a value without a name.
const char* GetSeverityName(ESeverity eSeverity, bool bShort);

// How many lines wait for the writer of a channel (diagnostics and tests).
uint32_t GetQueuedLogLines(bool bTraceChannel);
