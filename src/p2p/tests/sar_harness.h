// What the SAR tests and the SAR benchmark drive a layer with: a fake clock,
// an owner that records what its layer sends, delivers and closes, and two
// such owners joined by a pair of lossy links on a simulated clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/ticksource.h"
#include "base/zelbase.h"
#include "linksim/lossy_link.h"
#include "p2p/sar_layer.h"

namespace sartest {

using Bytes = std::vector<uint8_t>;

class CFakeTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNowMs; }
  uint32_t m_nNowMs = 0;
};

struct TDelivery {
  uint64_t nConnection;
  Bytes message;
  bool bFirst;
};

// A layer and its owner. Sends pass as restart flag whether the last
// message delivered on the connection since the previous send was a first
// one, as the transports do.
class CSarEndpoint {
 public:
  struct TConfig {
    int32_t nHeaderOffset = 0;
    int32_t nMaxPacket = 534;
    int32_t nTimeoutMs = 4000;
    int32_t nTries = 4;
    int32_t nMaxOutstanding = 100;
    CZelBase* pLog = nullptr;  // the layer's trace lines, when given
    // The fixed time-out, ticked every 1000 ms, as peers without the
    // measured round trip retransmit.
    bool bFixedTimeout = false;
  };

  CSarEndpoint(ITickSource& ticks, const TConfig& config, uint16_t nResetSeed);

  bool Send(uint64_t nConnection, const Bytes& message);
  void Receive(uint64_t nConnection, const Bytes& packet) {
    layer.OnPacket(nConnection, 0, packet.data(), uint32_t(packet.size()));
  }
  // The packets sent since the last call, emptied.
  std::vector<Bytes> TakeSent();

  // How often the owner calls OnTimer.
  uint32_t TickMs() const { return m_bFixedTimeout ? 1000 : CSarLayer::kTimerIntervalMs; }

  CSarLayer layer;
  std::vector<std::pair<uint64_t, Bytes>> sent;
  std::vector<TDelivery> delivered;
  std::vector<std::pair<uint64_t, CSarLayer::ECloseReasons>> closed;
  // Where sent packets go besides the record, when set.
  std::function<void(uint64_t, const Bytes&)> onSend;
  // Called for each delivery after it is recorded.
  std::function<void(const TDelivery&)> onDeliver;

 private:
  static void OnSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);
  static void OnClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason);
  static void OnDeliver(void* pUser, uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage,
                        uint32_t nLength, bool bFirst);

  std::map<uint64_t, bool> m_restart;
  bool m_bFixedTimeout;
};

// Two endpoints on one connection id, each direction a lossy link, on a
// simulated clock that starts just before the 32-bit tick count wraps. Each
// owner ticks its layer as often as its timing asks.
class CSarPair {
 public:
  static constexpr uint64_t kConnection = 7;

  CSarPair(const Zel::LinkSim::TLinkFaults& faults, uint64_t nSeed,
           const CSarEndpoint::TConfig& config = CSarEndpoint::TConfig())
      : CSarPair(faults, nSeed, config, config) {}
  CSarPair(const Zel::LinkSim::TLinkFaults& faults, uint64_t nSeed, const CSarEndpoint::TConfig& configA,
           const CSarEndpoint::TConfig& configB);

  // Advances the clock to the next due datagram or tick and handles it.
  void Step();
  // Handles everything that falls due up to nEndMs, then sets the clock
  // to it.
  void RunUntil(uint64_t nEndMs);
  // Steps until nothing is in flight or outstanding on either side, or
  // until nMaxMs have passed; true when it went quiet.
  bool RunUntilQuiet(uint64_t nMaxMs);
  uint64_t NowMs() const { return m_nNowMs; }

  CFakeTicks ticks;
  CSarEndpoint a;  // sends first: the client
  CSarEndpoint b;  // the server
  Zel::LinkSim::CLossyLink aToB;
  Zel::LinkSim::CLossyLink bToA;

 private:
  void SetNow(uint64_t nNowMs);
  uint64_t NextEventMs() const;

  uint64_t m_nNowMs;
  uint64_t m_nNextTickA;
  uint64_t m_nNextTickB;
};

}  // namespace sartest
