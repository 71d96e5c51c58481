/*
 * Gathers facts about the machine and the build into a version request, fetches the reply over
 * HTTP and feeds it line by line to a reader that compares it with the program folder.
 * RequestLatestVersion is the shared core. One thread runs it once and hands the answer to a
 * window; another repeats it, using its wait on a stop event as the timer. Both pass no entry list
 * and so learn only whether something newer exists. With a list, each file to replace is also
 * probed for the form and size of its download.
 */
#include <winsock2.h>

#include "app/update_check.h"

#include <wininet.h>

#include <cstdlib>

#include "app/report_urls.h"
#include "app/system_facts.h"
#include "base/fileversion.h"
#include "base/identity.h"
#include "kernel/kernel_types.h"
#include "net/http_get.h"
#include "shell/langfile.h"
#include "shell/switches.h"

namespace {

constexpr DWORD kRequestTimeoutMs = 60000;

// A fact that cannot be read leaves its field as TVersionQuery initialises it, so a failed lookup
// never holds up the request.
TVersionQuery VersionQuery(unsigned nMode, LPCTSTR pszUserName) {
  TVersionQuery query;
  int nRequestVersion = 4;
  if (GetSwitchIntIn(CommandLineArguments(GetCommandLineA()), "rv", nRequestVersion)) query.nRequestVersion = nRequestVersion;
  query.strIp = GetLocalIpAddressText();
  query.strMac = FormatMacAddress(0);
  query.nMode = nMode;
  query.strUser = pszUserName;
  CVersionNumber version;
  if (GetFileVersionST()->GetProductVersionNumber(version)) {
    query.bHasProductVersion = true;
    query.nMajor = version.GetMajor();
    query.nMinor = version.GetMinor();
    query.nBuild = version.GetBuild();
  }
  query.strSpecialBuild = GetFileVersionST()->GetSpecialBuild();
  DWORD a = 0, b = 0, c = 0, d = 0;
  // The values 2, 10, 0 and 19045 give "2_10.0.19045". The text has to be made before the next
  // call reuses a, b and c.
  if (GetOsVersion(a, b, c, d)) query.strOs.Format("%lu_%lu.%lu.%lu", a, b, c, d);
  if (GetShellDocVersion(a, b, c)) query.strBrowser.Format("%lu.%lu.%lu", a, b, c);
  CTimeSpan upTime;
  if (GetSystemUpTime(upTime)) query.strUpTime = FormatUpTime(upTime);
  return query;
}

// One probe of a download: true when the server answers "200" with a
// length. The reply is closed without reading its body.
bool ProbeDownload(HINTERNET hSession, const CString& url, DWORD& nSize) {
  const HINTERNET hUrl = InternetOpenUrlA(hSession, url, nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 1);
  if (!hUrl) return false;
  char szStatus[32] = {};
  DWORD nLength = sizeof szStatus;
  bool bFound = HttpQueryInfoA(hUrl, HTTP_QUERY_STATUS_CODE, szStatus, &nLength, nullptr) &&
                CString(szStatus) == "200";
  // A reply without a Content-Length counts as no download even when the status is 200, and nSize
  // then keeps its old value.
  if (bFound) {
    char szSize[32] = {};
    // HttpQueryInfoA takes the buffer size in nLength and returns the text length in it, so it
    // must be set again before each query.
    nLength = sizeof szSize;
    bFound = HttpQueryInfoA(hUrl, HTTP_QUERY_CONTENT_LENGTH, szSize, &nLength, nullptr) != FALSE;
    if (bFound) nSize = DWORD(strtoul(szSize, nullptr, 10));
  }
  InternetCloseHandle(hUrl);
  return bFound;
}

}  // namespace

bool GetRemoteFileInfo(void* hSession, const CString& strDirectory, const CString& strName, DWORD& nSize, bool& bZip,
                       bool& bSetup, bool& bThird, CString& strError) {
  // Cleared up front because a hit on the plain form is reported by leaving all the flags false.
  bZip = bSetup = bThird = false;
  const CString site = GetClientUrl();
  if (ProbeDownload(hSession, BuildRemoteFileUrl(site, strDirectory, strName, ERemoteFileForm::kSetup), nSize)) {
    bSetup = true;
    return true;
  }
  if (ProbeDownload(hSession, BuildRemoteFileUrl(site, strDirectory, strName, ERemoteFileForm::kZip), nSize)) {
    bZip = true;
    return true;
  }
  if (ProbeDownload(hSession, BuildRemoteFileUrl(site, strDirectory, strName, ERemoteFileForm::kPlain), nSize))
    return true;
  strError.Empty();
  return false;
}

bool CProgramFolderFacts::FileExists(LPCTSTR pszName) {
  // The name is appended without a separator, so m_strFolder has to end with one. A directory of
  // that name counts as a missing file.
  const DWORD nAttributes = GetFileAttributesA(m_strFolder + pszName);
  return nAttributes != INVALID_FILE_ATTRIBUTES && !(nAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CProgramFolderFacts::ReadLanguageVersion(LPCTSTR pszName, int& nVersion) {
  CTranslationSet set;
  if (!set.LoadLanguageFile(m_strFolder + pszName)) return false;
  nVersion = set.GetLanguageVersion();
  return true;
}

bool CProgramFolderFacts::ReadFileVersion(LPCTSTR pszName, CVersionNumber& version) {
  CFileVersion file;
  return file.Load(m_strFolder + pszName) && file.GetProductVersionNumber(version);
}

uint32_t CProgramFolderFacts::ExecutableByteSum() { return GetExecutableByteSum(); }

// On a failed probe this returns false although bNewer is already true, and the entries found
// before it stay in the list. A failed request leaves bNewer false and the list untouched.
bool RequestLatestVersion(bool& bNewer, unsigned nMode, LPCTSTR pszUserName, std::vector<TUpdateEntry>* pEntries,
                          CString& strError) {
  bNewer = false;
  const CString url = BuildVersionRequestUrl(GetClientUrl(), VersionQuery(nMode, pszUserName));
  THttpGetResult result;
  HttpGet("version request", url.Std(), kRequestTimeoutMs, nullptr, result);
  if (result.bFailed || result.bNoStatus || result.dwStatus < 200 || result.dwStatus > 299) {
    strError = result.strErrorMessage.c_str();
    return false;
  }
  CProgramFolderFacts facts(GetProgramFolder());
  // The reader keeps a reference to the facts, so they must be declared first and outlive it.
  CUpdateReplyReader reader(facts);
  // The downloads of the files to replace are looked up for the live
  // update's list only.
  HINTERNET hSession = nullptr;
  if (pEntries) hSession = InternetOpenA("version request", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  bool bResult = true;
  size_t nStart = 0;
  const std::string& body = result.strBody;
  while (nStart < body.size()) {
    // Without a list the first newer file answers the question, and the rest of the body is not
    // read.
    if (reader.IsNewer() && !pEntries) break;
    size_t nEnd = body.find('\n', nStart);
    // The last line may lack its newline. With "a=1\r\nb=2" the first pass ends at 4 and continues
    // at 5; the second finds no newline, takes 8 as the end and moves nStart to 9, which stops the
    // loop.
    if (nEnd == std::string::npos) nEnd = body.size();
    std::string line = body.substr(nStart, nEnd - nStart);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    nStart = nEnd + 1;
    if (!reader.ReadLine(line.c_str()) || !pEntries) continue;
    TUpdateEntry entry = reader.LastEntry();
    // GetRemoteFileInfo empties the error text it is given, so it gets one of its own and strError
    // keeps its contents.
    CString strProbeError;
    // A deletion needs no download and skips the probe. A session that could not be opened fails
    // here like a file that was not found.
    if (!entry.bDelete && !(hSession && GetRemoteFileInfo(hSession, entry.strDirectory, entry.strName, entry.nSize,
                                                           entry.bZip, entry.bSetup, entry.bThird, strProbeError))) {
      strError += "Unable to get the size of one of the files that should be updated";
      bResult = false;
      break;
    }
    pEntries->push_back(entry);
  }
  if (hSession) InternetCloseHandle(hSession);
  bNewer = reader.IsNewer();
  return bResult;
}

namespace {

struct TVersionRequestJob {
  HWND hWnd;
  UINT nMessage;
  unsigned nMode;
  // Held by value, because the caller's string may be gone before the thread reads it.
  CString strUserName;
};

// Owns the job and frees it at the end. The answer belongs to the window once the message is
// accepted; on failure it carries only the error text, without the success flag.
DWORD WINAPI RunVersionRequest(void* pParameter) {
  TVersionRequestJob* pRequest = static_cast<TVersionRequestJob*>(pParameter);
  auto* pAnswer = new TCodeText;
  bool bNewer = false;
  if (RequestLatestVersion(bNewer, pRequest->nMode, pRequest->strUserName, nullptr, pAnswer->strText))
    pAnswer->nCode = IShellPort::kVersionAnswerSucceeded | (bNewer ? IShellPort::kVersionAnswerNewer : 0);
  // A window that is gone cannot take the answer: it is freed here.
  if (!SendNotifyMessageA(pRequest->hWnd, pRequest->nMessage, 0, reinterpret_cast<LPARAM>(pAnswer))) delete pAnswer;
  delete pRequest;
  return 0;
}

}  // namespace

HANDLE StartVersionRequest(HWND hWnd, UINT nMessage, unsigned nMode, const CString& strUserName) {
  auto* pRequest = new TVersionRequestJob{hWnd, nMessage, nMode, strUserName};
  const HANDLE hThread = CreateThread(nullptr, 0, RunVersionRequest, pRequest, 0, nullptr);
  // Only a thread that started takes over the job.
  if (!hThread) delete pRequest;
  return hThread;
}

// An auto-reset event: the signal stays set until one wait takes it, so a stop requested during an
// HTTP request is seen at the next wait.
CUpdateCheckThread::CUpdateCheckThread() : m_hStop(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CUpdateCheckThread::~CUpdateCheckThread() {
  Stop();
  if (m_hStop) CloseHandle(m_hStop);
}

void CUpdateCheckThread::Start(HWND hWnd, UINT nMessage, std::function<CString()> fnUserName, DWORD nFirstWaitMs) {
  // The thread reads the members below without a lock, so an earlier one must have ended before
  // they change.
  Stop();
  m_hWnd = hWnd;
  m_nMessage = nMessage;
  m_fnUserName = std::move(fnUserName);
  m_nFirstWaitMs = nFirstWaitMs;
  // A signal left over from before would end the new thread's first wait at once.
  ResetEvent(m_hStop);
  m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

// Must not be called on the check's own thread, which would then wait for itself. For the same
// reason fnUserName must not depend on the thread that is waiting here.
void CUpdateCheckThread::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hStop);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

DWORD WINAPI CUpdateCheckThread::Run(void* pThis) {
  auto* pSelf = static_cast<CUpdateCheckThread*>(pThis);
  // The Microsoft runtime keeps the state of rand for each thread, so the seed has to be set on
  // this one.
  srand(GetTickCount());
  int nLowerSeconds = 3600;
  int nUpperSeconds = 86400;
  GetUpdateCheckIntervals(nLowerSeconds, nUpperSeconds);
  DWORD nWaitMs = pSelf->m_nFirstWaitMs;
  // A timeout means the next request is due; the stop signal or a failed wait ends the loop.
  while (WaitForSingleObject(pSelf->m_hStop, nWaitMs) == WAIT_TIMEOUT) {
    bool bNewer = false;
    CString strError;
    const CString user = pSelf->m_fnUserName ? pSelf->m_fnUserName() : CString();
    // SendNotifyMessageA does not wait for a window of another thread, so that thread can sit in
    // Stop without a deadlock.
    if (RequestLatestVersion(bNewer, 1, user, nullptr, strError) && bNewer)
      SendNotifyMessageA(pSelf->m_hWnd, pSelf->m_nMessage, 0, 0);
    // The range is at least 1, which keeps the remainder defined when the bounds are equal or
    // reversed. As rand ends at 32767 here, bounds of 3600 and 86400 give at most 3600 + 32767 =
    // 36367 seconds, about ten hours.
    const int nRange = nUpperSeconds > nLowerSeconds ? nUpperSeconds - nLowerSeconds : 1;
    nWaitMs = DWORD(nLowerSeconds + rand() % nRange) * 1000;
  }
  return 0;
}
