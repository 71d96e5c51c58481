// The message queue beside a deque behind a mutex, and MD5 beside
// OpenSSL's, each in the same run. Prints the time ratios ours/peer.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "base/md5.h"
#include "base/messagequeue.h"
#include "bench_support.h"

namespace {

// Puts a batch and takes it back, as a burst of log lines would pass.
void BM_Queue(benchmark::State& state) {
  const int nBatch = int(state.range(0));
  CMessageQueue<void*> queue;
  queue.Init(1000);
  void* pItem = nullptr;
  for (auto _ : state) {
    for (int i = 0; i < nBatch; ++i) queue.Put(&pItem);
    for (int i = 0; i < nBatch; ++i) queue.Get(pItem, 0);
    benchmark::DoNotOptimize(pItem);
  }
  // A put and its get count as one item, so a batch of 100 adds 100 items for each iteration.
  state.SetItemsProcessed(state.iterations() * nBatch);
}

// Locks for each push and each pop, not once for the batch, to match a queue that is used one item
// at a time. With a single thread the lock is never contended.
void BM_DequePeer(benchmark::State& state) {
  const int nBatch = int(state.range(0));
  std::deque<void*> queue;
  std::recursive_mutex mutex;
  void* pItem = nullptr;
  for (auto _ : state) {
    for (int i = 0; i < nBatch; ++i) {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      // The address only serves as a non-null payload; nothing here follows it.
      queue.push_back(&pItem);
    }
    for (int i = 0; i < nBatch; ++i) {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      pItem = queue.front();
      queue.pop_front();
    }
    benchmark::DoNotOptimize(pItem);
  }
  state.SetItemsProcessed(state.iterations() * nBatch);
}

// A fixed pattern (7, 138, 13, 144 and so on, repeating after 256 bytes) gives both MD5 cases the
// same input in each run.
std::vector<uint8_t> Data(size_t nBytes) {
  std::vector<uint8_t> data(nBytes);
  for (size_t i = 0; i < nBytes; ++i) data[i] = uint8_t(i * 131 + 7);
  return data;
}

void BM_Md5(benchmark::State& state) {
  // Built before the loop, so filling the buffer is not timed.
  const std::vector<uint8_t> data = Data(size_t(state.range(0)));
  uint8_t abDigest[16];
  for (auto _ : state) {
    CMD5Checksum::RawDigestOfBuffer(data.data(), data.size(), abDigest);
    // Keeps the compiler from dropping a digest that nobody reads.
    benchmark::DoNotOptimize(abDigest);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

void BM_Md5Peer(benchmark::State& state) {
  const std::vector<uint8_t> data = Data(size_t(state.range(0)));
  // Sized for the largest digest OpenSSL can write; MD5 fills 16 bytes of it.
  uint8_t abDigest[EVP_MAX_MD_SIZE];
  unsigned nLength = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), abDigest, &nLength, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(abDigest);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * data.size()));
}

// The library appends the argument to the name, giving "queue/ours/100". PrintRatios looks results
// up by these names, so names and arguments must change in both places; 1 << 20 appears there as
// 1048576.
BENCHMARK(BM_Queue)->Arg(100)->Arg(5000)->Name("queue/ours");
BENCHMARK(BM_DequePeer)->Arg(100)->Arg(5000)->Name("queue/peer");
BENCHMARK(BM_Md5)->Arg(64)->Arg(1 << 20)->Name("md5/ours");
BENCHMARK(BM_Md5Peer)->Arg(64)->Arg(1 << 20)->Name("md5/peer");

// A ratio below 1 means ours was faster: 150 against a peer's 100 prints 1.50.
void PrintRatios(const Zel::Bench::CRunCollector& results) {
  for (const char* pszCase : {"queue/%s/100", "queue/%s/5000", "md5/%s/64", "md5/%s/1048576"}) {
    char szOurs[64], szPeer[64];
    snprintf(szOurs, sizeof szOurs, pszCase, "ours");
    snprintf(szPeer, sizeof szPeer, pszCase, "peer");
    const double dPeer = results.RealTime(szPeer);
    // A case whose peer has no positive time is left out, which also avoids dividing by zero.
    if (dPeer > 0) printf("%-20s ours/peer %.2f\n", szOurs, results.RealTime(szOurs) / dPeer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintRatios);
}
