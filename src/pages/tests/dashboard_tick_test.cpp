/*
 * Checks the calculation behind one dashboard refresh without opening a window.
 * ComputeDashboardTick takes the call state, the figures and a tick count, and returns what to
 * display together with the count for the next tick. The caller has to pass that count back in,
 * since the pace of the slower gauges depends on it.
 */
#include <gtest/gtest.h>

#include "pages/call_statistics_view.h"

namespace {

TEST(DashboardTick, NoCallShowsDashes) {
  // Starting from 7 shows that the count goes back to 0 without a call, so the next call begins on
  // a tick that moves the audio delay.
  const TDashboardTick tick = ComputeDashboardTick(false, nullptr, 7);
  EXPECT_TRUE(tick.bChanged);
  for (const TGaugeChange* pGauge : {&tick.audioDelay, &tick.shortTermDelay, &tick.longTermDelay,
                                     &tick.speakerBuffer, &tick.receiveRate, &tick.lossRate}) {
    EXPECT_TRUE(pGauge->bValue);
    EXPECT_EQ(0, pGauge->fValue);
    EXPECT_EQ(CString("- -"), pGauge->strText);
  }
  EXPECT_EQ(CString(), tick.strLostPackets);
  EXPECT_EQ(0, tick.nNextTickCount);
}

TEST(DashboardTick, AudioDelayMovesEveryFourthTick) {
  TDashboardFigures figures;
  figures.nSpeakerBufferMs = 400;
  figures.fLossRate = 1.5;
  figures.fDeviceFrequency = 8000.126;
  figures.nLostPackets = 12;
  figures.nShortTermDelayMs = 20;
  int nTick = 0;
  std::vector<bool> moved;
  for (int i = 0; i < 5; ++i) {
    const TDashboardTick tick = ComputeDashboardTick(true, &figures, nTick);
    moved.push_back(tick.audioDelay.bValue);
    // The speaker buffer gauge keeps the same pace as the audio delay, while the short-term delay
    // moves on each pass.
    EXPECT_EQ(tick.audioDelay.bValue, tick.speakerBuffer.bValue);
    EXPECT_EQ(1000, tick.audioDelay.nAnimationDurationMs);
    EXPECT_TRUE(tick.shortTermDelay.bValue);
    EXPECT_EQ(CString("1.50"), tick.lossRate.strText);
    EXPECT_EQ(1.5, tick.lossRate.fValue);
    // Two decimals, rounded: 8000.126 becomes 8000.13.
    EXPECT_EQ(CString("8000.13"), tick.strDeviceFrequency);
    EXPECT_EQ(CString("12"), tick.strLostPackets);
    nTick = tick.nNextTickCount;
  }
  // The first pass, with count 0, moves the gauge; the next three leave it, and the fifth moves it
  // again.
  EXPECT_EQ((std::vector<bool>{true, false, false, false, true}), moved);
  // The gauge clamps the needle; the text keeps the figure.
  EXPECT_EQ(CString("400"), ComputeDashboardTick(true, &figures, 0).audioDelay.strText);
  // Statistics that are not available change nothing.
  const TDashboardTick none = ComputeDashboardTick(true, nullptr, 3);
  // A null pointer during a call differs from having no call: the display stays as it is and the
  // count remains 3 instead of restarting.
  EXPECT_FALSE(none.bChanged);
  EXPECT_EQ(3, none.nNextTickCount);
}

}  // namespace
