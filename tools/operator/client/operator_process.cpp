#include "operator/client/operator_process.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <sstream>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace loopoperator {

namespace {

bool SendAll(SOCKET s, const std::string& str) {
  const char* p = str.data();
  size_t n = str.size();
  while (n > 0) {
    const int nSent = send(s, p, int(n), 0);
    if (nSent <= 0) return false;
    p += nSent;
    n -= size_t(nSent);
  }
  return true;
}

}  // namespace

COperatorProcess::~COperatorProcess() { Close(); }

void COperatorProcess::Close() {
  if (m_control != INVALID_SOCKET) {
    closesocket(m_control);  // the operator ends when its control connection does
    m_control = INVALID_SOCKET;
  }
  if (m_listener != INVALID_SOCKET) {
    closesocket(m_listener);
    m_listener = INVALID_SOCKET;
  }
  if (m_hProcess != nullptr) {
    if (WaitForSingleObject(m_hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(m_hProcess, 1);
    CloseHandle(m_hProcess);
    m_hProcess = nullptr;
  }
  if (m_bWinsock) WSACleanup();
  m_bWinsock = false;
}

bool COperatorProcess::Start(const TOperatorOptions& options, std::string& strError) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    strError = "WSAStartup failed";
    return false;
  }
  m_bWinsock = true;
  srand(unsigned(GetTickCount() ^ (GetCurrentProcessId() << 8)));
  // Two addresses of this run's own: the server's and the media side's.
  for (int nTry = 0; nTry < 5; ++nTry) {
    const std::string strPrefix = "127." + std::to_string(2 + rand() % 250) + "." + std::to_string(rand() % 256) + ".";
    const int nLast = 2 + 2 * (rand() % 120);
    if (Launch(options, strPrefix + std::to_string(nLast), strPrefix + std::to_string(nLast + 1), strError)) return true;
  }
  return false;
}

bool COperatorProcess::Launch(const TOperatorOptions& options, const std::string& strServer,
                              const std::string& strMedia, std::string& strError) {
  if (m_listener == INVALID_SOCKET) {
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 1) != 0) {
      strError = "cannot listen on loopback";
      return false;
    }
  }
  sockaddr_in bound = {};
  int nBound = sizeof(bound);
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &nBound);
  const std::string strPath = testkit::ModuleDirectory() + "phonaro_operator";
  std::string strCommand = "phonaro_operator --address " + strServer + " --media-address " + strMedia +
                           " --control 127.0.0.1:" + std::to_string(ntohs(bound.sin_port)) +
                           " --seed " + std::to_string(options.nSeed);
  if (!options.bDirectTcp) strCommand += " --tcp-port off";
  // To follow a test's link from the operator's side: its log, with times
  // and the SAR layer's trace, goes to <PHONARO_OPERATOR_LOG>.<server address>.
  const char* pszLog = getenv("PHONARO_OPERATOR_LOG");
  if (pszLog != nullptr) strCommand += std::string(" --log ") + pszLog + "." + strServer;
  STARTUPINFOA si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(strPath.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    strError = "cannot start " + strPath;
    return false;
  }
  // Wine starts the operator, a program of the host, without a Windows
  // process: it gives no process handle, and what it leaves in the thread
  // field is no handle of ours. Closing that number closed whichever handle
  // of this process had it, once the cached key of HKEY_CURRENT_USER, so
  // every later registry call of the test failed.
  if (pi.hProcess) CloseHandle(pi.hThread);
  // Wait for its connection while it lives (it ends at once when an
  // address is taken).
  for (int nWait = 0; nWait < 600 && m_control == INVALID_SOCKET; ++nWait) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_listener, &readable);
    timeval timeout = {0, 100000};
    if (select(0, &readable, nullptr, nullptr, &timeout) == 1) {
      m_control = accept(m_listener, nullptr, nullptr);
    } else if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
      break;
    }
  }
  if (m_control == INVALID_SOCKET) {
    CloseHandle(pi.hProcess);
    strError = "the operator did not start on " + strServer;
    return false;
  }
  m_hProcess = pi.hProcess;
  const DWORD dwTimeoutMs = 60000;
  setsockopt(m_control, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeoutMs), sizeof(dwTimeoutMs));
  std::string strHello;
  if (!Ok("hello", &strHello) || (pszLog != nullptr && !Ok("trace on"))) {
    strError = "the operator did not answer";
    return false;
  }
  std::istringstream words(strHello);
  for (std::string strWord; words >> strWord;) {
    const size_t nEquals = strWord.find('=');
    if (nEquals == std::string::npos) continue;
    const std::string strName = strWord.substr(0, nEquals), strValue = strWord.substr(nEquals + 1);
    if (strName == "udp") m_nUdpPort = uint16_t(std::stoul(strValue));
    if (strName == "door") m_nDoorPort = uint16_t(std::stoul(strValue));
    if (strName == "zstun") m_nZStunPort = uint16_t(std::stoul(strValue));
    if (strName == "http") m_nHttpPort = uint16_t(std::stoul(strValue));
  }
  m_strServer = strServer;
  m_strMedia = strMedia;
  return true;
}

bool COperatorProcess::ReadLine(std::string& strLine) {
  for (;;) {
    const size_t nEnd = m_strPending.find('\n');
    if (nEnd != std::string::npos) {
      strLine = m_strPending.substr(0, nEnd);
      m_strPending.erase(0, nEnd + 1);
      return true;
    }
    char abBuffer[4096];
    const int n = recv(m_control, abBuffer, sizeof(abBuffer), 0);
    if (n <= 0) return false;
    m_strPending.append(abBuffer, size_t(n));
  }
}

bool COperatorProcess::Command(const std::string& strLine, std::vector<std::string>& reply) {
  reply.clear();
  if (m_control == INVALID_SOCKET || !SendAll(m_control, strLine + "\n")) return false;
  for (std::string str; ReadLine(str);) {
    reply.push_back(str);
    if (str.rfind("ok", 0) == 0 || str.rfind("error", 0) == 0) return true;
  }
  return false;
}

bool COperatorProcess::Ok(const std::string& strLine, std::string* pRest) {
  std::vector<std::string> reply;
  if (!Command(strLine, reply) || reply.empty() || reply.back().rfind("ok", 0) != 0) return false;
  if (pRest != nullptr) *pRest = reply.back().size() > 3 ? reply.back().substr(3) : "";
  return true;
}

void COperatorProcess::FetchLog() {
  std::vector<std::string> reply;
  if (!Command("log " + std::to_string(m_log.size()), reply)) return;
  for (const std::string& str : reply)
    if (str.rfind("L ", 0) == 0) m_log.push_back(str.substr(2));
}

const std::vector<std::string>& COperatorProcess::Log() {
  FetchLog();
  return m_log;
}

bool COperatorProcess::WaitForLog(const std::vector<std::string>& texts, uint32_t nDeadlineMs) {
  const DWORD dwStart = GetTickCount();
  for (size_t nChecked = 0;;) {
    FetchLog();
    for (; nChecked < m_log.size(); ++nChecked) {
      bool bAll = true;
      for (const std::string& strText : texts) bAll = bAll && m_log[nChecked].find(strText) != std::string::npos;
      if (bAll) return true;
    }
    if (GetTickCount() - dwStart > nDeadlineMs || testkit::g_bWaitsAbandoned) return false;
    Sleep(20);
  }
}

}  // namespace loopoperator
