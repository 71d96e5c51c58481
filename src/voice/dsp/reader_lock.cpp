#include "voice/dsp/reader_lock.h"

#include <algorithm>
#include <cmath>

namespace {
// The fit's memory: ten seconds of frames.
constexpr int kMemoryFrames = 500;
// The share of the distance to the line the next window makes up.
constexpr double kDistanceGain = 0.5;
// The worth of the ratio a call starts from (the device pair's stored
// correction): that of a fit over a fifth of a second of frames.
constexpr double kStartFrames = 10.0;
// Fits are worth their count of frames times their spread (the inverse of
// the slope's variance for a given jitter); the ratio remembers at most a
// full memory's worth, so it still follows a clock that changes.
double SpanWeight(double fFrames, double fVarX) { return fFrames * fVarX; }
const double kMostWeight = SpanWeight(kMemoryFrames, double(kMemoryFrames) * kMemoryFrames / 12.0);

double Limit(double f) {
  return f < CReaderLock::kMinRatio ? CReaderLock::kMinRatio : f > CReaderLock::kMaxRatio ? CReaderLock::kMaxRatio : f;
}
}  // namespace

void CReaderLock::Reset(double fRatio, int nFrameLength) {
  m_fRatio = Limit(fRatio > 0.0 ? fRatio : 1.0);
  m_nFrame = nFrameLength > 0 ? nFrameLength : 160;
  m_fPriorRatio = m_fRatio;
  m_fPriorWeight = SpanWeight(kStartFrames, kStartFrames * kStartFrames / 12.0);
  m_nCount = 0;
  m_nJitterCount = 0;
  m_fJitterVar = 0.0;
  Restart();
}

double CReaderLock::FitWeight() const {
  if (m_nCount < kWindowFrames || m_fVarX <= 0.0) return 0.0;
  return SpanWeight(m_nCount < kMemoryFrames ? m_nCount : kMemoryFrames, m_fVarX);
}

void CReaderLock::Restart() {
  // What this fit learnt of the ratio joins what the fits before did.
  const double w = FitWeight();
  if (w > 0.0) {
    const double fFitted = Limit(m_fCovXY / m_fVarX / m_nFrame);
    m_fPriorRatio = (m_fPriorWeight * m_fPriorRatio + w * fFitted) / (m_fPriorWeight + w);
    m_fPriorWeight = std::min(m_fPriorWeight + w, kMostWeight);
    m_fRatio = m_fPriorRatio;
  }
  m_fRead = m_fRatio;
  m_nFrames = m_nCount = 0;
  m_bFitted = false;
  m_fDistance = 0.0;
  m_fBand = 0.0;
  m_fReader = m_fMeanX = m_fMeanY = m_fVarX = m_fVarY = m_fCovXY = 0.0;
  m_bLine = false;
  m_fLineLag = 0.0;
  m_nOffLine = 0;
  m_bLastFitted = false;
  m_bOnLine = false;
  m_bLastBelow = false;
  m_nBelow = 0;
  m_fGiven = 0.0;
  m_nAbove = 0;
  m_nRecent = m_nNextRecent = 0;
  m_nLastOnLine = -2;
}

bool CReaderLock::TakeStep(double& fSamples) {
  // The last two agree within the scatter: the device plays again at its
  // clock (while it still stands, each frame lies further below).
  if (m_nBelow < kStepFrames || std::fabs(m_fBelow - m_fBelowBefore) > m_fStepLimit) return false;
  fSamples = m_fBelow;
  m_nBelow = 0;
  m_fGiven = fSamples;
  m_nSinceGiven = 0;
  m_nAbove = 0;
  return true;
}

bool CReaderLock::TakeRise(double& fSamples) {
  if (m_nAbove < kStepFrames || std::fabs(m_fAbove - m_fAboveBefore) > m_fStepLimit) return false;
  fSamples = std::min(m_fAbove, m_fGiven);
  m_nAbove = 0;
  m_fGiven = 0.0;
  return true;
}

double CReaderLock::RecentOff() const {
  double fSum = 0.0;
  for (int i = 0; i < m_nRecent; ++i) fSum += m_afRecent[(m_nNextRecent + kRecent - 1 - i) % kRecent];
  return m_nRecent > 0 ? fSum / m_nRecent : 0.0;
}

void CReaderLock::NoteJitter(double fApart) {
  // Half the mean square of the distances between two positions is the
  // variance of positions that jitter independently about a line.
  if (m_nJitterCount < kJitterMemory) ++m_nJitterCount;
  m_fJitterVar += (0.5 * fApart * fApart - m_fJitterVar) / double(m_nJitterCount);
}

double CReaderLock::Advance() {
  const double fRead = m_fRead;
  m_fReader += m_nFrame * fRead;
  ++m_nFrames;
  return fRead;
}

double CReaderLock::Hold() {
  m_bLine = false;
  m_bOnLine = false;
  m_bLastBelow = false;
  m_bLastFitted = false;
  return Advance();
}

void CReaderLock::ForgetLast() {
  if (!m_bLastFitted) return;
  m_nCount = m_beforeLast.nCount;
  m_fMeanX = m_beforeLast.fMeanX, m_fMeanY = m_beforeLast.fMeanY;
  m_fVarX = m_beforeLast.fVarX, m_fVarY = m_beforeLast.fVarY, m_fCovXY = m_beforeLast.fCovXY;
  m_bLastFitted = false;
}

double CReaderLock::Update(double fLagSamples) {
  const double x = double(m_nFrames);
  const double y = fLagSamples + m_fReader;  // the device's position
  const bool bFitted = m_nCount >= kWindowFrames && m_fVarX > 0.0;
  // A position a frame or more off the line is no position of the
  // device's (a late capture time): it is left out.
  const double fOff = bFitted ? y - (m_fMeanY + m_fCovXY / m_fVarX * (x - m_fMeanX)) : 0.0;
  bool bOutlier = bFitted && std::fabs(fOff) > m_nFrame;
  m_nOffLine = bOutlier ? m_nOffLine + 1 : 0;
  m_bOnLine = bFitted && !bOutlier;
  m_bLastBelow = false;
  if (m_bStepsUncounted && bFitted) {
    // Beyond three times the positions' scatter about the line (and two
    // samples of rounding) below it, the device stood still.
    // The scatter is that of the positions from one frame to the next
    // while they lie on the line: the fit's own scatter also holds where
    // each stretch between stalls lay after its stall was taken back a
    // little off, which swells with every stall it keeps and would leave
    // the very steps that mend it within the line.
    const double fScatter = std::max(0.0, m_fVarY - m_fCovXY / m_fVarX * m_fCovXY);
    // Where that is a frame or more, the fit itself leaves out what lies
    // a frame off, so its scatter is no measure of the jitter: no stall
    // can be told from it.
    m_fStepLimit = 3.0 * std::sqrt(fScatter) + 2.0;
    // That scatter also holds where each stretch between stalls lies about
    // the line, by what its stall was taken back off (rises of less than
    // kRiseLeastFrames are not given back, nor drops within the limit
    // taken). It swells with every such stall the fit keeps, the limit
    // with it, and so fewer of those drops are taken: positions from a
    // loaded sound server took it past a frame in seconds, and then no
    // stall was told at all. So the limit goes no further than the
    // positions' own jitter within a stretch and the stretches' spread.
    if (m_nJitterCount >= kWindowFrames)
      m_fStepLimit = std::min(m_fStepLimit, 3.0 * std::sqrt(m_fJitterVar) + 2.0 + kStretchSpreadFrames * m_nFrame);
    // A step is measured from where the last positions lay about the
    // line, not from the line: the line passes through the middle of the
    // stretches between stalls, and a stretch's end lies above it by what
    // the stall before it was taken back short, which would make this
    // one short by as much again.
    double fTrend = RecentOff();
    if (m_fStepLimit < m_nFrame && fOff - fTrend < -m_fStepLimit) {
      if (m_nBelow == 0 && m_bLastFitted && m_nRecent > 0) {
        // The position before may already have been read while the device
        // stood (a device that reports its position in steps puts it
        // forward as if it played on, to no more than the step limit
        // below the line): it is held out of the fit and of the trend.
        --m_nRecent;
        m_nNextRecent = (m_nNextRecent + kRecent - 1) % kRecent;
        ForgetLast();
        fTrend = RecentOff();
      }
      m_fBelowBefore = m_fBelow;
      m_fBelow = fTrend - fOff;
      ++m_nBelow;
      m_bLastBelow = true;
      bOutlier = true;
      m_bOnLine = false;
      m_nAbove = 0;
    } else if (m_fGiven > 0.0 && m_fStepLimit < m_nFrame &&
               fOff - fTrend > std::max(m_fStepLimit, kRiseLeastFrames * m_nFrame)) {
      // Above the line since a step was given: the positions came back up.
      m_fAboveBefore = m_fAbove;
      m_fAbove = fOff - fTrend;
      ++m_nAbove;
      bOutlier = true;
      m_bOnLine = false;
      m_nBelow = 0;
    } else {
      m_nBelow = 0;
      m_nAbove = 0;
    }
    // The look for a rise ends: one seen above the line on fewer frames,
    // or on its last, is no rise of that step (given then, it was nothing).
    if (m_fGiven > 0.0 && ++m_nSinceGiven > kRiseFrames) {
      m_fGiven = 0.0;
      m_nAbove = 0;
    }
  }
  m_bLastFitted = !bOutlier;
  if (m_bOnLine && m_nLastOnLine == m_nFrames - 1) {
    ++m_nOnLineRun;
  } else {
    m_nOnLineRun = m_bOnLine ? 1 : 0;
  }
  if (m_bOnLine) {
    if (m_nOnLineRun > kJitterLag) NoteJitter(fOff - m_afOnLineOff[(m_nOnLineRun - 1 - kJitterLag) % (kJitterLag + 1)]);
    m_afOnLineOff[(m_nOnLineRun - 1) % (kJitterLag + 1)] = fOff;
    m_nLastOnLine = m_nFrames;
  }
  if (!bOutlier && bFitted) {
    if (m_nRecent < kRecent) ++m_nRecent;
    m_afRecent[m_nNextRecent] = fOff;
    m_nNextRecent = (m_nNextRecent + 1) % kRecent;
  }
  if (!bOutlier) {
    m_beforeLast = TFit{m_nCount, m_fMeanX, m_fMeanY, m_fVarX, m_fVarY, m_fCovXY};
    ++m_nCount;
    const double a = 1.0 / double(m_nCount < kMemoryFrames ? m_nCount : kMemoryFrames);
    const double dx = x - m_fMeanX, dy = y - m_fMeanY;
    m_fMeanX += a * dx;
    m_fMeanY += a * dy;
    m_fVarX = (1.0 - a) * (m_fVarX + a * dx * dx);
    m_fVarY = (1.0 - a) * (m_fVarY + a * dy * dy);
    m_fCovXY = (1.0 - a) * (m_fCovXY + a * dx * dy);
  }
  if (m_nFrames % kWindowFrames == kWindowFrames - 1 && m_nCount >= kWindowFrames && m_fVarX > 0.0) {
    const double fSlope = m_fCovXY / m_fVarX;
    const double w = FitWeight();
    m_fRatio = Limit((m_fPriorWeight * m_fPriorRatio + w * Limit(fSlope / m_nFrame)) / (m_fPriorWeight + w));
    // The line's uncertainty where the reader is, from the positions'
    // scatter about it: the distance within it is no distance.
    const double n = double(m_nCount < kMemoryFrames ? m_nCount : kMemoryFrames);
    const double fScatter = std::max(0.0, m_fVarY - fSlope * m_fCovXY);
    const double dx = x - m_fMeanX;
    m_fBand = 2.0 * std::sqrt(fScatter * (1.0 / n + dx * dx / (n * m_fVarX)));
    m_fDistance = m_fMeanY + fSlope * dx - m_fReader;
    m_bFitted = true;
    const double fBeyond = m_fDistance > m_fBand ? m_fDistance - m_fBand
                           : m_fDistance < -m_fBand ? m_fDistance + m_fBand
                                                    : 0.0;
    const double fCatchUp = kDistanceGain * fBeyond / (double(kWindowFrames) * m_nFrame);
    m_fRead = Limit(m_fRatio + std::max(-kMaxCatchUp, std::min(kMaxCatchUp, fCatchUp)));
  }
  m_bLine = m_nCount >= kWindowFrames && m_fVarX > 0.0;
  if (m_bLine) m_fLineLag = m_fMeanY + m_fCovXY / m_fVarX * (x - m_fMeanX) - m_fReader;
  return Advance();
}
