// CTFrc_Receiver: the receiving half of TFRC for the video stream. It
// follows the data packets' numbers and arrival times, turns missing
// packets into loss events, keeps the last 8 loss intervals (in time) and
// computes the loss event rate p from them (RFC 3448, section 5, with the
// intervals measured in seconds), measures the receive rate, and reports
// both with the last packet's number and delay: at the first packet, when
// a loss appears or p rises, and on its feedback timer (every round trip,
// at most every 500 ms).
//
// Packet numbers are 16-bit and wrap; they are compared with serial-number
// arithmetic (RFC 1982).
//
// Its own lock guards every operation and is released while the report
// function runs, since that sends through the owner's packet callback.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "base/msclock.h"
#include "base/timerqueue.h"
#include "tables/tableinstances.h"

class CZelBase;

class CTFrc_Receiver {
 public:
  // (owner, last packet number, delay in ms, receive rate in bytes per
  // second, loss event rate)
  typedef void (*TReportFunction)(void* pOwner, uint16_t nPacketNumber, uint16_t nDelayMs, float fReceiveRate,
                                  float fLossEventRate);

  static constexpr int kLossIntervals = 8;
  static constexpr int kLossThreshold = 3;  // packets a packet may come late

  // The tick source drives the stopwatch and the feedback timer (the
  // multimedia timer when null).
  // Without its own timer thread the owner drives the timers by calling
  // OnTimer (tests on a clock of their own).
  explicit CTFrc_Receiver(ITickSource* pTicks = nullptr, bool bTimerThread = true);
  CTFrc_Receiver(const CTFrc_Receiver&) = delete;
  CTFrc_Receiver& operator=(const CTFrc_Receiver&) = delete;
  ~CTFrc_Receiver();

  void Init(CZelBase* pLog, void* pOwner, TReportFunction pReport);
  void Stop();

  // A data packet that passed the header check: the sender's round-trip
  // time, its number and its whole length.
  void OnDataPacket(uint16_t nSenderRoundTripMs, uint16_t nPacketNumber, int nBytes);
  float GetReceiveRate();
  float GetLossEventRate();
  // Pulls and handles the due timers (the timer queue's thread calls it).
  void OnTimer();

 private:
  struct TLossInterval {
    uint32_t nStartMs;
    uint32_t nLengthMs;
  };
  struct TReport {
    bool bSend = false;
    uint16_t nPacketNumber = 0;
    uint16_t nDelayMs = 0;
    float fReceiveRate = 0;
    float fLossEventRate = 0;
  };

  static void OnTimerThunk(void* pSelf) { static_cast<CTFrc_Receiver*>(pSelf)->OnTimer(); }
  // Settles the arrival table after packet n; true when packets were lost.
  bool Settle(uint16_t nPacketNumber, uint32_t nNowMs);
  void AddLoss(uint32_t nLossMs, uint32_t nNowMs);
  void ShiftLossHistory();
  // True when p rose.
  bool ComputeLossEventRate();
  // The later reports: receive rate, the report itself, the next timer.
  TReport PrepareReport(uint32_t nNowMs);
  void ArmFeedbackTimer();
  void Deliver(const TReport& report);

  CZelBase* m_pLog = nullptr;
  CStopwatch m_clock;
  uint16_t m_nSenderRoundTripMs = 0;
  bool m_bStarted = false;
  CCriticalSection m_lock;
  bool m_bTimerThread = true;
  CTimerQueue m_timers;
  void* m_pOwner = nullptr;
  TReportFunction m_pReport = nullptr;
  Zel::Tables::CDwordTable m_arrivals;  // packet number -> arrival, ms
  uint16_t m_nLowest = 0;    // the lowest packet number not yet settled
  uint16_t m_nExpected = 0;  // the next packet number in order
  int m_nLossThreshold = kLossThreshold;
  TLossInterval m_aIntervals[kLossIntervals] = {};
  int m_nCurrent = 0;  // the open interval
  float m_afWeights[kLossIntervals] = {1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f};
  float m_afDiscount[kLossIntervals] = {1, 1, 1, 1, 1, 1, 1, 1};
  float m_fDiscount = 1;
  float m_p = 0;
  uint32_t m_nLossEventEndMs = 0;
  uint64_t m_nBytesSinceReport = 0;
  uint32_t m_nPacketsSinceReport = 0;
  uint32_t m_nLastArrivalMs = 0;
  uint64_t m_nRateComputedUs = 0;
  float m_fReceiveRate = 0;
  uint16_t m_nLastPacketNumber = 0;
};
