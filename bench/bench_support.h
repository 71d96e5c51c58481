// Keeps what each run of a benchmark program measured, so that the program
// can print its own table of times and ratios once the runs are done.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zel::Bench {

// What one benchmark measured. Times are per iteration, in the benchmark's
// time unit (nanoseconds unless it sets another).
struct TRunTimes {
  double dRealTime = 0;
  double dCpuTime = 0;
  std::map<std::string, double> counters;  // the user counters as reported
  // Processor time of each repetition, by repetition index: under
  // RunInterleaved, element i ran in round i beside element i of every
  // other benchmark.
  std::vector<double> rounds;

  // A counter's value, or dMissing when the benchmark did not set it.
  double Counter(const std::string& strName, double dMissing = 0) const;
};

// A console reporter that also keeps each run's times under its name: the
// name the benchmark was registered under, followed by "/<arguments>" when
// it has any (run options such as a minimum time or a repetition count are
// not part of it).
//
// A run reported once is kept as it ran. A repeated run is kept as the
// aggregate named strStatistic, which follows its repetitions: "median" by
// default, or a statistic the benchmark computes itself (such as "min" for
// the fastest repetition). Failed runs are not kept.
class CRunCollector : public benchmark::ConsoleReporter {
 public:
  enum EOutput {
    eShowRuns,  // Google Benchmark's own lines as the runs finish (of a
                // repeated run only the chosen aggregate's)
    eQuiet      // nothing: the program prints only its own table
  };
  explicit CRunCollector(std::string strStatistic = "median", EOutput eOutput = eShowRuns);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;

  // The run's times, or nullptr when it did not run or failed.
  const TRunTimes* Find(const std::string& strName) const;
  // Keeps times under a name of the program's own (such as the faster of
  // two peers, round by round).
  void Put(const std::string& strName, const TRunTimes& times) { m_runs[strName] = times; }
  // Its real or processor time per iteration, 0 when it did not run.
  double RealTime(const std::string& strName) const;
  double CpuTime(const std::string& strName) const;

  // Processor time of strName over strPeer: the ratio of their fastest
  // rounds, and the median of the ratios of the rounds they ran side by side.
  // Zeros when either did not run.
  struct TRatio {
    double dMin = 0;
    double dMedian = 0;
  };
  TRatio Ratio(const std::string& strName, const std::string& strPeer) const;
  // The fastest and the median round of one run; zeros when it did not run.
  TRatio Rounds(const std::string& strName) const;

 private:
  std::string m_strStatistic;
  EOutput m_eOutput;
  std::map<std::string, TRunTimes> m_runs;
};

// The main of a benchmark program that prints its own table: runs the
// benchmarks the command line selects into results, then hands them to
// fnPrint. Returns the program's exit code.
int RunAndPrint(int argc, char** argv, CRunCollector& results,
                const std::function<void(const CRunCollector&)>& fnPrint);

// As RunAndPrint, but in nRounds rounds: each round runs every benchmark
// once, in a new random order, for at least dMinSeconds, so that a load
// that comes and goes on the machine falls on all of them alike. The
// command line may still override the round count and the time.
int RunInterleaved(int argc, char** argv, int nRounds, double dMinSeconds, CRunCollector& results,
                   const std::function<void(const CRunCollector&)>& fnPrint);

}  // namespace Zel::Bench
