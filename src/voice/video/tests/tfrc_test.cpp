// TFRC rate control on a clock the test advances: the sender's rate before
// and after feedback, the receiver's loss events, loss event rate and
// receive rate, and its reports.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "voice/tests/voice_test_support.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/tfrc_receiver.h"
#include "voice/video/tfrc_sender.h"

namespace {

using VideoTest::CFakeTicks;

// ---------------------------------------------------------------------------
// Sender

class TfrcSenderTest : public testing::Test {
 protected:
  void SetUp() override { m_sender.Init(&m_log.Log()); }
  void TearDown() override { m_sender.Stop(); }
  void Advance(uint32_t nMs) {
    m_ticks.Advance(nMs);
    m_sender.OnTimer();
  }

  VoiceTest::CLogCapture m_log;
  CFakeTicks m_ticks;
  CTFrc_Sender m_sender{&m_ticks, false};
};

TEST_F(TfrcSenderTest, WithoutFeedbackTheRateHalvesDownToTwoPacketsASecond) {
  EXPECT_EQ(50000.0f, m_sender.GetRate());
  EXPECT_EQ(65, m_sender.GetRoundTripTimeMs());
  // Nothing sent yet: the first expiry (2 s) changes nothing.
  Advance(2000);
  EXPECT_EQ(50000.0f, m_sender.GetRate());

  // Each expiry with packets sent since halves X; the timer then runs
  // 2 s / X (2 x 512 bytes at the new rate).
  float fExpected = 50000.0f;
  for (int i = 0; i < 8; ++i) {
    m_sender.OnPacketSent(uint16_t(i), 512);
    Advance(2000);
    fExpected = std::max(fExpected / 2, 512 / 0.5f);
    EXPECT_FLOAT_EQ(fExpected, m_sender.GetRate()) << "expiry " << i;
  }
  EXPECT_FLOAT_EQ(1024.0f, m_sender.GetRate());  // s / t_mbi
  // An idle sender keeps its rate.
  m_sender.OnPacketSent(100, 512);
  Advance(2000);
  const float fRate = m_sender.GetRate();
  Advance(2000);
  EXPECT_EQ(fRate, m_sender.GetRate());
}

TEST_F(TfrcSenderTest, ThroughputEquation) {
  // s = 512, R = 0.1 s, t_RTO = 0.4 s, p = 0.01:
  // X = 512 / (0.1 x 0.08165 + 0.4 x 3 x 0.06124 x 0.01 x 1.0032) = 57515.
  m_sender.OnPacketSent(7, 512);
  m_ticks.Advance(100);
  m_sender.FeedbackReceived(7, 0, 60000.0f, 0.01f);
  EXPECT_EQ(100, m_sender.GetRoundTripTimeMs());
  EXPECT_NEAR(57515.0, m_sender.GetRate(), 10.0);

  // A higher loss rate lowers it, never below two packets a second.
  m_sender.OnPacketSent(8, 512);
  m_ticks.Advance(100);
  m_sender.FeedbackReceived(8, 0, 60000.0f, 100.0f);
  EXPECT_FLOAT_EQ(1024.0f, m_sender.GetRate());
}

TEST_F(TfrcSenderTest, RoundTripSamples) {
  // A delay longer than the time since sending gives a sample of 1 ms.
  m_sender.OnPacketSent(1, 512);
  m_ticks.Advance(10);
  m_sender.FeedbackReceived(1, 50, 0.0f, 0.0f);
  EXPECT_EQ(1, m_sender.GetRoundTripTimeMs());
  // Later samples move R by a tenth: 0.9 x 1 + 0.1 x 201 = 21 ms.
  m_sender.OnPacketSent(2, 512);
  m_ticks.Advance(251);
  m_sender.FeedbackReceived(2, 50, 0.0f, 0.0f);
  EXPECT_EQ(21, m_sender.GetRoundTripTimeMs());
}

TEST_F(TfrcSenderTest, WithoutLossTheRateFollowsTheReceiveRate) {
  // p = 0: X doubles at most once a round trip, limited by twice the
  // receive rate and at least s / R.
  m_sender.OnPacketSent(1, 512);
  m_ticks.Advance(100);
  m_sender.FeedbackReceived(1, 0, 30000.0f, 0.0f);
  EXPECT_FLOAT_EQ(60000.0f, m_sender.GetRate());  // min(2 x 50000, 2 x 30000)
  m_sender.OnPacketSent(2, 512);
  m_ticks.Advance(50);  // less than R since the last doubling
  m_sender.FeedbackReceived(2, 0, 100000.0f, 0.0f);
  const double dMeanRoot = 0.9 * std::sqrt(0.1) + 0.1 * std::sqrt(0.05);
  EXPECT_NEAR(60000.0 * dMeanRoot / std::sqrt(0.05), m_sender.GetRate(), 1.0);  // only the damping
}

TEST_F(TfrcSenderTest, FeedbackItCannotUse) {
  // A packet number it no longer knows: logged, the rates kept as reported.
  m_sender.OnPacketSent(1, 512);
  m_sender.FeedbackReceived(999, 0, 1000.0f, 0.0f);
  EXPECT_TRUE(m_log.Contains("CTFrc_Sender::FeedbackReceived - Could not find packetnr 999 ??"));
  EXPECT_EQ(65, m_sender.GetRoundTripTimeMs());

  // Of 2500 packets sent it keeps the last 2000.
  for (int i = 0; i < 2500; ++i) m_sender.OnPacketSent(uint16_t(1000 + i), 512);
  m_log.Clear();
  m_sender.FeedbackReceived(1400, 0, 1000.0f, 0.0f);
  EXPECT_TRUE(m_log.Contains("Could not find packetnr 1400"));
  m_sender.FeedbackReceived(1600, 0, 1000.0f, 0.0f);
  EXPECT_FALSE(m_log.Contains("Could not find packetnr 1600"));

  // Rates that are no numbers, or below zero, are refused whole.
  const float fRate = m_sender.GetRate();
  for (const auto& rates : {std::pair<float, float>{NAN, 0.0f}, {0.0f, INFINITY}, {-1.0f, 0.0f}, {0.0f, -0.5f}}) {
    m_sender.OnPacketSent(5000, 512);
    m_sender.FeedbackReceived(5000, 0, rates.first, rates.second);
    EXPECT_EQ(fRate, m_sender.GetRate());
  }
}

// ---------------------------------------------------------------------------
// Receiver

struct TReport {
  uint16_t nPacketNumber;
  uint16_t nDelayMs;
  float fReceiveRate;
  float fLossEventRate;
};

class TfrcReceiverTest : public testing::Test {
 protected:
  void SetUp() override { m_receiver.Init(nullptr, this, &OnReport); }
  void TearDown() override { m_receiver.Stop(); }

  static void OnReport(void* pSelf, uint16_t nNumber, uint16_t nDelayMs, float fRate, float fLoss) {
    auto* pTest = static_cast<TfrcReceiverTest*>(pSelf);
    std::lock_guard<std::mutex> lock(pTest->m_mutex);
    pTest->m_reports.push_back({nNumber, nDelayMs, fRate, fLoss});
  }
  std::vector<TReport> Reports() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
  }
  // Packets (number, arrival time in ms from the start).
  void Receive(std::initializer_list<std::pair<uint16_t, uint32_t>> packets, uint16_t nRoundTripMs = 30) {
    for (const auto& packet : packets) {
      m_ticks.m_nNow = m_nStart + packet.second;
      m_receiver.OnDataPacket(nRoundTripMs, packet.first, 470);
    }
  }
  void AdvanceTo(uint32_t nMs) {
    m_ticks.m_nNow = m_nStart + nMs;
    m_receiver.OnTimer();
  }

  CFakeTicks m_ticks;
  const uint32_t m_nStart = m_ticks.m_nNow;
  CTFrc_Receiver m_receiver{&m_ticks, false};
  std::mutex m_mutex;
  std::vector<TReport> m_reports;
};

TEST_F(TfrcReceiverTest, ReorderingWithinThreePacketsIsNoLoss) {
  // A packet may come up to 3 after the lowest one not yet settled.
  Receive({{1, 0}, {2, 10}, {4, 20}, {3, 30}, {5, 40}, {8, 50}, {7, 60}, {6, 70}, {9, 80}});
  EXPECT_EQ(0.0f, m_receiver.GetLossEventRate());
  ASSERT_EQ(1u, Reports().size());  // the first packet's
  EXPECT_EQ(1, Reports()[0].nPacketNumber);
}

TEST_F(TfrcReceiverTest, MissingPacketsMakeOneLossEvent) {
  // 3 to 6 go missing between the arrivals of 2 (1000 ms) and 7 (1040 ms):
  // lost at 1000, 1010, 1020 and 1030 ms, all within R_s (30 ms) of the
  // first: one loss event. Then p = 1 / max(I1, (I1 + I0) / 2) with
  // I0 = 1.0 s from the first packet to the loss and I1 = 0.04 s since.
  Receive({{1, 0}, {2, 1000}, {7, 1040}});
  const float fExpected = 1.0f / std::max(0.04f, (0.04f + 1.0f) / 2);
  EXPECT_NEAR(fExpected, m_receiver.GetLossEventRate(), 1e-4);
  const std::vector<TReport> reports = Reports();
  ASSERT_EQ(2u, reports.size());  // the first packet's, and the loss's at once
  EXPECT_EQ(7, reports[1].nPacketNumber);
  EXPECT_EQ(0, reports[1].nDelayMs);
  EXPECT_NEAR(fExpected, reports[1].fLossEventRate, 1e-4);

  // A late packet from before the loss is no new loss, and the in-order
  // packets after it go on without one.
  Receive({{3, 1045}, {8, 1050}, {9, 1060}});
  EXPECT_LT(m_receiver.GetLossEventRate(), fExpected);
  EXPECT_EQ(2u, Reports().size());
}

TEST_F(TfrcReceiverTest, SecondLossEventLaterAndTheRateFallsWithoutLoss) {
  // A second loss after R_s starts a second event; p stays a number even
  // when an interval is shorter than a millisecond.
  Receive({{1, 0}, {2, 1000}, {7, 1000}, {8, 3000}, {13, 3000}});
  const float fAfterTwo = m_receiver.GetLossEventRate();
  EXPECT_TRUE(std::isfinite(fAfterTwo));
  EXPECT_GT(fAfterTwo, 0.0f);
  // A long stretch without loss: the open interval grows and p falls.
  uint32_t nAt = 3000;
  for (uint16_t n = 14; n < 114; ++n) Receive({{n, nAt += 100}});
  EXPECT_LT(m_receiver.GetLossEventRate(), fAfterTwo);
}

TEST_F(TfrcReceiverTest, NumbersWrapWithoutLoss) {
  Receive({{65533, 0}, {65534, 10}, {65535, 20}, {0, 30}, {2, 40}, {1, 50}, {3, 60}});
  EXPECT_EQ(0.0f, m_receiver.GetLossEventRate());
  // A loss across the wrap is one.
  Receive({{8, 1000}});
  EXPECT_GT(m_receiver.GetLossEventRate(), 0.0f);
}

TEST_F(TfrcReceiverTest, ReportsAndTheReceiveRate) {
  // A lossless stream: 10 packets a second of 470 bytes. Reports follow
  // every round trip (R_s = 200 ms); the receive rate is first measured at
  // the first report more than a second after the first packet.
  uint16_t nNumber = 100;
  for (uint32_t nMs = 0; nMs <= 2000; nMs += 100) {
    Receive({{nNumber++, nMs}}, 200);
    if (nMs % 200 == 0) AdvanceTo(nMs + 1);
  }
  const std::vector<TReport> reports = Reports();
  ASSERT_GE(reports.size(), 10u);
  size_t nFirstRate = 0;
  while (nFirstRate < reports.size() && reports[nFirstRate].fReceiveRate == 0) ++nFirstRate;
  ASSERT_LT(nFirstRate, reports.size());
  // The report at 1001 ms is the first more than a second in: the first
  // packet's 470 bytes (counted without the 42) and ten of 512 over 1.001 s.
  EXPECT_EQ(5u, nFirstRate);
  EXPECT_NEAR((470 + 10 * 512) / 1.001, reports[nFirstRate].fReceiveRate, 1.0);
  for (const TReport& report : reports) EXPECT_EQ(0.0f, report.fLossEventRate);
  EXPECT_EQ(1, reports.back().nDelayMs);
}

TEST_F(TfrcReceiverTest, ZeroRoundTripDoesNotSpinTheTimer) {
  Receive({{1, 0}}, 0);
  AdvanceTo(1);  // the timer at its 1 ms floor fires once and returns
  Receive({{2, 2}}, 0);
  AdvanceTo(3);
  EXPECT_EQ(3u, Reports().size());  // the first packet's and two of the timer's
}

}  // namespace
