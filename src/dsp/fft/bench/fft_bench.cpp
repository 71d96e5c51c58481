// Nanoseconds per transform of the real forward and the complex inverse
// transform at the voice engine's orders (and two large ones), in each
// form, beside FFTW in single precision planned with FFTW_MEASURE and with
// FFTW_ESTIMATE, all in one run. The table at the end gives each form's
// time as a ratio to FFTW_MEASURE and its speed in GFLOPS (5 N log2 N / t).
// Forms 3 and 4 run with the 256-bit bodies where the processor has them,
// and once more with the four-lane bodies alone ("form 3/128", "form 4/128").
//
// The transforms run out of place with a preallocated work buffer and the
// voice engine's records: the real one unscaled, the complex one dividing
// the inverse by N.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/core/dsp_internal.h"
#include "dsp/core/memory.h"
#include "dsp/fft/fft_forms.h"

namespace {

const int kOrders[] = {8, 9, 10, 11, 12, 16, 20};

struct TForm {
  int (*pfnInitR)(FFTSpec_R_32f**, int, int, int);
  int (*pfnInitC)(FFTSpec_C_32fc**, int, int, int);
  int (*pfnFwd)(const float*, float*, const FFTSpec_R_32f*, uint8_t*);
  int (*pfnInv)(const TComplex32f*, TComplex32f*, const FFTSpec_C_32fc*, uint8_t*);
};

#define BENCH_FORM(n)                                                                        \
  {Zel::Dsp::Form##n::ippsFFTInitAlloc_R_32f, Zel::Dsp::Form##n::ippsFFTInitAlloc_C_32fc,     \
   Zel::Dsp::Form##n::ippsFFTFwd_RToCCS_32f, Zel::Dsp::Form##n::ippsFFTInv_CToC_32fc}
const TForm kForms[4] = {BENCH_FORM(1), BENCH_FORM(2), BENCH_FORM(3), BENCH_FORM(4)};

std::vector<float> Noise(size_t nCount) {
  std::vector<float> v(nCount);
  uint32_t s = 12345;
  for (float& f : v) {
    s = s * 1664525u + 1013904223u;
    f = float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return v;
}

void SetFlops(benchmark::State& state, int nOrder) {
  const double dFlops = 5.0 * double(size_t(1) << nOrder) * nOrder;
  state.counters["GFLOPS"] =
      benchmark::Counter(dFlops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// One form's real forward (kReal) or complex inverse transform, with the
// 256-bit bodies as detected or (bNarrow) turned off.
template <bool kReal>
void OurTransform(benchmark::State& state, int nForm, int nOrder, bool bNarrow) {
  const int nDetectedWide = Zel::Dsp::WideVectors;
  if (bNarrow) Zel::Dsp::WideVectors = 0;
  const TForm& form = kForms[nForm - 1];
  const size_t N = size_t(1) << nOrder;
  FFTSpec_R_32f* pReal = nullptr;
  FFTSpec_C_32fc* pCplx = nullptr;
  int nBuf = 0;
  if (kReal) {
    form.pfnInitR(&pReal, nOrder, eFftNoDivByAny, 2);
    ippsFFTGetBufSize_R_32f(pReal, &nBuf);
  } else {
    form.pfnInitC(&pCplx, nOrder, eFftDivInvByN, 2);
    ippsFFTGetBufSize_C_32fc(pCplx, &nBuf);
  }
  std::vector<uint8_t> work(size_t(nBuf) + 1);
  const std::vector<float> x = Noise(kReal ? N : 2 * N);
  float* pSrc = ippsMalloc_32f(int(x.size()));
  float* pDst = ippsMalloc_32f(int(kReal ? N + 2 : 2 * N));
  std::copy(x.begin(), x.end(), pSrc);
  for (auto _ : state) {
    if (kReal) {
      form.pfnFwd(pSrc, pDst, pReal, work.data());
    } else {
      form.pfnInv(reinterpret_cast<TComplex32f*>(pSrc), reinterpret_cast<TComplex32f*>(pDst), pCplx,
                  work.data());
    }
    benchmark::DoNotOptimize(pDst[0]);
  }
  SetFlops(state, nOrder);
  ippsFree(pSrc);
  ippsFree(pDst);
  if (kReal) {
    ippsFFTFree_R_32f(pReal);
  } else {
    ippsFFTFree_C_32fc(pCplx);
  }
  Zel::Dsp::WideVectors = nDetectedWide;
}

// FFTW's real forward (kReal) or complex backward transform.
template <bool kReal>
void FftwTransform(benchmark::State& state, unsigned nFlags, int nOrder) {
  const size_t N = size_t(1) << nOrder;
  const std::vector<float> x = Noise(kReal ? N : 2 * N);
  float* pSrc = fftwf_alloc_real(x.size());
  fftwf_complex* pDst = fftwf_alloc_complex(kReal ? N / 2 + 1 : N);
  fftwf_plan plan = kReal ? fftwf_plan_dft_r2c_1d(int(N), pSrc, pDst, nFlags)
                          : fftwf_plan_dft_1d(int(N), reinterpret_cast<fftwf_complex*>(pSrc), pDst,
                                              FFTW_BACKWARD, nFlags);
  std::copy(x.begin(), x.end(), pSrc);  // after planning, which may overwrite the arrays
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(pDst[0][0]);
  }
  SetFlops(state, nOrder);
  fftwf_destroy_plan(plan);
  fftwf_free(pSrc);
  fftwf_free(pDst);
}

std::string Name(const char* pszKind, int nOrder, const std::string& who) {
  return std::string(pszKind) + "/" + std::to_string(nOrder) + "/" + who;
}

// The table gives processor time per transform (the median when the runs
// are repeated), which a busy machine disturbs less than the wall-clock time.
void PrintTable(const Zel::Bench::CRunCollector& results) {
  for (const char* pszKind : {"RealFwd", "CplxInv"}) {
    std::printf("\n%s: ns per transform, ratio to FFTW_MEASURE (GFLOPS)\n", pszKind);
    std::printf("order %12s %12s %20s %20s %20s %20s %20s %20s\n", "measure", "estimate", "form 1", "form 2",
                "form 3/128", "form 4/128", "form 3", "form 4");
    for (int nOrder : kOrders) {
      const double dMeasure = results.CpuTime(Name(pszKind, nOrder, "fftwf_measure"));
      if (dMeasure <= 0) continue;
      const double dFlops = 5.0 * double(size_t(1) << nOrder) * nOrder;
      std::printf("%5d %12.0f %12.0f", nOrder, dMeasure,
                  results.CpuTime(Name(pszKind, nOrder, "fftwf_estimate")));
      for (const char* pszWho : {"form1", "form2", "form3-128", "form4-128", "form3", "form4"}) {
        const double dTime = results.CpuTime(Name(pszKind, nOrder, pszWho));
        if (dTime > 0) {
          std::printf(" %9.0f %4.2fx (%4.1f)", dTime, dTime / dMeasure, dFlops / dTime);
        } else {
          std::printf(" %20s", "-");
        }
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int nOrder : kOrders) {
    for (int nForm = 1; nForm <= 4; ++nForm) {
      for (bool bNarrow : {false, true}) {
        if (bNarrow && nForm < 3) continue;
        const std::string who = "form" + std::to_string(nForm) + (bNarrow ? "-128" : "");
        benchmark::RegisterBenchmark(Name("RealFwd", nOrder, who).c_str(), OurTransform<true>, nForm,
                                     nOrder, bNarrow);
        benchmark::RegisterBenchmark(Name("CplxInv", nOrder, who).c_str(), OurTransform<false>, nForm,
                                     nOrder, bNarrow);
      }
    }
    for (auto [nFlags, pszWho] : {std::pair{FFTW_MEASURE, "fftwf_measure"}, {FFTW_ESTIMATE, "fftwf_estimate"}}) {
      benchmark::RegisterBenchmark(Name("RealFwd", nOrder, pszWho).c_str(), FftwTransform<true>, nFlags,
                                   nOrder);
      benchmark::RegisterBenchmark(Name("CplxInv", nOrder, pszWho).c_str(), FftwTransform<false>, nFlags,
                                   nOrder);
    }
  }
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintTable);
}
