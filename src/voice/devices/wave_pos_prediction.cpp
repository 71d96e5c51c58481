#include "voice/devices/wave_pos_prediction.h"

#include <algorithm>
#include <cmath>

#include "base/zelbase.h"

bool TByteCounter::Feed(uint32_t nRaw, uint64_t& nPosition) {
  const bool bWrapped = nRaw < nLastRaw && (nRaw & 0x80000000u) == 0 && nLastRaw > 0x80000000u;
  if (bWrapped) nWrapOffset += uint64_t(1) << 32;
  nLastRaw = nRaw;
  nPosition = nRaw + nWrapOffset;
  return bWrapped;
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
  m_bStalling = false;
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
  m_estimator.Update(nNow, P);
  if (m_nLastSampleTime != 0 && nFine > m_nLastFine && P >= m_nLastDistinct) {
    const double fBytesPer100ns = m_fBytesPer100ns.load();
    const double fLost = double(nFine - m_nLastFine) * fBytesPer100ns - double(P - m_nLastDistinct);
    const bool bStalling = fLost > fBytesPer100ns * 50000.0;
    if (bStalling && !m_bStalling) m_nStallPosition = P;
    m_bStalling = bStalling;
  }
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
    m_nLastDistinct = P;
  }
  m_nLastSampleTime = nNow;
  m_nLastFine = nFine;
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
  const double fThreshold = m_fBytesPer100ns.load() * 50000.0;
  if (fExcess > fThreshold) {
    if (!m_bInStall) {
      m_fStallBytes = m_fPendingLag > 0.0 ? m_fPendingLag : 0.0;
      // The references played through since the last stall are the line
      // before this one; the one just before it may have seen it begin.
      m_before = m_after;
      m_after.nCount = 0;
      m_bRefining = false;
    }
    m_fStallBytes += fExcess;
    m_bPending = false;
    m_bInStall = true;
    return;
  }
  if (m_bInStall) {
    m_fStallBytes += fExcess;
    m_fCountedStall = m_fStallBytes > 0.0 ? m_fStallBytes : 0.0;
    m_fStalledBytes += m_fCountedStall;
    Publish();
    m_bRefining = m_before.nCount > 0;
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
    m_fDriftPer100ns = std::min(std::max(m_fDriftPer100ns, -kMaxDrift * fRate), kMaxDrift * fRate);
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

void CWavePosPrediction::Publish() {
  m_nStalledBytes = m_fStalledBytes > 0.0 ? uint64_t(m_fStalledBytes) & ~uint64_t(1) : 0;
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
