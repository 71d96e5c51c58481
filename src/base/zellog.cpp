// The line side of CZelBase: switches, callbacks, file names, building the
// lines, the two line queues and their writer threads.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/highrestime.h"
#include "base/messagequeue.h"
#include "base/zellog_internal.h"
#include "tables/blockpool.h"

namespace {

using Zel::Os::CLock;
using ZelLog::CLockGuard;

// A channel queue holding this many lines or more is emptied for one line
// that says how many were thrown away.
constexpr uint32_t kMaxQueuedLines = 250000;
constexpr uint32_t kQueuePool = 1000;
constexpr size_t kMaxFileName = 259;
constexpr uint32_t kRetryOpenMs = 10;
constexpr uint32_t kPauseBetweenBatchesMs = 50;

// Process-wide switches: plain flags written without a lock; a line built
// while one changes uses either value.
struct TChannelSwitches {
  std::atomic<bool> bConsole{true};
  std::atomic<bool> bFile{true};
  std::atomic<bool> bDate{true};
  std::atomic<bool> bTime{true};
  std::atomic<bool> bMilliseconds{false};
};
TChannelSwitches s_log;
TChannelSwitches s_trace;
std::atomic<int> s_nMultiLineMode{0};

// Guarded by the log lock.
bool s_bMirror = false;
bool s_bKeep = false;
TLogCallback s_pLogCallback = nullptr;
TTraceCallback s_pTraceCallback = nullptr;
// The file names are never destroyed: objects built and destroyed during
// static construction and destruction may still name or write files.
std::string& LogFileName() {
  static std::string* const s_pName = new std::string;
  return *s_pName;
}
std::string& TraceFileName() {
  static std::string* const s_pName = new std::string;
  return *s_pName;
}

// One channel's queue and writer.
struct TChannel {
  CMessageQueue<char*> queue;
  Zel::Os::CThread writer;
  const std::string* pFileName;
};

// The writers' state, alive from the first object to the last; the pointer
// changes under the log lock.
struct TWriters {
  TChannel log;
  TChannel trace;
  Zel::Os::CEvent stop{true, false};
};
TWriters* s_pWriters = nullptr;

char* HeapCopy(const std::string& text) {
  char* p = new char[text.size() + 1];
  memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// Appends to the file with every line feed stored as CR LF.
void WriteLine(FILE* pFile, const char* pszLine) {
  if (!pszLine) pszLine = "\n";
  for (const char* p = pszLine; *p;) {
    const char* pNewline = strchr(p, '\n');
    const size_t nLength = pNewline ? size_t(pNewline - p) : strlen(p);
    fwrite(p, 1, nLength, pFile);
    if (!pNewline) break;
    fwrite("\r\n", 1, 2, pFile);
    p = pNewline + 1;
  }
}

struct TWriterArgs {
  TChannel* pChannel;
  Zel::Os::CEvent* pStop;
};

unsigned LogWriterThread(void* pArgs) {
  TChannel& channel = *static_cast<TWriterArgs*>(pArgs)->pChannel;
  Zel::Os::CEvent& stop = *static_cast<TWriterArgs*>(pArgs)->pStop;
  delete static_cast<TWriterArgs*>(pArgs);
  Zel::Os::CThread::SetCurrentPriority(Zel::Os::EThreadPriority::eIdle);

  char* pLine = nullptr;
  while (channel.queue.Get(pLine, INFINITE) == eQueueDone) {
    // The file is opened once per batch. While it cannot be opened the line
    // waits and the rest stay queued; once the writers are stopped the line
    // gets one more try (the name may just have been mended) and is then
    // given up.
    for (bool bLastTry = false;;) {
      std::string fileName;
      {
        CLockGuard log(ZelLog::LogLock());
        fileName = channel.pFileName->substr(0, kMaxFileName);
      }
      if (FILE* pFile = fopen(fileName.c_str(), "ab")) {
        WriteLine(pFile, pLine);
        delete[] pLine;
        while (channel.queue.Get(pLine, 0) == eQueueDone) {
          WriteLine(pFile, pLine);
          delete[] pLine;
        }
        fclose(pFile);
        break;
      }
      if (bLastTry) {
        delete[] pLine;
        break;
      }
      bLastTry = stop.Wait(kRetryOpenMs);
    }
    pLine = nullptr;
    stop.Wait(kPauseBetweenBatchesMs);
  }
  while (channel.queue.Get(pLine, 0) == eQueueDone) delete[] pLine;
  return 0;
}

// Under the log lock: hands a line (null for an empty line) to the channel.
void QueueLine(TChannel& channel, char* pszLine) {
  if (channel.queue.GetCount() >= kMaxQueuedLines) {
    if (!pszLine) return;
    uint32_t nThrownAway = 0;
    char* pOld = nullptr;
    while (channel.queue.Get(pOld, 0) == eQueueDone) {
      delete[] pOld;
      ++nThrownAway;
    }
    char szNote[48];
    snprintf(szNote, sizeof szNote, "%u lines thrown away\n", nThrownAway);
    delete[] pszLine;
    pszLine = HeapCopy(szNote);
  }
  if (channel.queue.Put(pszLine) != eQueueDone) delete[] pszLine;
}

std::string BuildHeader(const TChannelSwitches& switches, const TZelLineSettings& settings,
                        ESeverity eSeverity) {
  CHighResTime now;
  GetHighResTime(now);
  CString header;
  if (switches.bDate) header.AppendFormat("%.4d-%.2d-%.2d ", now.GetYear(), now.GetMonth(), now.GetDay());
  if (switches.bTime) {
    if (switches.bMilliseconds) {
      header.AppendFormat("%.2d:%.2d:%.2d.%.3d ", now.GetHour(), now.GetMinute(), now.GetSecond(),
                          now.GetMillisecond());
    } else {
      tm clock = {};
      Zel::Os::LocalCalendarTime(Zel::Os::SystemTimeSeconds(), clock);
      header.AppendFormat("%.2d:%.2d:%.2d ", clock.tm_hour, clock.tm_min, clock.tm_sec);
    }
  }
  if (settings.bHasName) header.AppendFormat("%-16s ", settings.pszName);
  if (settings.bShowSeverity) header.AppendFormat("[%-11s] ", GetSeverityName(eSeverity, true));
  return header.Std();
}

void AppendColumn(std::string& header, bool bShow, const char* pszLabel, int nValue) {
  if (!bShow) return;
  CString column;
  if (pszLabel)
    column.Format("[%s:%d] ", pszLabel, nValue);
  else
    column.Format("[%d] ", nValue);
  header += column.Std();
}

// Builds one line and sends it to the console and the channel's queue.
// Under the log lock.
void FormatLogLine(bool bTraceChannel, CZelBase* pObject, int nColumn1, int nColumn2, ESeverity eSeverity,
                   const char* pszText) {
  TChannelSwitches& switches = bTraceChannel ? s_trace : s_log;
  TChannel* pChannel = s_pWriters ? (bTraceChannel ? &s_pWriters->trace : &s_pWriters->log) : nullptr;
  if (!pszText) {
    if (switches.bConsole) fputs("\n", stdout);
    if (switches.bFile && pChannel && pChannel->queue.GetCount() < kMaxQueuedLines) QueueLine(*pChannel, nullptr);
    return;
  }
  const TZelLineSettings settings = TZelLineSettings::Of(*pObject, bTraceChannel);
  std::string header = BuildHeader(switches, settings, eSeverity);
  AppendColumn(header, settings.bShowColumn1, settings.pszColumn1Label, nColumn1);
  AppendColumn(header, settings.bShowColumn2, settings.pszColumn2Label, nColumn2);

  std::string line = header;
  const int nMode = s_nMultiLineMode;
  if (nMode == 0 || !strchr(pszText, '\n')) {
    line.append(pszText).append("\n");
  } else {
    const std::string prefix = nMode == 1 ? header : std::string(header.size(), ' ');
    for (const char* p = pszText;; ) {
      const char* pNewline = strchr(p, '\n');
      line.append(p, pNewline ? size_t(pNewline - p) : strlen(p)).append("\n");
      if (!pNewline) break;
      p = pNewline + 1;
      line += prefix;
    }
  }
  if (switches.bConsole) fputs(line.c_str(), stdout);
  if (switches.bFile && pChannel) QueueLine(*pChannel, HeapCopy(line));
}

// The executable's base name with the extension, in the variable's
// directory when the name has none of its own.
void SetFileName(std::string& target, std::atomic<bool>& bFileOutput, const char* pszName,
                 const char* pszExtension, const char* pszVariable) {
  CLockGuard log(ZelLog::LogLock());
  bFileOutput = true;
  std::string name;
  if (pszName) {
    name = pszName;
  } else {
    name = Zel::Os::ExecutablePath();
    const size_t nSlash = name.find_last_of("\\/");
    if (nSlash != std::string::npos) name.erase(0, nSlash + 1);
    const size_t nDot = name.rfind('.');
    if (nDot != std::string::npos) name.erase(nDot);
    name += pszExtension;
  }
  std::string directory;
  if (name.find_first_of(":\\/") == std::string::npos && Zel::Os::GetEnv(pszVariable, directory) &&
      !directory.empty()) {
    const char chLast = directory.back();
    if (chLast != '\\' && chLast != '/') directory += Zel::Os::PathSeparator();
    name = directory + name;
  }
  target = name;
}

bool CopyFileName(const std::string& name, char* pszBuffer, size_t nSize) {
  CLockGuard log(ZelLog::LogLock());
  if (!pszBuffer || name.size() >= nSize) return false;
  memcpy(pszBuffer, name.c_str(), name.size() + 1);
  return true;
}

// A block pool whose segment the system refused ends the program after this
// report: a CRITICAL line, with a moment for the writer to write it.
void LogPoolExhausted(uint32_t nSegmentBytes, uint64_t nCommittedBytes) {
  CZelBase log;
  log.Log(SEVERITY_CRITICAL, "CBlockPool: the system refused a segment of %u bytes (%llu bytes held)",
          unsigned(nSegmentBytes), static_cast<unsigned long long>(nCommittedBytes));
  for (int i = 0; i < 100 && GetQueuedLogLines(false) > 0; ++i) Zel::Os::SleepMs(10);
}

}  // namespace

namespace ZelLog {

CLock& ConstructionLock() {
  static CLock* const s_pLock = new CLock;
  return *s_pLock;
}

CLock& TreeLock() {
  static CLock* const s_pLock = new CLock;
  return *s_pLock;
}

CLock& LogLock() {
  static CLock* const s_pLock = new CLock;
  return *s_pLock;
}

void StartWriters() {
  CBlockPool::SetExhaustedHandler(&LogPoolExhausted);
  auto* pWriters = new TWriters;
  pWriters->log.queue.Init(kQueuePool);
  pWriters->trace.queue.Init(kQueuePool);
  pWriters->log.pFileName = &LogFileName();
  pWriters->trace.pFileName = &TraceFileName();
  SetLogFileName(nullptr);
  SetTraceFileName(nullptr);
  {
    CLockGuard log(LogLock());
    s_pWriters = pWriters;
  }
  for (TChannel* pChannel : {&pWriters->log, &pWriters->trace}) {
    if (!pChannel->writer.Start(LogWriterThread, new TWriterArgs{pChannel, &pWriters->stop})) {
      // Without a writer the lines would pile up: close the queue so that
      // they are refused and freed at once.
      pChannel->queue.Close();
    }
  }
}

void StopWriters() {
  TWriters* pWriters = s_pWriters;
  if (!pWriters) return;
  pWriters->trace.queue.Close();
  pWriters->log.queue.Close();
  pWriters->stop.Set();
  pWriters->trace.writer.Join();
  pWriters->log.writer.Join();
  {
    CLockGuard log(LogLock());
    s_pWriters = nullptr;
  }
  // Lines a thread offered after the close were refused and freed; what a
  // writer that never started left behind is freed here.
  for (TChannel* pChannel : {&pWriters->log, &pWriters->trace}) {
    char* pLine = nullptr;
    while (pChannel->queue.Get(pLine, 0) == eQueueDone) delete[] pLine;
  }
  delete pWriters;
}

TCallbacks CurrentCallbacks() {
  return TCallbacks{s_pLogCallback ? s_pLogCallback : DefaultLogCallback,
                    s_pTraceCallback ? s_pTraceCallback : DefaultTraceCallback, s_bMirror, s_bKeep};
}

}  // namespace ZelLog

void SetLogCallbacks(TLogCallback pLog, TTraceCallback pTrace) {
  CLockGuard log(ZelLog::LogLock());
  s_pLogCallback = pLog;
  s_pTraceCallback = pTrace;
}

void SetLogCallback(TLogCallback pLog) {
  CLockGuard log(ZelLog::LogLock());
  s_pLogCallback = pLog;
}

void SetTraceCallback(TTraceCallback pTrace) {
  CLockGuard log(ZelLog::LogLock());
  s_pTraceCallback = pTrace;
}

void DefaultLogCallback(CZelBase* pObject, const char*, int nColumn1, int nColumn2, ESeverity eSeverity,
                        const char* pszText) {
  CLockGuard log(ZelLog::LogLock());
  FormatLogLine(false, pObject, nColumn1, nColumn2, eSeverity, pszText);
}

void DefaultTraceCallback(CZelBase* pObject, const char*, int nColumn1, int nColumn2, const char* pszText) {
  CLockGuard log(ZelLog::LogLock());
  FormatLogLine(true, pObject, nColumn1, nColumn2, SEVERITY_UNSPECIFIED, pszText);
}

void SetLogFileName(const char* pszName) { SetFileName(LogFileName(), s_log.bFile, pszName, ".log", "zellogpath"); }

void SetTraceFileName(const char* pszName) {
  SetFileName(TraceFileName(), s_trace.bFile, pszName, ".trc", "ZELTRACEPATH");
}

bool GetLogFileName(char* pszBuffer, size_t nSize) { return CopyFileName(LogFileName(), pszBuffer, nSize); }
bool GetTraceFileName(char* pszBuffer, size_t nSize) { return CopyFileName(TraceFileName(), pszBuffer, nSize); }

void SetLogConsoleOutput(bool bOn) { s_log.bConsole = bOn; }
void SetLogFileOutput(bool bOn) { s_log.bFile = bOn; }
void SetLogDate(bool bOn) { s_log.bDate = bOn; }
void SetLogTime(bool bOn) { s_log.bTime = bOn; }
void SetLogMillisecondStamps(bool bOn) { s_log.bMilliseconds = bOn; }
void SetTraceConsoleOutput(bool bOn) { s_trace.bConsole = bOn; }
void SetTraceFileOutput(bool bOn) { s_trace.bFile = bOn; }
void SetTraceDate(bool bOn) { s_trace.bDate = bOn; }
void SetTraceTime(bool bOn) { s_trace.bTime = bOn; }
void SetTraceMillisecondStamps(bool bOn) { s_trace.bMilliseconds = bOn; }
void SetMultiLineMode(int nMode) { s_nMultiLineMode = nMode; }

void SetLogToTrace(bool bMirror, bool bKeep) {
  CLockGuard log(ZelLog::LogLock());
  s_bMirror = bMirror;
  s_bKeep = bKeep;
}

bool IsLogFileOutputOn() { return s_log.bFile; }
bool IsLogConsoleOutputOn() { return s_log.bConsole; }
bool IsTraceFileOutputOn() { return s_trace.bFile; }
bool IsTraceConsoleOutputOn() { return s_trace.bConsole; }

const char* GetSeverityName(ESeverity eSeverity, bool bShort) {
  switch (eSeverity) {
    case SEVERITY_UNSPECIFIED: return bShort ? "UNSPECIFIED" : "SEVERITY_UNSPECIFIED";
    case SEVERITY_INFO: return bShort ? "INFO" : "SEVERITY_INFO";
    case SEVERITY_MINOR: return bShort ? "MINOR" : "SEVERITY_MINOR";
    case SEVERITY_MAJOR: return bShort ? "MAJOR" : "SEVERITY_MAJOR";
    case SEVERITY_CRITICAL: return bShort ? "CRITICAL" : "SEVERITY_CRITICAL";
    case SEVERITY_DEAD: return bShort ? "DEAD" : "SEVERITY_DEAD";
  }
  return bShort ? "UNKNOWN" : "SEVERITY_UNKNOWN";
}

uint32_t GetQueuedLogLines(bool bTraceChannel) {
  CLockGuard log(ZelLog::LogLock());
  if (!s_pWriters) return 0;
  return (bTraceChannel ? s_pWriters->trace : s_pWriters->log).queue.GetCount();
}
