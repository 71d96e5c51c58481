// Speed of the signal library's forms beside a plain loop (compiled here
// with the optimiser, free to vectorise), beside memcpy / memset / memmove
// for the block operations and beside spandsp for G.711. Prints one table:
// for each operation and length the peer's time per call and, for forms 1,
// 3 and 4, how many times faster than the peer the form runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/core/companding.h"
#include "dsp/core/complex_vector.h"
#include "dsp/core/conversion.h"
#include "dsp/core/dsp_internal.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/generators.h"
#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/sampling.h"
#include "dsp/core/statistics.h"

// Last: the peer's headers define names that clash with <cmath>'s.
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>

namespace {

// A length of 1 shows mostly the cost of the call itself. No length may exceed kMaxLen, and none
// may be 0, since some plain loops read element 0 first.
constexpr int kLengths[] = {1, 160, 320, 1024, 65536};
// Sizes the shared buffers and the tail of the fresh-frame pool, so it has to grow with the
// largest length.
constexpr int kMaxLen = 65536;
// These values are written to ProcessorVariant. The table's headings spell them out as text, in
// this order.
constexpr int kForms[] = {1, 3, 4};
// Each measurement is repeated and runs at least this long each time.
constexpr int kRepetitions = 5;
// Five repetitions of 10 ms make at least 50 ms per measurement. An operation has 20 of them, four
// variants at five lengths, so each one added costs a second or more.
constexpr double kMinSeconds = 0.01;

// Serves as the statistic over the repetitions; the list must not be empty, as the result of
// min_element is read directly.
double Fastest(const std::vector<double>& ad) { return *std::min_element(ad.begin(), ad.end()); }

// Adds an aggregate called "min" and keeps the single repetitions out of the report. The collector
// in main is made with the same name, so the two must stay equal.
benchmark::internal::Benchmark* Measure(benchmark::internal::Benchmark* p) {
  return p->MinTime(kMinSeconds)->Repetitions(kRepetitions)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
}

// Inputs and outputs shared by every case, 32-byte aligned, room for an
// up-sampled or complex result.
struct TBuffers {
  int16_t *pS1, *pS2, *pD16;
  float *pF1, *pF2, *pFd, *pFd2;
  TComplex32f *pC1, *pC2, *pCd;
  uint8_t *pB1, *pBd;
  RandUniformState_32f* pRand;
  TBuffers() {
    // Twice the length, because up-sampling by 2 writes 2n samples to pD16 and the overlapping
    // move writes one element past n in pS2.
    pS1 = ippsMalloc_16s(2 * kMaxLen), pS2 = ippsMalloc_16s(2 * kMaxLen), pD16 = ippsMalloc_16s(2 * kMaxLen);
    pF1 = ippsMalloc_32f(kMaxLen), pF2 = ippsMalloc_32f(kMaxLen), pFd = ippsMalloc_32f(kMaxLen), pFd2 = ippsMalloc_32f(kMaxLen);
    pC1 = ippsMalloc_32fc(kMaxLen), pC2 = ippsMalloc_32fc(kMaxLen), pCd = ippsMalloc_32fc(kMaxLen);
    pB1 = ippsMalloc_8u(4 * kMaxLen), pBd = ippsMalloc_8u(4 * kMaxLen);
    // A fixed seed gives the same inputs on every run, so tables from different runs can be
    // compared.
    ippsRandUniformInitAlloc_32f(&pRand, -1.f, 1.f, 7);
    ippsRandUniform_32f(pF1, kMaxLen, pRand);
    ippsRandUniform_32f(pF2, kMaxLen, pRand);
    for (int i = 0; i < kMaxLen; ++i) {
      pS1[i] = static_cast<int16_t>(pF1[i] * 32767);
      pS2[i] = static_cast<int16_t>(pF2[i] * 20000);
      pC1[i] = {pF1[i], pF2[i]};
      pC2[i] = {pF2[i], -pF1[i]};
      // Stays within ±30000, so the conversion to 16 bits has to round but never has to saturate.
      pFd2[i] = pF1[i] * 30000.f;
      // Must stay last in the loop: pS2, pC1 and pC2 are made from the value before the shift. For
      // example 0.2 becomes 0.7 and -0.2 becomes -0.7, so no divisor is smaller than 0.5 in size.
      pF2[i] = pF2[i] < 0 ? pF2[i] - 0.5f : pF2[i] + 0.5f;  // divisors away from zero
    }
    // Each sample's low byte is repeated four times; dividing the index by 4 keeps it within the
    // filled part of pS1.
    for (int i = 0; i < 4 * kMaxLen; ++i) pB1[i] = static_cast<uint8_t>(pS1[i / 4]);
  }
};
// Built on the first call and kept until the program ends, so the references held by the cases
// stay valid.
TBuffers& Buf() {
  static TBuffers buffers;
  return buffers;
}

// The G.711 coders take fresh frames on every call: a pool of random input
// far larger than any branch history, walked frame after frame, so that
// neither side's branches are learnt from one repeated buffer.
class CFreshFrames {
 public:
  // The extra kMaxLen elements let a frame start anywhere in the pool and still be read in one
  // piece, without wrapping in its middle.
  CFreshFrames() : m_anSamples(kPool + kMaxLen), m_anCodes(kPool + kMaxLen) {
    uint32_t n = 0x2545F491u;
    for (size_t i = 0; i < m_anSamples.size(); ++i) {
      // A xorshift generator: from a start other than zero it never reaches zero, where it would
      // stick. Samples and codes are taken from different bits of the same word.
      n ^= n << 13, n ^= n >> 17, n ^= n << 5;
      m_anSamples[i] = static_cast<int16_t>(n >> 16);
      m_anCodes[i] = static_cast<uint8_t>(n >> 8);
    }
  }
  const int16_t* Samples(int nLen) { return m_anSamples.data() + Next(nLen); }
  const uint8_t* Codes(int nLen) { return m_anCodes.data() + Next(nLen); }

 private:
  // About 4.2 million elements: with frames of 160 the walk comes round only after some 26,000
  // calls.
  static constexpr size_t kPool = size_t(1) << 22;
  // Hands out the present position and moves on by the frame length. At 4194303 a frame of 160
  // starts there, and the next starts at 159. Samples and codes share the one position.
  size_t Next(int nLen) {
    const size_t nAt = m_nNext;
    m_nNext = (m_nNext + size_t(nLen)) % kPool;
    return nAt;
  }
  std::vector<int16_t> m_anSamples;
  std::vector<uint8_t> m_anCodes;
  size_t m_nNext = 0;
};
CFreshFrames& Fresh() {
  static CFreshFrames frames;
  return frames;
}

// Takes the wider sum or product before it is cut to 16 bits: 30000 + 10000 gives 32767 instead of
// wrapping to a negative number.
int16_t Sat16(int32_t x) { return static_cast<int16_t>(std::min(32767, std::max(-32768, x))); }

// One operation done two ways on the same shared buffers. The operation and peer names also form
// part of the key under which the times are found again, so the pair of operation and variant must
// be unique.
struct TCase {
  const char* pszOp;
  const char* pszPeer;              // "plain", or the named peer
  std::function<void(int)> fnPeer;  // the peer for nLen elements
  std::function<void(int)> fnLib;   // the library entry (the chosen form runs)
};

// Builds each pair so that peer and library do the same work, since the table divides one time by
// the other. The lambdas refer to the static buffers, not to locals, and so outlive this function.
// In-place operations carry on from what the previous call left in the buffer.
std::vector<TCase> Cases() {
  TBuffers& b = Buf();
  Fresh();  // the pool is made before anything is timed
  std::vector<TCase> a;
  // Block operations (16-bit elements) beside the C run-time.
  a.push_back({"Zero_16s", "memset", [&b](int n) { std::memset(b.pD16, 0, n * 2u); },
               [&b](int n) { ippsZero_16s(b.pD16, n); }});
  // memset repeats a single byte and cannot write the float 0.25, so the peer is a typed fill.
  a.push_back({"Set_32f", "plain", [&b](int n) { std::fill(b.pFd, b.pFd + n, 0.25f); },
               [&b](int n) { ippsSet_32f(0.25f, b.pFd, n); }});
  a.push_back({"Copy_16s", "memcpy", [&b](int n) { std::memcpy(b.pD16, b.pS1, n * 2u); },
               [&b](int n) { ippsCopy_16s(b.pS1, b.pD16, n); }});
  // The destination starts one byte past an aligned address, which makes both sides handle
  // unaligned writes.
  a.push_back({"Copy_8u +1", "memcpy", [&b](int n) { std::memcpy(b.pBd + 1, b.pB1, n); },
               [&b](int n) { ippsCopy_8u(b.pB1, b.pBd + 1, n); }});
  // Source and destination overlap in all but one element, so a simple forward copy would
  // overwrite input before reading it.
  a.push_back({"Move_16s", "memmove", [&b](int n) { std::memmove(b.pS2 + 1, b.pS2, n * 2u); },
               [&b](int n) { ippsMove_16s(b.pS2, b.pS2 + 1, n); }});
  // 16-bit arithmetic.
  a.push_back({"Add_16s_I", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = Sat16(b.pS1[i] + b.pD16[i]); },
               [&b](int n) { ippsAdd_16s_I(b.pS1, b.pD16, n); }});
  a.push_back({"Add_16s_ISfs s=1", "plain",
               [&b](int n) {
                 for (int i = 0; i < n; ++i) {
                   const int t = b.pS1[i] + b.pD16[i];
                   // Halves and rounds ties to even: a sum of 3 gives 2, and 5 also gives 2. Half
                   // of a sum of two 16-bit values always fits, so no saturation is needed.
                   b.pD16[i] = static_cast<int16_t>((t + ((t >> 1) & 1)) >> 1);
                 }
               },
               [&b](int n) { ippsAdd_16s_ISfs(b.pS1, b.pD16, n, 1); }});
  // The library subtracts its first argument from its second, hence pS1 before pS2 for pS2 - pS1.
  a.push_back({"Sub_16s", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = Sat16(b.pS2[i] - b.pS1[i]); },
               [&b](int n) { ippsSub_16s(b.pS1, b.pS2, b.pD16, n); }});
  a.push_back({"MulC_16s_I", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = Sat16(-3 * b.pD16[i]); },
               [&b](int n) { ippsMulC_16s_I(-3, b.pD16, n); }});
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits; it saturates to
  // 32767.
  a.push_back({"Abs_16s_I", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = Sat16(std::abs(static_cast<int>(b.pD16[i]))); },
               [&b](int n) { ippsAbs_16s_I(b.pD16, n); }});
  // The shift rounds downwards, not towards zero: -1 >> 3 stays -1.
  a.push_back({"RShiftC_16s", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = static_cast<int16_t>(b.pS1[i] >> 3); },
               [&b](int n) { ippsRShiftC_16s(b.pS1, 3, b.pD16, n); }});
  // 16-bit reductions.
  a.push_back({"Sum_16s32s_Sfs", "plain",
               [&b](int n) { int64_t s = 0; for (int i = 0; i < n; ++i) s += b.pS1[i]; benchmark::DoNotOptimize(s); },
               [&b](int n) { int32_t s; ippsSum_16s32s_Sfs(b.pS1, n, &s, 0); benchmark::DoNotOptimize(s); }});
  // Products reach about 655 million, so four of them can already pass the 32-bit range; the peer
  // therefore sums in 64 bits. DoNotOptimize keeps the compiler from dropping a loop whose result
  // nobody reads.
  a.push_back({"DotProd_16s32s_Sfs", "plain",
               [&b](int n) { int64_t s = 0; for (int i = 0; i < n; ++i) s += b.pS1[i] * b.pS2[i]; benchmark::DoNotOptimize(s); },
               [&b](int n) { int32_t s; ippsDotProd_16s32s_Sfs(b.pS1, b.pS2, n, &s, 0); benchmark::DoNotOptimize(s); }});
  a.push_back({"MaxAbs_16s", "plain",
               [&b](int n) { int m = 0; for (int i = 0; i < n; ++i) m = std::max(m, std::abs(static_cast<int>(b.pS1[i]))); benchmark::DoNotOptimize(m); },
               [&b](int n) { int16_t m; ippsMaxAbs_16s(b.pS1, n, &m); benchmark::DoNotOptimize(m); }});
  // Starts from element 0, so the length has to be at least 1.
  a.push_back({"Min_16s", "plain",
               [&b](int n) { int16_t m = b.pS1[0]; for (int i = 1; i < n; ++i) m = std::min(m, b.pS1[i]); benchmark::DoNotOptimize(m); },
               [&b](int n) { int16_t m; ippsMin_16s(b.pS1, n, &m); benchmark::DoNotOptimize(m); }});
  // G.711 beside spandsp.
  a.push_back({"LinToALaw", "spandsp",
               [&b](int n) {
                 // Each call draws one frame, as the library side does, so both pay the same for
                 // walking the pool.
                 const int16_t* p = Fresh().Samples(n);
                 for (int i = 0; i < n; ++i) b.pBd[i] = linear_to_alaw(p[i]);
               },
               [&b](int n) { ippsLinToALaw_16s8u(Fresh().Samples(n), b.pBd, n); }});
  a.push_back({"LinToMuLaw", "spandsp",
               [&b](int n) {
                 const int16_t* p = Fresh().Samples(n);
                 for (int i = 0; i < n; ++i) b.pBd[i] = linear_to_ulaw(p[i]);
               },
               [&b](int n) { ippsLinToMuLaw_16s8u(Fresh().Samples(n), b.pBd, n); }});
  a.push_back({"ALawToLin", "spandsp",
               [&b](int n) {
                 const uint8_t* p = Fresh().Codes(n);
                 for (int i = 0; i < n; ++i) b.pD16[i] = alaw_to_linear(p[i]);
               },
               [&b](int n) { ippsALawToLin_8u16s(Fresh().Codes(n), b.pD16, n); }});
  a.push_back({"MuLawToLin", "spandsp",
               [&b](int n) {
                 const uint8_t* p = Fresh().Codes(n);
                 for (int i = 0; i < n; ++i) b.pD16[i] = ulaw_to_linear(p[i]);
               },
               [&b](int n) { ippsMuLawToLin_8u16s(Fresh().Codes(n), b.pD16, n); }});
  // Sampling by 2.
  a.push_back({"SampleUp_16s x2", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) { b.pD16[2 * i] = b.pS1[i]; b.pD16[2 * i + 1] = 0; } },
               [&b](int n) { int nOut, nPhase = 0; ippsSampleUp_16s(b.pS1, n, b.pD16, &nOut, 2, &nPhase); }});
  // Here n counts input samples: 5 of them give outputs from 0, 2 and 4. The library's phase
  // starts at 0 on each call, so it begins at the same sample every time.
  a.push_back({"SampleDown_16s x2", "plain", [&b](int n) { for (int i = 0; 2 * i < n; ++i) b.pD16[i] = b.pS1[2 * i]; },
               [&b](int n) { int nOut, nPhase = 0; ippsSampleDown_16s(b.pS1, n, b.pD16, &nOut, 2, &nPhase); }});
  // Float arithmetic.
  a.push_back({"Add_32f_I", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] += b.pF1[i]; },
               [&b](int n) { ippsAdd_32f_I(b.pF1, b.pFd, n); }});
  a.push_back({"Mul_32f", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = b.pF1[i] * b.pF2[i]; },
               [&b](int n) { ippsMul_32f(b.pF1, b.pF2, b.pFd, n); }});
  // As with subtraction, the library takes the second operand first: the divisor pF2 comes before
  // the dividend pF1.
  a.push_back({"Div_32f", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = b.pF1[i] / b.pF2[i]; },
               [&b](int n) { ippsDiv_32f(b.pF2, b.pF1, b.pFd, n); }});
  a.push_back({"MulC_32f", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = b.pF1[i] * 0.7f; },
               [&b](int n) { ippsMulC_32f(b.pF1, 0.7f, b.pFd, n); }});
  a.push_back({"Threshold_LT_32f_I", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = b.pFd[i] > 1e-6f ? b.pFd[i] : 1e-6f; },
               [&b](int n) { ippsThreshold_LT_32f_I(b.pFd, n, 1e-6f); }});
  // Level and replacement value are both 0.5, which makes this a plain upper limit.
  a.push_back({"Threshold_GTVal_32f_I", "plain", [&b](int n) { for (int i = 0; i < n; ++i) if (b.pFd[i] > 0.5f) b.pFd[i] = 0.5f; },
               [&b](int n) { ippsThreshold_GTVal_32f_I(b.pFd, n, 0.5f, 0.5f); }});
  // Conversions.
  a.push_back({"Convert_16s32f", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = b.pS1[i]; },
               [&b](int n) { ippsConvert_16s32f(b.pS1, b.pFd, n); }});
  // nearbyint follows the current rounding mode, by default ties to even: 2.5 becomes 2 and 3.5
  // becomes 4. Rounding comes before the clamp, so the cast always gets a whole number in range.
  a.push_back({"Convert_32f16s_Sfs", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pD16[i] = static_cast<int16_t>(std::max(-32768.f, std::min(32767.f, std::nearbyint(b.pFd2[i])))); },
               [&b](int n) { ippsConvert_32f16s_Sfs(b.pFd2, b.pD16, n, 1, 0); }});
  // Statistics.
  a.push_back({"Mean_32f", "plain",
               [&b](int n) { double s = 0; for (int i = 0; i < n; ++i) s += b.pF1[i]; benchmark::DoNotOptimize(s / n); },
               [&b](int n) { float m; ippsMean_32f(b.pF1, n, &m, 0); benchmark::DoNotOptimize(m); }});
  // Float addition depends on its order, so a compiler keeping to the standard rules adds one by
  // one here. Forms that add in another order may differ in the last bits.
  a.push_back({"DotProd_32f", "plain",
               [&b](int n) { float s = 0; for (int i = 0; i < n; ++i) s += b.pF1[i] * b.pF2[i]; benchmark::DoNotOptimize(s); },
               [&b](int n) { float s; ippsDotProd_32f(b.pF1, b.pF2, n, &s); benchmark::DoNotOptimize(s); }});
  // Adding both results into one value keeps the search for each of them alive.
  a.push_back({"MinMax_32f", "plain",
               [&b](int n) { float lo = b.pF1[0], hi = lo; for (int i = 1; i < n; ++i) { lo = std::min(lo, b.pF1[i]); hi = std::max(hi, b.pF1[i]); } benchmark::DoNotOptimize(lo + hi); },
               [&b](int n) { float lo, hi; ippsMinMax_32f(b.pF1, n, &lo, &hi); benchmark::DoNotOptimize(lo + hi); }});
  // Complex vectors.
  a.push_back({"Mul_32fc", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pCd[i] = {b.pC1[i].re * b.pC2[i].re - b.pC1[i].im * b.pC2[i].im, b.pC1[i].re * b.pC2[i].im + b.pC1[i].im * b.pC2[i].re}; },
               [&b](int n) { ippsMul_32fc(b.pC1, b.pC2, b.pCd, n); }});
  a.push_back({"Magnitude_32fc", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = std::sqrt(b.pC1[i].re * b.pC1[i].re + b.pC1[i].im * b.pC1[i].im); },
               [&b](int n) { ippsMagnitude_32fc(b.pC1, b.pFd, n); }});
  // Reads from the end while writing from the start, so input and output have to be separate
  // buffers.
  a.push_back({"ConjFlip_32fc", "plain", [&b](int n) { for (int i = 0; i < n; ++i) b.pCd[i] = {b.pC1[n - 1 - i].re, -b.pC1[n - 1 - i].im}; },
               [&b](int n) { ippsConjFlip_32fc(b.pC1, b.pCd, n); }});
  // pF2 supplies the magnitudes and pF1 the angles in radians.
  a.push_back({"PolarToCart_32fc", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pCd[i] = {b.pF2[i] * std::cos(b.pF1[i]), b.pF2[i] * std::sin(b.pF1[i])}; },
               [&b](int n) { ippsPolarToCart_32fc(b.pF2, b.pF1, b.pCd, n); }});
  a.push_back({"GoertzTwo_32fc", "plain",
               [&b](int n) {
                 TComplex32f aOut[2];
                 for (int j = 0; j < 2; ++j) {
                   // The two frequencies are in cycles per sample, turned into radians here; 0.2
                   // comes first, in the same order as the library's array.
                   const double w = 2 * 3.141592653589793 * (j ? 0.1f : 0.2f), co = std::cos(w), sn = std::sin(w);
                   double yr = 0, yi = 0;
                   // Runs from the last sample to the first, turning the running sum by -w at each
                   // step. For two samples this leaves x0 + x1·e^(-jw), the spectrum value at that
                   // frequency.
                   for (int i = n - 1; i >= 0; --i) {
                     // Held in r because the imaginary part on the next line still needs the old
                     // yr.
                     const double r = b.pC1[i].re + co * yr + sn * yi;
                     yi = b.pC1[i].im + co * yi - sn * yr;
                     yr = r;
                   }
                   aOut[j] = {static_cast<float>(yr), static_cast<float>(yi)};
                 }
                 benchmark::DoNotOptimize(aOut);
               },
               [&b](int n) { TComplex32f aOut[2]; const float af[2] = {0.2f, 0.1f}; ippsGoertzTwo_32fc(b.pC1, n, aOut, af); benchmark::DoNotOptimize(aOut); }});
  // Generators.
  a.push_back({"Tone_Direct_32f", "plain",
               [&b](int n) { for (int i = 0; i < n; ++i) b.pFd[i] = static_cast<float>(0.4 * std::cos(0.6 * i + 0.1)); },
               [&b](int n) { float fPhase = 0.1f; ippsTone_Direct_32f(b.pFd, n, 0.4f, 0.6f / 6.283185307f, &fPhase, 0); }});
  return a;
}

// Registration and table both build their keys here, for example "Mul_32f|form3|160". A key put
// together in any other way would not be found.
std::string Name(const TCase& c, const std::string& sVariant, int nLen) {
  return std::string(c.pszOp) + "|" + sVariant + "|" + std::to_string(nLen);
}

// The processor time per call of a measurement, NaN when it did not run.
double Time(const Zel::Bench::CRunCollector& results, const std::string& sName) {
  const Zel::Bench::TRunTimes* pTimes = results.Find(sName);
  // NaN rather than 0 lets the table tell a missing measurement from a very fast one.
  return pTimes ? pTimes->dCpuTime : NAN;
}

}  // namespace

int main(int argc, char** argv) {
  // The registered benchmarks hold references to these elements, so the vector must stay unchanged
  // until RunAndPrint has returned.
  const std::vector<TCase> cases = Cases();
  for (const TCase& c : cases) {
    for (int nLen : kLengths) {
      // The case is captured by reference but the length by value, since the loop variable is gone
      // by the time the benchmark runs.
      Measure(benchmark::RegisterBenchmark(Name(c, c.pszPeer, nLen).c_str(), [&c, nLen](benchmark::State& st) {
        for (auto _ : st) c.fnPeer(nLen);
      }));
      for (int nForm : kForms) {
        Measure(benchmark::RegisterBenchmark(Name(c, "form" + std::to_string(nForm), nLen).c_str(),
                                             [&c, nLen, nForm](benchmark::State& st) {
                                               // The chosen form is a setting outside this
                                               // function, so it is put back for whatever runs
                                               // next. Both switches lie outside the loop over st,
                                               // and only that loop is timed.
                                               const int nSaved = Zel::Dsp::ProcessorVariant;
                                               Zel::Dsp::ProcessorVariant = nForm;
                                               for (auto _ : st) c.fnLib(nLen);
                                               Zel::Dsp::ProcessorVariant = nSaved;
                                             }));
      }
    }
  }
  // Each measurement counts as the fastest of its repetitions, the one least
  // disturbed by other work on the machine; only the table is printed.
  Zel::Bench::CRunCollector results("min", Zel::Bench::CRunCollector::eQuiet);
  return Zel::Bench::RunAndPrint(argc, argv, results, [&cases](const Zel::Bench::CRunCollector& r) {
    std::printf("Speed-up of each form over the peer (peer time / form time; above 1 is faster)\n");
    // Column widths match those of the rows below; a form added to kForms needs a heading here
    // too.
    std::printf("%-22s %6s %-8s %11s %8s %8s %8s\n", "operation", "length", "peer", "peer ns", "form 1", "form 3",
                "form 4");
    for (const TCase& c : cases) {
      for (int nLen : kLengths) {
        const double dPeer = Time(r, Name(c, c.pszPeer, nLen));
        // Without the peer's time there is nothing to divide by, as when a filter on the command
        // line left it out; the whole row is skipped.
        if (std::isnan(dPeer)) continue;
        std::printf("%-22s %6d %-8s %11.1f", c.pszOp, nLen, c.pszPeer, dPeer);
        // A peer time of 400 ns over a form time of 100 ns prints 4.00. A form that did not run
        // gives NaN in its own column and leaves the others intact.
        for (int nForm : kForms) std::printf(" %8.2f", dPeer / Time(r, Name(c, "form" + std::to_string(nForm), nLen)));
        std::printf("\n");
      }
    }
  });
}
