#include "shell/applog.h"

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<CZelBase*> g_pApplicationLog{nullptr};

}  // namespace

void SetApplicationLog(CZelBase* pLog) { g_pApplicationLog = pLog; }

CZelBase* GetApplicationLog() { return g_pApplicationLog; }

void LogLine(const char* pszFormat, ...) {
  CZelBase* pLog = g_pApplicationLog;
  if (!pLog || !pszFormat) return;
  CString strText;
  va_list args;
  va_start(args, pszFormat);
  strText.FormatV(pszFormat, args);
  va_end(args);
  // Passed as an argument, so the channel's own formatting leaves its
  // percent signs alone.
  pLog->Trace("%s", strText.GetString());
}
