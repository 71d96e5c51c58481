#include "bench_support.h"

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
  if (m_eOutput == eShowRuns) ConsoleReporter::ReportRuns(runs);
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

int RunAndPrint(int argc, char** argv, CRunCollector& results,
                const std::function<void(const CRunCollector&)>& fnPrint) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&results);
  fnPrint(results);
  benchmark::Shutdown();
  return 0;
}

}  // namespace Zel::Bench
