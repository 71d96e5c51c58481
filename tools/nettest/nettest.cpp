#include "nettest/nettest.h"

#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nettest {

namespace {

std::string Env(const char* pszName) {
  const char* psz = std::getenv(pszName);
  return psz ? psz : "";
}

uint16_t EnvPort(const char* pszName) { return uint16_t(std::atoi(Env(pszName).c_str())); }

bool SendAll(SOCKET s, const char* p, size_t n) {
  while (n > 0) {
    const int nSent = send(s, p, int(n), 0);
    if (nSent <= 0) return false;
    p += nSent;
    n -= size_t(nSent);
  }
  return true;
}

}  // namespace

bool GetPeers(TPeers& peers) {
  peers.strSystemDns = Env("PHONARO_NET_SYSTEM_DNS");
  if (peers.strSystemDns.empty()) return false;
  peers.strOperatorDns = Env("PHONARO_NET_OPERATOR_DNS");
  peers.nHttpProxyPort = EnvPort("PHONARO_NET_HTTP_PROXY_PORT");
  peers.nHttpProxyAuthPort = EnvPort("PHONARO_NET_HTTP_PROXY_AUTH_PORT");
  peers.nSocksPort = EnvPort("PHONARO_NET_SOCKS_PORT");
  peers.nSocksAuthPort = EnvPort("PHONARO_NET_SOCKS_AUTH_PORT");
  peers.strUser = Env("PHONARO_NET_PROXY_USER");
  peers.strPassword = Env("PHONARO_NET_PROXY_PASSWORD");
  peers.strBlockedTarget = Env("PHONARO_NET_BLOCKED_TARGET");
  peers.bSystemDns = Env("PHONARO_NET_NO_SYSTEM_DNS").empty();
  return true;
}

std::string ReadPeerFile(const char* pszName) {
  // Wine shows the Unix root as drive Z:.
  std::string strPath = "Z:" + Env("PHONARO_NET_PEERS_DIR") + "/" + pszName;
  for (char& ch : strPath) {
    if (ch == '/') ch = '\\';
  }
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool CTestServer::Start(EMode eMode, const char* pszAddress, uint16_t nPort) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  m_eMode = eMode;
  m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_listener == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(nPort);
  inet_pton(AF_INET, pszAddress, &address.sin_addr);
  int nLength = sizeof address;
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, SOMAXCONN) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &nLength) != 0) {
    closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    return false;
  }
  m_nPort = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void CTestServer::SetHttpHandler(THttpHandler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handler = std::move(handler);
}

void CTestServer::SetScript(std::vector<TScriptStep> steps) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_script = std::move(steps);
}

void CTestServer::AcceptLoop() {
  for (;;) {
    SOCKET s = accept(m_listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    ++m_nAccepted;
    BOOL bNoDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bNoDelay), sizeof bNoDelay);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.push_back(s);
    m_threads.emplace_back([this, s] { Serve(s); });
  }
}

void CTestServer::Serve(SOCKET s) {
  if (m_eMode == eHttp) {
    ServeHttp(s);
    shutdown(s, SD_SEND);
    return;
  }
  std::string strPending;
  if (m_eMode == eScript && (!PlayScript(s, strPending) || !SendAll(s, strPending.data(), strPending.size()))) {
    shutdown(s, SD_SEND);
    return;
  }
  char ab[8192];
  for (;;) {
    const int n = recv(s, ab, sizeof ab, 0);
    if (n <= 0) break;
    m_nBytes += uint64_t(n);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.notify_all();
    }
    if ((m_eMode == eEcho || m_eMode == eScript) && !SendAll(s, ab, size_t(n))) break;
    if (m_eMode == eTrickle) {
      bool bSent = true;
      for (int i = 0; i < n && bSent; ++i) bSent = SendAll(s, ab + i, 1);
      if (!bSent) break;
    }
  }
  shutdown(s, SD_SEND);
}

bool CTestServer::PlayScript(SOCKET s, std::string& strPending) {
  std::vector<TScriptStep> steps;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    steps = m_script;
  }
  char ab[4096];
  for (const TScriptStep& step : steps) {
    for (;;) {
      size_t nRequest = step.nRequestBytes;
      if (nRequest == TScriptStep::kUpToEmptyLine) {
        const size_t nEnd = strPending.find("\r\n\r\n");
        nRequest = nEnd == std::string::npos ? nRequest : nEnd + 4;
      }
      if (nRequest <= strPending.size()) {
        strPending.erase(0, nRequest);
        break;
      }
      const int n = recv(s, ab, sizeof ab, 0);
      if (n <= 0) return false;
      m_nBytes += uint64_t(n);
      strPending.append(ab, size_t(n));
    }
    if (!SendAll(s, step.strAnswer.data(), step.strAnswer.size())) return false;
  }
  return true;
}

void CTestServer::ServeHttp(SOCKET s) {
  std::string strRequest;
  char ab[4096];
  while (strRequest.find("\r\n\r\n") == std::string::npos && strRequest.size() < 65536) {
    const int n = recv(s, ab, sizeof ab, 0);
    if (n <= 0) return;
    strRequest.append(ab, size_t(n));
  }
  // "GET <target> HTTP/1.1"
  const size_t nStart = strRequest.find(' ');
  const size_t nEnd = nStart == std::string::npos ? nStart : strRequest.find(' ', nStart + 1);
  if (nEnd == std::string::npos) return;
  const std::string strTarget = strRequest.substr(nStart + 1, nEnd - nStart - 1);
  THttpHandler handler;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(strTarget);
    handler = m_handler;
  }
  int nStatus = 404;
  std::string strBody;
  if (handler) handler(strTarget, nStatus, strBody);
  std::string strReply = "HTTP/1.1 " + std::to_string(nStatus) + (nStatus / 100 == 2 ? " OK" : " Error") +
                         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(strBody.size()) +
                         "\r\nConnection: close\r\n\r\n" + strBody;
  SendAll(s, strReply.data(), strReply.size());
}

bool CTestServer::WaitForBytes(uint64_t nBytes, int nTimeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_received.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_nBytes >= nBytes; });
}

std::vector<std::string> CTestServer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void CTestServer::DropConnections() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SOCKET s : m_sockets) shutdown(s, SD_BOTH);
}

void CTestServer::Stop() {
  if (m_listener == INVALID_SOCKET) return;
  closesocket(m_listener);
  if (m_acceptor.joinable()) m_acceptor.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SOCKET s : m_sockets) shutdown(s, SD_BOTH);
    threads.swap(m_threads);
  }
  for (std::thread& thread : threads) thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SOCKET s : m_sockets) closesocket(s);
  m_sockets.clear();
  m_listener = INVALID_SOCKET;
  WSACleanup();
}

}  // namespace nettest
