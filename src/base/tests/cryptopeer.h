// The OpenSSL peer of the session-key tests (tools/cryptopeer), a Linux
// program that Wine starts like a Windows one. The test listens on a
// loopback port of its own, starts the peer with that port and talks to it
// over the one connection the peer makes.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cryptopeer {

using Bytes = std::vector<uint8_t>;

class CPeer {
 public:
  CPeer() = default;
  CPeer(const CPeer&) = delete;
  CPeer& operator=(const CPeer&) = delete;
  ~CPeer();

  // Starts the peer and waits for its connection; the error says why not.
  bool Start(std::string& error);

  // One request; false when the peer did not answer. bDone is its status,
  // and on refusal the reply holds its reason.
  bool Request(char cOp, const Bytes& payload, bool& bDone, Bytes& reply);

  // The peer's operations (see crypto_peer.cpp); each fails the current test
  // when the peer refuses or does not answer, and returns the reply.
  Bytes WrapSessionKeyFor(const Bytes& publicKeyOrText);
  Bytes GenerateKeyPair();
  void UnwrapSessionKey(const Bytes& simpleBlob);
  Bytes ApplyKeystream(uint32_t nOffset, const Bytes& data);

 private:
  Bytes Must(char cOp, const Bytes& payload);

  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_connection = INVALID_SOCKET;
  HANDLE m_hProcess = nullptr;
  bool m_bWinsock = false;
};

}  // namespace cryptopeer
