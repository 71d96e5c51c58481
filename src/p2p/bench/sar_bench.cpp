// Messages through the SAR layer on the simulated link at 0, 1 and 5 %
// loss (both directions, 10 ms delay with 5 ms jitter), one message every
// 5 ms: messages per second of processor time, beside the same stream
// passed over the bare simulated link without SAR, the p50 and p99 delivery
// latency in simulated time (a lost packet holds back everything behind it
// until its retransmission), and how often the connection went down because
// one packet stayed unacknowledged too long (the owner then starts a new
// numbering and sends on). Delivery time beside TCP is p2p_sar_loss_bench's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "p2p/tests/sar_harness.h"

namespace {

constexpr int kMessages = 500;
constexpr size_t kMessageBytes = 200;
constexpr uint64_t kIntervalMs = 5;

Zel::LinkSim::TLinkFaults Faults(double dLoss) {
  Zel::LinkSim::TLinkFaults faults;
  faults.dLoss = dLoss;
  faults.nDelayMs = 10;
  faults.nJitterMs = 5;
  return faults;
}

double Percentile(std::vector<double> values, double dFraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(dFraction * double(values.size() - 1))];
}

// The stream over the bare link: what the simulator itself costs.
void BM_BareLink(benchmark::State& state) {
  std::vector<uint8_t> message(kMessageBytes, 0x5A), taken;
  for (auto _ : state) {
    Zel::LinkSim::CLossyLink link(1);
    link.SetFaults(Faults(0));
    uint64_t nNow = 0;
    int nArrived = 0;
    for (int i = 0; i < kMessages; ++i, nNow += kIntervalMs) {
      link.Push(message.data(), message.size(), nNow);
      while (link.Take(nNow, taken)) ++nArrived;
    }
    while (link.Take(nNow += kIntervalMs, taken) || link.InFlight() > 0) ++nArrived;
    benchmark::DoNotOptimize(nArrived);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}

void BM_Sar(benchmark::State& state) {
  const double dLoss = double(state.range(0)) / 100;
  std::vector<double> latencies;
  uint64_t nSeed = 1;
  int64_t nDelivered = 0, nDowns = 0;
  for (auto _ : state) {
    sartest::CSarPair pair(Faults(dLoss), nSeed++);
    std::map<uint32_t, uint64_t> sentAt;
    pair.b.onDeliver = [&](const sartest::TDelivery& delivery) {
      uint32_t nIndex = 0;
      std::memcpy(&nIndex, delivery.message.data(), sizeof(nIndex));
      latencies.push_back(double(pair.NowMs() - sentAt[nIndex]));
    };
    std::vector<uint8_t> message(kMessageBytes, 0x5A);
    for (uint32_t i = 0; i < uint32_t(kMessages); ++i) {
      std::memcpy(message.data(), &i, sizeof(i));
      sentAt[i] = pair.NowMs();
      pair.a.Send(sartest::CSarPair::kConnection, message);
      const uint64_t nNext = pair.NowMs() + kIntervalMs;
      pair.RunUntil(nNext);
    }
    pair.RunUntilQuiet(10 * 60 * 1000);
    nDelivered += int64_t(pair.b.delivered.size());
    nDowns += int64_t(pair.a.closed.size());
  }
  state.SetItemsProcessed(nDelivered);
  state.counters["p50_ms"] = Percentile(latencies, 0.50);
  state.counters["p99_ms"] = Percentile(latencies, 0.99);
  state.counters["downs_per_1000"] = 1000.0 * double(nDowns) / double(state.iterations() * kMessages);
  state.counters["delivered_pct"] = 100.0 * double(nDelivered) / double(state.iterations() * kMessages);
}

BENCHMARK(BM_BareLink)->Name("bare_link")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sar)->Name("sar/loss")->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void PrintTable(const Zel::Bench::CRunCollector& results) {
  const double dBare = results.CpuTime("bare_link");
  std::printf("\n%-6s %12s %12s %8s %8s %11s %10s\n", "loss", "messages/s", "x bare link", "p50 ms", "p99 ms",
              "delivered", "downs/1000");
  for (int nLoss : {0, 1, 5}) {
    const Zel::Bench::TRunTimes* pRun = results.Find("sar/loss/" + std::to_string(nLoss));
    if (pRun == nullptr || pRun->dCpuTime <= 0) continue;
    std::printf("%-6s %12.0f %12.1f %8.0f %8.0f %10.2f%% %10.2f\n", (std::to_string(nLoss) + " %").c_str(),
                kMessages / (pRun->dCpuTime / 1000), pRun->dCpuTime / dBare, pRun->Counter("p50_ms"),
                pRun->Counter("p99_ms"), pRun->Counter("delivered_pct"), pRun->Counter("downs_per_1000"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintTable);
}
