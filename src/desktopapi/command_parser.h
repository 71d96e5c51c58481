// The desktop API's command language: one line of 8-bit text a command,
// keywords matched without regard to case as plain prefixes, the rest of
// the line kept as the command's argument.
//
// Parsing is a pure function of the line. What the server remembers across
// commands (the friends-search cache, the requested audio devices) is the
// dispatcher's (api_dispatcher.h).
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "desktopapi/api_codes.h"

struct TApiCommand {
  int32_t nCode = eApiWhat;
  CString strA;               // the main argument, usually the rest of the line
  int32_t nB = eApiPropNone;  // a property or call value
  CString strC;               // the call id of SET CALL ... DTMF
};

TApiCommand ParseCommand(const CString& strLine);

// True when the keyword stands at the start of the text (case ignored); the
// text then loses the keyword and the one character after it, whatever it is.
bool MatchKeyword(CString& strText, const char* pszKeyword);
// Splits "<id> <property>" into the id and a property code 0..46, or 52
// when there is no property (the id is then left untouched).
int32_t ParseProperty(const CString& strText, CString& strId);
// Splits "<id> <value>" into the id and a call value 47..51, or 52.
int32_t ParseCallValue(const CString& strText, CString& strId);
