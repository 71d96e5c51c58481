// CLossPath: an emulated network path for benchmarks, between two network
// namespaces of the benchmark's own. Each namespace has a TUN device; a
// thread of this process carries every IP packet from one device to the
// other after a fixed delay, and an nftables rule in each namespace drops a
// random share of the packets that arrive. Real kernel sockets, UDP and
// TCP alike, run over it on equal terms. Needs root, the ip and nft
// commands and /dev/net/tun; Create says why when it cannot be made.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace Zel::Bench {

class CLossPath {
 public:
  enum ESide { eSideA = 0, eSideB = 1 };

  CLossPath() = default;
  CLossPath(const CLossPath&) = delete;
  CLossPath& operator=(const CLossPath&) = delete;
  ~CLossPath() { Destroy(); }

  // Makes the namespaces, devices and rules and starts the forwarding, with
  // the given one-way delay and no loss. False with strWhy on failure (what
  // was made is removed again).
  bool Create(uint32_t nDelayMs, std::string& strWhy);
  void Destroy();
  // The share of packets dropped on arrival, in each direction.
  bool SetLossPerMille(uint32_t nPerMille);

  // The side's address with the port.
  sockaddr_in SocketAddress(ESide eSide, uint16_t nPort) const;
  // A socket (socket(2) arguments) made inside the side's namespace; -1 on
  // failure.
  int OpenSocket(ESide eSide, int nType, int nProtocol);

 private:
  bool Run(const std::string& strCommand);
  void Forward();

  std::string m_astrNamespace[2];
  std::string m_astrDevice[2];
  int m_anTun[2] = {-1, -1};
  int m_nOwnNamespace = -1;
  uint32_t m_nDelayMs = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_forwarder;
  bool m_bCreated = false;
};

}  // namespace Zel::Bench
