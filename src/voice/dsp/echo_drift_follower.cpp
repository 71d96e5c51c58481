#include "voice/dsp/echo_drift_follower.h"

#include <cmath>
#include <initializer_list>

#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "voice/dsp/spectrum_turn.h"

namespace {
// A window's lag counts when at least this share of its frames hold the
// far end and its normalised correlation reaches this.
constexpr double kLeastFarEndShare = 0.6;
constexpr double kLeastCorrelation = 0.6;
// A point this far off the track's line (in ms, and beyond the fastest
// slide since the last point) is a jump, not a slide.
constexpr double kJumpMs = 0.75;
// The slide is taken from a track of at least this many points over at
// least this many frames; it is never beyond this share of the rate.
constexpr int kLeastPoints = 4;
constexpr int kLeastSpanFrames = 75;
constexpr double kMostSlide = 0.002;
// The most the track's points may scatter about its line (rms, in ms).
constexpr double kMostScatterMs = 0.04;
// Or the slope must stand this many of its standard errors clear of none;
// on a steady track of at least kSteadyPoints points, which lie within
// kSteadyScatterMs of its line, this many. Speech puts a point on the
// track only where the far end talks for most of half a second: a
// canceller switched on 294 ppm off the speaker's clock had a steady track
// of 5 points 8 errors clear after 2.8 s, and the next point came 3.4 s
// later. Points scattered by a sample or more (a room whose strongest lag
// moves between paths) showed still echoes 5-9 errors clear. On points of
// random scatter, 7 errors over 5 points come by chance less often than
// 10 over 4.
constexpr double kClearSlide = 10.0;
constexpr int kSteadyPoints = 5;
constexpr double kSteadyScatterMs = 0.125;
constexpr double kSteadyClearSlide = 7.0;
// However clear its slope, a track whose points lie further than this off
// its line (rms, in ms) is no slide. A fast slide, its points smeared
// until it is known, kept them within 0.86 samples of its line at 8 kHz;
// a reverberant room's strongest lag, wandering between its paths on a
// voice of steady pitch, put 4 points 2.8 samples off a line whose slope
// stood 26 errors clear, and the taps turned off a still echo by 16
// samples a second.
constexpr double kMostClearScatterMs = 0.25;
// Points after word of a possible jump in which the first point off the
// line is taken for it.
constexpr int kExpectedJumpPoints = 2;
// Frames of a window that must come after that word for its point to
// tell: the echo where it now is outweighs where it was.
constexpr int kAfterWordFrames = 19;
// The largest jump handed to the taps; the track only starts again after
// a larger one.
constexpr double kMostJumpMs = 40.0;
// A jump is taken only where the squared correlation left within a few
// samples of the line's lag is below this share of the new peak's.
constexpr double kMostLineShare = 0.25;
constexpr int kLineReach = 2;
}  // namespace

bool CEchoDriftFollower::Init(int nSampleRate, int nFrameLength, int nMaxLag) {
  Close();
  if (nSampleRate < 1000 || nFrameLength < 1 || nMaxLag < 2) return false;
  m_nRate = nSampleRate;
  m_nFrame = nFrameLength;
  m_nMaxLag = nMaxLag;
  const int nWindow = kWindowFrames * nFrameLength;
  const int nPartSpan = kPartFrames * nFrameLength + nMaxLag;
  int nOrder = 0;
  while ((1 << nOrder) < nPartSpan) ++nOrder;
  if (!m_fft.Init(nOrder, nPartSpan)) return false;
  const int F = m_fft.GetSize();
  m_pMic = ippsMalloc_32f(nWindow);
  m_pReference = ippsMalloc_32f(nWindow + nMaxLag);
  m_pPart = ippsMalloc_32f(nPartSpan);
  m_pCorrelation = ippsMalloc_32f(F);
  m_pReferenceEnergy = ippsMalloc_64f(nWindow + nMaxLag + 1);
  m_pMicSpectrum = ippsMalloc_32fc(F);
  m_pReferenceSpectrum = ippsMalloc_32fc(F);
  m_pCross = ippsMalloc_32fc(F);
  m_pParts = ippsMalloc_32fc(kParts * (F / 2 + 1));
  if (!m_pMic || !m_pReference || !m_pPart || !m_pCorrelation || !m_pReferenceEnergy || !m_pMicSpectrum ||
      !m_pReferenceSpectrum || !m_pCross || !m_pParts) {
    Close();
    return false;
  }
  // A tenth's microphone is followed by zeros: the correlation's lags then
  // never wrap round.
  ippsZero_32f(m_pPart, nPartSpan);
  ippsZero_32f(m_pReference, nWindow + nMaxLag);
  Reset();
  return true;
}

void CEchoDriftFollower::Close() {
  for (float** pp : {&m_pMic, &m_pReference, &m_pPart, &m_pCorrelation}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  for (TComplex32f** pp : {&m_pMicSpectrum, &m_pReferenceSpectrum, &m_pCross, &m_pParts}) {
    ippsFree(*pp);
    *pp = nullptr;
  }
  ippsFree(m_pReferenceEnergy);
  m_pReferenceEnergy = nullptr;
  m_fft.Close();
  m_nFrame = 0;
}

void CEchoDriftFollower::Reset() {
  Restart();
  m_fSlide = 0.0;
  m_bSlideKnown = false;
}

void CEchoDriftFollower::Restart() {
  m_nFilled = 0;
  m_nPoints = 0;
  m_bOffPoint = false;
  m_fJump = 0.0;
  m_nJumpExpected = 0;
  m_bLine = false;
}

void CEchoDriftFollower::StallCounted(double fSamples) {
  m_bStallCounted = true;
  MayHaveJumped(fSamples);
}

void CEchoDriftFollower::MayHaveJumped(double fMostSamples) {
  // The window in hand goes on (under load such word comes every half
  // second or so, and no window would ever be whole): the points of
  // windows most of which came after it tell.
  const double fMost = fMostSamples < 0.0 ? MostJump() : std::fabs(fMostSamples);
  m_fJumpExpectedMost = m_nJumpExpected > 0 && m_fJumpExpectedMost > fMost ? m_fJumpExpectedMost : fMost;
  m_nJumpExpected = kExpectedJumpPoints;
  m_nJumpFrame = m_nFrames;
}

double CEchoDriftFollower::MostJump() const { return kMostJumpMs * m_nRate / 1000.0; }

double CEchoDriftFollower::JumpFromLine(double fTime, double fLag) const {
  return fLag - m_fLineLag - m_fLineSlope * (fTime - m_fLineTime);
}

bool CEchoDriftFollower::TakeJump(double& fSamples) {
  if (m_fJump == 0.0) return false;
  fSamples = m_fJump;
  m_fJump = 0.0;
  return true;
}

void CEchoDriftFollower::RestartAtJump(double fTime, double fLag) {
  // Only a track whose points lay on a line tells where the echo was (in
  // a reverberant room the strongest lag wanders by a millisecond or
  // more, and taps moved by that lose the echo); a jump beyond the most
  // followed is no echo the taps knew. What the caller's own moves left
  // of it goes to the taps, unless it is within the track's own spread.
  if (m_bLine && m_fLineShare < kMostLineShare) {
    const double fJump = JumpFromLine(fTime, fLag);
    const double fToFollow = fJump - (m_fFollowed - m_fFollowedAtPoint);
    if (std::fabs(fJump) <= MostJump() && std::fabs(fToFollow) >= kJumpMs * m_nRate / 1000.0) {
      m_fJump += fToFollow;
      // The caller moves the taps by it.
      m_fFollowed += fToFollow;
    }
  }
  m_bLine = false;
  m_bOffPoint = false;
  m_afTime[0] = fTime;
  m_afLag[0] = fLag;
  m_nPoints = 1;
  m_fFollowedAtPoint = m_fFollowed;
}

void CEchoDriftFollower::MoveTrack(double fSamples) {
  // The points so far, less the turns, leant at the old slide: turned to
  // the new one about now, they lie on the line the coming points will.
  const double fNow = double(m_nFrames);
  for (int i = 0; i < m_nPoints; ++i) m_afLag[i] -= fSamples * (fNow - m_afTime[i]);
  m_fOffLag -= fSamples * (fNow - m_fOffTime);
  m_fLineLag -= fSamples * (fNow - m_fLineTime);
  m_fLineSlope += fSamples;
}

void CEchoDriftFollower::ClockMoved(double fSamples) {
  MoveTrack(fSamples);
  if (!m_bSlideKnown) return;
  const double fMost = kMostSlide * m_nFrame;
  m_fSlide += fSamples;
  m_fSlide = m_fSlide > fMost ? fMost : m_fSlide < -fMost ? -fMost : m_fSlide;
}

void CEchoDriftFollower::Turned(double fSamples, bool bJump) {
  m_fTurned += fSamples;
  if (bJump) m_nFilled = 0;
}

void CEchoDriftFollower::Add(const float* pMic, const float* pReference, bool bFarEnd, bool bUsable) {
  if (m_nFrame == 0) return;
  const int N = m_nFrame;
  const int nSpan = kWindowFrames * N + m_nMaxLag;
  ++m_nFrames;
  // The reference runs on through every frame: a window's lags reach back
  // before it.
  ippsMove_32f(m_pReference + N, m_pReference, nSpan - N);
  ippsCopy_32f(pReference, m_pReference + nSpan - N, N);
  if (m_nFilled == 0) m_bStallCounted = false;
  ippsCopy_32f(pMic, m_pMic + m_nFilled * N, N);
  m_abFarEnd[m_nFilled] = bFarEnd;
  m_abUsable[m_nFilled] = bUsable;
  m_afTurnedAt[m_nFilled] = m_fTurned;
  if (++m_nFilled < kWindowFrames) return;
  m_nFilled = 0;
  // A frame whose reference may not have been what was played (the
  // device was seen to begin a stall not yet counted) takes no part in
  // the correlation, its microphone counted as silence, where a stall was
  // counted in the window. Where none was, the device never stood still:
  // on a loaded sound server most stalls seen to begin are never counted,
  // and leaving their frames out left no window whole.
  int nFarEndFrames = 0;
  for (int i = 0; i < kWindowFrames; ++i) {
    const bool bUsed = m_abUsable[i] || !m_bStallCounted;
    if (!bUsed) ippsZero_32f(m_pMic + i * N, N);
    if (bUsed && m_abFarEnd[i]) ++nFarEndFrames;
  }
  double fLag = 0.0;
  if (nFarEndFrames < kLeastFarEndShare * kWindowFrames || !MeasureLag(fLag)) return;
  // The window's middle, and its lag there less the turns told of by then.
  const int nMiddle = kWindowFrames / 2;
  AddPoint(double(m_nFrames - kWindowFrames + nMiddle) + 0.5, fLag - m_afTurnedAt[nMiddle],
           m_nFrames - m_nJumpFrame >= kAfterWordFrames);
}

bool CEchoDriftFollower::MeasureLag(double& fLag) {
  const int N = m_nFrame, nWindow = kWindowFrames * N, nPart = kPartFrames * N;
  const int F = m_fft.GetSize(), nBins = F / 2 + 1;
  const double fPi = 3.14159265358979323846;
  // Each tenth's cross spectrum: conj(Mic) Ref transforms back to the sum
  // of mic[t] ref[t + j]; the reference's sample t + j lies m_nMaxLag - j
  // before the microphone's t.
  for (int p = 0; p < kParts; ++p) {
    ippsCopy_32f(m_pMic + p * nPart, m_pPart, nPart);
    if (!m_fft.Forward(m_pPart, m_pMicSpectrum) || !m_fft.Forward(m_pReference + p * nPart, m_pReferenceSpectrum))
      return false;
    TComplex32f* pCross = m_pParts + p * nBins;
    for (int k = 0; k < nBins; ++k) {
      const TComplex32f x = m_pMicSpectrum[k], y = m_pReferenceSpectrum[k];
      pCross[k].re = x.re * y.re + x.im * y.im;
      pCross[k].im = x.re * y.im - x.im * y.re;
    }
  }
  double fMic = 0.0;
  for (int i = 0; i < nWindow; ++i) fMic += double(m_pMic[i]) * m_pMic[i];
  if (fMic <= 0.0) return false;
  const int nSpan = nWindow + m_nMaxLag;
  m_pReferenceEnergy[0] = 0.0;
  for (int i = 0; i < nSpan; ++i)
    m_pReferenceEnergy[i + 1] = m_pReferenceEnergy[i] + double(m_pReference[i]) * m_pReference[i];
  // The square of the normalised correlation at lag j: the strongest lag
  // is found without a root for each.
  auto NormalisedSquared = [&](int j) {
    const double fReference = m_pReferenceEnergy[j + nWindow] - m_pReferenceEnergy[j];
    const double c = m_pCorrelation[j];
    return fReference > 0.0 ? c * c / (fMic * fReference) : 0.0;
  };
  // The slides the tenths are moved by: the one known, or until one is
  // known, every slide up to the fastest in steps that smear the half
  // second's peak by at most two samples.
  const double fMost = kMostSlide * N, fStep = 2.0 / kWindowFrames;
  const int nCandidates = m_bSlideKnown ? 1 : 2 * int(fMost / fStep) + 1;
  double fBestSquared = 0.0, afTop[3] = {};
  int nBest = 0;
  const double fMiddleTurned = m_afTurnedAt[kWindowFrames / 2];
  for (int c = 0; c < nCandidates; ++c) {
    const double fSlide = m_bSlideKnown ? m_fSlide : (c - nCandidates / 2) * fStep;
    // A tenth's lags lie further on than the middle's by the slide between
    // them, and by the turns told of: its correlation is delayed back by
    // as much (a delay d turns bin k by -2 pi k d / F).
    ippsZero_32fc(m_pCross, nBins);
    for (int p = 0; p < kParts; ++p) {
      const int nFirst = p * kPartFrames, nLast = nFirst + kPartFrames - 1;
      const double fAhead = fSlide * (0.5 * (nFirst + nLast) - kWindowFrames / 2) +
                            0.5 * (m_afTurnedAt[nFirst] + m_afTurnedAt[nLast]) - fMiddleTurned;
      const TComplex32f* pPart = m_pParts + p * nBins;
      ForEachBinTurn(-2.0 * fPi * fAhead / F, nBins, [this, pPart](int k, float c, float s) {
        m_pCross[k].re += pPart[k].re * c - pPart[k].im * s;
        m_pCross[k].im += pPart[k].re * s + pPart[k].im * c;
      });
    }
    if (!m_fft.Inverse(m_pCross, m_pCorrelation)) return false;
    // The strongest normalised correlation over the lags (either sign: a
    // path may turn the sound over), not at the range's edges, where the
    // peak may lie beyond it.
    for (int j = 1; j < m_nMaxLag; ++j) {
      const double f = NormalisedSquared(j);
      if (f <= fBestSquared) continue;
      fBestSquared = f;
      nBest = j;
      afTop[0] = m_pCorrelation[j - 1], afTop[1] = m_pCorrelation[j], afTop[2] = m_pCorrelation[j + 1];
    }
  }
  if (fBestSquared < kLeastCorrelation * kLeastCorrelation) return false;
  // The peak's top between its neighbours, on a parabola through the three.
  const double fCurve = afTop[0] - 2.0 * afTop[1] + afTop[2];
  double fTop = fCurve != 0.0 ? 0.5 * (afTop[0] - afTop[2]) / fCurve : 0.0;
  if (fTop > 0.5) fTop = 0.5;
  if (fTop < -0.5) fTop = -0.5;
  // Later in the reference (j larger) is an echo lag smaller.
  fLag = double(m_nMaxLag - nBest) - fTop;
  // How strong the echo still is where the track's line has it: an echo
  // that jumped left nothing there, while a room with two paths of like
  // strength moves its strongest lag from one to the other.
  m_fLineShare = 1.0;
  if (m_bLine && m_bSlideKnown) {
    const double fMiddle = double(m_nFrames - kWindowFrames + kWindowFrames / 2) + 0.5;
    const int nLine = m_nMaxLag - int(std::lround(m_fLineLag + m_fLineSlope * (fMiddle - m_fLineTime) +
                                                  m_afTurnedAt[kWindowFrames / 2]));
    double fAtLine = 0.0;
    for (int j = nLine - kLineReach; j <= nLine + kLineReach; ++j)
      if (j > 0 && j < m_nMaxLag && NormalisedSquared(j) > fAtLine) fAtLine = NormalisedSquared(j);
    m_fLineShare = fAtLine / fBestSquared;
  }
  return true;
}

bool CEchoDriftFollower::OffTrack(double fTime, double fLag, double fFromTime, double fFromLag) const {
  // Beside a jump, the fastest slide over the time between the points
  // (the slide known may be wrong, or none yet).
  const double fSince = std::fabs(fTime - fFromTime);
  return std::fabs(fLag - fFromLag - m_fSlide * (fTime - fFromTime)) >
         kJumpMs * m_nRate / 1000.0 + kMostSlide * m_nFrame * fSince;
}

void CEchoDriftFollower::AddPoint(double fTime, double fLag, bool bAfterWord) {
  const bool bJumpExpected = m_nJumpExpected > 0 && bAfterWord;
  if (bJumpExpected) --m_nJumpExpected;
  if (m_nPoints > 0 && OffTrack(fTime, fLag, m_afTime[m_nPoints - 1], m_afLag[m_nPoints - 1])) {
    // One point off the track is left out (a near-end sound, a lag the
    // correlation mistook); a second beside it starts the track again.
    // Where a jump was told of, the first is taken.
    if (bJumpExpected && m_bLine &&
        std::fabs(JumpFromLine(fTime, fLag)) <= m_fJumpExpectedMost + kJumpMs * m_nRate / 1000.0) {
      m_nJumpExpected = 0;
      RestartAtJump(fTime, fLag);
      return;
    }
    const bool bAgrees = m_bOffPoint && !OffTrack(fTime, fLag, m_fOffTime, m_fOffLag);
    if (!bAgrees) {
      m_bOffPoint = true;
      m_fOffTime = fTime;
      m_fOffLag = fLag;
      return;
    }
    // The jump goes to the taps only where the two points lie together as
    // closely as a line's do.
    const bool bTogether =
        std::fabs(fLag - m_fOffLag - m_fSlide * (fTime - m_fOffTime)) <= kJumpMs * m_nRate / 1000.0;
    if (!bTogether) m_bLine = false;
    RestartAtJump(m_fOffTime, m_fOffLag);
  } else if (bJumpExpected) {
    // On the line: the echo stayed where the reader went.
    m_nJumpExpected = 0;
  }
  m_bOffPoint = false;
  m_fFollowedAtPoint = m_fFollowed;
  if (m_nPoints == kTrackPoints) {
    for (int i = 1; i < kTrackPoints; ++i) m_afTime[i - 1] = m_afTime[i], m_afLag[i - 1] = m_afLag[i];
    --m_nPoints;
  }
  m_afTime[m_nPoints] = fTime;
  m_afLag[m_nPoints] = fLag;
  ++m_nPoints;
  ++m_nPointsAdded;
  if (m_nPoints < kLeastPoints || m_afTime[m_nPoints - 1] - m_afTime[0] < kLeastSpanFrames) return;
  TTrackFit fit = FitTrack(0);
  if (!fit.bSlide) {
    // An echo that stopped sliding (or began to) bends its track: a line
    // through the points on both sides of the bend is no slide, and the
    // slide measured before it stayed until the bend's older side left
    // the track (8 s). Where the newest points lie on a line of their own
    // that slides slower, the track starts again from them and their slope
    // is the slide. Only a slower one: in a reverberant room a few points
    // of a still echo now and then lie on a line that slides, and a slide
    // is only ever begun from a track whose points all agree.
    int nFirst = m_nPoints - kLeastPoints;
    while (nFirst > 0 && m_afTime[m_nPoints - 1] - m_afTime[nFirst] < kLeastSpanFrames) --nFirst;
    const TTrackFit recent = nFirst > 0 ? FitTrack(nFirst) : fit;
    if (nFirst > 0 && recent.bLine && m_bSlideKnown && std::fabs(recent.fSlope) < std::fabs(m_fSlide)) {
      for (int i = nFirst; i < m_nPoints; ++i) m_afTime[i - nFirst] = m_afTime[i], m_afLag[i - nFirst] = m_afLag[i];
      m_nPoints -= nFirst;
      fit = recent;
    }
  }
  m_bLine = fit.bLine;
  m_fLineTime = fit.fTime;
  m_fLineLag = fit.fLag;
  m_fLineSlope = fit.fSlope;
  if (!fit.bSlide) return;
  const double fMost = kMostSlide * m_nFrame;
  m_fSlide = fit.fSlope > fMost ? fMost : fit.fSlope < -fMost ? -fMost : fit.fSlope;
  m_bSlideKnown = true;
}

CEchoDriftFollower::TTrackFit CEchoDriftFollower::FitTrack(int nFirst) const {
  TTrackFit fit;
  const int nPoints = m_nPoints - nFirst;
  const double* pTime = m_afTime + nFirst;
  const double* pLag = m_afLag + nFirst;
  // The line's slope by least squares, in samples a frame.
  double fMeanTime = 0.0, fMeanLag = 0.0;
  for (int i = 0; i < nPoints; ++i) fMeanTime += pTime[i], fMeanLag += pLag[i];
  fMeanTime /= nPoints;
  fMeanLag /= nPoints;
  double fCross = 0.0, fSpread = 0.0;
  for (int i = 0; i < nPoints; ++i) {
    fCross += (pTime[i] - fMeanTime) * (pLag[i] - fMeanLag);
    fSpread += (pTime[i] - fMeanTime) * (pTime[i] - fMeanTime);
  }
  const double fSlide = fCross / fSpread;
  // The points must lie on the line: an echo spread over many paths of
  // like strength (a reverberant room) moves its strongest lag from one
  // to another, and a line through such points is no slide.
  double fScatter = 0.0;
  for (int i = 0; i < nPoints; ++i) {
    const double d = pLag[i] - fMeanLag - fSlide * (pTime[i] - fMeanTime);
    fScatter += d * d;
  }
  fScatter = std::sqrt(fScatter / nPoints);
  fit.bLine = fScatter <= kMostScatterMs * m_nRate / 1000.0;
  fit.fTime = fMeanTime;
  fit.fLag = fMeanLag;
  fit.fSlope = fSlide;
  // A slide far beyond what the scatter could make (a fast slide smears
  // each point until the slide is known) counts too.
  const double fError = fScatter / std::sqrt(fSpread);
  const bool bSteady = nPoints >= kSteadyPoints && fScatter <= kSteadyScatterMs * m_nRate / 1000.0;
  const double fClear = bSteady ? kSteadyClearSlide : kClearSlide;
  fit.bSlide = (fit.bLine || std::fabs(fSlide) >= fClear * fError) && fScatter <= kMostClearScatterMs * m_nRate / 1000.0;
  return fit;
}
