// The active call list window: rows of 64 pixels with their scroll range,
// the row operations the page uses, selection rules of its own, and a
// screenshot.
#include <gtest/gtest.h>

#include "pages/active_call_list_ctrl.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;
using pagestest::PostMouse;

class ActiveCallListWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Active calls", 360, 150));
    ASSERT_TRUE(m_list.Create(&m_frame, CRect(0, 0, 360, 150), 1477));
  }

  pagestest::CRecordingFrame m_frame;
  CActiveCallListCtrl m_list;
};

TEST_F(ActiveCallListWindow, RowsAndScrollRange) {
  m_list.AddCall(4);
  m_list.AddCall(9);
  EXPECT_EQ(0, m_list.GetScrollMaximum());
  m_list.AddCall(12);
  EXPECT_EQ(191, m_list.GetScrollMaximum());
  m_list.RemoveCall(77);  // no row keeps it
  EXPECT_EQ(3, m_list.GetCount());
  m_list.RemoveCall(9);
  EXPECT_EQ(12, m_list.GetCallId(m_list.GetRowAt(1)));
  EXPECT_EQ(nullptr, m_list.GetRowAt(2));
  EXPECT_EQ(-1, m_list.GetCallId(nullptr));
  EXPECT_EQ(0, m_list.GetScrollMaximum());
}

TEST_F(ActiveCallListWindow, CtrlTogglesAndShiftDoesNothing) {
  m_list.AddCall(4);
  m_list.AddCall(9);
  Pump();
  PostMouse(m_list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 100, 10);
  PostMouse(m_list.GetSafeHwnd(), WM_LBUTTONUP, MK_SHIFT, 100, 10);
  Pump();
  EXPECT_EQ(0, m_list.GetSelectedCount());
  testkit::PostClick(m_list.GetSafeHwnd(), 100, 70);
  Pump();
  EXPECT_EQ(9, m_list.GetCallId(m_list.GetFirstSelected()));
  PostMouse(m_list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 100, 70);
  PostMouse(m_list.GetSafeHwnd(), WM_LBUTTONUP, MK_CONTROL, 100, 70);
  Pump();
  EXPECT_EQ(nullptr, m_list.GetFirstSelected());
  // Down on the last row wraps to the first.
  m_list.SelectRow(m_list.GetRowAt(1), true, false);
  m_list.SetFocus();
  testkit::PostKey(m_list.GetSafeHwnd(), VK_DOWN);
  Pump();
  EXPECT_EQ(4, m_list.GetCallId(m_list.GetFirstSelected()));
}

// Pixels of the first row's picture box (x 10 to 60, 25 above and below
// the row's middle) that the test accepts.
template <class TAccept>
int PictureBoxPixels(HWND hList, TAccept accept) {
  RedrawWindow(hList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC hDC = GetDC(hList);
  int nCount = 0;
  for (int y = 7; y < 57; ++y)
    for (int x = 10; x < 60; ++x) nCount += accept(GetPixel(hDC, x, y)) ? 1 : 0;
  ReleaseDC(hList, hDC);
  return nCount;
}

bool IsDark(COLORREF colour) { return GetRValue(colour) < 100 && GetGValue(colour) < 100 && GetBValue(colour) < 100; }
bool IsOrange(COLORREF colour) { return GetRValue(colour) > 200 && GetGValue(colour) > 100 && GetBValue(colour) < 60; }

TEST_F(ActiveCallListWindow, TextsHoldAndAScreenshot) {
  CActiveCallListCtrl::TCall* pRow = m_list.AddCall(4);
  m_list.SetTitle(pRow, "Bob Smith (+4930123)");
  m_list.SetState(pRow, "Connected");
  m_list.SetCharge(pRow, "0.02 EUR/min");
  m_list.SetNote(pRow, "Cheaper than your landline (<a href=http://www.example.test/disclaimer/>Disclaimer</a>)");
  m_list.SetTime(pRow, "10:41");
  m_list.SetDuration(pRow, "00:01:07");
  m_list.SetHold(pRow, true);
  EXPECT_TRUE(pRow->bOnHold);
  CActiveCallListCtrl::TCall* pOther = m_list.AddCall(9);
  m_list.SetTitle(pOther, "Phone-to-phone (+111 to +222)");
  m_list.SelectRow(pOther, true, true);
  m_list.UpdateWindow();
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "active_call_list");
  // A row without a display picture shows the handset, and the hold mark
  // while the call waits.
  EXPECT_GT(PictureBoxPixels(m_list.GetSafeHwnd(), IsOrange), 100);
  m_list.SetHold(pRow, false);
  EXPECT_FALSE(pRow->bOnHold);
  EXPECT_EQ(0, PictureBoxPixels(m_list.GetSafeHwnd(), IsOrange));
  EXPECT_GT(PictureBoxPixels(m_list.GetSafeHwnd(), IsDark), 100);
}

}  // namespace
