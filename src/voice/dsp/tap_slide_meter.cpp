#include "voice/dsp/tap_slide_meter.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// The bins that tell: above the lowest few, which hold next to no echo (a
// room's path and the speaker pass little there), and up to three
// quarters of the band, where speech still has some strength.
constexpr int kLowestBin = 4;
constexpr double kTopShare = 0.75;
// The taps hold an echo once the bins' weights reach this.
constexpr double kLeastWeight = 1e-6;
// A move tells where the phases lie on its line within this (radians,
// weighted rms): beyond, the taps changed their shape (a filter still
// learning), or moved further than the lower bins tell unwrapped.
constexpr double kMostSpread = 0.5;
}  // namespace

void CTapSlideMeter::Init(int nBins) {
  m_nBins = nBins;
  m_last.assign(size_t(nBins > 0 ? nBins : 0), TComplex32f{0.0f, 0.0f});
  m_cross.assign(size_t(nBins > 0 ? nBins : 0), TCross{});
  Reset();
}

void CTapSlideMeter::Reset() { m_bLast = false; }

double CTapSlideMeter::FitMove(int nTop, double fAround, double* pSpread) const {
  // Each bin's phase, less the turn a move of fAround gives it, lies
  // within half a turn: a line through the origin by least squares.
  const int L = 2 * (m_nBins - 1);
  double fNum = 0.0, fDen = 0.0;
  for (int k = kLowestBin; k < nTop; ++k) {
    const TCross& c = m_cross[size_t(k)];
    if (c.fWeight <= 0.0) continue;
    const double w = 2.0 * kPi * k / L;
    double fPhase = c.fPhase + w * fAround;
    fPhase -= 2.0 * kPi * std::floor((fPhase + kPi) / (2.0 * kPi));
    fNum += c.fWeight * w * -fPhase;
    fDen += c.fWeight * w * w;
  }
  const double fMove = fDen > 0.0 ? fAround + fNum / fDen : fAround;
  if (pSpread) {
    // How far the phases lie off the line, weighted as the fit weighs them.
    double fSquares = 0.0, fWeights = 0.0;
    for (int k = kLowestBin; k < nTop; ++k) {
      const TCross& c = m_cross[size_t(k)];
      if (c.fWeight <= 0.0) continue;
      double fPhase = c.fPhase + 2.0 * kPi * k / L * fMove;
      fPhase -= 2.0 * kPi * std::floor((fPhase + kPi) / (2.0 * kPi));
      fSquares += c.fWeight * fPhase * fPhase;
      fWeights += c.fWeight;
    }
    *pSpread = fWeights > 0.0 ? std::sqrt(fSquares / fWeights) : kPi;
  }
  return fMove;
}

bool CTapSlideMeter::Look(const TComplex32f* pTaps, double fGiven, double& fMoved) {
  if (m_nBins < 2 || !pTaps) return false;
  const int L = 2 * (m_nBins - 1);
  const int nTop = int(kTopShare * (m_nBins - 1));
  const double fTurned = fGiven - m_fGiven;
  double fWeight = 0.0;
  if (m_bLast) {
    for (int k = kLowestBin; k < nTop; ++k) {
      const double w = 2.0 * kPi * k / L;
      // Now against before, with the turns told of turned back: |a||b| at
      // the phase the taps moved by themselves.
      const TComplex32f a = pTaps[k], b = m_last[size_t(k)];
      const double re = double(a.re) * b.re + double(a.im) * b.im;
      const double im = double(a.im) * b.re - double(a.re) * b.im;
      const double c = std::cos(w * fTurned), s = std::sin(w * fTurned);
      const double fRe = re * c - im * s, fIm = re * s + im * c;
      TCross& cross = m_cross[size_t(k)];
      cross.fWeight = std::sqrt(fRe * fRe + fIm * fIm);
      cross.fPhase = cross.fWeight > 0.0 ? std::atan2(fIm, fRe) : 0.0;
      fWeight += cross.fWeight;
    }
  }
  for (int k = 0; k < m_nBins; ++k) m_last[size_t(k)] = pTaps[k];
  const bool bWas = m_bLast;
  m_bLast = true;
  m_fGiven = fGiven;
  if (!bWas || fWeight < kLeastWeight) return false;
  // First from the bins a move of up to kMostMove turns by less than half
  // a turn, then from all of them around that.
  const int nLow = int(double(L) / (2.0 * kMostMove));
  double fSpread = 0.0;
  fMoved = FitMove(nLow < nTop ? nLow : nTop, 0.0, nullptr);
  fMoved = FitMove(nTop, fMoved, &fSpread);
  return std::fabs(fMoved) <= kMostMove && fSpread <= kMostSpread;
}
