// Delivery time under loss: ten 200-byte messages a second one way, over a
// path with 20 ms delay each way and 0, 1 and 5 % of the packets dropped
// in each direction. Three streams run side by side over the same path in
// the same run: TCP, SAR with its measured round trip, and SAR on the
// fixed time-out (the timing of peers without it). Printed: the median and
// 99th percentile delivery time of each, and SAR's as a multiple of TCP's.
//
// The path is a pair of network namespaces joined through TUN devices
// (CLossPath), with an nftables rule dropping packets; where that cannot be
// made (no root, no ip or nft) the SAR streams run on the simulated link
// instead and TCP is not measured. The table says which ran.
//
//   p2p_sar_loss_bench [--messages N]     (default 600 a loss level)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loss_path.h"
#include "p2p/sar_layer.h"
#include "p2p/tests/sar_harness.h"

namespace {

using Zel::Bench::CLossPath;

constexpr uint32_t kDelayMs = 20;
constexpr uint32_t kIntervalMs = 100;  // ten messages a second
constexpr size_t kMessageBytes = 200;
constexpr uint32_t kLossPerMille[] = {0, 10, 50};
constexpr uint64_t kDrainMs = 60000;
constexpr uint64_t kConnection = 1;

double NowMs() {
  return double(std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count()) /
         1000.0;
}

class CSteadyTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return uint32_t(uint64_t(NowMs())); }
};

struct TResult {
  std::vector<double> latencies;
  int nSent = 0;
  int nDowns = 0;

  double Percentile(double dFraction) const {
    if (latencies.empty()) return 0;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(dFraction * double(sorted.size() - 1) + 0.5)];
  }
  double DeliveredPercent() const { return nSent > 0 ? 100.0 * double(latencies.size()) / nSent : 0; }
};

std::vector<uint8_t> Message(uint32_t nIndex) {
  std::vector<uint8_t> message(kMessageBytes, 0x5A);
  std::memcpy(message.data(), &nIndex, sizeof nIndex);
  return message;
}

// Records the delivery time of each message by its index.
class CLatencyRecorder {
 public:
  void Sent(uint32_t nIndex, double dAt) { m_sentAt[nIndex] = dAt; }
  void Delivered(const uint8_t* pMessage, size_t nLength, TResult& result) {
    if (nLength < sizeof(uint32_t)) return;
    uint32_t nIndex = 0;
    std::memcpy(&nIndex, pMessage, sizeof nIndex);
    auto it = m_sentAt.find(nIndex);
    if (it == m_sentAt.end()) return;
    result.latencies.push_back(NowMs() - it->second);
    m_sentAt.erase(it);
  }
  bool AllDelivered() const { return m_sentAt.empty(); }

 private:
  std::map<uint32_t, double> m_sentAt;
};

// A stream: sends message nIndex, handles its readable sockets, ticks.
class CStream {
 public:
  virtual ~CStream() = default;
  virtual const char* Name() const = 0;
  virtual void Send(uint32_t nIndex) = 0;
  virtual void Poll(std::vector<pollfd>& fds) = 0;  // appends its sockets
  virtual void OnReadable(int nFd) = 0;
  virtual void Tick() {}
  // Milliseconds until it wants a Tick.
  virtual double NextTickMs() const { return 1e9; }

  CLatencyRecorder recorder;
  TResult result;
};

void SetNonBlocking(int nFd) { fcntl(nFd, F_SETFL, fcntl(nFd, F_GETFL) | O_NONBLOCK); }

class CTcpStream : public CStream {
 public:
  ~CTcpStream() override {
    for (int nFd : {m_nClient, m_nServer}) {
      if (nFd >= 0) close(nFd);
    }
  }
  const char* Name() const override { return "TCP"; }

  bool Open(CLossPath& path, uint16_t nPort) {
    const int nListener = path.OpenSocket(CLossPath::eSideB, SOCK_STREAM, 0);
    m_nClient = path.OpenSocket(CLossPath::eSideA, SOCK_STREAM, 0);
    if (nListener < 0 || m_nClient < 0) return false;
    const int nOne = 1;
    setsockopt(nListener, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    const sockaddr_in server = path.SocketAddress(CLossPath::eSideB, nPort);
    bool bOk = bind(nListener, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
               listen(nListener, 1) == 0 &&
               connect(m_nClient, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    if (bOk) m_nServer = accept(nListener, nullptr, nullptr);
    close(nListener);
    if (!bOk || m_nServer < 0) return false;
    setsockopt(m_nClient, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
    SetNonBlocking(m_nServer);
    return true;
  }
  void Send(uint32_t nIndex) override {
    const std::vector<uint8_t> message = Message(nIndex);
    recorder.Sent(nIndex, NowMs());
    ++result.nSent;
    if (send(m_nClient, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size()))
      std::fprintf(stderr, "tcp: short send\n");
  }
  void Poll(std::vector<pollfd>& fds) override { fds.push_back({m_nServer, POLLIN, 0}); }
  void OnReadable(int nFd) override {
    if (nFd != m_nServer) return;
    uint8_t abBuffer[4096];
    for (;;) {
      const ssize_t nRead = recv(m_nServer, abBuffer, sizeof abBuffer, 0);
      if (nRead <= 0) return;
      m_pending.insert(m_pending.end(), abBuffer, abBuffer + nRead);
      size_t nOffset = 0;
      for (; m_pending.size() - nOffset >= kMessageBytes; nOffset += kMessageBytes)
        recorder.Delivered(m_pending.data() + nOffset, kMessageBytes, result);
      m_pending.erase(m_pending.begin(), m_pending.begin() + long(nOffset));
    }
  }

 private:
  int m_nClient = -1;
  int m_nServer = -1;
  std::vector<uint8_t> m_pending;
};

// Two SAR layers, each the owner of one UDP socket, with the UDP
// transport's parameters.
class CSarStream : public CStream {
 public:
  explicit CSarStream(bool bFixedTimeout) : m_bFixed(bFixedTimeout) {
    for (TSide& side : m_sides) {
      side.pStream = this;
      side.layer.SetTickSource(&m_ticks);
      side.layer.SetFixedTimeout(bFixedTimeout);
      side.layer.Init(nullptr, &side, OnSend, OnClose, OnDeliver, 534, 4000, 4, 100, 0);
    }
    m_dNextTick = NowMs() + TickMs();
  }
  ~CSarStream() override {
    for (TSide& side : m_sides) {
      side.layer.RemoveAll();
      if (side.nFd >= 0) close(side.nFd);
    }
  }
  const char* Name() const override { return m_bFixed ? "SAR, fixed time-out" : "SAR, measured round trip"; }

  bool Open(CLossPath& path, uint16_t nPort) {
    for (int nSide = 0; nSide < 2; ++nSide) {
      TSide& side = m_sides[nSide];
      side.nFd = path.OpenSocket(CLossPath::ESide(nSide), SOCK_DGRAM, 0);
      if (side.nFd < 0) return false;
      const sockaddr_in local = path.SocketAddress(CLossPath::ESide(nSide), nPort);
      const sockaddr_in peer = path.SocketAddress(CLossPath::ESide(1 - nSide), nPort);
      if (bind(side.nFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
          connect(side.nFd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return false;
      SetNonBlocking(side.nFd);
    }
    return true;
  }
  void Send(uint32_t nIndex) override {
    const std::vector<uint8_t> message = Message(nIndex);
    recorder.Sent(nIndex, NowMs());
    ++result.nSent;
    m_sides[0].layer.Send(kConnection, message.data(), uint32_t(message.size()), false);
  }
  void Poll(std::vector<pollfd>& fds) override {
    for (const TSide& side : m_sides) fds.push_back({side.nFd, POLLIN, 0});
  }
  void OnReadable(int nFd) override {
    for (TSide& side : m_sides) {
      if (side.nFd != nFd) continue;
      uint8_t abBuffer[2048];
      for (;;) {
        const ssize_t nRead = recv(nFd, abBuffer, sizeof abBuffer, 0);
        if (nRead <= 0) break;
        side.layer.OnPacket(kConnection, 0, abBuffer, uint32_t(nRead));
      }
    }
  }
  void Tick() override {
    if (NowMs() < m_dNextTick) return;
    m_dNextTick += TickMs();
    for (TSide& side : m_sides) side.layer.OnTimer();
  }
  double NextTickMs() const override { return m_dNextTick - NowMs(); }

 private:
  struct TSide {
    CSarStream* pStream = nullptr;
    CSarLayer layer;
    int nFd = -1;
  };
  double TickMs() const { return m_bFixed ? 1000 : CSarLayer::kTimerIntervalMs; }
  static void OnSend(void* pUser, uint64_t, uint8_t* pPacket, uint32_t nLength) {
    auto* pSide = static_cast<TSide*>(pUser);
    if (send(pSide->nFd, pPacket, nLength, 0) < 0) {
      // A datagram the kernel refuses is lost like any other.
    }
  }
  static void OnClose(void* pUser, uint64_t, CSarLayer::ECloseReasons) {
    ++static_cast<TSide*>(pUser)->pStream->result.nDowns;
  }
  static void OnDeliver(void* pUser, uint64_t, uint32_t, const uint8_t* pMessage, uint32_t nLength, bool) {
    CSarStream* pStream = static_cast<TSide*>(pUser)->pStream;
    pStream->recorder.Delivered(pMessage, nLength, pStream->result);
  }

  bool m_bFixed;
  CSteadyTicks m_ticks;
  TSide m_sides[2];
  double m_dNextTick;
};

// Sends nMessages on every stream, one each kIntervalMs, and waits for the
// deliveries (at most kDrainMs after the last send).
void RunStreams(std::vector<CStream*>& streams, int nMessages, uint32_t nFirstIndex) {
  double dNextSend = NowMs();
  int nSent = 0;
  double dGiveUp = 0;
  for (;;) {
    const double dNow = NowMs();
    if (nSent < nMessages && dNow >= dNextSend) {
      for (CStream* pStream : streams) pStream->Send(nFirstIndex + uint32_t(nSent));
      ++nSent;
      dNextSend += kIntervalMs;
      if (nSent == nMessages) dGiveUp = dNow + kDrainMs;
    }
    if (nSent == nMessages) {
      bool bAll = true;
      for (CStream* pStream : streams) bAll &= pStream->recorder.AllDelivered();
      if (bAll || dNow > dGiveUp) return;
    }
    for (CStream* pStream : streams) pStream->Tick();
    double dWait = nSent < nMessages ? dNextSend - NowMs() : 10;
    for (CStream* pStream : streams) dWait = std::min(dWait, pStream->NextTickMs());
    std::vector<pollfd> fds;
    for (CStream* pStream : streams) pStream->Poll(fds);
    if (poll(fds.data(), nfds_t(fds.size()), dWait <= 0 ? 0 : int(dWait) + 1) <= 0) continue;
    for (const pollfd& fd : fds) {
      if (!(fd.revents & POLLIN)) continue;
      for (CStream* pStream : streams) pStream->OnReadable(fd.fd);
    }
  }
}

void PrintHeader(const char* pszPath) {
  std::printf("\npath: %s\n", pszPath);
  std::printf("goal: SAR with the measured round trip at most 3 x TCP's times\n");
  std::printf("%-6s %-26s %9s %9s %10s %6s %10s %10s\n", "loss", "stream", "p50 ms", "p99 ms", "delivered", "downs",
              "p50 x TCP", "p99 x TCP");
}

void PrintRow(const char* pszLoss, const CStream& stream, const TResult* pTcp) {
  const TResult& r = stream.result;
  std::printf("%-6s %-26s %9.1f %9.1f %9.1f%% %6d", pszLoss, stream.Name(), r.Percentile(0.5), r.Percentile(0.99),
              r.DeliveredPercent(), r.nDowns);
  if (pTcp != nullptr && pTcp->Percentile(0.5) > 0)
    std::printf(" %10.2f %10.2f", r.Percentile(0.5) / pTcp->Percentile(0.5), r.Percentile(0.99) / pTcp->Percentile(0.99));
  std::printf("\n");
}

// All three streams over the namespaces' path, one loss level after the
// other; each level opens its connections afresh while nothing is lost.
bool RunOnNamespaces(int nMessages) {
  CLossPath path;
  std::string strWhy;
  if (!path.Create(kDelayMs, strWhy)) {
    std::printf("no network namespace path (%s): the simulated link runs instead\n", strWhy.c_str());
    return false;
  }
  PrintHeader(
      "two network namespaces joined through TUN devices, 20 ms each way; an nftables rule drops the given share "
      "of the packets arriving in each");
  uint16_t nPort = 4100;
  for (uint32_t nPerMille : kLossPerMille) {
    path.SetLossPerMille(0);
    CTcpStream tcp;
    CSarStream adaptive(false), fixed(true);
    ++nPort;
    if (!tcp.Open(path, nPort) || !adaptive.Open(path, nPort) || !fixed.Open(path, uint16_t(nPort + 100))) {
      std::printf("cannot open the streams' sockets (%s)\n", std::strerror(errno));
      return true;
    }
    std::vector<CStream*> streams = {&tcp, &adaptive, &fixed};
    RunStreams(streams, 1, 1000000);  // opens the SAR numbering, measures nothing
    for (CStream* pStream : streams) pStream->result = TResult();
    if (!path.SetLossPerMille(nPerMille)) {
      std::printf("cannot set the nftables rule\n");
      return true;
    }
    RunStreams(streams, nMessages, 0);
    const std::string strLoss = std::to_string(nPerMille / 10) + " %";
    PrintRow(strLoss.c_str(), tcp, nullptr);
    PrintRow("", adaptive, &tcp.result);
    PrintRow("", fixed, &tcp.result);
    std::fflush(stdout);
  }
  return true;
}

// The SAR streams on the simulated link (both directions lossy, 20 ms
// delay), in simulated time.
void RunOnSimulatedLink(int nMessages) {
  PrintHeader("the simulated link (CLossyLink), 20 ms each way, random loss in each direction; TCP not measured");
  for (uint32_t nPerMille : kLossPerMille) {
    const std::string strLoss = std::to_string(nPerMille / 10) + " %";
    for (bool bFixed : {false, true}) {
      Zel::LinkSim::TLinkFaults faults;
      faults.nDelayMs = kDelayMs;
      faults.dLoss = nPerMille / 1000.0;
      sartest::CSarEndpoint::TConfig config;
      config.bFixedTimeout = bFixed;
      sartest::CSarPair pair(faults, 1 + nPerMille, config);
      CSarStream named(bFixed);  // for its name and result only
      std::map<uint32_t, uint64_t> sentAt;
      pair.b.onDeliver = [&](const sartest::TDelivery& delivery) {
        uint32_t nIndex = 0;
        std::memcpy(&nIndex, delivery.message.data(), sizeof nIndex);
        named.result.latencies.push_back(double(pair.NowMs() - sentAt[nIndex]));
      };
      for (uint32_t i = 0; i < uint32_t(nMessages); ++i) {
        sentAt[i] = pair.NowMs();
        pair.a.Send(sartest::CSarPair::kConnection, Message(i));
        const uint64_t nNext = pair.NowMs() + kIntervalMs;
        pair.RunUntil(nNext);
      }
      pair.RunUntilQuiet(kDrainMs);
      named.result.nSent = nMessages;
      named.result.nDowns = int(pair.a.closed.size());
      PrintRow(bFixed ? "" : strLoss.c_str(), named, nullptr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int nMessages = 600;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--messages") == 0) nMessages = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("delivery time of %d messages of %zu bytes, ten a second, at each loss level\n", nMessages,
              kMessageBytes);
  if (!RunOnNamespaces(nMessages)) RunOnSimulatedLink(nMessages);
  return 0;
}
