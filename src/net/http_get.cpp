#include "net/http_get.h"

#include <wininet.h>

namespace {

// The message of a WinINet error, without its trailing line break.
std::string InternetErrorMessage(DWORD dwError) {
  char szText[1024] = {};
  DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  GetModuleHandleA("wininet.dll"), dwError, 0, szText, sizeof szText, nullptr);
  if (dwLength == 0) {
    dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                              szText, sizeof szText, nullptr);
  }
  std::string str(szText, dwLength < sizeof szText ? dwLength : sizeof szText - 1);
  while (!str.empty() && (str.back() == '\r' || str.back() == '\n')) str.pop_back();
  return str;
}

void Fail(THttpGetResult& result) {
  result.bFailed = true;
  result.dwError = GetLastError();
  result.strErrorMessage = InternetErrorMessage(result.dwError);
}

}  // namespace

std::string WithHttpScheme(const std::string& strUrl) {
  if (strUrl.size() >= 7 && _strnicmp(strUrl.c_str(), "http://", 7) == 0) return strUrl;
  return "http://" + strUrl;
}

void HttpGet(const char* pszAgent, const std::string& strUrl, DWORD dwTimeoutMs, THttpGetResult& result) {
  result = THttpGetResult();
  HINTERNET hSession = InternetOpenA(pszAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (hSession == nullptr) {
    Fail(result);
    return;
  }
  for (DWORD dwOption : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    InternetSetOptionA(hSession, dwOption, &dwTimeoutMs, sizeof dwTimeoutMs);
  }
  const DWORD dwFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY;
  HINTERNET hRequest = InternetOpenUrlA(hSession, strUrl.c_str(), nullptr, 0, dwFlags, 1);
  if (hRequest == nullptr) {
    Fail(result);
    InternetCloseHandle(hSession);
    return;
  }
  DWORD dwStatus = 0;
  DWORD dwSize = sizeof dwStatus;
  if (!HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize, nullptr)) {
    result.bNoStatus = true;
    result.dwError = GetLastError();
  } else {
    result.dwStatus = dwStatus;
    if (dwStatus >= 200 && dwStatus <= 299) {
      char ab[4096];
      DWORD dwRead = 0;
      while (InternetReadFile(hRequest, ab, sizeof ab, &dwRead) && dwRead > 0) result.strBody.append(ab, dwRead);
    }
  }
  InternetCloseHandle(hRequest);
  InternetCloseHandle(hSession);
}
