// The keyed table against std::map and std::unordered_map in one run:
// insert, find, delete and ordered scan over 1e3 to 1e6 records for 32-bit
// keys (sequential and random), SAR-like pairs (connection id, packet
// number) and 40-character text keys. After Google Benchmark's own lines a
// table gives ns per operation, bytes per record and the table's ratio to
// each peer. A scan visits every record in key order and copies its key and
// datum out, as the table's GetLowest and FindNextKey do; the hash table
// has no order and is left out of it.
//
// Every case runs in a process of its own, forked from a parent that has
// allocated next to nothing, so each container starts on a fresh heap and
// no case inherits the holes another left behind; the child makes its keys
// in a thread of its own, so that the blocks making them frees leave no
// holes either (InOwnHeap). A find case looks the keys up in a new random
// order each pass over them, and a scan case times its scans after one
// untimed scan. The cases run in
// interleaved rounds (each round all of them once, in a new random order;
// the small sizes in more rounds than the large, see DefaultRounds);
// the table gives the median round and, for the ratios, the ratio of the
// fastest rounds and the median of the per-round ratios.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "tables/bench/benchworkloads.h"
#include "tables/memdbstable.h"

namespace {

// Heap bytes the standard containers take, counted as the C library's
// allocator rounds them: 8 bytes of header, 16-byte steps, 32 at least.
size_t g_nHeapBytes = 0;

template <class T>
struct TCountingAllocator {
  typedef T value_type;
  TCountingAllocator() = default;
  template <class U>
  TCountingAllocator(const TCountingAllocator<U>&) {}
  static size_t Chunk(size_t n) { return std::max<size_t>(32, (n * sizeof(T) + 8 + 15) / 16 * 16); }
  T* allocate(size_t n) {
    g_nHeapBytes += Chunk(n);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    g_nHeapBytes -= Chunk(n);
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const TCountingAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const TCountingAllocator<U>&) const {
    return false;
  }
};

// The keyed table behind the common interface of the benchmarks.
template <class W>
class CTableAdapter {
 public:
  typedef typename W::TKey TKey;
  void Insert(const TKey& key, void* pData) { m_Table.Insert(W::Arg(key), pData); }
  bool Find(const TKey& key, void*& pData) { return m_Table.Find(W::Arg(key), pData) != 0; }
  void Erase(const TKey& key) { m_Table.Delete(W::Arg(key)); }
  size_t Scan() {
    typename W::TTableKey key{};
    void* pData = nullptr;
    size_t n = 0;
    for (int bOk = m_Table.GetLowest(key, pData); bOk; bOk = m_Table.FindNextKey(key, pData)) ++n;
    return n;
  }
  size_t Bytes() const {
    TBlockPoolStats nodes, records;
    m_Table.GetMemoryStats(nodes, records);
    return size_t(nodes.m_nCommittedBytes) + records.m_nCommittedBytes;
  }

 private:
  CMemDbsTable<typename W::TKeyClass, void*> m_Table;
};

// A standard container behind the same interface, its heap counted.
template <class TMap>
class CStdAdapter {
 public:
  typedef typename TMap::key_type TKey;
  CStdAdapter() : m_nBaseline(g_nHeapBytes) {}
  void Insert(const TKey& key, void* pData) { m_Map[key] = pData; }
  bool Find(const TKey& key, void*& pData) {
    auto it = m_Map.find(key);
    if (it == m_Map.end()) return false;
    pData = it->second;
    return true;
  }
  void Erase(const TKey& key) { m_Map.erase(key); }
  // Like the table's scan, each step copies the key and the datum out.
  size_t Scan() {
    TKey key{};
    void* pData = nullptr;
    size_t n = 0;
    for (const auto& entry : m_Map) {
      key = entry.first;
      pData = entry.second;
      benchmark::DoNotOptimize(key);
      benchmark::DoNotOptimize(pData);
      ++n;
    }
    return n;
  }
  size_t Bytes() const { return g_nHeapBytes - m_nBaseline; }

 private:
  size_t m_nBaseline;
  TMap m_Map;
};

template <class W>
using CMapAdapter = CStdAdapter<
    std::map<typename W::TKey, void*, typename W::TLess, TCountingAllocator<std::pair<const typename W::TKey, void*>>>>;
// Its scan is not run: a hash table has no order.
template <class W>
using CHashAdapter = CStdAdapter<std::unordered_map<typename W::TKey, void*, typename W::THash, typename W::TEqual,
                                                    TCountingAllocator<std::pair<const typename W::TKey, void*>>>>;

enum EOp { eInsert, eFind, eDelete, eScan };
const char* const kOpNames[] = {"insert", "find", "delete", "scan"};
enum EPeer { eTable, eMap, eHash };
const char* const kPeerNames[] = {"CMemDbsTable", "std::map", "std::unordered_map"};

// Runs fn in a thread of its own. The C library gives a new thread a heap
// of its own (an arena), so whatever fn allocates, and frees again, stays
// out of the main heap, where the case's container then starts fresh:
// making distinct keys leaves freed blocks behind, and a map's nodes
// would otherwise fill those holes one by one, scattered over the heap.
template <class F>
void InOwnHeap(F&& fn) {
  std::thread(std::forward<F>(fn)).join();
}

// The keys of one run, made once per workload and size.
template <class W>
const std::vector<typename W::TKey>& Keys(size_t n) {
  static std::map<size_t, std::vector<typename W::TKey>> cache;
  auto& keys = cache[n];
  if (keys.empty()) InOwnHeap([&keys, n] { keys = W::Make(n); });
  return keys;
}
// The keys a find case looks up, nFinds of them: the indices 0 to n-1 in
// one random order after another, so that every key is looked up about
// equally often and no sequence repeats. One order repeated over and over
// would let the processor's branch predictor learn the comparisons of a
// thousand-key container's lookups, which no caller's lookups repeat.
std::vector<uint32_t> FindOrder(size_t n, size_t nFinds) {
  std::vector<uint32_t> order(nFinds);
  std::vector<uint32_t> pass(n);
  for (size_t i = 0; i < n; ++i) pass[i] = uint32_t(i);
  std::mt19937_64 rng(n);
  for (size_t nDone = 0; nDone < nFinds; nDone += n) {
    std::shuffle(pass.begin(), pass.end(), rng);
    std::copy_n(pass.begin(), std::min(n, nFinds - nDone), order.begin() + std::ptrdiff_t(nDone));
  }
  return order;
}
// A random order of 0 to n-1.
const std::vector<size_t>& Order(size_t n) {
  static std::map<size_t, std::vector<size_t>> cache;
  auto& order = cache[n];
  if (order.empty()) {
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(n));
  }
  return order;
}

template <class W, class TAdapter>
void Fill(TAdapter& container, const std::vector<typename W::TKey>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) container.Insert(keys[i], reinterpret_cast<void*>(i + 1));
}

template <class W, class TAdapter>
void Run(benchmark::State& state, EOp eOp) {
  const size_t n = size_t(state.range(0));
  const auto& keys = Keys<W>(n);
  const auto& order = Order(n);
  double nOpsPerIteration = double(n);
  double nBytesPerRecord = 0;
  switch (eOp) {
    case eInsert: {
      // The last iteration's container is left to the end of the process,
      // as for a find.
      TAdapter* pFilled = nullptr;
      for (auto _ : state) {
        state.PauseTiming();
        delete pFilled;
        pFilled = new TAdapter;
        state.ResumeTiming();
        Fill<W>(*pFilled, keys);
      }
      break;
    }
    case eFind: {
      std::vector<uint32_t> findOrder;
      InOwnHeap([&findOrder, n, &state] { findOrder = FindOrder(n, size_t(state.max_iterations)); });
      // Left to the end of the process: the case runs in a child that
      // exits right after it, and taking a million records apart costs
      // more than the run itself.
      TAdapter& container = *new TAdapter;
      Fill<W>(container, keys);
      nBytesPerRecord = double(container.Bytes()) / double(n);
      size_t i = 0;
      void* pData = nullptr;
      for (auto _ : state) {
        benchmark::DoNotOptimize(container.Find(keys[findOrder[i]], pData));
        if (++i == findOrder.size()) i = 0;
      }
      nOpsPerIteration = 1;
      break;
    }
    case eDelete:
      for (auto _ : state) {
        state.PauseTiming();
        auto* pContainer = new TAdapter;
        Fill<W>(*pContainer, keys);
        state.ResumeTiming();
        for (size_t j : order) pContainer->Erase(keys[j]);
        state.PauseTiming();
        delete pContainer;
        state.ResumeTiming();
      }
      break;
    case eScan: {
      TAdapter& container = *new TAdapter;  // left to the end of the process, as for a find
      Fill<W>(container, keys);
      // One scan untimed: the timed ones start from the caches a scan
      // leaves, not from the ones the fill left.
      benchmark::DoNotOptimize(container.Scan());
      for (auto _ : state) benchmark::DoNotOptimize(container.Scan());
      break;
    }
  }
  state.counters["ops"] = nOpsPerIteration;
  if (nBytesPerRecord > 0) state.counters["bytes_per_record"] = nBytesPerRecord;
}

// What the summary table needs of each run: its median round, and its
// ratio to the table's run.
struct TResult {
  double nNsPerOp = 0;
  double nBytesPerRecord = 0;
  Zel::Bench::CRunCollector::TRatio ratio;  // the table over this run
};

std::string CaseName(const std::string& workload, EOp eOp, EPeer ePeer, size_t n) {
  return workload + "/" + kOpNames[eOp] + "/" + kPeerNames[ePeer] + "/" + std::to_string(n);
}

TResult Result(const Zel::Bench::CRunCollector& results, const std::string& workload, EOp eOp, EPeer ePeer,
               size_t n) {
  TResult result;
  const std::string name = CaseName(workload, eOp, ePeer, n);
  if (const Zel::Bench::TRunTimes* pRun = results.Find(name)) {
    const double dOps = pRun->Counter("ops", 1);
    result.nNsPerOp = results.Rounds(name).dMedian / dOps;  // the runs report nanoseconds
    result.nBytesPerRecord = pRun->Counter("bytes_per_record");
    result.ratio = results.Ratio(CaseName(workload, eOp, eTable, n), name);
  }
  return result;
}

const size_t kSizes[] = {1000, 10000, 100000, 1000000};
std::vector<std::string> g_workloads;

// The levels a find descends in the table's trie (two-bit digits, most
// significant first), on average over the keys: the record of a key hangs
// one level below the longest digit prefix it shares with another key, so
// the depth follows from the key's neighbours in digit order. It grows with
// the key's width where keys share long runs of leading digits, not with
// the count: the part of a find's cost that the trie's shape sets. Numeric
// keys only (0 for the others).
// Shared leading bits of two 128-bit values (hi, lo).
int SharedBits(uint64_t nHiA, uint64_t nLoA, uint64_t nHiB, uint64_t nLoB) {
  if (nHiA != nHiB) return __builtin_clzll(nHiA ^ nHiB);
  if (nLoA != nLoB) return 64 + __builtin_clzll(nLoA ^ nLoB);
  return 128;
}
double MeanDescent128(std::vector<std::pair<uint64_t, uint64_t>> keys) {
  std::sort(keys.begin(), keys.end());
  double dSum = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    int nShared = 0;
    if (i > 0) nShared = SharedBits(keys[i].first, keys[i].second, keys[i - 1].first, keys[i - 1].second);
    if (i + 1 < keys.size()) {
      nShared = std::max(nShared, SharedBits(keys[i].first, keys[i].second, keys[i + 1].first, keys[i + 1].second));
    }
    dSum += 1 + nShared / 2;
  }
  return keys.empty() ? 0 : dSum / double(keys.size());
}
// 32-bit keys: their 16 digits in the high word's place.
double MeanDescent(const std::vector<unsigned>& keys) {
  std::vector<std::pair<uint64_t, uint64_t>> wide;
  for (unsigned nKey : keys) wide.emplace_back(uint64_t(nKey) << 32, 0);
  return MeanDescent128(wide);
}
// The connection id, then the packet number with its sign bit inverted.
double MeanDescent(const std::vector<std::pair<uint64_t, int64_t>>& keys) {
  std::vector<std::pair<uint64_t, uint64_t>> wide;
  for (const auto& key : keys) wide.emplace_back(key.first, uint64_t(key.second) ^ (uint64_t(1) << 63));
  return MeanDescent128(wide);
}
// By workload: the mean descent at n records. Computed only once every
// case has run, so that the parent's heap stays as fresh as it started.
std::map<std::string, std::function<double(size_t)>> g_descent;

// One case: its name and how to run it under Google Benchmark.
struct TCase {
  std::string strName;
  size_t nRecords;
  EOp eOp;
  std::function<void(benchmark::State&)> fnRun;
};
std::vector<TCase> g_cases;

// Iterations of a case that make about nOps operations: a fixed count, so
// that the child builds its container once rather than once for every
// trial run Google Benchmark makes to find a count. A find looks up every
// key at least once; the other operations go over all n records in each
// iteration.
int64_t Iterations(EOp eOp, size_t n, size_t nOps) {
  if (eOp == eFind) return int64_t(std::max(n, nOps));
  return int64_t(std::max<size_t>(1, (nOps + n - 1) / n));
}

template <class W>
void Register() {
  g_workloads.push_back(W::Name());
  g_descent[W::Name()] = [](size_t n) {
    if constexpr (std::is_arithmetic_v<typename W::TKey> ||
                  std::is_same_v<typename W::TKey, std::pair<uint64_t, int64_t>>) {
      return MeanDescent(W::Make(n));
    } else {
      (void)n;
      return 0.0;
    }
  };
  for (EOp eOp : {eInsert, eFind, eDelete, eScan}) {
    for (EPeer ePeer : {eTable, eMap, eHash}) {
      if (eOp == eScan && ePeer == eHash) continue;
      for (size_t n : kSizes) {
        auto fn = [eOp, ePeer, n](benchmark::State& state) {
          (void)n;
          if (ePeer == eTable) Run<W, CTableAdapter<W>>(state, eOp);
          if (ePeer == eMap) Run<W, CMapAdapter<W>>(state, eOp);
          if (ePeer == eHash) Run<W, CHashAdapter<W>>(state, eOp);
        };
        g_cases.push_back({CaseName(W::Name(), eOp, ePeer, n), n, eOp, fn});
      }
    }
  }
}

// What a child process sends back of its one run.
struct TChildReport {
  double dCpuTime;
  double dRealTime;
  double dOps;
  double dBytesPerRecord;
};

// Runs one case in a child process and returns its report; false when the
// child failed.
bool RunInChild(const TCase& c, size_t nOps, TChildReport& report) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    const std::string strBase = c.strName.substr(0, c.strName.rfind('/'));
    benchmark::RegisterBenchmark(strBase.c_str(), c.fnRun)
        ->Arg(int64_t(c.nRecords))
        ->Unit(benchmark::kNanosecond)
        ->Iterations(Iterations(c.eOp, c.nRecords, nOps));
    Zel::Bench::CRunCollector one("median", Zel::Bench::CRunCollector::eQuiet);
    benchmark::RunSpecifiedBenchmarks(&one);
    TChildReport r{};
    if (const Zel::Bench::TRunTimes* pRun = one.Find(c.strName)) {
      r = {pRun->dCpuTime, pRun->dRealTime, pRun->Counter("ops", 1), pRun->Counter("bytes_per_record")};
    }
    const bool bOk = write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
    _exit(bOk && r.dCpuTime > 0 ? 0 : 1);
  }
  close(fds[1]);
  const bool bRead = read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
  close(fds[0]);
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  return bRead && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// The rounds each size runs by default. A round at a million records takes
// minutes (every child makes its keys and fills its container first),
// while the small sizes take seconds and are where the ratios lie close to
// 1 and swing most from run to run; so those get a median of several.
int DefaultRounds(size_t n) {
  if (n <= 10000) return 5;
  if (n <= 100000) return 3;
  return 1;
}

// The rounds: every selected case once a round, in a new random order; a
// case whose size has fewer rounds (nRounds 0: DefaultRounds) sits out the
// later ones.
void RunRounds(const std::string& strFilter, int nRounds, size_t nOps, Zel::Bench::CRunCollector& results) {
  std::vector<const TCase*> selected;
  for (const TCase& c : g_cases) {
    if (c.strName.find(strFilter) != std::string::npos) selected.push_back(&c);
  }
  auto RoundsOf = [nRounds](const TCase& c) { return nRounds > 0 ? nRounds : DefaultRounds(c.nRecords); };
  int nMostRounds = 0;
  for (const TCase* pCase : selected) nMostRounds = std::max(nMostRounds, RoundsOf(*pCase));
  std::map<std::string, Zel::Bench::TRunTimes> runs;
  std::mt19937 rng(2024);
  const auto start = std::chrono::steady_clock::now();
  for (int nRound = 0; nRound < nMostRounds; ++nRound) {
    std::shuffle(selected.begin(), selected.end(), rng);
    for (const TCase* pCase : selected) {
      if (nRound >= RoundsOf(*pCase)) continue;
      TChildReport report{};
      if (!RunInChild(*pCase, nOps, report)) continue;
      Zel::Bench::TRunTimes& times = runs[pCase->strName];
      times.rounds.resize(size_t(RoundsOf(*pCase)), 0);
      times.rounds[size_t(nRound)] = report.dCpuTime;
      times.dCpuTime = report.dCpuTime;
      times.dRealTime = report.dRealTime;
      times.counters["ops"] = report.dOps;
      if (report.dBytesPerRecord > 0) times.counters["bytes_per_record"] = report.dBytesPerRecord;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "round %d of %d done, %.0f s in all\n", nRound + 1, nMostRounds, elapsed.count());
  }
  for (auto& [strName, times] : runs) {
    // Rounds a child failed in are left out.
    times.rounds.erase(std::remove(times.rounds.begin(), times.rounds.end(), 0.0), times.rounds.end());
    results.Put(strName, times);
  }
}

void PrintSummary(const Zel::Bench::CRunCollector& results) {
  std::printf("\n%-10s %-7s %8s | %10s %10s %10s | %11s %11s | %9s %9s %9s\n", "keys", "op", "records",
              "table ns", "map ns", "hash ns", "/map", "/hash", "table B/r", "map B/r", "hash B/r");
  for (const std::string& workload : g_workloads) {
    for (EOp eOp : {eInsert, eFind, eDelete, eScan}) {
      for (size_t n : kSizes) {
        const TResult t = Result(results, workload, eOp, eTable, n);
        const TResult m = Result(results, workload, eOp, eMap, n);
        const TResult h = Result(results, workload, eOp, eHash, n);
        std::printf("%-10s %-7s %8zu | %10.1f %10.1f %10.1f | %4.2f / %4.2f %4.2f / %4.2f | %9.1f %9.1f %9.1f\n",
                    workload.c_str(), kOpNames[eOp], n, t.nNsPerOp, m.nNsPerOp, h.nNsPerOp, m.ratio.dMin,
                    m.ratio.dMedian, h.ratio.dMin, h.ratio.dMedian, t.nBytesPerRecord, m.nBytesPerRecord,
                    h.nBytesPerRecord);
      }
    }
  }
  std::printf("\n%-10s %8s | %10s %10s %10s | %12s\n", "keys", "records", "table ns", "map ns", "levels",
              "table ns/lvl");
  for (const std::string& workload : g_workloads) {
    for (size_t n : kSizes) {
      const double dLevels = g_descent[workload](n);
      if (dLevels <= 0) continue;
      const TResult t = Result(results, workload, eFind, eTable, n);
      const TResult m = Result(results, workload, eFind, eMap, n);
      std::printf("%-10s %8zu | %10.1f %10.1f %10.1f | %12.2f\n", workload.c_str(), n, t.nNsPerOp, m.nNsPerOp,
                  dLevels, t.nNsPerOp / dLevels);
    }
  }
  std::printf("find: the trie levels a find descends on average (two-bit digits), and the table's time per "
              "level\n");
  std::printf("ns: the median round's time per operation; ratios: the table's time over the peer's, as the "
              "ratio of the fastest rounds / the median of the per-round ratios (below 1: the table is "
              "faster); B/r: bytes per record of the container itself, texts' own heap blocks not counted\n");
}

}  // namespace

// Options: --rounds=N, the rounds of every size (by default
// PHONARO_TABLES_BENCH_ROUNDS from the environment, else DefaultRounds:
// five at 1e3 and 1e4 records, three at 1e5, one at 1e6), --ops=N
// (operations a case makes, 100000 unless given), --filter=TEXT (cases
// whose name contains the text).
int main(int argc, char** argv) {
  int nRounds = 0;
  if (const char* pszRounds = std::getenv("PHONARO_TABLES_BENCH_ROUNDS")) nRounds = std::max(1, std::atoi(pszRounds));
  size_t nOps = 100000;
  std::string strFilter;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) nRounds = std::max(1, std::atoi(arg.c_str() + 9));
    if (arg.rfind("--ops=", 0) == 0) nOps = std::max<size_t>(1, std::strtoull(arg.c_str() + 6, nullptr, 10));
    if (arg.rfind("--filter=", 0) == 0) strFilter = arg.substr(9);
  }
  int nBenchArgs = 1;
  benchmark::Initialize(&nBenchArgs, argv);
  Register<TBenchSequential>();
  Register<TBenchRandom>();
  Register<TBenchSar>();
  Register<TBenchText>();
  Zel::Bench::CRunCollector results;
  RunRounds(strFilter, nRounds, nOps, results);
  PrintSummary(results);
  return 0;
}
