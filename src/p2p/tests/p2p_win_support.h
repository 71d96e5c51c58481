// What the Windows tests of the P2P layer share: the kernel's lock as a test
// plays it, waiting for a condition, loopback addresses.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <functional>
#include <string>

#include "afx/afxmt.h"
#include "p2p/p2p_lock.h"
#include "testkit/wait.h"

namespace p2ptest {

// A re-entrant lock with the interface the P2P layer takes.
class CTestLock : public IP2PLock {
 public:
  bool Lock(int32_t) override {
    m_lock.Lock();
    return true;
  }
  void Unlock() override { m_lock.Unlock(); }

 private:
  CCriticalSection m_lock;
};

// Polls the condition until it holds or the tests' deadline passes; the
// condition runs without any lock of the caller.
inline bool WaitUntil(const std::function<bool()>& fnDone, uint32_t nDeadlineMs = testkit::kDeadlineMs) {
  return testkit::WaitUntil(fnDone, nDeadlineMs);
}

inline sockaddr_in Address(const std::string& strAddress, uint16_t nPort) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(nPort);
  inet_pton(AF_INET, strAddress.c_str(), &address.sin_addr);
  return address;
}

}  // namespace p2ptest
