// One HTTP GET through WinINet with the system's proxy settings, as the
// DNS-over-HTTP lookups make it.
#pragma once

#include <windows.h>

#include <string>

struct THttpGetResult {
  // A failure of the session or the request itself: its error number and,
  // when the system has one, its message.
  bool bFailed = false;
  DWORD dwError = 0;
  std::string strErrorMessage;
  // The status code could not be read (dwError holds why).
  bool bNoStatus = false;
  DWORD dwStatus = 0;
  std::string strBody;
};

// GETs the URL with the agent name, bypassing and not filling the cache.
// Connecting, sending and receiving each give up after dwTimeoutMs.
void HttpGet(const char* pszAgent, const std::string& strUrl, DWORD dwTimeoutMs, THttpGetResult& result);

// "http://" in front of a URL that does not start with it (in any case).
std::string WithHttpScheme(const std::string& strUrl);
