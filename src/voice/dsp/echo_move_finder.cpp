#include "voice/dsp/echo_move_finder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/statistics.h"

namespace {
constexpr int kMaxLagMs = 40;
// The winner's normalised correlation, and how much it must gain on the
// correlation with the echo where the filter has it: with no clear gain
// nothing moves.
constexpr double kLeastCorrelation = 0.5;
constexpr double kLeastGain = 0.3;
// Judged over the first few frames, the winner's correlation normalised at
// its own lag: over speech a lost echo's lag reached 0.82-1.0, a near end
// talking beside it kept it at 0.72. (A steady voice's pitch matched lags
// a period off at up to 0.83, no clearer than staying.)
constexpr double kQuickLeastCorrelation = 0.8;
// Any other peak more than 2 ms from the winner stays below this share of it.
constexpr double kOtherPeaksBelow = 0.9;
constexpr int kApartMs = 2;
// The kept taps, moved, may leave at most this much more of the echo than
// the filter itself did over the frames summed (3 dB): a filter that
// learns again after a move leaves more over them than it will once it
// learnt, and kept taps put back where the echo went are learnt already.
constexpr double kMostLeftAgainstFilter = 2.0;
// Armed this long without enough frames of the far end: given up.
constexpr int kGiveUpFrames = 150;
}  // namespace

bool CEchoMoveFinder::Init(int nSampleRate, int nFrameLength) {
  Close();
  if (nSampleRate < 1000 || nFrameLength < 1) return false;
  m_nFrame = nFrameLength;
  m_nMaxLag = nSampleRate * kMaxLagMs / 1000;
  m_nMarginFrames = (m_nMaxLag + m_nFrame - 1) / m_nFrame;
  m_nRingFrames = 2 * m_nMarginFrames + 1;
  // The estimate around a frame, for every lag; a transform as long keeps
  // each lag's products from wrapping round.
  const int nSpan = m_nFrame + 2 * m_nMaxLag;
  int nOrder = 0;
  while ((1 << nOrder) < nSpan) ++nOrder;
  if (!m_fft.Init(nOrder, nSpan)) return false;
  const int F = m_fft.GetSize();
  m_nBins = F / 2 + 1;
  m_pMic = ippsMalloc_32f(m_nRingFrames * m_nFrame);
  m_pEcho = ippsMalloc_32f(m_nRingFrames * m_nFrame);
  m_pPadded = ippsMalloc_32f(nSpan);
  m_pCorrelation = ippsMalloc_32f(F);
  for (TComplex32f** pp : {&m_pMicSpectrum, &m_pEchoSpectrum, &m_pCross}) *pp = ippsMalloc_32fc(F);
  m_echoEnergyAt.assign(size_t(2 * m_nMaxLag + 1), 0.0);
  m_spanEnergy.assign(size_t(nSpan + 1), 0.0);
  m_pFarEnd = new bool[size_t(m_nRingFrames)]();
  m_pLeftEnergy = new float[size_t(m_nRingFrames)]();
  if (!m_pMic || !m_pEcho || !m_pPadded || !m_pCorrelation || !m_pMicSpectrum || !m_pEchoSpectrum || !m_pCross) {
    Close();
    return false;
  }
  ippsZero_32f(m_pMic, m_nRingFrames * m_nFrame);
  ippsZero_32f(m_pEcho, m_nRingFrames * m_nFrame);
  ippsZero_32f(m_pPadded, nSpan);
  m_nArmedFrames = -1;
  m_nFirstFrames = m_nRingFrames;
  return true;
}

void CEchoMoveFinder::Close() {
  for (float** pp : {&m_pMic, &m_pEcho, &m_pPadded, &m_pCorrelation}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  for (TComplex32f** pp : {&m_pMicSpectrum, &m_pEchoSpectrum, &m_pCross}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  delete[] m_pFarEnd;
  m_pFarEnd = nullptr;
  delete[] m_pLeftEnergy;
  m_pLeftEnergy = nullptr;
  m_fft.Close();
  m_nArmedFrames = -1;
}

void CEchoMoveFinder::Arm(int nFramesBack, bool bQuick) {
  if (!m_pCross) return;
  ForgetSums();
  m_nArmedFrames = 0;
  // The frame in the ring's middle is summed once the frames around it
  // came after the arming, or, looking back, once it is the first of the
  // frames looked back to.
  const int nBack = nFramesBack < 0 ? 0 : nFramesBack > m_nMarginFrames ? m_nMarginFrames : nFramesBack;
  m_nFirstFrames = nBack > 0 ? m_nMarginFrames + 1 - nBack : m_nRingFrames;
  m_bQuick = nBack > 0 || bQuick;
}

void CEchoMoveFinder::LookAgain() {
  if (m_pCross && m_nArmedFrames >= 0) ForgetSums();
}

void CEchoMoveFinder::ForgetSums() {
  ippsZero_32fc(m_pCross, m_nBins);
  std::fill(m_echoEnergyAt.begin(), m_echoEnergyAt.end(), 0.0);
  m_fMicEnergy = m_fEchoEnergy = m_fLeftEnergy = 0.0;
  m_nSummed = 0;
}

bool CEchoMoveFinder::Add(const float* pMic, const float* pEcho, const float* pLeft, bool bFarEnd, int& nMove) {
  if (!m_pCross) return false;
  const int N = m_nFrame, nLast = (m_nRingFrames - 1) * N;
  ippsMove_32f(m_pMic + N, m_pMic, nLast);
  ippsMove_32f(m_pEcho + N, m_pEcho, nLast);
  memmove(m_pFarEnd, m_pFarEnd + 1, size_t(m_nRingFrames - 1) * sizeof(bool));
  ippsCopy_32f(pMic, m_pMic + nLast, N);
  ippsCopy_32f(pEcho, m_pEcho + nLast, N);
  memmove(m_pLeftEnergy, m_pLeftEnergy + 1, size_t(m_nRingFrames - 1) * sizeof(float));
  m_pFarEnd[m_nRingFrames - 1] = bFarEnd;
  ippsDotProd_32f(pLeft, pLeft, N, &m_pLeftEnergy[m_nRingFrames - 1]);
  // Unarmed, the frame is only kept: an arming may look back to it.
  if (m_nArmedFrames < 0) return false;
  ++m_nArmedFrames;
  bool bSummed = false;
  // The frame in the ring's middle, with the estimate around it for every
  // lag.
  if (m_nArmedFrames >= m_nFirstFrames && m_pFarEnd[m_nMarginFrames]) {
    const float* pMiddleMic = m_pMic + m_nMarginFrames * N;
    const float* pMiddleEcho = m_pEcho + m_nMarginFrames * N;
    ippsCopy_32f(pMiddleMic, m_pPadded, N);
    // Summed over the frames, conj(Mic) Echo transforms back to the sum of
    // mic[i] echo[i + k - max]: the estimate k - max samples later than
    // the microphone.
    if (m_fft.Forward(m_pPadded, m_pMicSpectrum) && m_fft.Forward(pMiddleEcho - m_nMaxLag, m_pEchoSpectrum)) {
      for (int k = 0; k < m_nBins; ++k) {
        const TComplex32f a = m_pMicSpectrum[k], b = m_pEchoSpectrum[k];
        m_pCross[k].re += a.re * b.re + a.im * b.im;
        m_pCross[k].im += a.re * b.im - a.im * b.re;
      }
      float fMic = 0.0f, fEcho = 0.0f;
      ippsDotProd_32f(pMiddleMic, pMiddleMic, N, &fMic);
      ippsDotProd_32f(pMiddleEcho, pMiddleEcho, N, &fEcho);
      const float* pSpan = pMiddleEcho - m_nMaxLag;
      for (size_t j = 0; j + 1 < m_spanEnergy.size(); ++j)
        m_spanEnergy[j + 1] = m_spanEnergy[j] + double(pSpan[j]) * double(pSpan[j]);
      for (size_t k = 0; k < m_echoEnergyAt.size(); ++k) m_echoEnergyAt[k] += m_spanEnergy[k + size_t(N)] - m_spanEnergy[k];
      m_fMicEnergy += fMic;
      m_fEchoEnergy += fEcho;
      m_fLeftEnergy += m_pLeftEnergy[m_nMarginFrames];
      ++m_nSummed;
      bSummed = true;
    }
  }
  if (m_nSummed >= kWindowFrames) {
    Disarm();
    return Decide(nMove);
  }
  // A lag that wins beyond doubt over the first few frames is taken at
  // once: an echo lost costs every frame until the taps follow it.
  if (m_bQuick && bSummed && m_nSummed >= kQuickFrames && DecideQuickly(nMove)) {
    Disarm();
    return true;
  }
  if (m_nArmedFrames >= kGiveUpFrames) Disarm();
  return false;
}

bool CEchoMoveFinder::DecideQuickly(int& nMove) {
  if (m_fMicEnergy <= 0.0 || !m_fft.Inverse(m_pCross, m_pCorrelation)) return false;
  // Over a few frames the estimate's energy at one lag may be far from
  // the middle frames' own (a word begins or ends beside them): each lag
  // is normalised by the estimate's energy read there.
  const int nLags = 2 * m_nMaxLag + 1;
  auto Normed = [&](int k) {
    const double fEnergy = m_fMicEnergy * m_echoEnergyAt[size_t(k)];
    return fEnergy > 0.0 ? m_pCorrelation[k] / std::sqrt(fEnergy) : 0.0;
  };
  int nBest = 0;
  for (int k = 1; k < nLags; ++k)
    if (Normed(k) > Normed(nBest)) nBest = k;
  if (nBest == 0 || nBest == nLags - 1 || nBest == m_nMaxLag) return false;
  const double fBest = Normed(nBest);
  if (fBest < kQuickLeastCorrelation || fBest - Normed(m_nMaxLag) < kLeastGain) return false;
  // A steady voice's pitch matches the estimate a period away nearly as
  // well over a few frames: any other peak that high leaves it in doubt.
  const int nApart = kApartMs * (m_nMaxLag / kMaxLagMs);
  for (int k = 1; k + 1 < nLags; ++k) {
    if (std::abs(k - nBest) <= nApart) continue;
    const double f = Normed(k);
    if (f >= Normed(k - 1) && f >= Normed(k + 1) && f > kOtherPeaksBelow * fBest) return false;
  }
  const double fMovedLeft = m_fMicEnergy - 2.0 * double(m_pCorrelation[nBest]) + m_echoEnergyAt[size_t(nBest)];
  if (fMovedLeft > kMostLeftAgainstFilter * m_fLeftEnergy) return false;
  nMove = m_nMaxLag - nBest;
  return true;
}

bool CEchoMoveFinder::Decide(int& nMove) {
  const double fNorm = std::sqrt(m_fMicEnergy * m_fEchoEnergy);
  if (fNorm <= 0.0 || !m_fft.Inverse(m_pCross, m_pCorrelation)) return false;
  const int nLags = 2 * m_nMaxLag + 1;
  int nBest = 0;
  for (int k = 1; k < nLags; ++k)
    if (m_pCorrelation[k] > m_pCorrelation[nBest]) nBest = k;
  // A lag at the edge of the range may lie beyond it.
  if (nBest == 0 || nBest == nLags - 1) return false;
  const double fBest = m_pCorrelation[nBest];
  const double fBestNormed = fBest / fNorm, fStayNormed = m_pCorrelation[m_nMaxLag] / fNorm;
  // The microphone's echo lies later than the estimate by the lag the
  // estimate must be read later at to match it, which is the opposite.
  const int nLag = m_nMaxLag - nBest;
  const int nSamplesPerMs = m_nMaxLag / kMaxLagMs;
  // Even a move of a sample or two the filter does not follow by itself:
  // converged where the echo was, it took 12-17 s to take a near room's
  // echo 15 dB down again after a move of 2 samples at 8 kHz, against 3.4 s
  // from a start. Any lag that clearly wins over staying is followed.
  if (nLag == 0) return false;
  if (fBestNormed < kLeastCorrelation || fBestNormed - fStayNormed < kLeastGain) return false;
  // A voice's steady pitch repeats the sound every few milliseconds: a
  // peak a period away as high as the winner leaves the lag in doubt.
  const int nApart = kApartMs * nSamplesPerMs;
  for (int k = 1; k + 1 < nLags; ++k) {
    if (std::abs(k - nBest) <= nApart) continue;
    const bool bPeak = m_pCorrelation[k] >= m_pCorrelation[k - 1] && m_pCorrelation[k] >= m_pCorrelation[k + 1];
    if (bPeak && m_pCorrelation[k] > kOtherPeaksBelow * fBest) return false;
  }
  // What the kept taps, moved, would have left of the echo in the frames
  // summed: the microphone less their estimate read at the lag. Taps kept
  // from a filter still learning (just started again) estimate the echo
  // roughly, and speech matches such an estimate at some other lag now
  // and then: kept 1.1 s after a start, they matched a still echo best
  // 222 samples on, where they would have taken nothing out while the
  // filter, learning on, took 8 dB; put back, they held the echo 6-17 dB
  // down for 4 s where the filter left alone took it 42-53 dB down.
  const double fMovedLeft = m_fMicEnergy - 2.0 * fBest + m_fEchoEnergy;
  if (fMovedLeft > kMostLeftAgainstFilter * m_fLeftEnergy) return false;
  nMove = nLag;
  return true;
}
