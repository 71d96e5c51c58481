// Drives a client and a server SAR layer with a run of events read from the
// input: messages sent either way, the packets in flight passed on, dropped,
// repeated or passed out of order, packets made up from the input handed to
// either side, clock steps with timer scans, closes and forgotten state. No
// event may crash or leak: once both layers forget everything, no page may
// still be in use.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "fuzz/fuzz_reader.h"
#include "p2p/tests/sar_harness.h"

namespace {

using sartest::Bytes;

// Every fragment of a message takes a page of its own, and pages come and
// go in segments from the system: messages of up to a kilobyte still span
// dozens of fragments and overrun small reassembly budgets, at a third of
// the page traffic of three-kilobyte ones.
constexpr uint16_t kMaxMessage = 1024;

[[noreturn]] void Fail(const char* pszWhat) {
  std::fprintf(stderr, "sar_fuzz: %s\n", pszWhat);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  Zel::Fuzz::CFuzzReader in(pData, nSize);
  sartest::CFakeTicks ticks;
  ticks.m_nNowMs = 0xFFFFF000u;
  sartest::CSarEndpoint::TConfig config;
  config.nHeaderOffset = in.Byte() % 4;
  config.nMaxPacket = 40 + in.Byte();  // small packets: many fragments
  config.nTimeoutMs = 1000;
  config.nTries = 1 + in.Byte() % 6;
  config.nMaxOutstanding = in.Byte() % 40;
  sartest::CSarEndpoint a(ticks, config, 1), b(ticks, config, 2);
  CSarLayer::TLimits limits;
  limits.nReceiveWindow = 1 + in.Byte() % 64;
  limits.nMaxReassemblyBytes = 64 + in.U16();
  limits.nMaxPendingMessages = 1 + in.Byte() % 16;
  a.layer.SetLimits(limits);
  b.layer.SetLimits(limits);

  std::deque<Bytes> toB, toA;
  a.onSend = [&](uint64_t, const Bytes& packet) { toB.push_back(packet); };
  b.onSend = [&](uint64_t, const Bytes& packet) { toA.push_back(packet); };
  // Sends from inside a delivery, as owners answer.
  b.onDeliver = [&](const sartest::TDelivery& delivery) {
    if (delivery.message.size() % 7 == 3) b.Send(delivery.nConnection, Bytes(delivery.message.size() / 2, 0x5A));
  };

  for (int nEvents = 0; nEvents < 2000 && !in.Empty(); ++nEvents) {
    const uint64_t nConnection = 1 + in.Byte() % 2;
    switch (in.Byte() % 12) {
      case 0: a.Send(nConnection, Bytes(in.U16() % kMaxMessage, uint8_t(nEvents))); break;
      case 1: b.Send(nConnection, Bytes(in.U16() % kMaxMessage, uint8_t(nEvents))); break;
      case 2:
      case 3:
        if (!toB.empty()) {
          const Bytes packet = toB.front();
          toB.pop_front();
          if (in.Byte() % 4 == 0) toB.push_back(packet);  // held back, or repeated
          b.Receive(nConnection, packet);
        }
        break;
      case 4:
      case 5:
        if (!toA.empty()) {
          const Bytes packet = toA.front();
          toA.pop_front();
          if (in.Byte() % 4 == 0) toA.push_back(packet);
          a.Receive(nConnection, packet);
        }
        break;
      case 6:
        if (!toB.empty()) toB.pop_front();
        if (!toA.empty()) toA.pop_back();
        break;
      case 7: a.Receive(nConnection, in.Bytes(600)); break;
      case 8: b.Receive(nConnection, in.Bytes(600)); break;
      case 9:
        ticks.m_nNowMs += in.U16();
        a.layer.OnTimer();
        b.layer.OnTimer();
        break;
      case 10: (in.Byte() % 2 ? a : b).layer.Close(nConnection, in.Byte() % 3); break;
      case 11: (in.Byte() % 2 ? a : b).layer.RemoveAll(); break;
    }
    a.sent.clear();
    b.sent.clear();
  }
  for (sartest::CSarEndpoint* p : {&a, &b}) {
    p->layer.RemoveAll();
    if (p->layer.GetPagesInUse() != 0 || p->layer.GetReceiverPagesInUse() != 0) Fail("pages left in use");
  }
  return 0;
}
