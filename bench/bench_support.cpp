#include "bench_support.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Zel::Bench {

double TRunTimes::Counter(const std::string& strName, double dMissing) const {
  const auto it = counters.find(strName);
  return it == counters.end() ? dMissing : it->second;
}

CRunCollector::CRunCollector(std::string strStatistic, EOutput eOutput)
    : m_strStatistic(std::move(strStatistic)), m_eOutput(eOutput) {}

bool CRunCollector::ReportContext(const Context& context) {
  return m_eOutput == eQuiet || ConsoleReporter::ReportContext(context);
}

void CRunCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    if (run.run_type == Run::RT_Iteration && run.repetitions > 1) {
      std::string strName = run.run_name.function_name;
      if (!run.run_name.args.empty()) strName += "/" + run.run_name.args;
      std::vector<double>& rounds = m_runs[strName].rounds;
      const size_t nIndex = size_t(std::max<int64_t>(run.repetition_index, 0));
      if (rounds.size() <= nIndex) rounds.resize(nIndex + 1, 0);
      rounds[nIndex] = run.GetAdjustedCPUTime();
    }
    // The repetitions come first, each replacing the one before; the chosen
    // aggregate comes after them and stands for them all.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != m_strStatistic) continue;
    std::string strName = run.run_name.function_name;
    if (!run.run_name.args.empty()) strName += "/" + run.run_name.args;
    TRunTimes& times = m_runs[strName];
    times.dRealTime = run.GetAdjustedRealTime();
    times.dCpuTime = run.GetAdjustedCPUTime();
    times.counters.clear();
    for (const auto& counter : run.counters) times.counters[counter.first] = counter.second;
  }
  if (m_eOutput == eQuiet) return;
  // Of repeated runs only the chosen aggregate is shown.
  std::vector<Run> shown;
  for (const Run& run : runs) {
    const bool bRound = run.run_type == Run::RT_Iteration && run.repetitions > 1;
    const bool bOtherAggregate = run.run_type == Run::RT_Aggregate && run.aggregate_name != m_strStatistic;
    if (!bRound && !bOtherAggregate) shown.push_back(run);
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

const TRunTimes* CRunCollector::Find(const std::string& strName) const {
  const auto it = m_runs.find(strName);
  return it == m_runs.end() ? nullptr : &it->second;
}

double CRunCollector::RealTime(const std::string& strName) const {
  const TRunTimes* pTimes = Find(strName);
  return pTimes ? pTimes->dRealTime : 0;
}

double CRunCollector::CpuTime(const std::string& strName) const {
  const TRunTimes* pTimes = Find(strName);
  return pTimes ? pTimes->dCpuTime : 0;
}

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

}  // namespace

CRunCollector::TRatio CRunCollector::Rounds(const std::string& strName) const {
  const TRunTimes* p = Find(strName);
  if (!p) return {};
  if (p->rounds.empty()) return {p->dCpuTime, p->dCpuTime};
  return {*std::min_element(p->rounds.begin(), p->rounds.end()), Median(p->rounds)};
}

CRunCollector::TRatio CRunCollector::Ratio(const std::string& strName, const std::string& strPeer) const {
  const TRunTimes* pOurs = Find(strName);
  const TRunTimes* pPeer = Find(strPeer);
  if (!pOurs || !pPeer) return {};
  const TRatio ours = Rounds(strName), peer = Rounds(strPeer);
  if (ours.dMin <= 0 || peer.dMin <= 0) return {};
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(pOurs->rounds.size(), pPeer->rounds.size()); ++i) {
    if (pOurs->rounds[i] > 0 && pPeer->rounds[i] > 0) ratios.push_back(pOurs->rounds[i] / pPeer->rounds[i]);
  }
  const double dMedian = ratios.empty() ? ours.dMedian / peer.dMedian : Median(ratios);
  return {ours.dMin / peer.dMin, dMedian};
}

int RunInterleaved(int argc, char** argv, int nRounds, double dMinSeconds, CRunCollector& results,
                   const std::function<void(const CRunCollector&)>& fnPrint) {
  // The defaults go first, so that the same flags on the command line win.
  std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true",
                                       "--benchmark_repetitions=" + std::to_string(nRounds),
                                       "--benchmark_min_time=" + std::to_string(dMinSeconds)};
  std::vector<char*> args = {argv[0]};
  for (std::string& strFlag : defaults) args.push_back(strFlag.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int nArgs = int(args.size());
  args.push_back(nullptr);
  return RunAndPrint(nArgs, args.data(), results, fnPrint);
}

int RunAndPrint(int argc, char** argv, CRunCollector& results,
                const std::function<void(const CRunCollector&)>& fnPrint) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&results);
  fnPrint(results);
  benchmark::Shutdown();
  return 0;
}

}  // namespace Zel::Bench
