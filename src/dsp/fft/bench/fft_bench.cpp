// Time per transform of the inverse transforms at orders 6 to 14, in each
// form, beside FFTW in single precision planned with FFTW_MEASURE. The
// tables give each form's time over FFTW's as the ratio of the fastest
// rounds, the ratio of the means of the fastest tenth of the rounds and the
// median of the per-round ratios. The fastest round of two hundred is the
// rare one in which the machine's other work left the processor's shared
// parts alone, and its ratio can stray by a tenth at the larger orders; the
// fastest tenth measures the same quiet rounds steadily.
//
// Each order runs in rounds of some tens of milliseconds. In a round every
// case, ours and FFTW's alike, runs five batches of the same number of
// transforms (about 0.1 ms of FFTW's), in a new random order each time and
// each after one untimed transform; the round keeps each case's fastest
// batch. Ours and FFTW's thus run a few milliseconds apart at most, and the
// fastest of five batches is most likely one that no other program
// interrupted, so a load that comes and goes on the machine falls on both
// sides alike. Batches are timed by the clock rather than in processor
// time, whose accounting in a virtual machine under load has been seen to
// give batches far too short.
//
// - CplxInv: the complex inverse dividing by N, and CplxInvPlain without
//   the division, beside FFTW's complex backward transform (which never
//   divides).
// - RealInv: the real inverse from the CCS layout dividing by N, as the
//   voice engine turns a spectrum back, beside FFTW's complex-to-real
//   transform: the faster of a plan that may overwrite its input (which is
//   then copied in again before each call, and the copy timed with it) and
//   one that keeps its input. RealInv3 is the three steps the voice engine
//   took before: expansion to N complex values, the complex inverse
//   dividing by N and the real parts.
//
// FFTW_MEASURE picks its plan by timing candidates, so the plan differs from
// one planning to the next, and with it FFTW's time (by a fifth at some
// orders). Each of FFTW's transforms is therefore planned kPeerPlans times,
// its wisdom forgotten before each planning, and every plan runs in the
// interleaved rounds; the peer is the plan with the fastest median round
// (for the real inverse, of each of the two kinds). A table after the
// ratios lists each plan with its fastest and median round.
//
// The transforms run out of place with a preallocated work buffer; forms 3
// and 4 run with the 256-bit bodies where the processor has them.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/core/dsp_internal.h"
#include "dsp/core/memory.h"
#include "dsp/fft/fft_forms.h"

namespace {

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 14;
constexpr int kRounds = 200;
constexpr int kBatches = 5;
constexpr double kBatchNs = 100e3;
constexpr int kPeerPlans = 4;

struct TForm {
  int (*pfnInitR)(FFTSpec_R_32f**, int, int, int);
  int (*pfnInitC)(FFTSpec_C_32fc**, int, int, int);
  int (*pfnInvR)(const float*, float*, const FFTSpec_R_32f*, uint8_t*);
  int (*pfnInv)(const TComplex32f*, TComplex32f*, const FFTSpec_C_32fc*, uint8_t*);
  int (*pfnConjCcs)(const TComplex32f*, TComplex32f*, int);
  int (*pfnReal)(const TComplex32f*, float*, int);
};

#define BENCH_FORM(n)                                                                                 \
  {Zel::Dsp::Form##n::ippsFFTInitAlloc_R_32f, Zel::Dsp::Form##n::ippsFFTInitAlloc_C_32fc,            \
   Zel::Dsp::Form##n::ippsFFTInv_CCSToR_32f,  Zel::Dsp::Form##n::ippsFFTInv_CToC_32fc,               \
   Zel::Dsp::Form##n::ippsConjCcs_32fc,       Zel::Dsp::Form##n::ippsReal_32fc}
const TForm kForms[4] = {BENCH_FORM(1), BENCH_FORM(2), BENCH_FORM(3), BENCH_FORM(4)};

enum EKind { eCplxInv, eCplxInvPlain, eRealInv, eRealInv3 };
const char* const kKindNames[] = {"CplxInv", "CplxInvPlain", "RealInv", "RealInv3"};

std::vector<float> Noise(size_t nCount) {
  std::vector<float> v(nCount);
  uint32_t s = 12345;
  for (float& f : v) {
    s = s * 1664525u + 1013904223u;
    f = float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return v;
}

// A CCS spectrum of N reals: real ends with zero imaginary parts.
std::vector<float> Spectrum(size_t N) {
  std::vector<float> v = Noise(N + 2);
  v[1] = 0;
  v[N + 1] = 0;
  return v;
}

// Library buffers that free themselves.
struct TBuffers {
  float* pSrc;
  float* pDst;
  float* pTmp;
  TBuffers(size_t nSrc, size_t nDst, size_t nTmp)
      : pSrc(ippsMalloc_32f(int(nSrc))), pDst(ippsMalloc_32f(int(nDst))), pTmp(ippsMalloc_32f(int(nTmp))) {}
  ~TBuffers() {
    ippsFree(pSrc);
    ippsFree(pDst);
    ippsFree(pTmp);
  }
};

// One case of the table: a transform with its buffers, run a given number
// of times in a row.
class CCase {
 public:
  virtual ~CCase() = default;
  virtual void Run(int nCount) = 0;
};

class COurTransform : public CCase {
 public:
  COurTransform(EKind eKind, int nForm, int nOrder)
      : m_form(kForms[nForm - 1]),
        m_eKind(eKind),
        m_N(size_t(1) << nOrder),
        m_x(eKind == eCplxInv || eKind == eCplxInvPlain ? Noise(2 * m_N) : Spectrum(m_N)),
        m_buf(m_x.size(), 2 * m_N, 2 * m_N) {
    m_form.pfnInitR(&m_pReal, nOrder, eFftDivInvByN, 0);
    m_form.pfnInitC(&m_pCplx, nOrder, eKind == eCplxInvPlain ? eFftNoDivByAny : eFftDivInvByN, 0);
    int nBufR = 0, nBufC = 0;
    ippsFFTGetBufSize_R_32f(m_pReal, &nBufR);
    ippsFFTGetBufSize_C_32fc(m_pCplx, &nBufC);
    m_work.resize(size_t(std::max(nBufR, nBufC)) + 1);
    std::copy(m_x.begin(), m_x.end(), m_buf.pSrc);
  }
  ~COurTransform() override {
    ippsFFTFree_R_32f(m_pReal);
    ippsFFTFree_C_32fc(m_pCplx);
  }

  void Run(int nCount) override {
    const TComplex32f* pSrcC = reinterpret_cast<const TComplex32f*>(m_buf.pSrc);
    TComplex32f* pDstC = reinterpret_cast<TComplex32f*>(m_buf.pDst);
    TComplex32f* pTmpC = reinterpret_cast<TComplex32f*>(m_buf.pTmp);
    for (int i = 0; i < nCount; ++i) {
      switch (m_eKind) {
        case eCplxInv:
        case eCplxInvPlain:
          m_form.pfnInv(pSrcC, pDstC, m_pCplx, m_work.data());
          break;
        case eRealInv:
          m_form.pfnInvR(m_buf.pSrc, m_buf.pDst, m_pReal, m_work.data());
          break;
        case eRealInv3:
          m_form.pfnConjCcs(pSrcC, pTmpC, int(m_N));
          m_form.pfnInv(pTmpC, pTmpC, m_pCplx, m_work.data());
          m_form.pfnReal(pTmpC, m_buf.pDst, int(m_N));
          break;
      }
      benchmark::DoNotOptimize(m_buf.pDst[0]);
    }
  }

 private:
  const TForm& m_form;
  EKind m_eKind;
  size_t m_N;
  std::vector<float> m_x;
  TBuffers m_buf;
  FFTSpec_R_32f* m_pReal = nullptr;
  FFTSpec_C_32fc* m_pCplx = nullptr;
  std::vector<uint8_t> m_work;
};

// An FFTW plan with its two arrays, which it frees.
class CFftwCase : public CCase {
 public:
  ~CFftwCase() override {
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_pSrc);
    fftwf_free(m_pDst);
  }

  // FFTW's description of the plan on one line.
  std::string Describe() const {
    char* psz = fftwf_sprint_plan(m_plan);
    std::string str;
    for (const char* p = psz; p && *p; ++p) {
      const bool bSpace = *p == ' ' || *p == '\n' || *p == '\t';
      if (!bSpace) {
        str += *p;
      } else if (!str.empty() && str.back() != ' ') {
        str += ' ';
      }
    }
    std::free(psz);
    return str;
  }

 protected:
  fftwf_complex* m_pSrc = nullptr;
  void* m_pDst = nullptr;
  fftwf_plan m_plan = nullptr;
};

// FFTW's complex backward transform.
class CFftwComplex : public CFftwCase {
 public:
  explicit CFftwComplex(int nOrder) {
    const size_t N = size_t(1) << nOrder;
    m_pSrc = fftwf_alloc_complex(N);
    fftwf_complex* pDst = fftwf_alloc_complex(N);
    m_pDst = pDst;
    fftwf_forget_wisdom();  // a plan of its own, not one an earlier planning chose
    m_plan = fftwf_plan_dft_1d(int(N), m_pSrc, pDst, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<float> x = Noise(2 * N);
    std::memcpy(m_pSrc, x.data(), 4 * x.size());  // after planning, which may overwrite the arrays
  }

  void Run(int nCount) override {
    for (int i = 0; i < nCount; ++i) {
      fftwf_execute(m_plan);
      benchmark::DoNotOptimize(static_cast<float*>(m_pDst)[0]);
    }
  }
};

// FFTW's complex-to-real transform; bKeep plans one that keeps its input,
// else the input is copied in again before every call.
class CFftwRealInv : public CFftwCase {
 public:
  CFftwRealInv(int nOrder, bool bKeep) : m_bKeep(bKeep), m_x(Spectrum(size_t(1) << nOrder)) {
    const size_t N = size_t(1) << nOrder;
    m_pSrc = fftwf_alloc_complex(N / 2 + 1);
    float* pDst = fftwf_alloc_real(N);
    m_pDst = pDst;
    fftwf_forget_wisdom();
    m_plan = fftwf_plan_dft_c2r_1d(int(N), m_pSrc, pDst, FFTW_MEASURE | (bKeep ? FFTW_PRESERVE_INPUT : 0u));
    std::memcpy(m_pSrc, m_x.data(), 4 * m_x.size());
  }

  void Run(int nCount) override {
    for (int i = 0; i < nCount; ++i) {
      if (!m_bKeep) std::memcpy(m_pSrc, m_x.data(), 4 * m_x.size());
      fftwf_execute(m_plan);
      benchmark::DoNotOptimize(static_cast<float*>(m_pDst)[0]);
    }
  }

 private:
  bool m_bKeep;
  std::vector<float> m_x;
};

// Elapsed time in nanoseconds.
double NowNs() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Name(const char* pszKind, int nOrder, const std::string& who) {
  return std::string(pszKind) + "/" + std::to_string(nOrder) + "/" + who;
}

// The peer of a kind at an order. For the real inverses it is, per round,
// the faster of FFTW's two complex-to-real kinds, each its fastest plan.
std::string PeerName(EKind eKind, int nOrder) {
  if (eKind == eRealInv || eKind == eRealInv3) return Name("RealInv", nOrder, "fftwf");
  return Name("CplxInv", nOrder, "fftwf");
}

// One kind of FFTW transform, planned kPeerPlans times: the plans run as
// cases "<kind>/<order>/fftwf-<strPlans><n>", n from 1.
struct TPeerKind {
  const char* pszKind;
  const char* pszPlans;
};
const TPeerKind kPeerKinds[] = {{"CplxInv", "plan"}, {"RealInv", "copied"}, {"RealInv", "kept"}};

std::string PlanName(const TPeerKind& kind, int nOrder, int nPlan) {
  return Name(kind.pszKind, nOrder, std::string("fftwf-") + kind.pszPlans + std::to_string(nPlan));
}

// The number, from 1, of the kind's plan with the fastest median round.
int FastestPlan(const Zel::Bench::CRunCollector& results, const TPeerKind& kind, int nOrder) {
  int nBest = 1;
  for (int n = 2; n <= kPeerPlans; ++n) {
    if (results.Rounds(PlanName(kind, nOrder, n)).dMedian <
        results.Rounds(PlanName(kind, nOrder, nBest)).dMedian) {
      nBest = n;
    }
  }
  return nBest;
}

// Puts the peers of one order: FFTW's fastest complex plan, and per round
// the faster of its fastest complex-to-real plans of each kind.
void PutPeers(int nOrder, Zel::Bench::CRunCollector& results) {
  const Zel::Bench::TRunTimes* pCplx =
      results.Find(PlanName(kPeerKinds[0], nOrder, FastestPlan(results, kPeerKinds[0], nOrder)));
  const Zel::Bench::TRunTimes* pCopy =
      results.Find(PlanName(kPeerKinds[1], nOrder, FastestPlan(results, kPeerKinds[1], nOrder)));
  const Zel::Bench::TRunTimes* pKeep =
      results.Find(PlanName(kPeerKinds[2], nOrder, FastestPlan(results, kPeerKinds[2], nOrder)));
  if (!pCplx || !pCopy || !pKeep) return;
  results.Put(Name("CplxInv", nOrder, "fftwf"), *pCplx);
  Zel::Bench::TRunTimes faster = *pCopy;
  for (size_t i = 0; i < faster.rounds.size() && i < pKeep->rounds.size(); ++i) {
    faster.rounds[i] = std::min(faster.rounds[i], pKeep->rounds[i]);
  }
  faster.dCpuTime = std::min(pCopy->dCpuTime, pKeep->dCpuTime);
  results.Put(Name("RealInv", nOrder, "fftwf"), faster);
}

// The mean of the fastest tenth of a case's rounds.
double FastestTenth(const Zel::Bench::CRunCollector& results, const std::string& strName) {
  const Zel::Bench::TRunTimes* pTimes = results.Find(strName);
  if (!pTimes || pTimes->rounds.empty()) return 0;
  std::vector<double> v = pTimes->rounds;
  std::sort(v.begin(), v.end());
  const size_t nKept = std::max<size_t>(1, v.size() / 10);
  return std::accumulate(v.begin(), v.begin() + long(nKept), 0.0) / double(nKept);
}

void PrintTable(const Zel::Bench::CRunCollector& results) {
  std::printf("\nTime per transform in interleaved rounds: FFTW's median round (ns), then each\n"
              "form's time over FFTW's: the ratio of the fastest rounds, of the means of the fastest\n"
              "tenth of the rounds, and the median of the per-round ratios; last, form 4's median\n"
              "round (ns)\n");
  for (EKind eKind : {eCplxInv, eCplxInvPlain, eRealInv, eRealInv3}) {
    std::printf("\n%s\norder %10s %15s %15s %15s %15s %10s\n", kKindNames[eKind], "FFTW ns", "form 1",
                "form 2", "form 3", "form 4", "form 4 ns");
    for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) {
      const std::string peer = PeerName(eKind, nOrder);
      const double dPeer = results.Rounds(peer).dMedian;
      if (dPeer <= 0) continue;
      std::printf("%5d %10.0f", nOrder, dPeer);
      for (int nForm = 1; nForm <= 4; ++nForm) {
        const std::string ours = Name(kKindNames[eKind], nOrder, "form" + std::to_string(nForm));
        const auto ratio = results.Ratio(ours, peer);
        if (ratio.dMin > 0) {
          const double dTenth = FastestTenth(results, ours) / FastestTenth(results, peer);
          std::printf("  %4.2f %4.2f %4.2f", ratio.dMin, dTenth, ratio.dMedian);
        } else {
          std::printf(" %15s", "-");
        }
      }
      const double dOurs = results.Rounds(Name(kKindNames[eKind], nOrder, "form4")).dMedian;
      std::printf(" %10.0f\n", dOurs);
    }
  }
}

// FFTW's plans of every order with their fastest and median rounds; the
// peer's plan is marked with a star, and a plan FFTW described as an
// earlier one of the same kind says which.
void PrintPlans(const Zel::Bench::CRunCollector& results, const std::map<std::string, std::string>& plans) {
  std::printf("\nFFTW's plans, each planned afresh: fastest and median round (ns), * the peer's\n");
  for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) {
    for (const TPeerKind& kind : kPeerKinds) {
      const int nBest = FastestPlan(results, kind, nOrder);
      for (int n = 1; n <= kPeerPlans; ++n) {
        const std::string name = PlanName(kind, nOrder, n);
        const auto it = plans.find(name);
        if (it == plans.end()) continue;
        const auto rounds = results.Rounds(name);
        std::string strPlan = it->second;
        for (int m = 1; m < n; ++m) {
          const auto earlier = plans.find(PlanName(kind, nOrder, m));
          if (earlier != plans.end() && earlier->second == it->second) {
            strPlan = "as " + std::to_string(m);
            break;
          }
        }
        std::printf("%2d %-7s %-6s %d%s %9.0f %9.0f  %s\n", nOrder, kind.pszKind, kind.pszPlans, n,
                    n == nBest ? "*" : " ", rounds.dMin, rounds.dMedian, strPlan.c_str());
      }
    }
  }
}

// Runs every case of one order in nRounds rounds and keeps their times.
// Every case of the order runs the same batches: as many transforms as
// FFTW's complex transform runs in about kBatchNs.
void RunOrder(int nOrder, int nRounds, Zel::Bench::CRunCollector& results,
              std::map<std::string, std::string>& plans) {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<CCase>> cases;
  for (EKind eKind : {eCplxInv, eCplxInvPlain, eRealInv, eRealInv3}) {
    for (int nForm = 1; nForm <= 4; ++nForm) {
      names.push_back(Name(kKindNames[eKind], nOrder, "form" + std::to_string(nForm)));
      cases.push_back(std::make_unique<COurTransform>(eKind, nForm, nOrder));
    }
  }
  const size_t nFirstPeer = cases.size();
  for (int n = 1; n <= kPeerPlans; ++n) {
    std::unique_ptr<CFftwCase> fresh[] = {std::make_unique<CFftwComplex>(nOrder),
                                           std::make_unique<CFftwRealInv>(nOrder, false),
                                           std::make_unique<CFftwRealInv>(nOrder, true)};
    for (size_t k = 0; k < 3; ++k) {
      names.push_back(PlanName(kPeerKinds[k], nOrder, n));
      plans[names.back()] = fresh[k]->Describe();
      cases.push_back(std::move(fresh[k]));
    }
  }
  CCase& peer = *cases[nFirstPeer];

  // The batch size from the fastest of several probes: one probe alone,
  // interrupted, has given batches of a dozen transforms at order 6, whose
  // time the clock's own cost then distorts.
  constexpr int kProbe = 64;
  peer.Run(kProbe);
  double dPeerNs = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 16; ++i) {
    const double dStart = NowNs();
    peer.Run(kProbe);
    dPeerNs = std::min(dPeerNs, (NowNs() - dStart) / kProbe);
  }
  dPeerNs = std::max(dPeerNs, 1.0);
  const int nCount = std::max(1, int(kBatchNs / dPeerNs + 0.5));

  std::vector<Zel::Bench::TRunTimes> times(cases.size());
  for (auto& t : times) t.rounds.assign(size_t(nRounds), 0);
  std::vector<size_t> order(cases.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng{uint32_t(nOrder)};
  std::vector<double> best(cases.size());
  for (int nRound = 0; nRound < nRounds; ++nRound) {
    std::fill(best.begin(), best.end(), std::numeric_limits<double>::infinity());
    for (int nBatch = 0; nBatch < kBatches; ++nBatch) {
      std::shuffle(order.begin(), order.end(), rng);
      for (size_t c : order) {
        cases[c]->Run(1);
        const double dBatchStart = NowNs();
        cases[c]->Run(nCount);
        best[c] = std::min(best[c], (NowNs() - dBatchStart) / nCount);
      }
    }
    for (size_t c = 0; c < cases.size(); ++c) times[c].rounds[size_t(nRound)] = best[c];
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    const auto& r = times[c].rounds;
    times[c].dCpuTime = *std::min_element(r.begin(), r.end());
    results.Put(names[c], times[c]);
  }
  PutPeers(nOrder, results);
  std::printf("order %d: %d transforms per batch\n", nOrder, nCount);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int nRounds = kRounds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0) {
      nRounds = std::atoi(argv[i] + 9);
    } else {
      std::fprintf(stderr, "usage: %s [--rounds=N]  (N rounds per order, %d by default)\n", argv[0], kRounds);
      return 2;
    }
  }
  std::printf("%d rounds per order. In a round every case runs %d batches of the same number of\n"
              "transforms, in a new random order each time, each batch after one untimed transform;\n"
              "the round keeps each case's fastest batch.\n",
              nRounds, kBatches);
  Zel::Bench::CRunCollector results("median", Zel::Bench::CRunCollector::eQuiet);
  std::map<std::string, std::string> plans;  // FFTW's description of each plan, by case name
  for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) RunOrder(nOrder, nRounds, results, plans);
  PrintTable(results);
  PrintPlans(results, plans);
  return 0;
}
