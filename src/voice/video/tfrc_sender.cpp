/*
 * Turns the receiver's feedback into the send rate X. OnPacketSent stores each packet's send time,
 * FeedbackReceived looks that time up to get a round-trip sample, and UpdateRate derives X from
 * the smoothed values. Accepted samples re-arm the no-feedback timer, whose expiry runs in OnTimer
 * and lowers X or X_recv. Public methods take m_lock themselves, while the private helpers expect
 * their caller to hold it. Init resets the state for a new run.
 */
#include "voice/video/tfrc_sender.h"

#include <algorithm>
#include <cmath>

#include "base/zelbase.h"

namespace {

constexpr uint32_t kFirstNoFeedbackMs = 2000;
constexpr uint32_t kReportIntervalMs = 2000;

}  // namespace

CTFrc_Sender::CTFrc_Sender(ITickSource* pTicks, bool bTimerThread)
    : m_bTimerThread(bTimerThread), m_timers(pTicks), m_clock(pTicks) {}

CTFrc_Sender::~CTFrc_Sender() { Stop(); }

void CTFrc_Sender::Init(CZelBase* pLog) {
  if (m_bTimerThread) m_timers.Start(&OnTimerThunk, this);
  CSingleLock lock(&m_lock, TRUE);
  m_timers.KillAllTimers();
  m_pLog = pLog;
  m_sent.RemoveAll();
  m_order.RemoveAll();
  m_nSentCount = 0;
  m_clock.Restart();
  m_s = m_R = m_RSqMean = m_tRto = 0;
  // One below the clock's start, so the first round-trip sample without loss passes the
  // one-round-trip test in UpdateRate.
  m_tld = -1;
  m_X = kInitialRate;
  m_p = 0;
  m_XRecv = 0;
  m_tMbi = 0.5f;
  m_bFeedback = false;
  m_bIdle = true;
  m_timers.SetTimer(eNoFeedbackTimer, 0, 0, 0, kFirstNoFeedbackMs, false);
  m_timers.SetTimer(eReportTimer, 0, 0, 0, kReportIntervalMs, true);
}

void CTFrc_Sender::Stop() {
  {
    CSingleLock lock(&m_lock, TRUE);
    m_timers.KillAllTimers();
  }
  m_timers.Stop();  // never under the lock its thread takes
  CSingleLock lock(&m_lock, TRUE);
  m_sent.RemoveAll();
  m_order.RemoveAll();
  // From here until the next Init, GetRate returns 0 and GetRoundTripTimeMs returns its no-sample
  // value of 65.
  m_X = 0;
  m_R = 0;
}

void CTFrc_Sender::OnPacketSent(uint16_t nPacketNumber, int nBytes) {
  CSingleLock lock(&m_lock, TRUE);
  m_bIdle = false;
  m_sent.Insert(nPacketNumber, TMemDbsDword(m_clock.GetElapsedMs()));
  // The running count gives the order of sending, which the wrapping 16-bit packet number cannot.
  // Trimming takes the first entry here and deletes its number from m_sent too, so both tables
  // shrink together.
  m_order.Insert(m_nSentCount++, nPacketNumber);
  while (m_order.GetCount() > kMaxSentPackets) {
    TMemDbsDword nOldestCount = 0, nOldestNumber = 0;
    if (!m_order.GetFirst(nOldestCount, nOldestNumber)) break;
    m_order.Delete(nOldestCount);
    m_sent.Delete(nOldestNumber);
  }
  // The first packet seeds the mean, later ones count for a tenth: a mean of 1000 and a packet of
  // 500 give 950.
  m_s = m_s == 0 ? float(nBytes) : 0.9f * m_s + 0.1f * float(nBytes);
}

void CTFrc_Sender::FeedbackReceived(uint16_t nPacketNumber, uint16_t nDelayMs, float fReceiveRate,
                                    float fLossEventRate) {
  CSingleLock lock(&m_lock, TRUE);
  // The values come from the peer: a rate or loss rate that is no number or
  // below zero would poison X for good.
  if (!std::isfinite(fReceiveRate) || !std::isfinite(fLossEventRate) || fReceiveRate < 0 || fLossEventRate < 0) {
    if (m_pLog) m_pLog->Log("CTFrc_Sender::FeedbackReceived - Invalid rates ignored");
    return;
  }
  m_XRecv = fReceiveRate;
  m_p = fLossEventRate;
  m_bFeedback = true;
  TMemDbsDword nSentMs = 0;
  // A packet already trimmed has no send time, so there is no round-trip sample: the rates above
  // are kept, but X and the timer stay as they are.
  if (!m_sent.Find(nPacketNumber, nSentMs)) {
    if (m_pLog) m_pLog->Log("CTFrc_Sender::FeedbackReceived - Could not find packetnr %hu ??", nPacketNumber);
    return;
  }
  const float fNowMs = NowMs();
  // Sent at 1000, answered at 1200 after a delay of 50 gives 150 ms. The 1 ms floor also keeps q,
  // a divisor below, above zero.
  const float r = std::max(1.0f, fNowMs - float(nSentMs) - float(nDelayMs));  // ms
  m_R = m_R == 0 ? r / 1000 : 0.9f * m_R + 0.1f * r / 1000;
  const float q = std::sqrt(r / 1000);
  m_RSqMean = m_RSqMean == 0 ? q : 0.9f * m_RSqMean + 0.1f * q;
  m_tRto = 4 * m_R;
  UpdateRate(fNowMs);
  m_X = m_X * m_RSqMean / q;  // damps the oscillation of the rate (RFC 3448, 4.5)
  ArmNoFeedbackTimer();
}

void CTFrc_Sender::UpdateRate(float fNowMs) {
  if (m_p > 0) {
    const float fCalc = m_s / (m_R * std::sqrt(2 * m_p / 3) +
                               m_tRto * (3 * std::sqrt(3 * m_p / 8)) * m_p * (1 + 32 * m_p * m_p));
    m_X = std::max(std::min(fCalc, 2 * m_X), m_s / m_tMbi);
  } else if (fNowMs - m_tld >= m_R * 1000) {
    m_X = std::max(std::min(2 * m_X, 2 * m_XRecv), m_s / m_R);
    m_tld = fNowMs;
  }
}

void CTFrc_Sender::ArmNoFeedbackTimer() {
  // Before a packet has left and a round trip is known, the first expiry's
  // 2 s; a zero delay would make the timer fire without end.
  const float fSeconds = std::max(4 * m_R, m_X > 0 ? 2 * m_s / m_X : 0.0f);
  const uint32_t nMs = fSeconds > 0 ? std::max(1u, uint32_t(fSeconds * 1000)) : kFirstNoFeedbackMs;
  m_timers.SetTimer(eNoFeedbackTimer, 0, 0, 0, nMs, false);
  // OnPacketSent clears this, so at expiry it tells whether anything was sent since the timer was
  // armed.
  m_bIdle = true;
}

void CTFrc_Sender::OnNoFeedbackTimer() {
  // An idle sender that has sent nothing keeps its rate (X_recv / s would
  // divide by zero).
  const bool bIdleAndSlow = m_bIdle && (m_s == 0 || m_XRecv / m_s < 4);
  if (!bIdleAndSlow) {
    if (!m_bFeedback) {
      // No feedback has arrived yet: 50000 becomes 25000, and repeated expiries stop at one mean
      // packet per m_tMbi, which is 2000 bytes per second for 1000-byte packets.
      m_X = std::max(m_X / 2, m_s / m_tMbi);
    } else {
      if (m_X > 2 * m_XRecv)
        m_XRecv = std::max(m_XRecv / 2, m_s / (2 * m_tMbi));
      else
        m_XRecv = m_X / 4;
      UpdateRate(NowMs());
    }
  }
  ArmNoFeedbackTimer();
}

void CTFrc_Sender::OnTimer() {
  CSingleLock lock(&m_lock, TRUE);
  uint32_t nTimer, nUnused1, nUnused2, nUnused3;
  while (m_timers.GetExpiredTimer(nTimer, nUnused1, nUnused2, nUnused3)) {
    if (nTimer == eNoFeedbackTimer) {
      OnNoFeedbackTimer();
    } else if (nTimer == eReportTimer && m_pLog) {
      m_pLog->Trace(
          "VideoEngine:: Parameter report : X = %f bytes/sec  p = %f loss/sec, Rtt = %f ms,  RttSqr^2 = %f ms, "
          "Retransmit timeout = %f ms",
          double(m_X), double(m_p), double(m_R * 1000), double(m_RSqMean * m_RSqMean * 1000), double(m_tRto * 1000));
    }
  }
}

float CTFrc_Sender::GetRate() {
  CSingleLock lock(&m_lock, TRUE);
  return m_X;
}

uint16_t CTFrc_Sender::GetRoundTripTimeMs() {
  CSingleLock lock(&m_lock, TRUE);
  return m_R == 0 ? kNoRoundTripMs : uint16_t(uint32_t(m_R * 1000));
}
