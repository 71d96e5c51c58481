// The application's log line: one printf-style line written through the
// trace front end of the application's own log object. Nothing is written
// while no log object is set. Any thread may call it.
#pragma once

#include "base/zelbase.h"

void SetApplicationLog(CZelBase* pLog);
// The log object set, for parts that trace through it themselves; none
// while no log is set.
CZelBase* GetApplicationLog();
void LogLine(const char* pszFormat, ...) ZEL_PRINTF(1);
