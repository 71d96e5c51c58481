#include "voice/video/tfrc_receiver.h"

#include <algorithm>

#include "base/zelbase.h"
#include "voice/video/video_packets.h"

namespace {

constexpr uint32_t kMaxFeedbackIntervalMs = 500;
constexpr uint64_t kRateIntervalUs = 1000000;

// Serial-number arithmetic on 16-bit packet numbers: how far b is ahead of a.
int SerialAhead(uint16_t a, uint16_t b) { return int16_t(uint16_t(b - a)); }

}  // namespace

CTFrc_Receiver::CTFrc_Receiver(ITickSource* pTicks, bool bTimerThread)
    : m_clock(pTicks), m_bTimerThread(bTimerThread), m_timers(pTicks) {}

CTFrc_Receiver::~CTFrc_Receiver() { Stop(); }

void CTFrc_Receiver::Init(CZelBase* pLog, void* pOwner, TReportFunction pReport) {
  if (m_bTimerThread) m_timers.Start(&OnTimerThunk, this);
  CSingleLock lock(&m_lock, TRUE);
  m_timers.KillAllTimers();
  m_pLog = pLog;
  m_pOwner = pOwner;
  m_pReport = pReport;
  m_bStarted = false;
  m_arrivals.RemoveAll();
  m_nLowest = m_nExpected = 0;
  m_nLossThreshold = kLossThreshold;
  std::fill(m_aIntervals, m_aIntervals + kLossIntervals, TLossInterval{0, 0});
  m_nCurrent = 0;
  std::fill(m_afDiscount, m_afDiscount + kLossIntervals, 1.0f);
  m_fDiscount = 1;
  m_p = 0;
  m_nBytesSinceReport = 0;
  m_nPacketsSinceReport = 0;
  m_fReceiveRate = 0;
  m_clock.Restart();
}

void CTFrc_Receiver::Stop() {
  {
    CSingleLock lock(&m_lock, TRUE);
    m_timers.KillAllTimers();
  }
  m_timers.Stop();  // never under the lock its thread takes
  CSingleLock lock(&m_lock, TRUE);
  m_fReceiveRate = 0;
}

void CTFrc_Receiver::OnDataPacket(uint16_t nSenderRoundTripMs, uint16_t nPacketNumber, int nBytes) {
  TReport report;
  {
    CSingleLock lock(&m_lock, TRUE);
    const uint32_t nNowMs = uint32_t(m_clock.GetElapsedMs());
    m_nLastArrivalMs = nNowMs;
    m_nLastPacketNumber = nPacketNumber;
    m_nSenderRoundTripMs = nSenderRoundTripMs;
    if (!m_bStarted) {
      m_arrivals.Insert(nPacketNumber, nNowMs);
      m_bStarted = true;
      m_nLowest = nPacketNumber;
      m_nExpected = uint16_t(nPacketNumber + 1);
      m_nPacketsSinceReport = 1;
      m_nBytesSinceReport = uint64_t(nBytes);
      m_nCurrent = 0;
      m_aIntervals[0] = {nNowMs, 0};
      m_nLossEventEndMs = nNowMs + nSenderRoundTripMs;
      report = {true, nPacketNumber, 0, m_fReceiveRate, m_p};
      m_nRateComputedUs = m_clock.GetElapsedUs();
      // The feedback timer starts with the first report; otherwise a link
      // without losses would never report again.
      ArmFeedbackTimer();
    } else {
      // Only packets from the lowest unsettled number on are kept; one
      // behind it was settled already, as received or as lost.
      if (SerialAhead(m_nLowest, nPacketNumber) >= 0) m_arrivals.Insert(nPacketNumber, nNowMs);
      ++m_nPacketsSinceReport;
      m_nBytesSinceReport += uint64_t(nBytes) + kVideoWireOverheadBytes;
      TLossInterval& open = m_aIntervals[m_nCurrent];
      open.nLengthMs = nNowMs - open.nStartMs;
      const bool bLost = Settle(nPacketNumber, nNowMs);
      const bool bRose = ComputeLossEventRate();
      if (bLost || bRose) report = PrepareReport(nNowMs);
    }
  }
  Deliver(report);
}

bool CTFrc_Receiver::Settle(uint16_t nPacketNumber, uint32_t nNowMs) {
  TMemDbsDword nArrivalMs = 0;
  if (nPacketNumber == m_nExpected) {
    m_arrivals.Delete(m_nLowest);
    ++m_nLowest;
    ++m_nExpected;
    return false;
  }
  if (SerialAhead(m_nLowest, nPacketNumber) <= m_nLossThreshold) {
    while (m_arrivals.Find(m_nLowest, nArrivalMs) && m_arrivals.Find(uint16_t(m_nLowest + 1), nArrivalMs)) {
      m_arrivals.Delete(m_nLowest);
      ++m_nLowest;
    }
    m_nExpected = uint16_t(m_nLowest + 1);
    return false;
  }
  // More than the threshold ahead: the numbers between the lowest and the
  // next one that arrived are lost, at times spread evenly between the two
  // arrivals.
  TMemDbsDword nFirstMs = 0;
  m_arrivals.Find(m_nLowest, nFirstMs);
  m_arrivals.Delete(m_nLowest);
  int nMissing = 0;
  uint16_t nNext = uint16_t(m_nLowest + 1);
  while (!m_arrivals.Find(nNext, nArrivalMs)) {  // ends at the packet just recorded at the latest
    ++nMissing;
    ++nNext;
  }
  m_nLowest = nNext;
  const int64_t nSpanMs = int64_t(nArrivalMs) - int64_t(nFirstMs);
  for (int j = 0; j < nMissing; ++j) AddLoss(uint32_t(int64_t(nFirstMs) + j * nSpanMs / nMissing), nNowMs);
  // Expected follows the new lowest, so a late packet cannot pass for the next in order.
  m_nExpected = uint16_t(m_nLowest + 1);
  return nMissing > 0;
}

void CTFrc_Receiver::AddLoss(uint32_t nLossMs, uint32_t nNowMs) {
  if (int32_t(nLossMs - m_nLossEventEndMs) <= 0) return;  // part of the current loss event
  ShiftLossHistory();
  m_aIntervals[m_nCurrent] = {nLossMs, nNowMs - nLossMs};
  TLossInterval& previous = m_aIntervals[m_nCurrent - 1];
  previous.nLengthMs = nLossMs - previous.nStartMs;
  m_nLossEventEndMs = nLossMs + m_nSenderRoundTripMs;
}

void CTFrc_Receiver::ShiftLossHistory() {
  for (int i = 0; i <= m_nCurrent; ++i) m_afDiscount[i] *= m_fDiscount;
  if (m_nCurrent == kLossIntervals - 1) {
    for (int i = 1; i < kLossIntervals; ++i) {
      m_aIntervals[i - 1] = m_aIntervals[i];
      m_afDiscount[i - 1] = m_afDiscount[i];
    }
  } else {
    ++m_nCurrent;
  }
  m_aIntervals[m_nCurrent] = {0, 0};
  m_afDiscount[m_nCurrent] = 1;
  m_fDiscount = 1;
}

bool CTFrc_Receiver::ComputeLossEventRate() {
  const int k = m_nCurrent;
  if (k < 1) return false;  // no loss event yet: p stays 0
  auto seconds = [this](int i) { return float(m_aIntervals[i].nLengthMs) / 1000; };
  // With the open interval in place of the oldest, then with all of them.
  float fI0 = seconds(k) * m_afWeights[0], fW0 = m_afWeights[0];
  for (int i = k - 1; i >= 1; --i) {
    fI0 += seconds(i) * m_afWeights[k - i] * m_afDiscount[i] * m_fDiscount;
    fW0 += m_afWeights[k - i] * m_afDiscount[i] * m_fDiscount;
  }
  float fI1 = 0, fW1 = 0;
  for (int i = k; i >= 0; --i) {
    fI1 += seconds(i) * m_afWeights[k - i] * m_afDiscount[i];
    fW1 += m_afWeights[k - i] * m_afDiscount[i];
  }
  // Intervals of no length (a loss in the same millisecond) count as 1 ms,
  // so p stays a number.
  constexpr float kShortest = 0.001f;
  const float fOld = m_p;
  m_p = std::min(fW0 / std::max(fI0, kShortest), fW1 / std::max(fI1, kShortest));
  const float fMean = fI1 / fW1;
  if (seconds(k) > 2 * fMean)
    m_fDiscount = std::max(2 * fMean / seconds(k), 0.5f);
  else
    m_fDiscount = 1;
  return m_p > fOld;
}

CTFrc_Receiver::TReport CTFrc_Receiver::PrepareReport(uint32_t nNowMs) {
  const uint64_t nNowUs = m_clock.GetElapsedUs();
  if (nNowUs - m_nRateComputedUs > kRateIntervalUs) {
    const float fRate = float(double(m_nBytesSinceReport) * 1e6 / double(nNowUs - m_nRateComputedUs));
    m_fReceiveRate = m_fReceiveRate == 0 ? fRate : 0.9f * m_fReceiveRate + 0.1f * fRate;
    m_nBytesSinceReport = 0;
    m_nRateComputedUs = nNowUs;
  }
  TReport report;
  if (m_nPacketsSinceReport > 0) {
    report = {true, m_nLastPacketNumber, uint16_t(nNowMs - m_nLastArrivalMs), m_fReceiveRate, m_p};
    if (m_pLog) {
      m_pLog->Trace("** Report transmit request ***  LastPacketNr %hd Delay=%u(ms) XRecv=%f bytes/sec p=%f",
                    int16_t(report.nPacketNumber), unsigned(report.nDelayMs), double(report.fReceiveRate),
                    double(report.fLossEventRate));
    }
  }
  m_nPacketsSinceReport = 0;
  ArmFeedbackTimer();
  return report;
}

void CTFrc_Receiver::ArmFeedbackTimer() {
  // A round-trip time of 0 from the peer would re-arm the timer for now.
  const uint32_t nNextMs = std::max(1u, std::min(uint32_t(m_nSenderRoundTripMs), kMaxFeedbackIntervalMs));
  m_timers.SetTimer(0, 0, 0, 0, nNextMs, false);
}

void CTFrc_Receiver::Deliver(const TReport& report) {
  if (report.bSend && m_pReport)
    m_pReport(m_pOwner, report.nPacketNumber, report.nDelayMs, report.fReceiveRate, report.fLossEventRate);
}

void CTFrc_Receiver::OnTimer() {
  TReport report;
  {
    CSingleLock lock(&m_lock, TRUE);
    uint32_t nTimer, nUnused1, nUnused2, nUnused3;
    while (m_timers.GetExpiredTimer(nTimer, nUnused1, nUnused2, nUnused3)) {
      if (m_bStarted) report = PrepareReport(uint32_t(m_clock.GetElapsedMs()));
    }
  }
  Deliver(report);
}

float CTFrc_Receiver::GetReceiveRate() {
  CSingleLock lock(&m_lock, TRUE);
  return m_fReceiveRate;
}

float CTFrc_Receiver::GetLossEventRate() {
  CSingleLock lock(&m_lock, TRUE);
  return m_p;
}
