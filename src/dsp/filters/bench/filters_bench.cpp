// Costs of the IIR and FIR filters, all in one run.
//
// IIR: nanoseconds per sample and per section (a biquad section, or two
// orders of an order-N filter) of an order-N float filter and a biquad
// cascade over 16-bit samples, at the voice engine's block lengths 160 and
// 320 and at 1024, by four ways: the vector form's block path, the same
// form one sample at a time (ippsIIROne_32f; for the cascade, calls short
// enough to stay on its sample path), the generic form, and a plain scalar
// loop of the same recurrence in single precision. The tables give each
// way's time and its ratio to the plain loop.
//
// FIR: nanoseconds per sample of the direct form and of the FFT form over
// tap counts and block lengths, with their ratio; below 1 the FFT form is
// the faster. The filter switches at 64 taps and 512 samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/filters/filters_internal.h"

namespace {

using Zel::Bench::CRunCollector;
using Zel::Dsp::ProcessorVariant;

const int kIirLengths[] = {160, 320, 1024};
const int kIirOrders[] = {2, 4, 8};
const int kBiQuadSections[] = {1, 2, 4};
const int kFirTaps[] = {32, 63, 64, 128, 256, 512, 1024};
const int kFirLengths[] = {256, 511, 512, 1024, 4096};

enum EIirWay { eBlock, eSample, eGeneric, ePlain };
const char* const kWayNames[] = {"block", "sample", "generic", "plain"};

// The best vector form this processor runs.
int VectorForm() { return __builtin_cpu_supports("sse3") ? 4 : 3; }

class CFormChoice {
 public:
  explicit CFormChoice(int nForm) : m_nSaved(ProcessorVariant) { ProcessorVariant = nForm; }
  ~CFormChoice() { ProcessorVariant = m_nSaved; }
  CFormChoice(const CFormChoice&) = delete;
  CFormChoice& operator=(const CFormChoice&) = delete;

 private:
  int m_nSaved;
};

std::vector<float> Noise(size_t nCount, float fScale) {
  std::vector<float> v(nCount);
  uint32_t s = 12345;
  for (float& f : v) {
    s = s * 1664525u + 1013904223u;
    f = fScale * float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return v;
}

// A stable order-N filter from sections with poles at radius 0.9 (taps b
// then a, a0 = 1), and the same sections as a biquad cascade.
std::vector<double> Section(int s) {
  const double w = 0.3 + 0.4 * s, r = 0.9;
  return {0.2, 0.1 * s, -0.05, 1.0, -2 * r * std::cos(w), r * r};
}
std::vector<float> OrderTaps(int nOrder) {
  std::vector<double> b = {1}, a = {1};
  for (int s = 0; s < nOrder / 2; ++s) {
    const std::vector<double> sec = Section(s);
    std::vector<double> nb(b.size() + 2, 0), na(a.size() + 2, 0);
    for (size_t i = 0; i < b.size(); ++i)
      for (int j = 0; j < 3; ++j) {
        nb[i + j] += b[i] * sec[j];
        na[i + j] += a[i] * sec[3 + j];
      }
    b = nb;
    a = na;
  }
  std::vector<float> taps(b.begin(), b.end());
  taps.insert(taps.end(), a.begin(), a.end());
  return taps;
}
std::vector<float> BiQuadTaps(int nNumBq) {
  std::vector<float> taps;
  for (int s = 0; s < nNumBq; ++s) {
    const std::vector<double> sec = Section(s);
    taps.insert(taps.end(), sec.begin(), sec.end());
  }
  return taps;
}

// The recurrence as a plain loop, single precision: y = b0 x + d0,
// d(i) = b(i+1) x - a(i+1) y + d(i+1).
void PlainOrder(float* p, int nLen, const float* pB, const float* pA, float* pD, int nOrder) {
  for (int n = 0; n < nLen; ++n) {
    const float x = p[n], y = pB[0] * x + pD[0];
    for (int i = 0; i + 1 < nOrder; ++i) pD[i] = pB[i + 1] * x - pA[i + 1] * y + pD[i + 1];
    pD[nOrder - 1] = pB[nOrder] * x - pA[nOrder] * y;
    p[n] = y;
  }
}
void PlainBiQuad16s(int16_t* p, int nLen, const float* pTaps, float* pD, int nNumBq) {
  for (int n = 0; n < nLen; ++n) {
    float v = p[n];
    for (int s = 0; s < nNumBq; ++s) {
      const float* t = pTaps + 6 * s;
      float* d = pD + 2 * s;
      const float y = t[0] * v + d[0];
      d[0] = d[1] + t[1] * v - t[4] * y;
      d[1] = t[2] * v - t[5] * y;
      v = y;
    }
    p[n] = static_cast<int16_t>(std::lrint(std::min(32767.0f, std::max(-32768.0f, v))));
  }
}

// A caller's buffer with a state built in it by the running form.
struct TIirBuffer {
  std::vector<uint8_t> aBuf;
  IIRState_32f* pState = nullptr;
};

void IirOrder(benchmark::State& state, int nOrder, int nLen, EIirWay eWay) {
  CFormChoice form(eWay == eGeneric ? 1 : VectorForm());
  const std::vector<float> aTaps = OrderTaps(nOrder), aX = Noise(nLen, 1.0f);
  TIirBuffer st;
  int nSize = 0;
  ippsIIRGetStateSize_32f(nOrder, &nSize);
  st.aBuf.resize(nSize);
  ippsIIRInit_32f(&st.pState, aTaps.data(), nOrder, nullptr, st.aBuf.data());
  std::vector<float> aY(nLen), aD(nOrder + 1, 0.0f);
  for (auto _ : state) {
    std::memcpy(aY.data(), aX.data(), nLen * sizeof(float));
    switch (eWay) {
      case eSample:
        for (int i = 0; i < nLen; ++i) ippsIIROne_32f(aY[i], &aY[i], st.pState);
        break;
      case ePlain: PlainOrder(aY.data(), nLen, aTaps.data(), aTaps.data() + nOrder + 1, aD.data(), nOrder); break;
      default: ippsIIR_32f_I(aY.data(), nLen, st.pState);
    }
    benchmark::DoNotOptimize(aY.data());
    benchmark::ClobberMemory();
  }
}

void IirBiQuad(benchmark::State& state, int nNumBq, int nLen, EIirWay eWay) {
  CFormChoice form(eWay == eGeneric ? 1 : VectorForm());
  const std::vector<float> aTaps = BiQuadTaps(nNumBq);
  const std::vector<float> aNoise = Noise(nLen, 8000.0f);
  const std::vector<int16_t> aX(aNoise.begin(), aNoise.end());
  TIirBuffer st;
  int nSize = 0;
  ippsIIRGetStateSize32f_BiQuad_16s(nNumBq, &nSize);
  st.aBuf.resize(nSize);
  ippsIIRInit32f_BiQuad_16s(&st.pState, aTaps.data(), nNumBq, nullptr, st.aBuf.data());
  std::vector<int16_t> aY(nLen);
  std::vector<float> aD(2 * nNumBq, 0.0f);
  for (auto _ : state) {
    std::memcpy(aY.data(), aX.data(), nLen * sizeof(int16_t));
    switch (eWay) {
      case eSample:
        // Calls of at most 4K samples stay on the cascade's sample path.
        for (int i = 0; i < nLen; i += 4 * nNumBq)
          ippsIIR32f_16s_ISfs(aY.data() + i, std::min(4 * nNumBq, nLen - i), st.pState, 0);
        break;
      case ePlain: PlainBiQuad16s(aY.data(), nLen, aTaps.data(), aD.data(), nNumBq); break;
      default: ippsIIR32f_16s_ISfs(aY.data(), nLen, st.pState, 0);
    }
    benchmark::DoNotOptimize(aY.data());
    benchmark::ClobberMemory();
  }
}

// The FIR filter of the vector form over one block; bDirect keeps it off
// the FFT form whatever the block's length.
void FirBlock(benchmark::State& state, int nTaps, int nLen, bool bDirect) {
  CFormChoice form(VectorForm());
  const std::vector<float> aTaps = Noise(nTaps, 0.1f), aX = Noise(nLen, 1.0f);
  FIRState_32f* pState = nullptr;
  ippsFIRInitAlloc_32f(&pState, aTaps.data(), nTaps, nullptr);
  if (bDirect) pState->fftLen = -1;
  std::vector<float> aY(nLen);
  for (auto _ : state) {
    ippsFIR_32f(aX.data(), aY.data(), nLen, pState);
    benchmark::DoNotOptimize(aY.data());
    benchmark::ClobberMemory();
  }
  ippsFIRFree_32f(pState);
}

std::string IirName(const char* pszKind, int n, int nLen, EIirWay eWay) {
  return std::string(pszKind) + "/" + std::to_string(n) + "/" + std::to_string(nLen) + "/" + kWayNames[eWay];
}
std::string FirName(int nTaps, int nLen, bool bDirect) {
  return "FIR/" + std::to_string(nTaps) + "/" + std::to_string(nLen) + (bDirect ? "/direct" : "/fft");
}

void PrintIirTable(const CRunCollector& results, const char* pszKind, const int* pSizes, int nSizes, bool bOrder) {
  std::printf("\n%s: ns per sample per section (ratio to the plain loop)\n", pszKind);
  std::printf("%-6s %6s %18s %18s %18s %8s\n", bOrder ? "order" : "bq", "length", "block", "sample", "generic",
              "plain");
  for (int k = 0; k < nSizes; ++k) {
    const int n = pSizes[k], nSections = bOrder ? n / 2 : n;
    for (int nLen : kIirLengths) {
      const double dUnit = double(nLen) * nSections;
      const double dPlain = results.CpuTime(IirName(pszKind, n, nLen, ePlain)) / dUnit;
      std::printf("%-6d %6d", n, nLen);
      for (EIirWay eWay : {eBlock, eSample, eGeneric}) {
        const double d = results.CpuTime(IirName(pszKind, n, nLen, eWay)) / dUnit;
        std::printf(" %9.2f (%5.2fx)", d, dPlain > 0 ? d / dPlain : 0);
      }
      std::printf(" %8.2f\n", dPlain);
    }
  }
}

void PrintFirTable(const CRunCollector& results) {
  std::printf("\nFIR: ns per sample, direct / FFT form (FFT over direct)\n%-6s", "taps");
  for (int nLen : kFirLengths) std::printf(" %22d", nLen);
  std::printf("\n");
  for (int nTaps : kFirTaps) {
    std::printf("%-6d", nTaps);
    for (int nLen : kFirLengths) {
      const double dDirect = results.CpuTime(FirName(nTaps, nLen, true)) / nLen;
      const double dFft = results.CpuTime(FirName(nTaps, nLen, false)) / nLen;
      if (nTaps >= 64)
        std::printf(" %6.2f/%6.2f (%5.2fx)", dDirect, dFft, dFft / dDirect);
      else
        std::printf(" %6.2f/%6s %8s", dDirect, "-", "");
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int nLen : kIirLengths) {
    for (EIirWay eWay : {eBlock, eSample, eGeneric, ePlain}) {
      for (int nOrder : kIirOrders)
        benchmark::RegisterBenchmark(IirName("order", nOrder, nLen, eWay).c_str(), IirOrder, nOrder, nLen, eWay);
      for (int nNumBq : kBiQuadSections)
        benchmark::RegisterBenchmark(IirName("biquad16s", nNumBq, nLen, eWay).c_str(), IirBiQuad, nNumBq, nLen,
                                     eWay);
    }
  }
  for (int nTaps : kFirTaps)
    for (int nLen : kFirLengths)
      for (bool bDirect : {true, false})
        if (bDirect || nTaps >= 64)
          benchmark::RegisterBenchmark(FirName(nTaps, nLen, bDirect).c_str(), FirBlock, nTaps, nLen, bDirect);
  // The tables give processor time per iteration.
  CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, [](const CRunCollector& r) {
    PrintIirTable(r, "order", kIirOrders, 3, true);
    PrintIirTable(r, "biquad16s", kBiQuadSections, 3, false);
    PrintFirTable(r);
  });
}
