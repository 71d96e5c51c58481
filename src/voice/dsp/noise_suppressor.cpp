#include "voice/dsp/noise_suppressor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double kSqrtPiHalf = 0.886227;

// The modified Bessel functions of the first kind of orders 0 and 1 by
// their power series; the gain evaluates them below x = 3.7 only, where the
// series reaches double precision within 30 terms.
// (1 + v) I0(v/2) + v I1(v/2) in one pass of both series: the terms of I1
// are those of I0 times (x/2)/(k+1).
double BesselSum(double v) {
  const double x = v / 2.0, q = x * x / 4.0;
  double t0 = 1.0, i0 = 1.0, i1 = x / 2.0;
  for (int k = 1; k < 40; ++k) {
    t0 *= q / (double(k) * k);
    i0 += t0;
    const double t1 = t0 * (x / 2.0) / (k + 1);
    i1 += t1;
    if (t0 < 1e-17 * i0) break;
  }
  return (1.0 + v) * i0 + v * i1;
}

// exp(-v/2) ((1 + v) I0(v/2) + v I1(v/2)) below e^2, tabulated once: the
// function is smooth there, and linear interpolation between 8,192 points
// stays within 1e-7 of it.
constexpr double kBesselLimit = 7.389056;
constexpr int kGainPoints = 8192;

const std::vector<double>& GainTable() {
  static const std::vector<double> table = [] {
    std::vector<double> t(kGainPoints + 2);
    for (int i = 0; i < kGainPoints + 2; ++i) {
      const double v = kBesselLimit * i / kGainPoints;
      t[size_t(i)] = std::exp(-v / 2.0) * BesselSum(v);
    }
    return t;
  }();
  return table;
}

}  // namespace

double CNoiseSuppressor::Gain(double v) {
  if (v < 0.0) v = 0.0;
  if (v < kBesselLimit) {
    const std::vector<double>& t = GainTable();
    const double x = v * (kGainPoints / kBesselLimit);
    const int i = int(x);
    return t[size_t(i)] + (x - i) * (t[size_t(i) + 1] - t[size_t(i)]);
  }
  return std::exp(0.50447 * std::log(v) + 0.09379);
}

double CNoiseSuppressor::ExactGain(double v) {
  if (v < kBesselLimit) return std::exp(-v / 2.0) * BesselSum(std::max(v, 0.0));
  return std::exp(0.50447 * std::log(v) + 0.09379);
}

bool CNoiseSuppressor::Init(CZelBase* pLog, int nFrameLength, int nOverlap, float fOutputSmoothing,
                            float fNoiseSmoothing, float fDecisionWeight) {
  Close();
  m_pLog = pLog;
  if (nFrameLength < 2 || nOverlap < 1 || 2 * nOverlap > nFrameLength) return false;
  int nOrder = 0;
  while ((1 << nOrder) < nFrameLength) ++nOrder;
  m_nFrame = nFrameLength;
  m_nFftSize = 1 << nOrder;
  m_nBins = m_nFftSize / 2 + 1;
  m_nOverlap = nOverlap;
  m_fSmoothing = fOutputSmoothing;
  m_fBeta = fNoiseSmoothing;
  m_fAlpha = fDecisionWeight;
  float** aArrays[] = {&m_pGamma, &m_pAmplitude, &m_pXi, &m_pNoise, &m_pNoisePrevious, &m_pMagnitude};
  for (float** pp : aArrays)
    if (!(*pp = ippsMalloc_32f(m_nBins))) return Close(), false;
  m_pWork = ippsMalloc_32f(m_nFftSize);
  m_pSpectrum = ippsMalloc_32fc(m_nFftSize + 1);
  m_pInput = ippsMalloc_32f(m_nFrame + m_nOverlap);
  m_pOutput = ippsMalloc_32f(m_nFrame + m_nOverlap);
  m_pWindow = ippsMalloc_32f(2 * m_nOverlap);
  m_pBlock = ippsMalloc_32f(m_nFrame);
  if (!m_pWork || !m_pSpectrum || !m_pInput || !m_pOutput || !m_pWindow || !m_pBlock ||
      !m_fft.Init(nOrder, nFrameLength)) {
    Close();
    return false;
  }
  ippsSet_32f(1e-4f, m_pGamma, m_nBins);
  ippsSet_32f(1e-4f, m_pAmplitude, m_nBins);
  ippsZero_32f(m_pXi, m_nBins);
  ippsSet_32f(1e-4f, m_pNoise, m_nBins);
  ippsSet_32f(1e-4f, m_pNoisePrevious, m_nBins);
  ippsZero_32f(m_pMagnitude, m_nBins);
  ippsZero_32fc(m_pSpectrum, m_nFftSize + 1);
  ippsZero_32f(m_pInput, m_nFrame + m_nOverlap);
  ippsZero_32f(m_pOutput, m_nFrame + m_nOverlap);
  const int n2 = 2 * m_nOverlap;
  for (int i = 0; i < n2; ++i)
    m_pWindow[i] = float((1.0 - std::cos(2.0 * kPi * (i + 1) / (n2 + 1))) / 2.0);
  m_bFirstFrame = true;
  m_bInitialized = true;
  return true;
}

void CNoiseSuppressor::Close() {
  m_fft.Close();
  float** aArrays[] = {&m_pGamma, &m_pAmplitude, &m_pXi,     &m_pNoise,  &m_pNoisePrevious,
                       &m_pMagnitude, &m_pWork,   &m_pInput, &m_pOutput, &m_pWindow, &m_pBlock};
  for (float** pp : aArrays) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  ippsFree(m_pSpectrum);
  m_pSpectrum = nullptr;
  m_bInitialized = false;
}

void CNoiseSuppressor::SpectralStep(const float* pIn, float* pOut, bool bUpdateNoise) {
  m_fft.Forward(pIn, m_pSpectrum);
  for (int k = 0; k < m_nBins; ++k) {
    TComplex32f& X = m_pSpectrum[k];
    if (std::fabs(X.re) < 1e-8f) X.re = 1e-8f;
    const float fPower = X.re * X.re + X.im * X.im;
    m_pMagnitude[k] = std::sqrt(fPower);
    if (bUpdateNoise) {
      m_pNoisePrevious[k] = m_pNoise[k];
      m_pNoise[k] = m_fBeta * m_pNoise[k] + (1.0f - m_fBeta) * fPower;
    }
    const double fGammaRaw = double(fPower) / m_pNoise[k];
    const double fGamma = fGammaRaw > 1.0 ? fGammaRaw : 1.0;
    double fXi;
    if (m_bFirstFrame) {
      fXi = fGammaRaw > 0.0 ? fGammaRaw : 0.0;
    } else {
      fXi = m_fAlpha * double(m_pAmplitude[k]) * m_pAmplitude[k] / m_pNoisePrevious[k];
      if (fGamma - 1.0 > 0.0) fXi += (1.0 - m_fAlpha) * (fGamma - 1.0);
    }
    const double v = fXi / (fXi + 1.0) * fGamma;
    double fAmplitude = Gain(v) * m_pMagnitude[k] * std::sqrt(v) * kSqrtPiHalf / fGamma;
    m_pGamma[k] = float(fGamma);
    m_pXi[k] = float(fXi);
    if (m_fSmoothing > 0.0f) fAmplitude = m_fSmoothing * m_pMagnitude[k] + (1.0f - m_fSmoothing) * fAmplitude;
    m_pAmplitude[k] = float(fAmplitude);
    // The estimate with the measured phase: the bin scaled by estimate / magnitude.
    const double fScale = m_pMagnitude[k] > 0.0f ? fAmplitude / m_pMagnitude[k] : 0.0;
    X.re = float(X.re * fScale);
    X.im = float(X.im * fScale);
  }
  m_bFirstFrame = false;
  m_fft.Inverse(m_pSpectrum, m_pWork);
  ippsCopy_32f(m_pWork, pOut, m_nFrame);
}

void CNoiseSuppressor::Process(float* pFrame, bool bUpdateNoise) {
  if (!m_bInitialized) return;
  const int N = m_nFrame, M = m_nOverlap;
  ippsMove_32f(m_pInput + N, m_pInput, M);
  ippsCopy_32f(pFrame, m_pInput + M, N);
  ippsMove_32f(m_pOutput + N, m_pOutput, M);
  ippsZero_32f(m_pOutput + M, N);
  SpectralStep(m_pInput, m_pBlock, bUpdateNoise);
  ippsMul_32f_I(m_pWindow, m_pBlock, M);
  ippsMul_32f_I(m_pWindow + M, m_pBlock + N - M, M);
  ippsAdd_32f_I(m_pBlock, m_pOutput, N);
  SpectralStep(m_pInput + M, m_pBlock, bUpdateNoise);
  ippsMul_32f_I(m_pWindow, m_pBlock + N - 2 * M, 2 * M);
  ippsAdd_32f_I(m_pBlock + N - 2 * M, m_pOutput + N - M, 2 * M);
  ippsCopy_32f(m_pOutput, pFrame, N);
  ippsThreshold_GT_32f_I(pFrame, N, 0.99f);
  ippsThreshold_LT_32f_I(pFrame, N, -0.99f);
}
