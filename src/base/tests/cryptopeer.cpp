/*
 * Drives the peer program over one loopback connection. Start listens, launches the peer with the
 * port number and accepts its connection, and it must succeed before any request. Each operation
 * goes through Must to Request, which sends one frame and blocks until the whole reply is in. Must
 * turns a failed exchange or a refusal into a test failure. The destructor tells the peer to quit
 * and gives back whatever Start had acquired, even after Start failed halfway.
 */
#include "cryptopeer.h"

#include <gtest/gtest.h>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace cryptopeer {

namespace {

bool SendAll(SOCKET s, const void* p, size_t n) {
  const char* pBytes = static_cast<const char*>(p);
  while (n > 0) {
    // send may take fewer bytes than offered, so the loop goes on from where it stopped.
    const int nSent = send(s, pBytes, int(n), 0);
    if (nSent <= 0) return false;
    pBytes += nSent;
    n -= size_t(nSent);
  }
  return true;
}

bool ReceiveAll(SOCKET s, void* p, size_t n) {
  char* pBytes = static_cast<char*>(p);
  while (n > 0) {
    const int nGot = recv(s, pBytes, int(n), 0);
    // 0 means that the peer closed the connection, a negative value an error or a timeout; either
    // way the block is incomplete.
    if (nGot <= 0) return false;
    pBytes += nGot;
    n -= size_t(nGot);
  }
  return true;
}

}  // namespace

CPeer::~CPeer() {
  if (m_connection != INVALID_SOCKET) {
    // A quit request is a frame with an empty payload; its result is ignored, as the peer may be
    // gone already.
    const char abQuit[5] = {'Q', 0, 0, 0, 0};
    SendAll(m_connection, abQuit, sizeof(abQuit));
    closesocket(m_connection);
  }
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  if (m_hProcess) {
    // The connection is closed before this wait, and the wait is bounded, so a peer that hangs
    // cannot block the test run forever.
    WaitForSingleObject(m_hProcess, testkit::kDeadlineMs);
    CloseHandle(m_hProcess);
  }
  // Comes last because the socket calls above need Winsock.
  if (m_bWinsock) WSACleanup();
}

bool CPeer::Start(std::string& error) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    error = "WSAStartup failed";
    return false;
  }
  m_bWinsock = true;
  m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left 0, so bind picks a free one and getsockname reads it back for the command
  // line.
  int nAddr = sizeof(addr);
  if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(m_listener, 1) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &nAddr) != 0) {
    error = "cannot listen on loopback";
    return false;
  }
  const std::string path = testkit::ModuleDirectory() + "crypto_peer";
  std::string commandLine = "crypto_peer " + std::to_string(ntohs(addr.sin_port));
  STARTUPINFOA si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = "cannot start " + path;
    return false;
  }
  // Wine starts a program of the host without a Windows process: no process
  // handle, and a thread field that is no handle of ours to close.
  if (pi.hProcess) CloseHandle(pi.hThread);
  m_hProcess = pi.hProcess;

  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(m_listener, &readable);
  timeval timeout = {20, 0};
  // Waiting here first keeps accept from blocking forever when the peer never connects. Winsock
  // ignores the first argument.
  if (select(0, &readable, nullptr, nullptr, &timeout) != 1) {
    error = "the peer did not connect";
    return false;
  }
  m_connection = accept(m_listener, nullptr, nullptr);
  if (m_connection == INVALID_SOCKET) {
    error = "accept failed";
    return false;
  }
  const DWORD dwTimeoutMs = testkit::kDeadlineMs;
  setsockopt(m_connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeoutMs),
             sizeof(dwTimeoutMs));
  return true;
}

bool CPeer::Request(char cOp, const Bytes& payload, bool& bDone, Bytes& reply) {
  // A frame is one operation byte, a four-byte length in network order and the payload; 300 bytes
  // give the length 00 00 01 2C. A reply has the same form, with a status byte in front where 0
  // means done.
  uint8_t abHead[5] = {uint8_t(cOp)};
  const u_long nLength = htonl(u_long(payload.size()));
  memcpy(abHead + 1, &nLength, 4);
  if (!SendAll(m_connection, abHead, 5) || !SendAll(m_connection, payload.data(), payload.size()) ||
      !ReceiveAll(m_connection, abHead, 5))
    return false;
  u_long nReply;
  memcpy(&nReply, abHead + 1, 4);
  reply.assign(ntohl(nReply), 0);
  bDone = abHead[0] == 0;
  // An empty reply needs no further read and counts as received.
  return ReceiveAll(m_connection, reply.data(), reply.size());
}

Bytes CPeer::Must(char cOp, const Bytes& payload) {
  bool bDone = false;
  Bytes reply;
  if (!Request(cOp, payload, bDone, reply)) {
    // The failure is not fatal: the test goes on with an empty result.
    ADD_FAILURE() << "the peer did not answer '" << cOp << "'";
    return {};
  }
  if (!bDone) ADD_FAILURE() << "the peer refused '" << cOp << "': " << std::string(reply.begin(), reply.end());
  return bDone ? reply : Bytes();
}

Bytes CPeer::WrapSessionKeyFor(const Bytes& publicKeyOrText) { return Must('W', publicKeyOrText); }

Bytes CPeer::GenerateKeyPair() { return Must('G', {}); }

void CPeer::UnwrapSessionKey(const Bytes& simpleBlob) { Must('U', simpleBlob); }

Bytes CPeer::ApplyKeystream(uint32_t nOffset, const Bytes& data) {
  // The offset leads the payload, high byte first: 258 becomes 00 00 01 02.
  Bytes payload = {uint8_t(nOffset >> 24), uint8_t(nOffset >> 16), uint8_t(nOffset >> 8), uint8_t(nOffset)};
  payload.insert(payload.end(), data.begin(), data.end());
  return Must('X', payload);
}

}  // namespace cryptopeer
