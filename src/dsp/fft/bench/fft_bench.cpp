// Processor time per transform of the inverse transforms at orders 6 to
// 14, in each form, beside FFTW in single precision planned with
// FFTW_MEASURE, all in one run of interleaved rounds (every round runs every
// case once, in a random order). The tables give each form's time over
// FFTW's as the ratio of the fastest rounds and the median of the per-round
// ratios.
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
// The transforms run out of place with a preallocated work buffer; forms 3
// and 4 run with the 256-bit bodies where the processor has them.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/core/dsp_internal.h"
#include "dsp/core/memory.h"
#include "dsp/fft/fft_forms.h"

namespace {

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 14;
constexpr int kRounds = 11;
constexpr double kMinSeconds = 0.02;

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

void OurTransform(benchmark::State& state, EKind eKind, int nForm, int nOrder) {
  const TForm& form = kForms[nForm - 1];
  const size_t N = size_t(1) << nOrder;
  FFTSpec_R_32f* pReal = nullptr;
  FFTSpec_C_32fc* pCplx = nullptr;
  int nBufR = 0, nBufC = 0;
  form.pfnInitR(&pReal, nOrder, eFftDivInvByN, 0);
  form.pfnInitC(&pCplx, nOrder, eKind == eCplxInvPlain ? eFftNoDivByAny : eFftDivInvByN, 0);
  ippsFFTGetBufSize_R_32f(pReal, &nBufR);
  ippsFFTGetBufSize_C_32fc(pCplx, &nBufC);
  std::vector<uint8_t> work(size_t(std::max(nBufR, nBufC)) + 1);
  const bool bComplex = eKind == eCplxInv || eKind == eCplxInvPlain;
  const std::vector<float> x = bComplex ? Noise(2 * N) : Spectrum(N);
  TBuffers buf(x.size(), 2 * N, 2 * N);
  std::copy(x.begin(), x.end(), buf.pSrc);
  const TComplex32f* pSrcC = reinterpret_cast<const TComplex32f*>(buf.pSrc);
  TComplex32f* pDstC = reinterpret_cast<TComplex32f*>(buf.pDst);
  TComplex32f* pTmpC = reinterpret_cast<TComplex32f*>(buf.pTmp);
  for (auto _ : state) {
    switch (eKind) {
      case eCplxInv:
      case eCplxInvPlain:
        form.pfnInv(pSrcC, pDstC, pCplx, work.data());
        break;
      case eRealInv:
        form.pfnInvR(buf.pSrc, buf.pDst, pReal, work.data());
        break;
      case eRealInv3:
        form.pfnConjCcs(pSrcC, pTmpC, int(N));
        form.pfnInv(pTmpC, pTmpC, pCplx, work.data());
        form.pfnReal(pTmpC, buf.pDst, int(N));
        break;
    }
    benchmark::DoNotOptimize(buf.pDst[0]);
  }
  ippsFFTFree_R_32f(pReal);
  ippsFFTFree_C_32fc(pCplx);
}

// FFTW's complex backward transform.
void FftwComplex(benchmark::State& state, int nOrder) {
  const size_t N = size_t(1) << nOrder;
  fftwf_complex* pSrc = fftwf_alloc_complex(N);
  fftwf_complex* pDst = fftwf_alloc_complex(N);
  fftwf_plan plan = fftwf_plan_dft_1d(int(N), pSrc, pDst, FFTW_BACKWARD, FFTW_MEASURE);
  const std::vector<float> x = Noise(2 * N);
  std::memcpy(pSrc, x.data(), 4 * x.size());  // after planning, which may overwrite the arrays
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(pDst[0][0]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(pSrc);
  fftwf_free(pDst);
}

// FFTW's complex-to-real transform; bKeep plans one that keeps its input,
// else the input is copied in again before every call.
void FftwRealInv(benchmark::State& state, int nOrder, bool bKeep) {
  const size_t N = size_t(1) << nOrder;
  fftwf_complex* pSrc = fftwf_alloc_complex(N / 2 + 1);
  float* pDst = fftwf_alloc_real(N);
  fftwf_plan plan =
      fftwf_plan_dft_c2r_1d(int(N), pSrc, pDst, FFTW_MEASURE | (bKeep ? FFTW_PRESERVE_INPUT : 0u));
  const std::vector<float> x = Spectrum(N);
  std::memcpy(pSrc, x.data(), 4 * x.size());
  for (auto _ : state) {
    if (!bKeep) std::memcpy(pSrc, x.data(), 4 * x.size());
    fftwf_execute(plan);
    benchmark::DoNotOptimize(pDst[0]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(pSrc);
  fftwf_free(pDst);
}

std::string Name(const char* pszKind, int nOrder, const std::string& who) {
  return std::string(pszKind) + "/" + std::to_string(nOrder) + "/" + who;
}

// The peer of a kind at an order: per round, the faster of FFTW's two
// complex-to-real plans for the real inverses.
std::string PeerName(EKind eKind, int nOrder) {
  if (eKind == eRealInv || eKind == eRealInv3) return Name("RealInv", nOrder, "fftwf");
  return Name("CplxInv", nOrder, "fftwf");
}

void MergeFasterPeer(Zel::Bench::CRunCollector& results) {
  for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) {
    const Zel::Bench::TRunTimes* pCopy = results.Find(Name("RealInv", nOrder, "fftwf-copied"));
    const Zel::Bench::TRunTimes* pKeep = results.Find(Name("RealInv", nOrder, "fftwf-kept"));
    if (!pCopy || !pKeep) continue;
    Zel::Bench::TRunTimes faster = *pCopy;
    for (size_t i = 0; i < faster.rounds.size() && i < pKeep->rounds.size(); ++i) {
      faster.rounds[i] = std::min(faster.rounds[i], pKeep->rounds[i]);
    }
    faster.dCpuTime = std::min(pCopy->dCpuTime, pKeep->dCpuTime);
    results.Put(Name("RealInv", nOrder, "fftwf"), faster);
  }
}

void PrintTable(const Zel::Bench::CRunCollector& results) {
  std::printf("\nProcessor time per transform in interleaved rounds: FFTW's median round (ns), then\n"
              "each form's time over FFTW's: ratio of the fastest rounds / median of the per-round ratios\n");
  for (EKind eKind : {eCplxInv, eCplxInvPlain, eRealInv, eRealInv3}) {
    std::printf("\n%s\norder %10s %14s %14s %14s %14s\n", kKindNames[eKind], "FFTW ns", "form 1", "form 2",
                "form 3", "form 4");
    for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) {
      const std::string peer = PeerName(eKind, nOrder);
      const double dPeer = results.Rounds(peer).dMedian;
      if (dPeer <= 0) continue;
      std::printf("%5d %10.0f", nOrder, dPeer);
      for (int nForm = 1; nForm <= 4; ++nForm) {
        const auto ratio = results.Ratio(Name(kKindNames[eKind], nOrder, "form" + std::to_string(nForm)), peer);
        if (ratio.dMin > 0) {
          std::printf("    %4.2f / %4.2f", ratio.dMin, ratio.dMedian);
        } else {
          std::printf(" %14s", "-");
        }
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int nOrder = kFirstOrder; nOrder <= kLastOrder; ++nOrder) {
    for (EKind eKind : {eCplxInv, eCplxInvPlain, eRealInv, eRealInv3}) {
      for (int nForm = 1; nForm <= 4; ++nForm) {
        benchmark::RegisterBenchmark(Name(kKindNames[eKind], nOrder, "form" + std::to_string(nForm)).c_str(),
                                     OurTransform, eKind, nForm, nOrder);
      }
    }
    benchmark::RegisterBenchmark(Name("CplxInv", nOrder, "fftwf").c_str(), FftwComplex, nOrder);
    benchmark::RegisterBenchmark(Name("RealInv", nOrder, "fftwf-copied").c_str(), FftwRealInv, nOrder, false);
    benchmark::RegisterBenchmark(Name("RealInv", nOrder, "fftwf-kept").c_str(), FftwRealInv, nOrder, true);
  }
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunInterleaved(argc, argv, kRounds, kMinSeconds, results,
                                    [&results](const Zel::Bench::CRunCollector&) {
                                      MergeFasterPeer(results);
                                      PrintTable(results);
                                    });
}
