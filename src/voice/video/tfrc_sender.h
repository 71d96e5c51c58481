// CTFrc_Sender: the sending half of TFRC (TCP-friendly rate control, the
// equation-based scheme of RFC 3448) for the video stream. It records when
// each packet left, takes the receiver's feedback (last packet number,
// delay, receive rate, loss event rate), measures the round-trip time from
// it and computes the rate X at which the sender may send. Loss intervals
// are measured in time, so the loss event rate p is in loss events per
// second and enters the throughput equation as it is.
//
// Its own lock guards every operation. A timer queue of its own runs the
// no-feedback timer (the rate halves when feedback stays away) and a
// parameter report to the trace every 2 s.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "base/msclock.h"
#include "base/timerqueue.h"
#include "tables/tableinstances.h"

class CZelBase;

class CTFrc_Sender {
 public:
  static constexpr float kInitialRate = 50000.0f;  // bytes per second
  static constexpr int kMaxSentPackets = 2000;
  static constexpr uint16_t kNoRoundTripMs = 65;

  // The tick source drives the stopwatch and the timers (the multimedia
  // timer when null).
  // Without its own timer thread the owner drives the timers by calling
  // OnTimer (tests on a clock of their own).
  explicit CTFrc_Sender(ITickSource* pTicks = nullptr, bool bTimerThread = true);
  CTFrc_Sender(const CTFrc_Sender&) = delete;
  CTFrc_Sender& operator=(const CTFrc_Sender&) = delete;
  ~CTFrc_Sender();

  void Init(CZelBase* pLog);
  void Stop();

  // A packet of nBytes (the 42 bytes below it included) has left.
  void OnPacketSent(uint16_t nPacketNumber, int nBytes);
  void FeedbackReceived(uint16_t nPacketNumber, uint16_t nDelayMs, float fReceiveRate, float fLossEventRate);
  float GetRate();
  // R in ms, 65 while there is no sample.
  uint16_t GetRoundTripTimeMs();
  // Pulls and handles the due timers (the timer queue's thread calls it).
  void OnTimer();

 private:
  enum ETimer { eNoFeedbackTimer = 0, eReportTimer = 1 };
  static void OnTimerThunk(void* pSelf) { static_cast<CTFrc_Sender*>(pSelf)->OnTimer(); }
  void UpdateRate(float fNowMs);
  void OnNoFeedbackTimer();
  void ArmNoFeedbackTimer();
  float NowMs() { return float(m_clock.GetElapsedMs()); }

  CZelBase* m_pLog = nullptr;
  CCriticalSection m_lock;
  float m_s = 0;          // mean packet size, bytes
  float m_R = 0;          // round-trip time, s
  float m_RSqMean = 0;    // mean of the round-trip samples' square roots
  float m_tRto = 0;       // s
  float m_tld = -1;       // last doubling, ms
  float m_X = kInitialRate;
  bool m_bFeedback = false;
  float m_XRecv = 0;
  float m_p = 0;
  float m_tMbi = 0.5f;  // s
  bool m_bIdle = true;
  Zel::Tables::CDwordTable m_sent;   // packet number -> send time, ms
  Zel::Tables::CDwordTable m_order;  // running count -> packet number
  uint32_t m_nSentCount = 0;
  bool m_bTimerThread = true;
  CTimerQueue m_timers;
  CStopwatch m_clock;
};
