// The version-server check: one fixed-size request record over TCP to one
// of the operator's two version servers, after an ICMP echo probe of it; the
// server answers with a result code. Each exchange runs on a worker thread
// of its own that the caller waits for a given time; the worker's connect
// and receive are bounded by that time too, so a worker left behind ends
// soon after and frees what it holds.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/fileversion.h"
#include "base/identity.h"

namespace {

// The echo probe: 8 bytes of header, a zero byte, the tick count, and the
// values 32 to 63.
constexpr int kEchoBytes = 45;
constexpr int kEchoReplyBytes = 321;
constexpr DWORD kEchoWaitMs = 1000;
constexpr uint32_t kRequestLength = sizeof(TVersionRequest);
constexpr int kReplyBytes = 8;

// Identifier and sequence number of the probes, program-wide.
std::atomic<uint16_t> g_nEchoIdentifier{1};
std::atomic<uint16_t> g_nEchoSequence{1};

struct TCheckJob {
  CString strServer;
  WORD nPort = 0;
  DWORD dwTimeoutMs = 0;
  TVersionRequest request;
};

// The first IPv4 address of a host name.
bool Resolve(LPCTSTR pszHost, sockaddr_in& address) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* pResult = nullptr;
  if (getaddrinfo(pszHost, nullptr, &hints, &pResult) != 0 || !pResult) return false;
  address = *reinterpret_cast<const sockaddr_in*>(pResult->ai_addr);
  freeaddrinfo(pResult);
  return true;
}

// The Internet checksum (RFC 1071): the ones' complement of the ones'
// complement sum of the 16-bit words, an odd last byte padded with zero.
uint16_t InternetChecksum(const uint8_t* pData, int nLength) {
  uint32_t nSum = 0;
  for (int i = 0; i + 1 < nLength; i += 2) nSum += uint32_t(pData[i] << 8 | pData[i + 1]);
  if (nLength & 1) nSum += uint32_t(pData[nLength - 1] << 8);
  while (nSum >> 16) nSum = (nSum & 0xFFFF) + (nSum >> 16);
  return uint16_t(~nSum);
}

bool WaitReadable(SOCKET s, DWORD dwTimeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval timeout = {long(dwTimeoutMs / 1000), long(dwTimeoutMs % 1000) * 1000};
  return select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

// Sends one echo request to the host and waits up to a second for anything
// to arrive on the raw socket.
bool PingHost(LPCTSTR pszServer) {
  sockaddr_in address;
  if (!Resolve(pszServer, address)) return false;
  SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (s == INVALID_SOCKET) return false;
  uint8_t abProbe[kEchoBytes] = {8, 0};
  const uint16_t nIdentifier = g_nEchoIdentifier.fetch_add(1);
  const uint16_t nSequence = g_nEchoSequence.fetch_add(1);
  memcpy(abProbe + 4, &nIdentifier, 2);
  memcpy(abProbe + 6, &nSequence, 2);
  const DWORD dwTick = GetTickCount();
  memcpy(abProbe + 9, &dwTick, 4);
  for (int i = 13; i < kEchoBytes; ++i) abProbe[i] = uint8_t(32 + i - 13);
  const uint16_t nChecksum = InternetChecksum(abProbe, kEchoBytes);
  abProbe[2] = uint8_t(nChecksum >> 8);
  abProbe[3] = uint8_t(nChecksum);
  bool bAnswered = false;
  if (sendto(s, reinterpret_cast<const char*>(abProbe), kEchoBytes, 0, reinterpret_cast<sockaddr*>(&address),
             sizeof(address)) == kEchoBytes &&
      WaitReadable(s, kEchoWaitMs)) {
    char abReply[kEchoReplyBytes];
    bAnswered = recv(s, abReply, sizeof(abReply), 0) > 0;
  }
  closesocket(s);
  return bAnswered;
}

// Connects within the time-out.
bool ConnectWithin(SOCKET s, const sockaddr_in& address, DWORD dwTimeoutMs) {
  u_long nNonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nNonBlocking);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return false;
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval timeout = {long(dwTimeoutMs / 1000), long(dwTimeoutMs % 1000) * 1000};
  if (select(0, nullptr, &writable, &failed, &timeout) != 1 || !FD_ISSET(s, &writable)) return false;
  nNonBlocking = 0;
  ioctlsocket(s, FIONBIO, &nNonBlocking);
  return true;
}

// The TCP exchange: the length and the record in one send, one receive of
// the 8-byte reply. The result stays 1 unless exactly 8 bytes arrive.
int QueryVersionServer(const TCheckJob& job) {
  int nResult = eVersionCheckNoLink;
  sockaddr_in address;
  if (!Resolve(job.strServer, address)) return nResult;
  address.sin_port = htons(job.nPort);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return nResult;
  char abMessage[4 + kRequestLength];
  const uint32_t nLength = htonl(kRequestLength);
  memcpy(abMessage, &nLength, 4);
  memcpy(abMessage + 4, &job.request, kRequestLength);
  const DWORD dwTimeoutMs = job.dwTimeoutMs;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeoutMs), sizeof(dwTimeoutMs));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&dwTimeoutMs), sizeof(dwTimeoutMs));
  char abReply[kReplyBytes];
  if (ConnectWithin(s, address, dwTimeoutMs) && send(s, abMessage, sizeof(abMessage), 0) == int(sizeof(abMessage)) &&
      recv(s, abReply, sizeof(abReply), 0) == kReplyBytes) {
    uint32_t nCode;
    memcpy(&nCode, abReply + 4, 4);
    nResult = int(ntohl(nCode));
  }
  closesocket(s);
  return nResult;
}

// The worker: probe, then ask. It owns the job and its own use of the
// socket library, so it may outlive the caller's wait.
DWORD WINAPI VersionCheckThread(LPVOID pParameter) {
  TCheckJob* pJob = static_cast<TCheckJob*>(pParameter);
  int nResult = eVersionCheckNoLink;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(1, 1), &wsa) == 0) {
    if (PingHost(pJob->strServer)) nResult = QueryVersionServer(*pJob);
    WSACleanup();
  }
  delete pJob;
  return DWORD(nResult);
}

// Runs one exchange with the server and waits for it; false when the wait
// ran out.
bool AskServer(const CString& strServer, WORD nPort, DWORD dwWaitMs, const TVersionRequest& request, int& nResult) {
  TCheckJob* pJob = new (std::nothrow) TCheckJob;
  if (!pJob) return false;
  pJob->strServer = strServer;
  pJob->nPort = nPort;
  pJob->dwTimeoutMs = dwWaitMs;
  pJob->request = request;
  HANDLE hThread = CreateThread(nullptr, 0, VersionCheckThread, pJob, 0, nullptr);
  if (!hThread) {
    delete pJob;
    nResult = eVersionCheckNoLink;
    return true;
  }
  const bool bEnded = WaitForSingleObject(hThread, dwWaitMs) == WAIT_OBJECT_0;
  DWORD dwExitCode = DWORD(eVersionCheckUnknownError);
  if (bEnded && GetExitCodeThread(hThread, &dwExitCode)) nResult = int(dwExitCode);
  CloseHandle(hThread);
  return bEnded;
}

}  // namespace

const char* GetVersionCheckResultName(int nResult) {
  static const char* const kNames[] = {"OK",           "NOLINK",         "PARAMETERERROR", "REQUIREDVERSION",
                                       "WRONGVERSION", "UNKNOWNAPPLICATION", "UNKNOWNERROR", "GETSERVERERROR",
                                       "GETHOSTERROR", "NEWERVERSION"};
  if (nResult < 0 || nResult >= int(sizeof(kNames) / sizeof(kNames[0]))) return "UNKNOWN";
  return kNames[nResult];
}

bool CFileVersion::BuildVersionRequest(TVersionRequest& request, LPCTSTR pszCallerText,
                                       LPCTSTR pszApplicationName, DWORD dwCallerValue, LPCTSTR pszVersion) {
  const CString strApplication =
      pszApplicationName && *pszApplicationName ? CString(pszApplicationName) : GetStringValue("ProductName");
  int nMajor = 0, nMinor = 0, nBuild = 0;
  CString strVersion(pszVersion);
  strVersion.MakeLower();
  if (strVersion.IsEmpty() || sscanf(strVersion, "%d.%d build %d", &nMajor, &nMinor, &nBuild) != 3) {
    if (!GetProductVersion(nMajor, nMinor, nBuild) && !GetFileVersion(nMajor, nMinor, nBuild)) return false;
  }
  char szComputer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD dwComputer = sizeof(szComputer);
  if (!GetComputerNameA(szComputer, &dwComputer)) return SetError("GetComputerName", GetLastError());

  memset(&request, 0, sizeof(request));
  request.nRecordVersion = htons(uint16_t(m_dwRequestVersion));
  strncpy(request.szComputerName, szComputer, sizeof(request.szComputerName) - 1);
  strncpy(request.szApplicationName, strApplication, sizeof(request.szApplicationName) - 1);
  strncpy(request.szCallerText, pszCallerText ? pszCallerText : "", sizeof(request.szCallerText) - 1);
  request.nCallerValue = htonl(dwCallerValue);
  request.nMajor = htons(uint16_t(nMajor));
  request.nMinor = htons(uint16_t(nMinor));
  request.nBuild = htons(uint16_t(nBuild));
  return true;
}

int CFileVersion::CheckVersionServer(LPCTSTR pszCallerText, LPCTSTR pszApplicationName, DWORD dwCallerValue,
                                     LPCTSTR pszVersion, CString* pServerName, WORD nPort, DWORD dwWaitMs) {
  const CString astrServers[2] = {GetVersionServerName(0), GetVersionServerName(1)};
  srand(unsigned(time(nullptr)));
  const int nFirst = rand() % 2;

  WSADATA wsa;
  if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) return eVersionCheckNoSockets;
  int nResult = eVersionCheckUnknownError;
  TVersionRequest request;
  for (int nAttempt = 0; nAttempt < 2; ++nAttempt) {
    const CString& strServer = astrServers[(nFirst + nAttempt) % 2];
    if (pServerName) *pServerName = strServer;
    nResult = eVersionCheckUnknownError;
    if (!BuildVersionRequest(request, pszCallerText, pszApplicationName, dwCallerValue, pszVersion)) break;
    const bool bEnded = AskServer(strServer, nPort, dwWaitMs, request, nResult);
    if (!bEnded && nAttempt == 1) nResult = eVersionCheckNoLink;
    // The other server is asked when this one did not answer in time or
    // gave no usable answer.
    if (bEnded && nResult != eVersionCheckNoLink && nResult != eVersionCheckUnknownError) break;
  }
  WSACleanup();
  return nResult;
}
