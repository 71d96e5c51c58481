// The dashboard window: no call shows empty figures; the connected call's
// figures reach the expert view; the menu offers the other view only, and
// switching takes that view's size and title.
#include <gtest/gtest.h>

#include "pages/dashboard.h"
#include "pages/page_menu.h"
#include "pages/tests/pages_window_test.h"

namespace {

using pagestest::Pump;

// Stands in for the call engine. The test changes its public members between ticks, and the
// dashboard sees the new values because SetKernel was given this object's address.
class CFakeSource : public IDashboardSource {
 public:
  int32_t GetConnectedCallId() override { return nCall; }
  bool GetCallStatistics(int32_t, TDashboardFigures& result) override {
    result = figures;
    return true;
  }
  // Writes no more than nCapacity values (0, 0.01 and 0.02 when there is room) but reports 3 in
  // any case. The point count checked in the expert view comes from here.
  uint32_t GetEchoFilter(int32_t, float* pValues, uint32_t nCapacity) override {
    for (uint32_t i = 0; i < 3 && i < nCapacity; ++i) pValues[i] = 0.01f * float(i);
    return 3;
  }
  // The title shows 2 and 5 as "2.05", so the minor number is padded to two digits.
  void GetVoiceEngineVersion(int& nMajor, int& nMinor) override {
    nMajor = 2;
    nMinor = 5;
  }
  // The value -1 means that no call is connected.
  int32_t nCall = -1;
  TDashboardFigures figures;
};

std::string Title(CWnd& wnd) {
  CString strText;
  wnd.GetWindowText(strText);
  return strText.Std();
}

TEST(Dashboard, ViewsFiguresAndMenu) {
  pagestest::CRecordingFrame frame;
  ASSERT_TRUE(frame.Open("Main", 300, 200));
  CFakeSource source;
  CDashboard dashboard(&frame);
  dashboard.SetKernel(&source);
  dashboard.Open();
  ASSERT_TRUE(::IsWindow(dashboard.GetSafeHwnd()));
  // Sending the timer message runs a tick at once, so the test needs no wait for a real timer.
  dashboard.SendMessage(WM_TIMER, 1);
  EXPECT_EQ("Audio delay", Title(dashboard));
  EXPECT_TRUE(dashboard.Compact().IsWindowVisible());
  EXPECT_FALSE(dashboard.Expert().IsWindowVisible());
  CPagePopupMenu menu(10);
  dashboard.TrimMenu(menu.Get());
  ASSERT_EQ(1, ::GetMenuItemCount(menu.Get()));
  // The one item left is the command that switches to the expert view; the test sends the same id
  // below.
  EXPECT_EQ(33191u, ::GetMenuItemID(menu.Get(), 0));

  CRect rcCompact;
  // Measured before the switch, since both views share one window that is resized.
  dashboard.GetWindowRect(&rcCompact);
  dashboard.SendMessage(WM_COMMAND, 33191);
  EXPECT_EQ("Dashboard (VoiceEngine version 2.05)", Title(dashboard));
  EXPECT_TRUE(dashboard.Expert().IsWindowVisible());
  CRect rcExpert;
  dashboard.GetWindowRect(&rcExpert);
  EXPECT_GT(rcExpert.Width(), rcCompact.Width());

  // From here the source reports call 4, so the next ticks have figures to fetch.
  source.nCall = 4;
  source.figures.nLostPackets = 7;
  source.figures.fDeviceFrequency = 8000.5;
  source.figures.fLossRate = 1.5;
  dashboard.SendMessage(WM_TIMER, 1);
  dashboard.SendMessage(WM_TIMER, 2);
  Pump();
  CString strText;
  dashboard.Expert().GetDlgItemText(1266, strText);
  EXPECT_EQ("7", strText.Std());
  dashboard.Expert().GetDlgItemText(1285, strText);
  EXPECT_EQ("8000.50", strText.Std());
  EXPECT_EQ(3, dashboard.Expert().m_echoFilter.GetPointCount());
  pagestest::SaveScreenshot(dashboard.GetSafeHwnd(), "dashboard_expert");
  // Enter and Escape leave it open; closing keeps the mode for the next opening.
  dashboard.SendMessage(WM_COMMAND, IDOK);
  dashboard.SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_TRUE(::IsWindow(dashboard.GetSafeHwnd()));
  dashboard.SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(dashboard.GetSafeHwnd()));
  // The same object is opened again. Its window was destroyed by WM_CLOSE, but the chosen mode
  // lives in the object and survives.
  dashboard.Open();
  EXPECT_FALSE(dashboard.IsCompact());
  EXPECT_TRUE(dashboard.Expert().IsWindowVisible());
  dashboard.DestroyWindow();
}

}  // namespace
