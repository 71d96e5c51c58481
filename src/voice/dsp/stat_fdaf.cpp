#include "voice/dsp/stat_fdaf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "voice/dsp/spectrum_turn.h"

namespace {
constexpr float kEarlyWeight = 0.22f;
constexpr float kLateWeight = 0.01f;
constexpr float kBinPowerFloor = 0.01f;
constexpr float kErrorRegularisation = 0.01f;
constexpr float kInitialDistance = 0.1f;
constexpr float kMaxStep = 0.95f;
// Bins more than 40 dB below the far end's strongest bin of the block are
// not adapted: they carry no far-end signal to learn the echo path from,
// and what the microphone has there (noise, the near end) only pulls the
// filter away.
constexpr float kAdaptRange = 1e-4f;
}  // namespace

bool CStatFdaf::Init(CZelBase* pLog, int nSampleRate, int nFrameLength, int nBlockLength) {
  Close();
  m_pLog = pLog;
  int nOrder = 0;
  while ((1 << nOrder) < nBlockLength) ++nOrder;
  if ((1 << nOrder) != nBlockLength || nFrameLength < 1 || nFrameLength > nBlockLength / 2) return false;
  m_nRate = nSampleRate;
  m_nN = nFrameLength;
  m_nL = nBlockLength;
  m_nK = nBlockLength / 2 + 1;
  bool bOk = true;
  for (float** pp : {&m_pErrorPower, &m_pMu, &m_pMuPrevious, &m_pFarPower, &m_pFilterPower, &m_pDistance})
    bOk = bOk && (*pp = ippsMalloc_32f(m_nK)) != nullptr;
  for (float** pp : {&m_pX, &m_pY, &m_pE, &m_pFilter, &m_pTime})
    bOk = bOk && (*pp = ippsMalloc_32f(m_nL)) != nullptr;
  bOk = bOk && (m_pFilterStored = ippsMalloc_32f(m_nL / 2)) != nullptr;
  for (TComplex32f** pp : {&m_pXf, &m_pEf, &m_pW, &m_pWork})
    bOk = bOk && (*pp = ippsMalloc_32fc(m_nL + 1)) != nullptr;
  if (!bOk) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CStatFdaf::Init - could not allocate memory");
    Close();
    return false;
  }
  if (!m_fft.Init(nOrder, m_nL)) {
    Close();
    return false;
  }
  ippsZero_32f(m_pE, m_nL);
  ippsZero_32f(m_pY, m_nL);
  ippsZero_32f(m_pErrorPower, m_nK);
  ippsZero_32f(m_pFarPower, m_nK);
  ippsZero_32f(m_pFilterStored, m_nL / 2);
  m_bInitialized = true;
  Reset();
  return true;
}

void CStatFdaf::Close() {
  m_fft.Close();
  for (float** pp : {&m_pErrorPower, &m_pMu, &m_pMuPrevious, &m_pFarPower, &m_pFilterPower, &m_pDistance, &m_pX,
                     &m_pY, &m_pE, &m_pFilter, &m_pTime, &m_pFilterStored}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  for (TComplex32f** pp : {&m_pXf, &m_pEf, &m_pW, &m_pWork, &m_pKeptW, &m_pGoodW, &m_pResidueW, &m_pResidueXf}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  for (int i = 0; i < kHeldSets; ++i) {
    ippsFree(m_apHeldW[i]);
    m_apHeldW[i] = nullptr;
    m_abHeld[i] = false;
  }
  ippsFree(m_pKeptY);
  ippsFree(m_pResidueY);
  m_pKeptY = m_pResidueY = nullptr;
  m_bKept = false;
  m_bGood = false;
  m_bInitialized = false;
}

void CStatFdaf::Reset() {
  if (!m_bInitialized) return;
  // A filter started again starts as a new one, with no far-end history
  // and no step sizes. The step sizes follow the error estimate, which
  // decays by the step sizes before every frame: over a history full of
  // the far end the first steps came out large at once, the estimate fell
  // tenfold in 0.2 s (a new filter's fourfold) before the taps had learnt
  // anything, and the filter then took 8.4 s to take an echo 15 dB down
  // that a new one took down in 3.4 s.
  ippsZero_32f(m_pX, m_nL);
  ippsZero_32f(m_pMu, m_nK);
  ippsSet_32f(kInitialDistance, m_pDistance, m_nK);
  ippsZero_32fc(m_pW, m_nL + 1);
  ippsZero_32f(m_pFilter, m_nL);
  m_nAdaptations = 0;
  m_bNew = true;
  m_nHistoryFrames = 0;
  m_nSkippedAge = -1;
  m_nUnfilled = 0;
  for (bool& bHeld : m_abHeld) bHeld = false;
  m_bGood = false;
}

void CStatFdaf::FilterBlock(const TComplex32f* pXf, const TComplex32f* pTaps, float* pOut) {
  for (int k = 0; k < m_nK; ++k) {
    const TComplex32f a = pXf[k], w = pTaps[k];
    m_pWork[k].re = a.re * w.re - a.im * w.im;
    m_pWork[k].im = a.re * w.im + a.im * w.re;
  }
  m_fft.Inverse(m_pWork, pOut);
}

void CStatFdaf::Process(const float* x, const float* d, float* pOut, bool bAdapt, const float** ppEchoEstimate) {
  if (!m_bInitialized) return;
  const int N = m_nN, L = m_nL, K = m_nK;
  m_bPutBack = false;
  m_nUnfilled = 0;
  ippsCopy_32f(m_pMu, m_pMuPrevious, K);
  if (m_nHistoryFrames * N < L / 2) ++m_nHistoryFrames;
  // The frame's echo estimate reaches samples up to L/2 + N - 2 old (its
  // first output through the last tap): skipped ones that old or newer
  // would be learnt as an echo the far end never had.
  if (m_nSkippedAge >= 0) {
    m_nSkippedAge += N;
    if (m_nSkippedAge < L / 2 + N)
      bAdapt = false;
    else
      m_nSkippedAge = -1;
  }
  ippsMove_32f(m_pX + N, m_pX, L - N);
  ippsCopy_32f(x, m_pX + L - N, N);
  m_fft.Forward(m_pX, m_pXf);

  // Echo estimate: the last N samples of the filtered far-end block.
  FilterBlock(m_pXf, m_pW, m_pY);
  ippsZero_32f(m_pY, L - N);
  if (ppEchoEstimate) *ppEchoEstimate = m_pY + L - N;
  if (m_bKept) FilterBlock(m_pXf, m_pKeptW, m_pKeptY);

  ippsZero_32f(m_pE, L - N);
  ippsSub_32f(m_pY + L - N, d, m_pE + L - N, N);
  m_fft.Forward(m_pE, m_pEf);

  // The error estimate falls by each step taken. A frame tells of its N
  // new samples through each of the L/2 taps that have far end behind
  // them; while a new filter learns (its early steps) the estimate falls
  // by that share of the step, and grows by as much less, so that its
  // level stays. Falling by the whole step, it fell twentyfold in each
  // frame whose step reached the cap: at a word's start, where the far
  // end's block is loud and the echo of a path that lies late in the
  // filter has not reached the microphone yet. The steps were then too
  // small once that echo came: speech through an echo 45-95 ms in never
  // came 20 dB down in 8 s, against 2 s at 5 ms. Over the first frames,
  // with less history than taps, the share is larger (a whole step at
  // first): the estimate's starting guess must fall as fast as before,
  // or the first large steps over a short history leave the filter with
  // what it takes seconds to unlearn. A filter learning again after a
  // move (Reconverge) keeps the whole step: its estimate grows back from
  // the taps it has, and a sixth of that growth was too slow.
  const bool bEarly = IsLearningEarly();
  const float fShare = bEarly && m_bNew ? float(N) / float(std::min(m_nHistoryFrames * N, L / 2)) : 1.0f;
  const float fWeight = (bEarly ? kEarlyWeight : kLateWeight) * fShare;
  for (int k = 0; k < K; ++k) {
    const TComplex32f e = m_pEf[k], w = m_pW[k], a = m_pXf[k];
    m_pErrorPower[k] = e.re * e.re + e.im * e.im;
    m_pFilterPower[k] = w.re * w.re + w.im * w.im;
    m_pFarPower[k] = a.re * a.re + a.im * a.im;
    m_pDistance[k] = m_pDistance[k] * (1.0f - fShare * m_pMuPrevious[k]) + fWeight * m_pFilterPower[k];
    float fMu = m_pDistance[k] * m_pFarPower[k] / (m_pErrorPower[k] + kErrorRegularisation);
    m_pMu[k] = fMu > kMaxStep ? kMaxStep : fMu;
    const float fKeep = 1.0f - m_pMu[k];
    m_pWork[k].re = e.re * fKeep;
    m_pWork[k].im = e.im * fKeep;
  }
  if (!bAdapt) {
    m_fft.Inverse(m_pWork, m_pTime);
    ippsCopy_32f(m_pTime + L - N, pOut, N);
    return;
  }
  float fStrongest = 0.0f;
  for (int k = 0; k < K; ++k) fStrongest = m_pFarPower[k] > fStrongest ? m_pFarPower[k] : fStrongest;
  const float fAdaptFloor = fStrongest * kAdaptRange > kBinPowerFloor ? fStrongest * kAdaptRange : kBinPowerFloor;
  for (int k = 0; k < K; ++k) {
    if (m_pFarPower[k] <= fAdaptFloor) continue;
    const TComplex32f a = m_pXf[k], e = m_pEf[k];
    const float fScale = m_pMu[k] / m_pFarPower[k];
    // conj(X) E
    m_pW[k].re += fScale * (a.re * e.re + a.im * e.im);
    m_pW[k].im += fScale * (a.re * e.im - a.im * e.re);
  }
  // One inverse transform for both real signals: the output block in the
  // real part, the filter in the imaginary part. Bin L - k of each spectrum
  // is the conjugate of bin k.
  for (int k = 1; k < K - 1; ++k) {
    const TComplex32f o = m_pWork[k], w = m_pW[k];
    m_pWork[L - k].re = o.re + w.im;
    m_pWork[L - k].im = w.re - o.im;
    m_pWork[k].re = o.re - w.im;
    m_pWork[k].im = o.im + w.re;
  }
  for (int k : {0, K - 1}) {
    const TComplex32f o = m_pWork[k], w = m_pW[k];
    m_pWork[k].re = o.re - w.im;
    m_pWork[k].im = o.im + w.re;
  }
  m_fft.InverseComplex(m_pWork, m_pXf);
  for (int i = 0; i < N; ++i) pOut[i] = m_pXf[L - N + i].re;
  for (int i = 0; i < L / 2; ++i) m_pFilter[i] = m_pXf[i].im;
  ippsZero_32f(m_pFilter + L / 2, L / 2);
  ippsCopy_32f(m_pFilter, m_pFilterStored, L / 2);
  m_fft.Forward(m_pFilter, m_pW);
  ++m_nAdaptations;
}

bool CStatFdaf::Shift(int nSamples) {
  if (!m_bInitialized) return false;
  const int L = m_nL;
  if (abs(nSamples) >= L / 2) {
    Reset();
    return false;
  }
  if (nSamples == 0) return true;
  // Taps kept from before no longer match the history; held ones move
  // with it when put back.
  m_bKept = false;
  for (int& nShift : m_anHeldShift) nShift += nSamples;
  m_nGoodShift += nSamples;
  // Skipped samples age with the history. Moved back past the newest, they
  // may have left it; they count as the newest then (a frame or so more
  // without learning, never one learnt over them).
  if (m_nSkippedAge >= 0) m_nSkippedAge = std::max(0, m_nSkippedAge + nSamples);
  // Read further on, the reference is newer: its echo lies that much later.
  MoveTaps(nSamples);
  const int s = abs(nSamples);
  // The far-end history is what the reader would have read had it always
  // stood where it stands now. Forward, each sample gives way to the one s
  // later, and the s samples the reader skipped are not known: silence.
  // Back, each gives way to the one s earlier; the newest s leave, to be
  // read again.
  if (nSamples > 0) {
    ippsMove_32f(m_pX + s, m_pX, L - s);
    Skipped(s);
  } else {
    ippsMove_32f(m_pX, m_pX + s, L - s);
    ippsZero_32f(m_pX, s);
    m_nUnfilled = 0;
  }
  return true;
}

void CStatFdaf::Skipped(int nSamples) {
  m_nSkippedAgeBefore = m_nSkippedAge;
  m_nSkippedAge = 0;
  m_nUnfilled = nSamples;
  ippsZero_32f(m_pX + m_nL - nSamples, nSamples);
}

void CStatFdaf::FillSkipped(const float* p, int nSamples) {
  if (!m_bInitialized || nSamples <= 0 || m_nUnfilled <= 0) return;
  const int n = std::min(nSamples, m_nUnfilled);
  ippsCopy_32f(p, m_pX + m_nL - m_nUnfilled, n);
  // Silent skipped samples left are the newest: learning waits for them.
  if (n == m_nUnfilled) m_nSkippedAge = m_nSkippedAgeBefore;
  m_nUnfilled = 0;
}

void CStatFdaf::MoveTaps(int nSamples) {
  if (!m_bInitialized || nSamples == 0) return;
  // Their step sizes and the filter's error estimate stay: the filter is
  // as good after the move as before.
  if (!MoveTapsOf(m_pW, m_pFilter, nSamples)) {
    Reset();
    return;
  }
  ippsCopy_32f(m_pFilter, m_pFilterStored, m_nL / 2);
}

bool CStatFdaf::MoveTapsOf(TComplex32f* pTaps, float* pTime, int nSamples) {
  const int h = m_nL / 2;
  const int s = abs(nSamples);
  if (s >= h) return false;
  m_fft.Inverse(pTaps, pTime);
  if (nSamples > 0) {
    ippsMove_32f(pTime, pTime + s, h - s);
    ippsZero_32f(pTime, s);
  } else {
    ippsMove_32f(pTime + s, pTime, h - s);
    ippsZero_32f(pTime + h - s, s);
  }
  ippsZero_32f(pTime + h, h);
  m_fft.Forward(pTime, pTaps);
  return true;
}

bool CStatFdaf::KeepTaps() {
  if (!m_bInitialized) return false;
  if (!m_pKeptW) m_pKeptW = ippsMalloc_32fc(m_nK);
  if (!m_pKeptY) m_pKeptY = ippsMalloc_32f(m_nL);
  if (!m_pKeptW || !m_pKeptY) return false;
  memcpy(m_pKeptW, m_pW, size_t(m_nK) * sizeof(TComplex32f));
  ippsZero_32f(m_pKeptY, m_nL);
  m_bKept = true;
  return true;
}

void CStatFdaf::PutBackKeptTaps(int nSamples) {
  if (!m_bKept) return;
  memcpy(m_pW, m_pKeptW, size_t(m_nK) * sizeof(TComplex32f));
  m_bKept = false;
  MoveTaps(nSamples);
  m_bPutBack = true;
}

bool CStatFdaf::RestorePutBackTaps() {
  if (!m_bPutBack) return false;
  memcpy(m_pW, m_pKeptW, size_t(m_nK) * sizeof(TComplex32f));
  m_bPutBack = false;
  return true;
}

bool CStatFdaf::HoldTaps(int nSet, bool bGood) {
  if (!m_bInitialized || nSet < 0 || nSet >= kHeldSets || (bGood && !m_bGood)) return false;
  if (!m_apHeldW[nSet]) m_apHeldW[nSet] = ippsMalloc_32fc(m_nK);
  if (!m_apHeldW[nSet]) return false;
  memcpy(m_apHeldW[nSet], bGood ? m_pGoodW : m_pW, size_t(m_nK) * sizeof(TComplex32f));
  m_anHeldShift[nSet] = bGood ? m_nGoodShift : 0;
  m_anHeldAdaptations[nSet] = bGood ? m_nGoodAdaptations : m_nAdaptations;
  m_abHeldNew[nSet] = bGood ? m_bGoodNew : m_bNew;
  m_abHeld[nSet] = true;
  return true;
}

bool CStatFdaf::KeepGoodTaps() {
  if (!m_bInitialized) return false;
  if (!m_pGoodW) m_pGoodW = ippsMalloc_32fc(m_nK);
  if (!m_pGoodW) return false;
  memcpy(m_pGoodW, m_pW, size_t(m_nK) * sizeof(TComplex32f));
  m_nGoodShift = 0;
  m_nGoodAdaptations = m_nAdaptations;
  m_bGoodNew = m_bNew;
  m_bGood = true;
  return true;
}

TTapPeak CStatFdaf::GoodPeak() {
  if (!m_bGood) return TTapPeak{};
  m_fft.Inverse(m_pGoodW, m_pTime);
  TTapPeak peak = StrongestTapOf(m_pTime, m_nL / 2);
  peak.nAt += m_nGoodShift;
  return peak;
}

bool CStatFdaf::AllocateResidue() {
  if (!m_pResidueW) m_pResidueW = ippsMalloc_32fc(m_nL + 1);
  if (!m_pResidueXf) m_pResidueXf = ippsMalloc_32fc(m_nL);
  if (!m_pResidueY) m_pResidueY = ippsMalloc_32f(m_nL);
  return m_pResidueW && m_pResidueXf && m_pResidueY;
}

void CStatFdaf::AdvanceResidueHistory(int nAhead, const float* pAhead) {
  ippsCopy_32f(m_pX + nAhead, m_pResidueY, m_nL - nAhead);
  ippsCopy_32f(pAhead, m_pResidueY + m_nL - nAhead, nAhead);
  m_fft.Forward(m_pResidueY, m_pResidueXf);
}

bool CStatFdaf::HeldResidue(int nSet, int nMove, const float* d, double& fAsHeld, double& fMoved,
                            const float* pAhead, float* pAheadResidue) {
  if (!HeldResidueAsTheyStand(nSet, d, nullptr, fAsHeld)) return false;
  // The history advanced by the move, its newest samples those read
  // ahead: the taps as they stand see an echo that lies nearer the
  // reference than the move is long, which moved back they lose off
  // their front. With nothing read ahead, the taps moved back over the
  // history as it stands.
  if (!HeldResidueAhead(nSet, -nMove, pAhead, d, pAheadResidue, fMoved))
    fMoved = ResidueOf(m_apHeldW[nSet], m_anHeldShift[nSet] + nMove, d);
  return true;
}

bool CStatFdaf::HeldResidueAhead(int nSet, int nAhead, const float* pAhead, const float* d, float* pResidue,
                                 double& fEnergy) {
  if (!IsHolding(nSet) || !ReadsAhead(nAhead, pAhead) || !AllocateResidue()) return false;
  AdvanceResidueHistory(nAhead, pAhead);
  fEnergy = ResidueOf(m_apHeldW[nSet], m_anHeldShift[nSet], d, pResidue);
  return true;
}

bool CStatFdaf::HeldResidueAsTheyStand(int nSet, const float* d, float* pResidue, double& fEnergy) {
  if (!IsHolding(nSet) || !AllocateResidue()) return false;
  // The history as the frame just processed left it (its spectrum in
  // m_pXf did not outlast the frame's adaptation).
  m_fft.Forward(m_pX, m_pResidueXf);
  fEnergy = ResidueOf(m_apHeldW[nSet], m_anHeldShift[nSet], d, pResidue);
  return true;
}

double CStatFdaf::ResidueOf(const TComplex32f* pTaps, int nMove, const float* d, float* pResidue) {
  const int L = m_nL, N = m_nN;
  if (nMove != 0) {
    memcpy(m_pResidueW, pTaps, size_t(m_nK) * sizeof(TComplex32f));
    if (!MoveTapsOf(m_pResidueW, m_pTime, nMove)) ippsZero_32fc(m_pResidueW, m_nK);
    pTaps = m_pResidueW;
  }
  FilterBlock(m_pResidueXf, pTaps, m_pResidueY);
  double fEnergy = 0.0;
  for (int i = 0; i < N; ++i) {
    const double e = double(d[i]) - m_pResidueY[L - N + i];
    if (pResidue) pResidue[i] = float(e);
    fEnergy += e * e;
  }
  return fEnergy;
}

double CStatFdaf::PeakShare(const TComplex32f* pTaps) {
  m_fft.Inverse(pTaps, m_pTime);
  return StrongestTapOf(m_pTime, m_nL / 2).fShare;
}

bool CStatFdaf::PutBackHeldTaps(int nSamples, int nSet, bool bAlways) {
  if (!m_bInitialized || !IsHolding(nSet)) return false;
  m_abHeld[nSet] = false;
  const TComplex32f* pHeld = m_apHeldW[nSet];
  if (!bAlways && PeakShare(pHeld) <= PeakShare(m_pW)) return false;
  memcpy(m_pW, pHeld, size_t(m_nK) * sizeof(TComplex32f));
  m_nAdaptations = std::max(m_nAdaptations, m_anHeldAdaptations[nSet]);
  m_bNew = m_abHeldNew[nSet] && m_bNew;
  const int nMove = nSamples + m_anHeldShift[nSet];
  if (nMove != 0) {
    MoveTaps(nMove);
    return true;
  }
  // The time-domain filter, as MoveTaps leaves it.
  m_fft.Inverse(m_pW, m_pFilter);
  ippsCopy_32f(m_pFilter, m_pFilterStored, m_nL / 2);
  return true;
}

void CStatFdaf::ShiftTaps(double fSamples) {
  if (!m_bInitialized || fSamples == 0.0) return;
  // A delay by fSamples turns bin k by -2 pi k fSamples / L. The last bin
  // (half the sample rate) stays real: its cosine. Taps kept aside turn
  // alike: the echo they estimate slides as the filter's own does. Left
  // behind, they showed the move finder the slide since they were kept
  // (0.12 samples a frame on a jittering reader, 4 samples in 0.7 s) as
  // a move of the echo, and put back moved by what it found, a filter
  // that took the echo 31 dB down took nothing.
  const double fStep = -2.0 * 3.14159265358979323846 * fSamples / double(m_nL);
  TurnTaps(m_pW, fStep);
  if (m_bKept) TurnTaps(m_pKeptW, fStep);
  if (m_bGood) TurnTaps(m_pGoodW, fStep);
  for (int i = 0; i < kHeldSets; ++i)
    if (m_abHeld[i]) TurnTaps(m_apHeldW[i], fStep);
}

void CStatFdaf::TurnTaps(TComplex32f* pTaps, double fStep) const {
  ForEachBinTurn(fStep, m_nK - 1, [pTaps](int k, float c, float s) {
    const TComplex32f w = pTaps[k];
    pTaps[k].re = w.re * c - w.im * s;
    pTaps[k].im = w.re * s + w.im * c;
  });
  pTaps[m_nK - 1].re *= float(std::cos(fStep * (m_nK - 1)));
  pTaps[m_nK - 1].im = 0.0f;
}

void CStatFdaf::InsertSilence(int nAgo, int nLength) {
  if (!m_bInitialized || nAgo <= 0 || nLength <= 0 || nAgo > m_nL) return;
  float* pFrom = m_pX + m_nL - nAgo;
  if (nLength < nAgo) ippsMove_32f(pFrom, pFrom + nLength, nAgo - nLength);
  ippsZero_32f(pFrom, nLength < nAgo ? nLength : nAgo);
}

void CStatFdaf::RemoveSamples(int nAgo, int nLength) {
  if (!m_bInitialized || nAgo < 0 || nLength <= 0) return;
  const int L = m_nL;
  if (nLength > L) nLength = L;
  int nFrom = L - (nAgo < L ? nAgo : L);
  int nTo = nFrom - nLength;
  if (nTo < 0) {
    nFrom -= nTo;
    nTo = 0;
  }
  ippsMove_32f(m_pX + nFrom, m_pX + nTo, L - nFrom);
  Skipped(nFrom - nTo);
}

void CStatFdaf::GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount) const {
  int n = nMaxCount < m_nL / 2 ? nMaxCount : m_nL / 2;
  if (n < 0 || !m_pFilterStored) n = 0;
  if (n > 0) memcpy(pBuffer, m_pFilterStored, size_t(n) * sizeof(float));
  if (pCount) *pCount = n;
}
