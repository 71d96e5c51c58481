// The last 50 lines of the log channel and of the trace channel of every
// log object, kept in memory for error reports. Each line is the local time
// ("%Y-%m-%d %H:%M:%S"), a tab and the text.
#pragma once

#include "afx/afxstr.h"

enum class ELogTail { kTrace, kLog };
constexpr int kLogTailLines = 50;

// Installs the application's callbacks: log lines go to the log tail and
// on to the log file, trace lines (the application log's lines among them)
// to the trace tail and on to the trace file.
void InstallLogTailCallbacks();
// Appends a line (time-stamped now) to a tail, dropping the oldest beyond 50.
void AppendToLogTail(ELogTail eTail, LPCTSTR pszText);
// The tail's lines joined by CR LF.
CString JoinLogTail(ELogTail eTail);
