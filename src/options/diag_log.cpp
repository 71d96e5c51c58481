/*
 * Formats one line into a fixed buffer and hands it to the log or trace channel.
 */
#include "options/diag_log.h"

#include <cstdio>

#include "base/zelbase.h"

void DiagLogV(CZelBase* pLog, bool bTrace, const char* pszFormat, va_list args) {
  if (!pLog) return;
  char szLine[1024];
  // Longer lines are cut to 1023 characters. The result is then passed through "%s", so a percent
  // sign in it is not taken for a format again.
  std::vsnprintf(szLine, sizeof szLine, pszFormat, args);
  if (bTrace)
    pLog->Trace("%s", szLine);
  else
    pLog->Log("%s", szLine);
}
