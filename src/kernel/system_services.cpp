// The shell, windows, web and factory parts of the kernel's neighbours in
// the Windows build.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "kernel/system_services.h"

#include <iphlpapi.h>
#include <dpapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstring>

#include "base/fileversion.h"
#include "base/identity.h"
#include "base/winsysinfo.h"
#include "records/file_system.h"
#include "kernel/kernel_session_host.h"
#include "kernel/system_transport.h"
#include "net/http_get.h"

namespace {

// How long one web configuration request may take, in milliseconds; Fetch passes it to HttpGet.
constexpr DWORD kWebConfigTimeoutMs = 30000;
// Bounds the writer in SetErrorReportUserName: when the lock stays taken for 100 ms, the new name
// is dropped and the old one stays.
constexpr DWORD kReportUserWaitMs = 100;

// The tokens of a command line: blanks separate them, double quotes keep
// blanks inside one and are dropped.
std::vector<CString> CommandLineTokens(const char* pszLine) {
  std::vector<CString> tokens;
  CString strToken;
  bool bQuoted = false;
  // Kept apart from strToken's length so that a pair of quotes with nothing between them still
  // counts as a token. The line -a "" -b:"x y" gives three tokens: -a, an empty one, and -b:x y. A
  // quote that is never closed runs to the end of the line.
  bool bInToken = false;
  for (const char* p = pszLine; p && *p; ++p) {
    if (*p == '"') {
      bQuoted = !bQuoted;
      bInToken = true;
    } else if ((*p == ' ' || *p == '\t') && !bQuoted) {
      // In a run of blanks only the first one closes a token; the others find bInToken false and
      // add nothing.
      if (bInToken) tokens.push_back(strToken);
      strToken.Empty();
      bInToken = false;
    } else {
      strToken.AppendChar(*p);
      bInToken = true;
    }
  }
  if (bInToken) tokens.push_back(strToken);
  return tokens;
}

// The first adapter's record, or none; the caller frees it.
IP_ADAPTER_INFO* AdapterList() {
  ULONG nSize = 0;
  // The call without a buffer only asks for the size, so ERROR_BUFFER_OVERFLOW is the expected
  // answer here. Any other result, such as a machine without adapters, gives null.
  if (GetAdaptersInfo(nullptr, &nSize) != ERROR_BUFFER_OVERFLOW || nSize == 0) return nullptr;
  auto* pList = static_cast<IP_ADAPTER_INFO*>(malloc(nSize));
  // The list can grow between the two calls, which makes the second one fail; the buffer is then
  // freed and null returned, so callers never walk a half-filled list.
  if (pList && GetAdaptersInfo(pList, &nSize) != NO_ERROR) {
    free(pList);
    pList = nullptr;
  }
  return pList;
}

TKernelIdentity ProgramIdentity() {
  TKernelIdentity identity;
  identity.strDomain = GetProductDomain();
  identity.strClientUrl = GetClientUrl();
  identity.nProductInfo1 = GetProductInfoCode1();
  identity.nProductInfo2 = GetProductInfoCode2();
  identity.nWxxInfo = GetWxxInfoCode();
  CFileVersionST& version = *GetFileVersionST();
  int nMajor = 0, nMinor = 0, nBuild = 0;
  identity.bVersionKnown = version.GetProductVersion(nMajor, nMinor, nBuild);
  // Either the version fields and texts are filled or the error text and code are; bVersionKnown
  // tells which.
  if (identity.bVersionKnown) {
    identity.nMajor = nMajor;
    identity.nMinor = nMinor;
    identity.nBuild = nBuild;
    identity.strVersionText.Format("%d.%d build %d", nMajor, nMinor, nBuild);
    identity.strVersionValue = version.GetProductVersionText();
  } else {
    DWORD dwCode = 0;
    version.GetLastErrorText(identity.strVersionError, dwCode);
    identity.nVersionError = int32_t(dwCode);
  }
  return identity;
}

}  // namespace

bool GetKernelDataFolder(CString& strFolder) {
  char szPath[MAX_PATH];
  // The flag has the shell create the application-data folder itself; the product's folder below
  // it is made by EnsureFolder. strFolder stays untouched when this lookup fails, but is already
  // set when EnsureFolder fails, so only the result tells whether the folder can be used.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, szPath))) return false;
  strFolder = Zel::Calls::JoinPath(szPath, GetBrandProductName());
  return Zel::Calls::SystemFileSystem().EnsureFolder(strFolder);
}

CSystemKernelHost::CSystemKernelHost(const char* pszCommandLine) : m_identity(ProgramIdentity()) {
  const std::vector<CString> tokens = CommandLineTokens(pszCommandLine ? pszCommandLine : GetCommandLineA());
  for (const CString& strToken : tokens) {
    // The test for an empty token must come first: strchr also finds the terminating zero, so an
    // empty token would otherwise pass as a switch.
    if (strToken.IsEmpty() || std::strchr("-/+", strToken[0]) == nullptr) continue;
    const int nSeparator = strToken.FindOneOf(":=");
    TSwitch item;
    // Only the first separator splits. For "/Log:C:\x=1" it is at 4, so the name is the three
    // characters from 1, lowered to "log", and the value is "C:\x=1".
    item.strName = nSeparator < 0 ? strToken.Mid(1) : strToken.Mid(1, nSeparator - 1);
    item.strName.MakeLower();
    if (nSeparator >= 0) item.strValue = strToken.Mid(nSeparator + 1);
    m_switches.push_back(item);
  }
}

// The text goes in as an argument, not as the format, so percent signs in it are logged as they
// are.
void CSystemKernelHost::LogLine(const char* pszText) { m_log.Log("%s", pszText); }

bool CSystemKernelHost::GetSwitch(const char* pszName, CString* pValue) {
  // The first match wins: with "-a:1 -a:2" the value is 1. A switch without a separator yields an
  // empty value, and pValue is left alone when nothing matches.
  for (const TSwitch& item : m_switches) {
    if (item.strName.CompareNoCase(pszName) != 0) continue;
    if (pValue) *pValue = item.strValue;
    return true;
  }
  return false;
}

// The high bit means the key is down; the low bit is only the toggle state.
bool CSystemKernelHost::IsControlKeyDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

bool CSystemKernelHost::GetMacAddress(uint8_t abAddress[6]) {
  IP_ADAPTER_INFO* pList = AdapterList();
  bool bFound = false;
  for (IP_ADAPTER_INFO* p = pList; p && !bFound; p = p->Next) {
    // Takes the first Ethernet adapter in the list's order whose address fills exactly the
    // caller's six bytes.
    if (p->Type != MIB_IF_TYPE_ETHERNET || p->AddressLength != 6) continue;
    std::memcpy(abAddress, p->Address, 6);
    bFound = true;
  }
  free(pList);
  return bFound;
}

bool CSystemKernelHost::GetAdapterIpAddress(uint32_t& nAddress) {
  IP_ADAPTER_INFO* pList = AdapterList();
  bool bFound = false;
  if (pList) {
    const unsigned long nValue = inet_addr(pList->IpAddressList.IpAddress.String);
    if (nValue != INADDR_NONE && nValue != 0) {
      nAddress = uint32_t(nValue);
      bFound = true;
    }
  }
  free(pList);
  return bFound;
}

// The application shell sends error reports; until it exists, the report
// is written to the log.
void CSystemKernelHost::SendErrorReport(const CString& strTitle, const CString& strText) {
  m_log.Log(SEVERITY_MAJOR, "Error report: %s: %s", strTitle.GetString(), strText.GetString());
}

// The leading :: picks the global function; without it the method would call itself.
bool CSystemKernelHost::CreateGuidString(CString& strGuid) { return ::CreateGuidString(strGuid); }

void CSystemKernelHost::SetErrorReportUserName(const CString& strUserName) {
  if (!m_reportUserLock.Lock(kReportUserWaitMs)) return;
  m_strReportUser = strUserName;
  m_reportUserLock.Unlock();
}

CString CSystemKernelHost::GetErrorReportUserName() {
  CSingleLock lock(&m_reportUserLock, TRUE);
  return m_strReportUser;
}

// The shell's usage counters come with the shell.
void CSystemKernelHost::GetUsageCounters(uint32_t anCounters[12]) {
  for (int i = 0; i < 12; ++i) anCounters[i] = 0;
}

// The secret is padded to CryptoAPI's block and enciphered for this process
// only; its length goes in front.
std::string CSystemKernelHost::ProtectSecret(const CString& strSecret) {
  const DWORD nLength = DWORD(strSecret.GetLength());
  // Adding one block after the division always leaves at least one padding byte and never gives a
  // size of zero. With blocks of 16, a length of 5 gives 16, 16 gives 32 and 0 gives 16.
  const DWORD nPadded = (nLength / CRYPTPROTECTMEMORY_BLOCK_SIZE + 1) * CRYPTPROTECTMEMORY_BLOCK_SIZE;
  std::string strProtected(sizeof nLength + nPadded, '\0');
  std::memcpy(&strProtected[0], &nLength, sizeof nLength);
  std::memcpy(&strProtected[sizeof nLength], strSecret.GetString(), nLength);
  // Enciphers in place, so on failure the buffer still holds the plain secret and is wiped. The
  // empty result reads back through UnprotectSecret as an empty secret.
  if (!CryptProtectMemory(&strProtected[sizeof nLength], nPadded, CRYPTPROTECTMEMORY_SAME_PROCESS)) {
    SecureZeroMemory(&strProtected[0], strProtected.size());
    return std::string();
  }
  return strProtected;
}

CString CSystemKernelHost::UnprotectSecret(const std::string& strProtected) {
  DWORD nLength = 0;
  // Also covers the state before a password was ever stored, when the string is empty.
  if (strProtected.size() < sizeof nLength + CRYPTPROTECTMEMORY_BLOCK_SIZE) return CString();
  std::memcpy(&nLength, strProtected.data(), sizeof nLength);
  std::string strPlain(strProtected.begin() + sizeof nLength, strProtected.end());
  // The length is checked against the buffer before it is used to cut the secret out of the
  // padding. A failure here looks to the caller just like an empty secret.
  if (nLength > strPlain.size() ||
      !CryptUnprotectMemory(&strPlain[0], DWORD(strPlain.size()), CRYPTPROTECTMEMORY_SAME_PROCESS))
    return CString();
  CString strSecret(strPlain.data(), int(nLength));
  SecureZeroMemory(&strPlain[0], strPlain.size());
  return strSecret;
}

void CSystemKernelHost::SetAccountPassword(const CString& strPassword) {
  CSingleLock lock(&m_passwordLock, TRUE);
  m_accountPassword = ProtectSecret(strPassword);
}

CString CSystemKernelHost::GetAccountPassword() {
  CSingleLock lock(&m_passwordLock, TRUE);
  return UnprotectSecret(m_accountPassword);
}

bool CSystemKernelWindows::IsWindowOfThisProcess(TWindowHandle hWnd) {
  DWORD dwProcess = 0;
  // Handles of destroyed windows can be reused, so a live window is not enough: its owning process
  // is compared as well.
  return ::IsWindow(HWND(hWnd)) && GetWindowThreadProcessId(HWND(hWnd), &dwProcess) != 0 &&
         dwProcess == GetCurrentProcessId();
}

bool CSystemWebFetcher::Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) {
  THttpGetResult result;
  HttpGet("config request", strUrl.Std(), kWebConfigTimeoutMs, nullptr, result);
  // False means that no HTTP answer came, and the outputs stay untouched. An answer such as 404
  // still returns true, so the caller must look at nStatus.
  if (result.bFailed || result.bNoStatus) return false;
  nStatus = int32_t(result.dwStatus);
  strBody = std::move(result.strBody);
  return true;
}

std::unique_ptr<IKernelTransport> CSystemKernelFactory::CreateTransport() {
  return std::make_unique<CSystemTransport>();
}

std::unique_ptr<IKernelResolver> CSystemKernelFactory::CreateResolver() { return std::make_unique<CSystemResolver>(); }

std::unique_ptr<IKernelSessionKeys> CSystemKernelFactory::CreateSessionKeys() {
  return std::make_unique<CSystemSessionKeys>();
}

std::unique_ptr<IKernelSettings> CSystemKernelFactory::CreateSettings(CSyncObject* pKernelLock) {
  return std::make_unique<CSystemSettings>(pKernelLock);
}

CSystemKernelFactory::CSystemKernelFactory(const Zel::Calls::TUserFileServices& files, IKernelHost& host)
    : m_history(files), m_host(host) {}

// Defined here, where CKernelSessionHost is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CSystemKernelFactory::~CSystemKernelFactory() = default;

CKernelSessionHost* CSystemKernelFactory::SessionHost(CKernel& kernel) {
  // The host is bound to the kernel of the call that made it; later calls get the same host
  // whichever kernel they pass. When Create yields none, the next call tries again.
  if (!m_pSessions) m_pSessions = CKernelSessionHost::Create(kernel, m_host);
  return m_pSessions.get();
}

IP2PSessionObject* CSystemKernelFactory::CreateSession(CKernel* pKernel, TWindowHandle hWnd, uint32_t nMessage) {
  CKernelSessionHost* pSessions = pKernel ? SessionHost(*pKernel) : nullptr;
  return pSessions ? pSessions->NewSession(HWND(hWnd), UINT(nMessage)) : nullptr;
}

uint64_t CSystemKernelFactory::RandomSeed() {
  uint64_t nSeed = 0;
  HCRYPTPROV hProvider = 0;
  if (CryptAcquireContextA(&hProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    CryptGenRandom(hProvider, sizeof nSeed, reinterpret_cast<BYTE*>(&nSeed));
    CryptReleaseContext(hProvider, 0);
  }
  // Without the generator the clock still sets clients apart.
  if (nSeed == 0) nSeed = (uint64_t(GetTickCount()) << 32) ^ GetCurrentProcessId();
  return nSeed;
}

// m_files is filled only in the body, after m_factory is built, so the factory gets its own set
// from the lambda, with the folder function but no log function. m_host is declared before
// m_factory, which keeps a reference to it, and so is built earlier and destroyed later.
CSystemKernelServices::CSystemKernelServices(const char* pszCommandLine)
    : m_host(pszCommandLine), m_factory([] {
        Zel::Calls::TUserFileServices files;
        files.fnDataFolder = GetKernelDataFolder;
        return files;
      }(),
                                m_host) {
  m_files.fnDataFolder = GetKernelDataFolder;
  // Captures this, so copies of m_files must not be used for logging once this object is gone.
  m_files.fnLog = [this](const CString& strLine) { m_host.LogLine(strLine); };
}

// The pointers lead to this object's own members, while files is copied; nothing here passes
// ownership to the kernel.
TKernelServices CSystemKernelServices::Services() {
  TKernelServices services;
  services.pFactory = &m_factory;
  services.pWindows = &m_windows;
  services.pHost = &m_host;
  services.pWebFetcher = &m_web;
  services.files = m_files;
  return services;
}
