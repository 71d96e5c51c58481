/*
 * Log and trace callbacks first add each line to a tail in memory, then pass it on to the default
 * callbacks. Error reports read the tails through JoinLogTail.
 */
#include "app/log_tails.h"

#include <deque>
#include <mutex>

#include "afx/afxtime.h"
#include "base/zelbase.h"

namespace {

// One lock serves both tails, for appending and for joining.
std::mutex g_tailLock;
std::deque<CString> g_traceTail;
std::deque<CString> g_logTail;

// Returns a reference into shared state, so the caller must hold g_tailLock while using it.
std::deque<CString>& TailOf(ELogTail eTail) { return eTail == ELogTail::kTrace ? g_traceTail : g_logTail; }

void OnLogLine(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2, ESeverity eSeverity,
               const char* pszText) {
  // The lock is released when this returns, so the default callback runs without it.
  AppendToLogTail(ELogTail::kLog, pszText);
  DefaultLogCallback(pObject, pszName, nColumn1, nColumn2, eSeverity, pszText);
}

// Trace lines also reach the trace file, where the start-up's progress
// lines are looked for.
void OnTraceLine(CZelBase* pObject, const char* pszName, int nColumn1, int nColumn2, const char* pszText) {
  AppendToLogTail(ELogTail::kTrace, pszText);
  DefaultTraceCallback(pObject, pszName, nColumn1, nColumn2, pszText);
}

}  // namespace

void InstallLogTailCallbacks() { SetLogCallbacks(OnLogLine, OnTraceLine); }

void AppendToLogTail(ELogTail eTail, LPCTSTR pszText) {
  std::lock_guard<std::mutex> lock(g_tailLock);
  std::deque<CString>& tail = TailOf(eTail);
  // A null text still leaves a line with its time. The 51st line pushes out the first.
  tail.push_back(CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M:%S") + "\t" + (pszText ? pszText : ""));
  while (tail.size() > size_t(kLogTailLines)) tail.pop_front();
}

CString JoinLogTail(ELogTail eTail) {
  std::lock_guard<std::mutex> lock(g_tailLock);
  const std::deque<CString>& tail = TailOf(eTail);
  CString joined;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += tail[i];
  }
  return joined;
}
