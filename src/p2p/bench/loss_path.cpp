#include "loss_path.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace Zel::Bench {

namespace {

// 10.201.0.1 (side A) and 10.201.0.2 (side B), point to point.
const char* const kAddressText[2] = {"10.201.0.1", "10.201.0.2"};

uint64_t NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

struct TPacket {
  uint64_t nDueMs;
  std::vector<uint8_t> bytes;
};

}  // namespace

bool CLossPath::Run(const std::string& strCommand) {
  return std::system((strCommand + " >/dev/null 2>&1").c_str()) == 0;
}

bool CLossPath::Create(uint32_t nDelayMs, std::string& strWhy) {
  Destroy();
  m_nDelayMs = nDelayMs;
  if (geteuid() != 0) {
    strWhy = "not running as root";
    return false;
  }
  if (!Run("command -v ip") || !Run("command -v nft")) {
    strWhy = "the ip or nft command is missing";
    return false;
  }
  m_nOwnNamespace = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (m_nOwnNamespace < 0) {
    strWhy = "cannot open this process's network namespace";
    return false;
  }
  const std::string strPid = std::to_string(getpid());
  m_bCreated = true;
  for (int nSide = 0; nSide < 2; ++nSide) {
    const char chSide = nSide == 0 ? 'a' : 'b';
    m_astrNamespace[nSide] = std::string("phonaro-bench-") + chSide + "-" + strPid;
    m_astrDevice[nSide] = std::string("pbt") + chSide;
    const std::string& strNs = m_astrNamespace[nSide];
    if (!Run("ip netns add " + strNs)) {
      strWhy = "ip netns add failed";
      m_astrNamespace[nSide].clear();
      Destroy();
      return false;
    }
    // The device is made in the namespace the thread is in.
    const int nNs = open(("/var/run/netns/" + strNs).c_str(), O_RDONLY | O_CLOEXEC);
    if (nNs < 0 || setns(nNs, CLONE_NEWNET) != 0) {
      if (nNs >= 0) close(nNs);
      strWhy = "cannot enter the namespace";
      Destroy();
      return false;
    }
    close(nNs);
    m_anTun[nSide] = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    ifreq request = {};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, m_astrDevice[nSide].c_str(), IFNAMSIZ - 1);
    const bool bTun = m_anTun[nSide] >= 0 && ioctl(m_anTun[nSide], TUNSETIFF, &request) == 0;
    setns(m_nOwnNamespace, CLONE_NEWNET);
    if (!bTun) {
      strWhy = "cannot make a TUN device";
      Destroy();
      return false;
    }
    const std::string strDev = m_astrDevice[nSide];
    const bool bUp =
        Run("ip -n " + strNs + " link set lo up") &&
        Run("ip -n " + strNs + " addr add " + kAddressText[nSide] + " peer " + kAddressText[1 - nSide] + " dev " +
            strDev) &&
        Run("ip -n " + strNs + " link set " + strDev + " up") &&
        Run("ip netns exec " + strNs +
            " nft 'add table inet phonaro_bench; add chain inet phonaro_bench input "
            "{ type filter hook input priority 0; }'");
    if (!bUp) {
      strWhy = "cannot set up the device or the nftables table";
      Destroy();
      return false;
    }
  }
  m_bStop = false;
  m_forwarder = std::thread(&CLossPath::Forward, this);
  return true;
}

void CLossPath::Destroy() {
  if (m_forwarder.joinable()) {
    m_bStop = true;
    m_forwarder.join();
  }
  for (int nSide = 0; nSide < 2; ++nSide) {
    if (m_anTun[nSide] >= 0) close(m_anTun[nSide]);
    m_anTun[nSide] = -1;
    if (!m_astrNamespace[nSide].empty()) Run("ip netns del " + m_astrNamespace[nSide]);
    m_astrNamespace[nSide].clear();
  }
  if (m_nOwnNamespace >= 0) close(m_nOwnNamespace);
  m_nOwnNamespace = -1;
  m_bCreated = false;
}

bool CLossPath::SetLossPerMille(uint32_t nPerMille) {
  if (!m_bCreated) return false;
  bool bOk = true;
  for (int nSide = 0; nSide < 2; ++nSide) {
    std::string strRules = "flush chain inet phonaro_bench input";
    if (nPerMille > 0)
      strRules += "; add rule inet phonaro_bench input iifname " + m_astrDevice[nSide] +
                  " numgen random mod 1000 < " + std::to_string(nPerMille) + " drop";
    bOk &= Run("ip netns exec " + m_astrNamespace[nSide] + " nft '" + strRules + "'");
  }
  return bOk;
}

sockaddr_in CLossPath::SocketAddress(ESide eSide, uint16_t nPort) const {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, kAddressText[eSide], &address.sin_addr);
  address.sin_port = htons(nPort);
  return address;
}

int CLossPath::OpenSocket(ESide eSide, int nType, int nProtocol) {
  if (!m_bCreated) return -1;
  const int nNs = open(("/var/run/netns/" + m_astrNamespace[eSide]).c_str(), O_RDONLY | O_CLOEXEC);
  if (nNs < 0) return -1;
  int nSocket = -1;
  if (setns(nNs, CLONE_NEWNET) == 0) {
    nSocket = socket(AF_INET, nType | SOCK_CLOEXEC, nProtocol);
    setns(m_nOwnNamespace, CLONE_NEWNET);
  }
  close(nNs);
  return nSocket;
}

// Packets wait in arrival order: with one fixed delay that is also the
// order they fall due.
void CLossPath::Forward() {
  std::deque<TPacket> queues[2];  // by the side they go to
  std::vector<uint8_t> buffer(65536);
  while (!m_bStop) {
    uint64_t nNow = NowMs();
    for (int nTo = 0; nTo < 2; ++nTo) {
      while (!queues[nTo].empty() && queues[nTo].front().nDueMs <= nNow) {
        const std::vector<uint8_t>& bytes = queues[nTo].front().bytes;
        if (write(m_anTun[nTo], bytes.data(), bytes.size()) < 0) {
          // A full device queue loses the packet, as a full link would.
        }
        queues[nTo].pop_front();
      }
    }
    int nTimeoutMs = 5;
    for (const auto& queue : queues) {
      if (!queue.empty()) {
        const int64_t nWait = int64_t(queue.front().nDueMs) - int64_t(nNow);
        if (nWait < nTimeoutMs) nTimeoutMs = nWait < 0 ? 0 : int(nWait);
      }
    }
    pollfd fds[2] = {{m_anTun[0], POLLIN, 0}, {m_anTun[1], POLLIN, 0}};
    if (poll(fds, 2, nTimeoutMs) <= 0) continue;
    nNow = NowMs();
    for (int nFrom = 0; nFrom < 2; ++nFrom) {
      if (!(fds[nFrom].revents & POLLIN)) continue;
      for (;;) {
        const ssize_t nRead = read(m_anTun[nFrom], buffer.data(), buffer.size());
        if (nRead <= 0) break;
        queues[1 - nFrom].push_back({nNow + m_nDelayMs, std::vector<uint8_t>(buffer.begin(), buffer.begin() + nRead)});
      }
    }
  }
}

}  // namespace Zel::Bench
