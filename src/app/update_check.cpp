#include <winsock2.h>

#include "app/update_check.h"

#include <cstdlib>

#include "app/report_urls.h"
#include "app/system_facts.h"
#include "base/fileversion.h"
#include "base/identity.h"
#include "net/http_get.h"
#include "shell/langfile.h"
#include "shell/switches.h"

namespace {

constexpr DWORD kRequestTimeoutMs = 60000;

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
  if (GetOsVersion(a, b, c, d)) query.strOs.Format("%lu_%lu.%lu.%lu", a, b, c, d);
  if (GetShellDocVersion(a, b, c)) query.strBrowser.Format("%lu.%lu.%lu", a, b, c);
  CTimeSpan upTime;
  if (GetSystemUpTime(upTime)) query.strUpTime = FormatUpTime(upTime);
  return query;
}

}  // namespace

bool CProgramFolderFacts::FileExists(LPCTSTR pszName) {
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
  CUpdateReplyReader reader(facts);
  size_t nStart = 0;
  const std::string& body = result.strBody;
  while (nStart < body.size()) {
    if (reader.IsNewer() && !pEntries) break;
    size_t nEnd = body.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = body.size();
    std::string line = body.substr(nStart, nEnd - nStart);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    nStart = nEnd + 1;
    if (reader.ReadLine(line.c_str()) && pEntries) pEntries->push_back(reader.LastEntry());
  }
  bNewer = reader.IsNewer();
  return true;
}

CUpdateCheckThread::CUpdateCheckThread() : m_hStop(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CUpdateCheckThread::~CUpdateCheckThread() {
  Stop();
  if (m_hStop) CloseHandle(m_hStop);
}

void CUpdateCheckThread::Start(HWND hWnd, UINT nMessage, CString (*pfnUserName)(), DWORD nFirstWaitMs) {
  Stop();
  m_hWnd = hWnd;
  m_nMessage = nMessage;
  m_pfnUserName = pfnUserName;
  m_nFirstWaitMs = nFirstWaitMs;
  ResetEvent(m_hStop);
  m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

void CUpdateCheckThread::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hStop);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

DWORD WINAPI CUpdateCheckThread::Run(void* pThis) {
  auto* pSelf = static_cast<CUpdateCheckThread*>(pThis);
  srand(GetTickCount());
  int nLowerSeconds = 3600;
  int nUpperSeconds = 86400;
  GetUpdateCheckIntervals(nLowerSeconds, nUpperSeconds);
  DWORD nWaitMs = pSelf->m_nFirstWaitMs;
  while (WaitForSingleObject(pSelf->m_hStop, nWaitMs) == WAIT_TIMEOUT) {
    bool bNewer = false;
    CString strError;
    const CString user = pSelf->m_pfnUserName ? pSelf->m_pfnUserName() : CString();
    if (RequestLatestVersion(bNewer, 1, user, nullptr, strError) && bNewer)
      SendNotifyMessageA(pSelf->m_hWnd, pSelf->m_nMessage, 0, 0);
    const int nRange = nUpperSeconds > nLowerSeconds ? nUpperSeconds - nLowerSeconds : 1;
    nWaitMs = DWORD(nLowerSeconds + rand() % nRange) * 1000;
  }
  return 0;
}
