// Tone and uniform random generation, form 1.

#include <cmath>

#include "dsp/core/generators_forms.h"
#include "dsp/core/memory.h"

struct RandUniformState_32f {
  int32_t nId;
  uint32_t nSeed;
  float fLow;
  float fHigh;
  double dMean;
  double dScale;
  uint32_t nCongruential;
  uint32_t anLagged[3];  // the last, second-last and third-last values
  int32_t nBorrow;       // 0 or -1
};

namespace Zel::Dsp::Form1 {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int32_t kRandUniformId = 37;
// Seven units in the last place above 2^-32 (bit pattern
// 0x3DF0000000000007): the spread of a 32-bit value over [low, high].
constexpr double kRandScale = 2.3283064365387e-10;

}  // namespace

int BeginTone(const Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, double& dPhase) {
  if (!pPhase) return eDspErrNullPtr;
  if (!(fMagn > 0.f)) return eDspErrMagnitude;
  if (!(rFreq >= 0.f && rFreq < 0.5f)) return eDspErrRelFreqHalf;
  dPhase = *pPhase;
  if (!(dPhase >= 0 && dPhase < kTwoPi)) return eDspErrPhase;
  if (int nStatus = CheckVector(pDst, nLen)) return nStatus;

  const double w = kTwoPi * rFreq;
  // The phase of sample nLen, reduced to [0, 2 pi); one that rounds up to
  // 2 pi as a float would be refused by the next call, so it becomes 0.
  const double t = static_cast<double>(static_cast<long double>(dPhase) + static_cast<long double>(w) * nLen);
  double dNext = t - kTwoPi * std::floor(t * (1 / kTwoPi));
  if (!(dNext >= 0 && dNext < kTwoPi) || static_cast<double>(static_cast<float>(dNext)) >= kTwoPi) dNext = 0;
  *pPhase = static_cast<float>(dNext);
  return eDspOk;
}

int ippsTone_Direct_32f(Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, int) {
  double dPhase = 0;
  if (int nStatus = BeginTone(pDst, nLen, fMagn, rFreq, pPhase, dPhase)) return nStatus;

  // Two exact samples, then y[n] = 2 cos w y[n-1] - y[n-2] for two more,
  // then even and odd samples separately: y[n] = 2 cos 2w y[n-2] - y[n-4].
  const double w = kTwoPi * rFreq;
  const double y0 = fMagn * std::cos(dPhase), y1 = fMagn * std::cos(dPhase + w);
  const double k = 2 * std::cos(w), k2 = k * k - 2;
  double ay[4] = {y0, y1, k * y1 - y0, 0};
  ay[3] = k * ay[2] - y1;
  for (int n = 0; n < nLen && n < 4; ++n) pDst[n] = static_cast<float>(ay[n]);
  for (int n = 4; n < nLen; ++n) {
    const double y = k2 * ay[(n - 2) & 3] - ay[n & 3];  // ay[n & 3] holds y[n-4]
    ay[n & 3] = y;
    pDst[n] = static_cast<float>(y);
  }
  return eDspOk;
}

int ippsRandUniformInitAlloc_32f(RandUniformState_32f** ppState, float fLow, float fHigh, unsigned int nSeed) {
  if (!ppState) return eDspErrNullPtr;
  auto* pState = reinterpret_cast<RandUniformState_32f*>(ippsMalloc_8u(sizeof(RandUniformState_32f)));
  if (!pState) return eDspErrNoMemory;
  pState->nId = kRandUniformId;
  pState->nSeed = nSeed;
  pState->fLow = fLow;
  pState->fHigh = fHigh;
  pState->dMean = (static_cast<double>(fLow) + fHigh) * 0.5;
  pState->dScale = (static_cast<double>(fHigh) - fLow) * kRandScale;
  pState->nCongruential = 0x436CBAE9u;
  pState->anLagged[0] = nSeed;
  pState->anLagged[1] = 69069u * nSeed + 1013904243u;
  pState->anLagged[2] = 69069u * pState->anLagged[1] + 1013904243u;
  pState->nBorrow = -1;
  *ppState = pState;
  return eDspOk;
}

int ippsRandUniform_32f(Any32f* pDst, int nLen, RandUniformState_32f* pState) {
  if (int nStatus = CheckVectors(pDst, pState, nLen)) return nStatus;
  if (pState->nId != kRandUniformId) return eDspErrContext;
  uint32_t nL = pState->nCongruential;
  uint32_t x1 = pState->anLagged[0], x2 = pState->anLagged[1], x3 = pState->anLagged[2];
  uint32_t nBorrow = static_cast<uint32_t>(pState->nBorrow);
  for (int i = 0; i < nLen; ++i) {
    nL = 69069u * nL + 1013904243u;
    uint32_t t = x2 - x3 + nBorrow;
    nBorrow = (t & 0x80000000u) ? 0xFFFFFFFFu : 0u;
    if (nBorrow) t -= 18;
    x3 = x2;
    x2 = x1;
    x1 = t;
    const int32_t s = static_cast<int32_t>(t + nL);
    pDst[i] = static_cast<float>(pState->dMean + pState->dScale * s);
  }
  pState->nCongruential = nL;
  pState->anLagged[0] = x1;
  pState->anLagged[1] = x2;
  pState->anLagged[2] = x3;
  pState->nBorrow = static_cast<int32_t>(nBorrow);
  return eDspOk;
}

int ippsRandUniformFree_32f(RandUniformState_32f* pState) {
  if (!pState) return eDspErrNullPtr;
  if (pState->nId != kRandUniformId) return eDspErrContext;
  ippsFree(pState);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form2 {

int ippsTone_Direct_32f(Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, int nHint) {
  if (nHint != 1) return Form1::ippsTone_Direct_32f(pDst, nLen, fMagn, rFreq, pPhase, nHint);
  double dPhase = 0;
  if (int nStatus = Form1::BeginTone(pDst, nLen, fMagn, rFreq, pPhase, dPhase)) return nStatus;

  constexpr int kBlock = 1024;
  const double w = Form1::kTwoPi * rFreq;
  const double k = 2 * std::cos(w);
  const double k2 = k * k;
  // 2 cos 8w from 2 cos w: 2 cos 2x = (2 cos x)^2 - 2, three times.
  const double k4 = k2 * (k2 - 4) + 2;
  const float fK8 = static_cast<float>(k4 * k4 - 2);
  const float fK = static_cast<float>(k);
  // Each block starts from two exact samples, so recurrence errors grow
  // over one block only: the first 16 samples step one at a time, the rest
  // eight at a time from the samples eight and sixteen before them.
  for (int nStart = 0; nStart < nLen; nStart += kBlock) {
    const int nCount = nLen - nStart < kBlock ? nLen - nStart : kBlock;
    Any32f* y = pDst + nStart;
    y[0] = static_cast<float>(fMagn * std::cos(w * nStart + dPhase));
    if (nCount > 1) y[1] = static_cast<float>(fMagn * std::cos(w * (nStart + 1) + dPhase));
    int n = 2;
    for (; n < nCount && n < 16; ++n) y[n] = fK * y[n - 1] - y[n - 2];
    for (; n + 8 <= nCount; n += 8)
      for (int j = 0; j < 8; ++j) y[n + j] = fK8 * y[n + j - 8] - y[n + j - 16];
    for (; n < nCount; ++n) y[n] = fK8 * y[n - 8] - y[n - 16];
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Form2
