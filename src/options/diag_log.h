// One formatted line of the test engines to their log object: to its log
// channel or, for the chatty state-machine traces, its trace channel.
#pragma once

#include <cstdarg>

class CZelBase;

void DiagLogV(CZelBase* pLog, bool bTrace, const char* pszFormat, va_list args);
