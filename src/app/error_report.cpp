/*
 * Builds an error report and posts it through WinINet. SendErrorReport formats the text and joins
 * the log tails on the calling thread, then gives ownership of a TReport to PostErrorReport, which
 * runs on that thread or on a detached one. There the client's facts become the query of the
 * requested object, while the text travels as the POST body. The user name and the heartbeat
 * source are set beforehand by other parts of the program, and the name is guarded by
 * g_userNameLock.
 */
#include <winsock2.h>

#include "app/error_report.h"

#include <wininet.h>

#include <cstdarg>
#include <memory>
#include <mutex>
#include <thread>

#include "app/log_tails.h"
#include "app/system_facts.h"
#include "base/fileversion.h"
#include "base/identity.h"
#include "base/registry.h"

namespace {

// Holds copies of the caller's strings, because a detached worker may still run after the caller's
// buffers are gone.
struct TReport {
  CString strAddress;
  CString strSubject;
  CString strText;
};

// A timed mutex, so that GatherErrorReportFacts can give up waiting when the holder never lets go.
std::timed_mutex g_userNameLock;
CString g_strReportUserName;
int (*g_pfnHeartbeatMs)() = nullptr;

// Host and port of a site address ("http://host:port"); port 80 unless given.
bool SplitSite(const CString& site, CString& host, INTERNET_PORT& nPort) {
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof(parts);
  char szHost[256] = {};
  parts.lpszHostName = szHost;
  parts.dwHostNameLength = sizeof(szHost);
  if (!InternetCrackUrlA(site, 0, 0, &parts)) return false;
  host = szHost;
  nPort = parts.nPort ? parts.nPort : INTERNET_DEFAULT_HTTP_PORT;
  return !host.IsEmpty();
}

void PostErrorReport(std::unique_ptr<TReport> report) {
  const TErrorReportQuery query = GatherErrorReportFacts(report->strAddress, report->strSubject);
  const CString object = BuildErrorReportObject(query);
  CString host;
  INTERNET_PORT nPort = INTERNET_DEFAULT_HTTP_PORT;
  if (!SplitSite(GetCommonUrl(), host, nPort)) return;
  HINTERNET hSession = InternetOpenA("Phonaro message", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!hSession) return;
  HINTERNET hConnection = InternetConnectA(hSession, host, nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  HINTERNET hRequest = hConnection ? HttpOpenRequestA(hConnection, "POST", "/" + object, nullptr, nullptr, nullptr,
                                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1)
                                   : nullptr;
  // The length leaves out the terminating null, so the body is exactly the text. The call also
  // succeeds when the server answers with an error page, hence the status query that follows.
  if (hRequest && HttpSendRequestA(hRequest, nullptr, 0, const_cast<char*>(report->strText.GetString()),
                                   DWORD(report->strText.GetLength()))) {
    DWORD nStatus = 0;
    DWORD nSize = sizeof(nStatus);
    if (HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &nStatus, &nSize, nullptr) &&
        nStatus >= 200 && nStatus <= 299) {
      char buffer[1024];
      DWORD nRead = 0;
      // Reads the reply to its end and drops it; the end is a successful read of zero bytes.
      while (InternetReadFile(hRequest, buffer, sizeof(buffer), &nRead) && nRead > 0) {
      }
    }
  }
  // Handles are closed from the request up to the session, the reverse of the order in which they
  // were opened.
  if (hRequest) InternetCloseHandle(hRequest);
  if (hConnection) InternetCloseHandle(hConnection);
  InternetCloseHandle(hSession);
}

}  // namespace

void SetReportUserName(LPCTSTR pszName) {
  std::lock_guard<std::timed_mutex> lock(g_userNameLock);
  g_strReportUserName = pszName;
}

void SetReportHeartbeatSource(int (*pfnHeartbeatMs)()) { g_pfnHeartbeatMs = pfnHeartbeatMs; }

TErrorReportQuery GatherErrorReportFacts(LPCTSTR pszAddress, LPCTSTR pszSubject) {
  TErrorReportQuery query;
  query.strSubject = pszSubject;
  query.strIp = GetLocalIpAddressText();
  query.strUser = GetUserNameText();
  query.strComputer = GetComputerNameText();
  query.strTime = CTime::GetCurrentTime().Format("%#c");
  query.nHeartbeatMs = g_pfnHeartbeatMs ? g_pfnHeartbeatMs() : 0;
  query.strAddress = pszAddress;
  CVersionNumber version;
  if (GetFileVersionST()->GetProductVersionNumber(version)) {
    query.bHasProductVersion = true;
    query.strProductVersion = version.Format();
    query.nMajor = version.GetMajor();
    query.nMinor = version.GetMinor();
    query.nBuild = version.GetBuild();
  }
  DWORD a = 0, b = 0, c = 0, d = 0;
  // a, b and c are used again by the next query, so the system's text must be formatted first. The
  // values 1, 2, 3, 4 give "1_2.3.4"; a failed query leaves its string empty.
  if (GetOsVersion(a, b, c, d)) query.strOs.Format("%lu_%lu.%lu.%lu", a, b, c, d);
  if (GetShellDocVersion(a, b, c)) query.strBrowser.Format("%lu.%lu.%lu", a, b, c);
  CTimeSpan upTime;
  if (GetSystemUpTime(upTime)) query.strUpTime = FormatUpTime(upTime);
  // Waits 100 ms at most. Without the lock neither name is filled in, and the rest of the facts
  // are still gathered.
  std::unique_lock<std::timed_mutex> lock(g_userNameLock, std::chrono::milliseconds(100));
  if (lock.owns_lock()) {
    // Only one of the two names is filled: the one set at run time, else the one stored in the
    // registry.
    if (!g_strReportUserName.IsEmpty())
      query.strReportUser = g_strReportUserName;
    else
      query.strProfileUser = RegGetString(
          HKEY_CURRENT_USER, "SOFTWARE\\" + GetBrandCompanyName() + "\\" + GetBrandProductName() + "\\Accounts",
          "Username", "");
    lock.unlock();
  }
  query.strProduct = GetBrandProductName();
  query.strDomain = GetProductDomain();
  query.strStartTime = GetProcessStartTime().Format("%Y-%m-%d %H:%M:%S");
  query.strClientUpTime = FormatUpTime(CTime::GetCurrentTime() - GetProcessStartTime());
  query.strMac = FormatMacAddress('-');
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) {
    // The division is done in whole numbers before the conversion, so 3,670,016 bytes (3.5 MB)
    // become 3.0.
    query.dTotalVirtualMb = double(memory.ullTotalVirtual / (1024 * 1024));
    query.dAvailableVirtualMb = double(memory.ullAvailVirtual / (1024 * 1024));
  }
  return query;
}

void SendErrorReport(bool bOnThread, bool bWithLogs, LPCTSTR pszAddress, LPCTSTR pszSubject, LPCTSTR pszFormat,
                     ...) {
  auto report = std::make_unique<TReport>();
  va_list args;
  va_start(args, pszFormat);
  report->strText.FormatV(pszFormat, args);
  va_end(args);
  // The tails are joined here and not on the worker, so they end with the lines known at the time
  // of the call.
  if (bWithLogs) {
    report->strText += "\r\n\r\nTrace:\r\n" + JoinLogTail(ELogTail::kTrace);
    report->strText += "\r\n\r\nLog:\r\n" + JoinLogTail(ELogTail::kLog);
  }
  report->strAddress = pszAddress;
  report->strSubject = pszSubject;
  // On this path the call returns only when the post has ended or failed.
  if (!bOnThread) {
    PostErrorReport(std::move(report));
    return;
  }
  std::thread(PostErrorReport, std::move(report)).detach();
}
