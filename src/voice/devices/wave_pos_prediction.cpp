#include "voice/devices/wave_pos_prediction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/zelbase.h"

bool TByteCounter::Feed(uint32_t nRaw, uint64_t& nPosition) {
  const bool bWrapped = nRaw < nLastRaw && (nRaw & 0x80000000u) == 0 && nLastRaw > 0x80000000u;
  if (bWrapped) nWrapOffset += uint64_t(1) << 32;
  nLastRaw = nRaw;
  nPosition = nRaw + nWrapOffset;
  return bWrapped;
}

void TPositionStep::Add(uint64_t nMove) {
  uint64_t a = nDivisor, b = nMove;
  while (b != 0) {
    const uint64_t r = a % b;
    a = b, b = r;
  }
  nDivisor = a;
  nSmallest = nMoves == 0 ? nMove : std::min(nSmallest, nMove);
  nLargest = std::max(nLargest, nMove);
  if (++nMoves < kMoves) return;
  if (nSmallest < nLargest) nStep = nDivisor;
  nDivisor = nSmallest = nLargest = 0;
  nMoves = 0;
}

CWavePosPrediction::CWavePosPrediction(ITickSource* pTicks) : m_clock(pTicks) {
  Reset(48000, nullptr);
}

void CWavePosPrediction::Reset(int nSampleRate, CZelBase* pLog) {
  m_pLog = pLog;
  m_nLastSampleTime = m_nLastFine = 0;
  m_nReadsLeftOut = 0;
  m_counter.Reset();
  m_nLastDistinct = 0;
  m_referenceLock.Lock();
  m_reference = TReference{0, 0, 0};
  m_referenceLock.Unlock();
  m_fBytesPer100ns.store(double(nSampleRate) / 5000000.0);
  m_nStalledBytes = 0;
  m_fStalledBytes = 0.0;
  m_fPendingLag = m_fPendingDrift = m_fStallBytes = 0.0;
  m_bPending = false;
  m_fDriftPer100ns = 0.0;
  m_bInStall = false;
  m_pending = TReference{0, 0, 0};
  m_before.nCount = m_after.nCount = 0;
  m_bRefining = false;
  m_fCountedStall = 0.0;
  m_nStallPosition = 0;
  m_nPlayedOnFrom = 0;
  m_nPlayedOnPending = 0;
  m_bStalling = false;
  m_nStoodAt = 0;
  m_nStill = m_nStillStart = 0;
  m_nCountedAt = m_nPublished = 0;
  m_step.Reset();
  m_nPositionStep = 0;
  m_nReadStep = 0;
  m_nReads = m_nLineStart = 0;
  m_tops = m_paused = TTops();
  m_block = TBlock();
  m_nDriftOrigin = 0;
  m_fLastBlockTop = m_fLastBlockCentre = m_fTopDrift = 0.0;
  m_bLastBlockClean = false;
  m_grid.Reset();
  m_bGridClean = false;
  m_estimator.ReleaseFilters();
  m_estimator.Init(nSampleRate);
}

void CWavePosPrediction::TakeRead(uint64_t nBefore, uint64_t nAfter, uint32_t nRaw, uint64_t nFineBefore,
                                  uint64_t nFineAfter) {
  if (nAfter < nBefore) nAfter = nBefore;
  if (nFineAfter < nFineBefore) nFineAfter = nFineBefore;
  const uint64_t nMiddle = nBefore + (nAfter - nBefore) / 2;
  const uint64_t nFine = nFineBefore + (nFineAfter - nFineBefore) / 2;
  // The finer clock's span, which the whole milliseconds' may round up.
  if (nFineAfter - nFineBefore > kMaxReadSpan && m_nLastSampleTime != 0 && nMiddle > m_nLastSampleTime &&
      nMiddle - m_nLastSampleTime < kMaxReadGap) {
    ++m_nReadsLeftOut;
    return;
  }
  Take(nMiddle, nFine, nRaw);
}

void CWavePosPrediction::Take(uint64_t nNow, uint64_t nFine, uint32_t nRaw) {
  const uint32_t nLastRaw = m_counter.nLastRaw;
  uint64_t P = 0;
  if (m_counter.Feed(nRaw, P) && m_pLog)
    m_pLog->Log("CWavePosPrediction::TakeAPosition - Play pos has wrapped Sample=%u LastPos=%u", nRaw, nLastRaw);
  // A device playing forward never reads lower than it did: such a read (a
  // driver's jitter) is no position of its, and the differences from the
  // last would go below zero.
  if (P < m_nLastDistinct) {
    ++m_nReadsLeftOut;
    return;
  }
  m_estimator.Update(nNow, P);
  if (P > m_nLastDistinct && m_nLastDistinct != 0) {
    m_step.Add(P - m_nLastDistinct);
    m_nPositionStep = m_step.nStep;
  }
  // A read of the position the last one saw lies lower than it on the
  // line and can be no top: the reads kept are of new positions only, so
  // that a device standing still for long does not push those before it
  // out of the history.
  const bool bKept = P != 0 && P != m_nLastDistinct;
  if (bKept) {
    m_aReads[m_nReads++ % kReadHistory] = TRead{nFine, P};
    LearnTopDrift(nFine, P);
  }
  if (m_nLastSampleTime != 0 && nFine > m_nLastFine && P >= m_nLastDistinct && P != 0) SeeStillness(nFine, P);
  // The position changed at some moment between the previous sample and
  // this one: the midpoint stands for both.
  if (P != m_nLastDistinct && m_nLastSampleTime != 0 && P != 0) {
    TReference reference;
    reference.nPosition = m_nLastDistinct + (P - m_nLastDistinct) / 2;
    reference.nTime = m_nLastSampleTime + (nNow - m_nLastSampleTime) / 2;
    reference.nFine = m_nLastFine + (nFine - m_nLastFine) / 2;
    m_referenceLock.Lock();
    const TReference previous = m_reference;
    m_reference = reference;
    m_referenceLock.Unlock();
    if (previous.nPosition != 0 && reference.nFine > previous.nFine) CountStall(previous, reference);
    // A read let go as late (below) was one of a pair that formed the
    // reference in hand: with this one, two reads on the line form it.
    if (m_nPlayedOnPending != 0) {
      m_nPlayedOnFrom = m_nPlayedOnPending;
      m_nPlayedOnPending = 0;
    }
    m_nLastDistinct = P;
  }
  m_nLastSampleTime = nNow;
  m_nLastFine = nFine;
  if (bKept && m_tops.bOn && m_tops.bClosed) MeasureByTops();
}

void CWavePosPrediction::TakeNotice(const TDoneNotice& notice, uint32_t nBufferBytes) {
  m_nReadStep = nBufferBytes;
  const uint64_t nLate = m_grid.Lateness(notice.nFine, notice.nDoneBytes, m_fBytesPer100ns.load());
  m_bGridClean = m_grid.Seen();
  const uint64_t nTime = notice.nTime > nLate ? notice.nTime - nLate : 0;
  const uint64_t nFine = notice.nFine > nLate ? notice.nFine - nLate : 0;
  TakeRead(nTime, nTime, uint32_t(notice.nDoneBytes + nBufferBytes), nFine, nFine);
}

// A reference more than 5 ms behind the line through the previous one,
// beyond what the device's own drift explains, lies after a stall. A stall
// rarely fits the sample periods: the reference of the period it began in
// may lag by less, and so may that of the period it ended in, whose
// midpoint still stands partly in it. Both belong to it: the lags from the
// last reference before it to the first one after it add up to exactly the
// stream the device did not play, which is published with the latter.
void CWavePosPrediction::CountStall(const TReference& previous, const TReference& reference) {
  const double fDt = double(reference.nFine - previous.nFine);
  const double fLag =
      double(previous.nPosition) + fDt * m_fBytesPer100ns.load() - double(reference.nPosition);
  const double fExcess = fLag - m_fDriftPer100ns * fDt;
  const double fThreshold = StallThreshold();
  // Notices with the mixer's ticks taken out lie on the line: a step
  // between two of them puts half of itself into each of the references
  // on either side of it, which together show a loss of 5 to 10 ms that
  // neither shows alone. Its first read behind is the one before this.
  const bool bHalves = m_bGridClean && !m_bInStall && m_bPending && m_fPendingLag > 0.0 && fExcess > 0.0 &&
                       m_fPendingLag + fExcess > fThreshold;
  if (fExcess > fThreshold || bHalves) {
    if (!m_bInStall) {
      m_fStallBytes = m_fPendingLag > 0.0 ? m_fPendingLag : 0.0;
      // The references played through since the last stall are the line
      // before this one; the one just before it may have seen it begin.
      m_before = m_after;
      m_after.nCount = 0;
      m_bRefining = false;
      const uint64_t nBehind = bHalves && fExcess <= fThreshold ? 2 : 1;
      if (BeginTops(nBehind) && m_nReads >= nBehind) m_nCountedAt = ReadAt(m_nReads - nBehind).nPosition;
    }
    m_fStallBytes += fExcess;
    m_bPending = false;
    m_bInStall = true;
    return;
  }
  if (m_bInStall) {
    m_fStallBytes += fExcess;
    const double fCounted = m_fStallBytes > 0.0 ? m_fStallBytes : 0.0;
    if (m_tops.bOn) {
      CloseByTops(fCounted);
    } else {
      m_fCountedStall = fCounted;
      m_fStalledBytes += m_fCountedStall;
    }
    Publish();
    // This read is the first after the stall: the next line starts here.
    m_nLineStart = m_nReads - 1;
    m_block.bClean = false;
    m_bRefining = !m_tops.bOn && m_before.nCount > 0;
  }
  // The reference before played through, as this one shows: its lag was
  // the drift, which is learnt slowly, and it lies on the line after the
  // last stall. A device that ran dry may report its position catching up
  // at half as fast again for some periods: learnt as drift, that made
  // every later period look like a stall. A lag per time that no clock
  // drifts by and no stamp's jitter explains is not learnt, and the drift
  // stays within what a device's clock is taken to be off by.
  if (m_bPending) {
    const double fRate = m_fBytesPer100ns.load();
    if (std::fabs(m_fPendingDrift) <= kMaxLagPerTime * fRate)
      m_fDriftPer100ns += kDriftGain * (m_fPendingDrift - m_fDriftPer100ns);
    m_fDriftPer100ns = std::clamp(m_fDriftPer100ns, -kMaxDrift * fRate, kMaxDrift * fRate);
    RefineStall(m_pending);
  }
  // This one may yet turn out to lie in a period a stall began in. The
  // first after a stall may still stand partly in it: it is neither.
  m_bPending = !m_bInStall;
  m_pending = reference;
  m_fPendingLag = fExcess;
  m_fPendingDrift = fLag / fDt;
  m_bInStall = false;
}

double CWavePosPrediction::TLine::Level(double fBytesPer100ns, uint64_t nOrigin) const {
  double fSum = 0.0;
  for (int i = 0; i < nCount; ++i)
    fSum += double(aReferences[i].nPosition) - double(int64_t(aReferences[i].nFine - nOrigin)) * fBytesPer100ns;
  return fSum / double(nCount);
}

// Each reference's time carries the jitter of the clock reads around its
// samples; measured between two of them, a stall is off by as much. The
// stall is the distance between the line of the references before it and
// that of the references after it, each the mean of several, at the rate
// the device plays at (its drift included).
void CWavePosPrediction::RefineStall(const TReference& reference) {
  m_after.Add(reference);
  // Once the device is seen standing again, a stall the engine may already
  // have been told begins: no count for the last one may come after it.
  if (m_bStalling) m_bRefining = false;
  if (!m_bRefining) return;
  const double fRate = m_fBytesPer100ns.load() - m_fDriftPer100ns;
  const uint64_t nOrigin = m_before.aReferences[0].nFine;
  double fStall = m_before.Level(fRate, nOrigin) - m_after.Level(fRate, nOrigin);
  if (fStall < 0.0) fStall = 0.0;
  m_fStalledBytes += fStall - m_fCountedStall;
  m_fCountedStall = fStall;
  Publish();
  if (m_after.nCount == kLineReferences) m_bRefining = false;
}

// A device whose position moves in whole steps (Wine's wave-out moves in
// its 10 ms periods) reports, at any read, the last step it reached: up to
// a step below where it plays. Midpoints of such reads scatter by most of
// a step, and the lines through them by several milliseconds, which the
// second measure of each stall kept. The reads' top is exact: the highest
// of position less time at the rate over a dozen reads lies within a
// millisecond or two of where the device plays, whatever step each read
// caught. A stall is the top of the reads before it less the top of those
// after it.
// Such a device also reports a step a period late now and then and
// catches up at the next read: the reference between lags by half a step
// or more and was counted as a stall of 5 to 14 ms that the device never
// had (most of the counted stalls on a device that stalled now and then),
// which moved the engine's reader and taught the clock lock a ratio off by
// several parts in a thousand. A stall first counted at less than a step
// beyond the threshold therefore waits: it is let go as soon as a read
// after it reaches within the threshold of the top before it, and counted
// only once kConfirmReads reads after it all stayed behind.
// Read at a steady period, such a device's reads lie on a sawtooth that
// reaches its line only every ten reads or so: the few reads after a lag
// may all lie most of a step below the top before it. Steps reported late
// come in pairs now and then, the second a few reads after the first; a
// lag that begins while the one before it still waits is therefore
// measured as one with it, from the top before the first: counted as far
// as its few reads had shown it, such a pair was 5 to 10 ms of stall that
// the device never had. False where the lag goes on with the one waiting.
bool CWavePosPrediction::BeginTops(uint64_t nBehind) {
  m_block.bClean = false;
  if (m_tops.bOn && m_tops.bClosed && m_tops.bHeld) {
    m_tops.bClosed = false;
    return false;
  }
  if (m_tops.bOn && m_tops.bClosed) {
    m_paused = m_tops;
  } else {
    m_paused.bOn = false;
  }
  m_tops = TTops();
  m_tops.nLineStart = m_nLineStart;
  if (m_nReads < nBehind) return true;
  const uint64_t nRead = m_nReads - nBehind;  // the first read behind
  const uint64_t nFrom = std::max(m_nLineStart, nRead > uint64_t(kTopReads) ? nRead - kTopReads : 0);
  m_tops.bOn = double(Step()) >= StallThreshold() && nFrom < nRead;
  if (!m_tops.bOn) return true;
  m_tops.nOrigin = ReadAt(nRead).nFine;
  m_tops.fRate = m_fBytesPer100ns.load() - m_fTopDrift;
  m_tops.fBefore = Top(nFrom, nRead);
  return true;
}

void CWavePosPrediction::CloseByTops(double fCounted) {
  m_tops.bClosed = true;
  m_tops.nCloseRead = m_nReads - 1;
  m_tops.bHeld = fCounted < double(Step()) + StallThreshold();
  m_tops.bWaited = m_tops.bHeld;
  m_tops.fCounted = m_tops.bHeld ? 0.0 : fCounted;
  m_fStalledBytes += m_tops.fCounted;
  // A stall: the one before it stays as far as it was measured.
  if (!m_tops.bHeld) m_paused.bOn = false;
}

// The drift the tops are taken at. Each reference's lag per time on such a
// device is off by up to half a step in 20 ms (a quarter of the rate), so
// the drift learnt from them wanders by a percent or more, and the tops
// before and after a stall, a quarter of a second apart, moved apart by
// milliseconds with it. The tops of two blocks of kDriftBlockReads reads
// with no stall in or between them lie within a few milliseconds of the
// device's line an eighth of a second apart: how they move apart is its
// drift, which a slow average of them learns within a few seconds.
void CWavePosPrediction::LearnTopDrift(uint64_t nFine, uint64_t nPosition) {
  if (m_block.nReads == 0) {
    m_block.nFirst = nFine;
    m_block.fTop = -std::numeric_limits<double>::infinity();
  }
  if (m_nDriftOrigin == 0) m_nDriftOrigin = nFine;
  const double fRate = m_fBytesPer100ns.load();
  m_block.fTop = std::max(m_block.fTop, double(nPosition) - double(int64_t(nFine - m_nDriftOrigin)) * fRate);
  if (++m_block.nReads < kDriftBlockReads) return;
  const double fCentre = 0.5 * (double(m_block.nFirst - m_nDriftOrigin) + double(nFine - m_nDriftOrigin));
  if (m_block.bClean && m_bLastBlockClean && fCentre > m_fLastBlockCentre) {
    const double fDrift = -(m_block.fTop - m_fLastBlockTop) / (fCentre - m_fLastBlockCentre);
    m_fTopDrift += kTopDriftGain * (fDrift - m_fTopDrift);
    m_fTopDrift = std::clamp(m_fTopDrift, -kMaxDrift * fRate, kMaxDrift * fRate);
  }
  m_fLastBlockTop = m_block.fTop;
  m_fLastBlockCentre = fCentre;
  m_bLastBlockClean = m_block.bClean;
  m_block = TBlock();
}

double CWavePosPrediction::Top(uint64_t nFrom, uint64_t nTo) const {
  double fTop = -std::numeric_limits<double>::infinity();
  for (uint64_t i = nFrom; i < nTo; ++i) {
    const TRead& read = ReadAt(i);
    fTop = std::max(fTop, double(read.nPosition) - double(int64_t(read.nFine - m_tops.nOrigin)) * m_tops.fRate);
  }
  return fTop;
}

// Each read after the stall, up to kTopReads: the top after it can only
// rise, so the measure only falls.
void CWavePosPrediction::MeasureByTops() {
  const uint64_t nAfter = m_nReads - m_tops.nCloseRead;
  if (nAfter > uint64_t(kReadHistory)) {  // its reads are gone
    m_tops.bOn = false;
    return;
  }
  const uint64_t nTo = m_tops.nCloseRead + std::min(nAfter, uint64_t(kTopReads));
  const double fStall = m_tops.fBefore - Top(m_tops.nCloseRead, nTo);
  if (m_tops.bWaited && fStall <= StallThreshold()) {
    // A step reported late, then caught up: the line before it goes on,
    // and the stall before it, if any, goes on being measured. Started
    // again at the late read, the line held too few reads for the top
    // before the next stall (which then was counted up to a step short).
    // Counted once the first few reads after it stayed behind (on a
    // sawtooth low), it is given back.
    m_fStalledBytes -= m_tops.fCounted;
    if (m_tops.fCounted > 0.0) Publish();
    // With no stall before it still being measured, the device is seen
    // playing on from where it last seemed to stand.
    if (!m_paused.bOn) m_nPlayedOnPending = m_nStallPosition.load();
    m_nLineStart = m_tops.nLineStart;
    m_tops = m_paused;
    m_paused.bOn = false;
    if (m_tops.bOn) MeasureByTops();
    return;
  }
  if (m_tops.bHeld) {
    if (nAfter <= uint64_t(kConfirmReads)) return;
    m_tops.bHeld = false;
    m_paused.bOn = false;
  }
  const double fCounted = fStall > 0.0 ? fStall : 0.0;
  m_fStalledBytes += fCounted - m_tops.fCounted;
  m_tops.fCounted = fCounted;
  Publish();
  if (nAfter >= uint64_t(kTopReads)) m_tops.bOn = false;
}

// A device that plays reports each read no lower on its line than a step
// below the top of the reads before it (their stamps' jitter aside); one
// that stood still for more than that and 5 ms lies lower. The line starts
// again at each read while the device stands, and at the first read that
// shows it moved again, which lies on the line after the stall or below it.
void CWavePosPrediction::SeeStillness(uint64_t nFine, uint64_t nPosition) {
  const double fRate = m_fBytesPer100ns.load() - m_fTopDrift;
  double fTop = -std::numeric_limits<double>::infinity();
  for (uint64_t i = std::max(m_nStillStart, m_nStill > uint64_t(kStillReads) ? m_nStill - kStillReads : 0);
       i < m_nStill; ++i) {
    const TRead& read = m_aStill[i % kStillReads];
    fTop = std::max(fTop, double(read.nPosition) + double(nFine - read.nFine) * fRate);
  }
  m_aStill[m_nStill++ % kStillReads] = TRead{nFine, nPosition};
  const double fLag = fTop - double(nPosition);
  const bool bStill = fLag > StallThreshold() + double(Step());
  if (bStill) {
    if (!m_bStalling) {
      m_nStallPosition = nPosition;
      m_nStoodAt = nPosition;
    }
    m_bStalling = true;
    m_nStillStart = m_nStill - 1;
  } else if (m_bStalling && nPosition != m_nStoodAt) {
    m_bStalling = false;
    m_nStillStart = m_nStill - 1;
  }
}

// A count that grows for a stall no read showed beginning (one that a step
// hid, measured only by the reads after it) shows it now, at its first
// read behind, so that the count is taken back where it stood.
void CWavePosPrediction::Publish() {
  const uint64_t nStalled = m_fStalledBytes > 0.0 ? uint64_t(m_fStalledBytes) & ~uint64_t(1) : 0;
  const double fNear = m_fBytesPer100ns.load() * 500000.0;  // 50 ms
  const uint64_t nShown = m_nStallPosition.load();
  if (nStalled > m_nPublished && m_nCountedAt != 0 &&
      (nShown == 0 || double(int64_t(m_nCountedAt - nShown)) > fNear))
    m_nStallPosition = m_nCountedAt;
  m_nPublished = nStalled;
  m_nStalledBytes = nStalled;
}

uint64_t CWavePosPrediction::PredictPosition(uint64_t nLimitBytes, uint64_t nTime) {
  if (nTime == 0) nTime = m_clock.GetTime100ns();
  m_referenceLock.Lock();
  const TReference reference = m_reference;
  m_referenceLock.Unlock();
  if (reference.nPosition == 0) return 0;
  const int64_t nAdvance = int64_t(double(int64_t(nTime - reference.nTime)) * m_fBytesPer100ns.load());
  const int64_t nPredicted = int64_t(reference.nPosition) + nAdvance;
  if (nPredicted < 0) return 0;
  const uint64_t nSamples = uint64_t(nPredicted) / 2;
  const uint64_t nLimit = nLimitBytes / 2;
  return nSamples < nLimit ? nSamples : nLimit;
}
