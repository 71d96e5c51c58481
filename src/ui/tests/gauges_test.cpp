// The quality indicator, the status bar that carries it, and the speed meter.
#include <gtest/gtest.h>

#include "shell/resourcestrings.h"
#include "base/identity.h"
#include "ui/customstatusbar.h"
#include "ui/qualityctrl.h"
#include "ui/speedmeter.h"
#include "ui/uires.h"
#include "uitest.h"

namespace {

using uitest::CTestFrame;
using uitest::Near;
using uitest::ScreenPixel;

TEST(QualityCtrl, DrawsTheLevelsPictureAndExplainsIt) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Quality", 120, 50));
  CQualityCtrl quality;
  ASSERT_TRUE(quality.Create("QualityCtrl", CRect(10, 10, 50, 31), &frame, 5, WS_CHILD | WS_VISIBLE));
  EXPECT_TRUE(quality.GetStyle() & WS_TABSTOP);
  CQualityCtrl bordered;
  ASSERT_TRUE(bordered.Create("", CRect(60, 10, 100, 31), &frame, 6, WS_CHILD | WS_BORDER));
  EXPECT_FALSE(bordered.GetStyle() & WS_BORDER);

  // The fifth bar (x 33 to 36, from y 4) lights at level 5 only; the third
  // (x 23 to 26, from y 10) is orange at level 3.
  const struct {
    int nLevel;
    CPoint point;
    COLORREF crColour;
  } aPixels[] = {{5, CPoint(35, 18), RGB(0x3a, 0xa8, 0x45)}, {4, CPoint(35, 18), RGB(0xe4, 0xe6, 0xea)},
                 {3, CPoint(25, 18), RGB(0xf0, 0xa0, 0x20)}, {1, CPoint(15, 19), RGB(0xd0, 0x3a, 0x2f)},
                 {0, CPoint(15, 19), RGB(0xe4, 0xe6, 0xea)}};
  for (const auto& p : aPixels) {
    SCOPED_TRACE(p.nLevel);
    quality.SetLevel(p.nLevel);
    EXPECT_TRUE(Near(p.crColour, ScreenPixel(&quality, p.point.x, p.point.y), 8));
  }
  quality.SetLevel(5);
  uitest::SaveScreenshot(&frame, "quality-level5");

  // The same level does not repaint; another one does.
  quality.ValidateRect(nullptr);
  quality.SetLevel(5);
  CRect rcUpdate;
  EXPECT_FALSE(quality.GetUpdateRect(&rcUpdate));
  quality.SetLevel(9);  // beyond the levels: the highest
  EXPECT_EQ(5, quality.GetLevel());
  quality.SetLevel(2);
  EXPECT_TRUE(quality.GetUpdateRect(&rcUpdate));

  CString strExpected = LoadResourceString(IDS_QUALITY_LEVEL0 + 2);
  strExpected += "\r\n<a href=\"" + GetWwwUrl() + "/qualitycontrol/?quality=2\">More info...</a>";
  EXPECT_EQ(strExpected, CQualityCtrl::GetLevelText(2));
  EXPECT_EQ(CString(), CQualityCtrl::GetLevelText(6));

  // The mouse over it makes the popup; the delay shows the level's text.
  POINT ptCursor = {20, 10};
  quality.ClientToScreen(&ptCursor);
  testkit::MoveCursor(ptCursor.x, ptCursor.y);
  quality.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
  ASSERT_NE(nullptr, quality.GetInfoWnd());
  ASSERT_NE(nullptr, quality.GetInfoWnd()->m_hWnd);
  quality.GetInfoWnd()->SendMessage(WM_TIMER, 2);
  EXPECT_TRUE(quality.GetInfoWnd()->IsWindowVisible());
  EXPECT_EQ(strExpected, quality.GetInfoWnd()->GetText());
  for (int nStep = 1; nStep <= 10; ++nStep) quality.GetInfoWnd()->SendMessage(WM_TIMER, 3);
  uitest::SaveScreenshot(quality.GetInfoWnd(), "quality-popup");
  quality.DestroyWindow();
  EXPECT_EQ(nullptr, quality.GetInfoWnd());
  testkit::MoveCursor(1010, 10);
}

TEST(CustomStatusBar, KeepsTheIndicatorInItsFirstPart) {
  CTestFrame frame;
  ASSERT_TRUE(frame.Open("Status", 400, 120));
  CCustomStatusBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | CCS_BOTTOM, CRect(0, 0, 0, 0), &frame, 10));
  EXPECT_TRUE(bar.GetStyle() & WS_CLIPCHILDREN);
  ASSERT_NE(nullptr, bar.GetQualityCtrl());
  EXPECT_EQ(UINT(CCustomStatusBarCtrl::kQualityCtrlId), UINT(bar.GetQualityCtrl()->GetDlgCtrlID()));
  int anParts[3] = {60, 250, -1};
  bar.SetParts(3, anParts);
  bar.SetText("Connected", 1, 0);
  bar.GetQualityCtrl()->SetLevel(4);
  for (int nWidth : {400, 300}) {
    SCOPED_TRACE(nWidth);
    frame.SetWindowPos(nullptr, 0, 0, nWidth, 150, SWP_NOMOVE | SWP_NOZORDER);
    bar.SendMessage(WM_SIZE, 0, 0);
    CRect rcBar, rcIndicator;
    bar.GetClientRect(&rcBar);
    bar.GetQualityCtrl()->GetWindowRect(&rcIndicator);
    bar.ScreenToClient(&rcIndicator);
    EXPECT_EQ(CRect(2, 4, 58, rcBar.Height() - 2), rcIndicator);
  }
  uitest::SaveScreenshot(&frame, "status-bar");
}

class SpeedMeterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Speed", 200, 200));
    ASSERT_TRUE(m_meter.Create("ZelSpeedMeter", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 190), &m_frame, 3));
    m_meter.SetImage(IDB_SPEED_DIAL_LARGE, "PNG");
    m_meter.SetTextRectFractions(0.386667, 0.76, 0.613333, 0.86, false);
  }
  void Tick() { m_meter.SendMessage(WM_TIMER, 1); }

  CTestFrame m_frame;
  CSpeedMeterCtrl m_meter;
};

TEST_F(SpeedMeterTest, AnimatesInStepsToTheClampedValue) {
  m_meter.SetValue(50);  // 20 ms steps over 100 ms: five steps of 10
  EXPECT_DOUBLE_EQ(10.0, m_meter.GetValue());
  for (double dExpected : {20.0, 30.0, 40.0, 50.0, 50.0}) {
    Tick();
    EXPECT_DOUBLE_EQ(dExpected, m_meter.GetValue());
  }
  EXPECT_FALSE(m_meter.KillTimer(1));  // the fifth tick, less than a step left, ended it

  m_meter.SetValue(150);  // beyond the range: the maximum
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_DOUBLE_EQ(100.0, m_meter.GetValue());
  m_meter.SetValue(-5);
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_DOUBLE_EQ(0.0, m_meter.GetValue());

  // 250 ms in 20 ms steps: a twelfth of the way per step.
  m_meter.SetAnimation(20, 250);
  m_meter.SetValue(60);
  EXPECT_DOUBLE_EQ(5.0, m_meter.GetValue());

  // A hidden meter does not move; shown again it goes on.
  m_meter.ShowWindow(SW_HIDE);
  Tick();
  EXPECT_DOUBLE_EQ(5.0, m_meter.GetValue());
  m_meter.ShowWindow(SW_SHOW);
  Tick();
  EXPECT_DOUBLE_EQ(10.0, m_meter.GetValue());

  // Without animation the value is taken at once.
  m_meter.SetAnimation(20, 0);
  m_meter.SetValue(75);
  EXPECT_DOUBLE_EQ(75.0, m_meter.GetValue());
}

TEST_F(SpeedMeterTest, NeedleSweepsClockwiseFromDownLeftToDownRight) {
  m_meter.SetAnimation(20, 0);
  m_meter.UpdateWindow();  // the first paint places the dial
  const struct {
    double dValue;
    int nSignX, nSignY;
  } aCases[] = {{0.0, -1, 1}, {50.0, 0, -1}, {100.0, 1, 1}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.dValue);
    m_meter.SetValue(c.dValue);
    CPoint ptStart, ptTip;
    m_meter.GetNeedle(ptStart, ptTip);
    const CSize direction = ptTip - ptStart;
    EXPECT_EQ(c.nSignX, direction.cx > 1 ? 1 : (direction.cx < -1 ? -1 : 0));
    EXPECT_EQ(c.nSignY, direction.cy > 1 ? 1 : (direction.cy < -1 ? -1 : 0));
    EXPECT_EQ(CPoint(90, 90), ptStart);  // the pivot in the middle of the dial
  }
  m_meter.SetValue(72);
  m_meter.SetText("72 kbps");
  uitest::SaveScreenshot(&m_frame, "speed-meter");
  // The needle is drawn in its colour half-way along it.
  CPoint ptStart, ptTip;
  m_meter.GetNeedle(ptStart, ptTip);
  const CPoint ptMiddle((ptStart.x + ptTip.x) / 2, (ptStart.y + ptTip.y) / 2);
  EXPECT_TRUE(Near(RGB(176, 12, 19), ScreenPixel(&m_meter, ptMiddle.x, ptMiddle.y), 40));
}

}  // namespace
