// The history list window: scroll range, selection by mouse and keys with
// the notifications its parent gets, links in the description line, the
// order by time, and a screenshot.
#include <gtest/gtest.h>

#include "pages/history_list_ctrl.h"
#include "pages/history_rows.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/desktop.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;
using pagestest::PostMouse;
constexpr UINT kListId = 1479;

class HistoryListWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("History list", 320, 300));
    ASSERT_TRUE(m_list.Create(&m_frame, CRect(0, 0, 320, 300), kListId));
  }
  void AddRows(int nCount) {
    for (int i = 0; i < nCount; ++i) {
      CHistoryListCtrl::TItem* pItem = m_list.AddItem(100 + i);
      CString strName;
      strName.Format("Row %d", i);
      m_list.SetItemName(pItem, strName);
      m_list.SetItemTime(pItem, "Today, 13-12-2026 10:00:00", 1000 + i);
      m_list.SetItemDescription(pItem, "Normal");
    }
    Pump();
  }
  HWND List() const { return m_list.GetSafeHwnd(); }
  std::vector<int32_t> SelectedIds() const {
    std::vector<int32_t> ids;
    for (auto* pItem = m_list.GetSelectedItem(); pItem; pItem = m_list.GetNextSelectedItem(pItem))
      ids.push_back(pItem->nEntryId);
    return ids;
  }

  pagestest::CRecordingFrame m_frame;
  CHistoryListCtrl m_list;
};

TEST_F(HistoryListWindow, ScrollBarAppearsWhenTheRowsDoNotFit) {
  AddRows(5);
  EXPECT_EQ(0, m_list.GetScrollMaximum());
  EXPECT_FALSE(m_list.GetStyle() & WS_VSCROLL);
  m_list.RemoveAllItems();
  AddRows(10);
  EXPECT_EQ(499, m_list.GetScrollMaximum());
  EXPECT_TRUE(m_list.GetStyle() & WS_VSCROLL);
  // A wheel notch with three lines scrolls 54 pixels.
  SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  m_list.SendMessage(WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES, 0);
  m_list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  Pump();
  EXPECT_EQ(54, m_list.GetScrollPos(SB_VERT));
  m_list.SendMessage(WM_KEYDOWN, VK_END, 0);
  Pump();
  EXPECT_EQ(499 - 300 + 1, m_list.GetScrollPos(SB_VERT));  // the system keeps the page inside the range
}

TEST_F(HistoryListWindow, MouseSelection) {
  AddRows(4);
  m_frame.notifications.clear();
  testkit::PostClick(List(), 10, 60);  // row 1
  Pump();
  EXPECT_EQ(std::vector<int32_t>{101}, SelectedIds());
  // Ctrl-click adds a row, and takes one away again without a notification.
  PostMouse(List(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 10, 160);
  PostMouse(List(), WM_LBUTTONUP, MK_CONTROL, 10, 160);
  Pump();
  EXPECT_EQ((std::vector<int32_t>{101, 103}), SelectedIds());
  PostMouse(List(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 10, 60);
  PostMouse(List(), WM_LBUTTONUP, MK_CONTROL, 10, 60);
  Pump();
  EXPECT_EQ(std::vector<int32_t>{103}, SelectedIds());
  // A right click on a selected row keeps a multiple selection.
  PostMouse(List(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 10, 10);
  PostMouse(List(), WM_LBUTTONUP, MK_CONTROL, 10, 10);
  PostMouse(List(), WM_RBUTTONDOWN, MK_RBUTTON, 10, 160);
  Pump();
  EXPECT_EQ((std::vector<int32_t>{100, 103}), SelectedIds());
  // A plain click on one row of it leaves that row alone selected.
  testkit::PostClick(List(), 10, 10);
  Pump();
  EXPECT_EQ(std::vector<int32_t>{100}, SelectedIds());
  // Every selection told the parent, with the row's index (the release of a
  // plain click selects the row anew); deselections told nothing.
  std::vector<intptr_t> items;
  for (const auto& notification : m_frame.notifications) {
    EXPECT_EQ(UINT(LVN_ITEMCHANGED), notification.nCode);
    EXPECT_EQ(kListId, notification.nControlId);
    items.push_back(notification.nItem);
  }
  EXPECT_EQ((std::vector<intptr_t>{1, 1, 3, 0, 0}), items);
  // A right click on empty space clears the selection.
  m_list.RemoveItem(m_list.GetItemAt(3));
  PostMouse(List(), WM_RBUTTONDOWN, MK_RBUTTON, 10, 280);
  Pump();
  EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(HistoryListWindow, KeysMoveTheSelectionAndWrap) {
  AddRows(3);
  struct {
    UINT nKey;
    int32_t nSelected;
  } const steps[] = {{VK_DOWN, 100}, {VK_DOWN, 101}, {VK_DOWN, 102}, {VK_DOWN, 100}, {VK_UP, 102}, {VK_UP, 101}};
  m_list.SetFocus();
  for (const auto& step : steps) {
    testkit::PostKey(List(), step.nKey);
    Pump();
    EXPECT_EQ(std::vector<int32_t>{step.nSelected}, SelectedIds()) << step.nKey;
    ASSERT_NE(nullptr, m_list.FindItemByEntryId(step.nSelected));
    EXPECT_TRUE(m_list.FindItemByEntryId(step.nSelected)->bFocus);
  }
  m_list.ClearSelection();
  testkit::PostKey(List(), VK_UP);
  Pump();
  EXPECT_EQ(std::vector<int32_t>{102}, SelectedIds());  // Up with nothing selected: the last row
}

TEST_F(HistoryListWindow, DoubleClickNamesTheRow) {
  AddRows(2);
  m_frame.notifications.clear();
  PostMouse(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, 10, 60);
  PostMouse(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, 10, 250);
  Pump();
  ASSERT_EQ((std::vector<UINT>{UINT(NM_DBLCLK), UINT(NM_DBLCLK)}), m_frame.Codes());
}

TEST_F(HistoryListWindow, LinkClicksOpenThroughTheLinkOpenerOnly) {
  testkit::CUrlRecorder recorder;
  AddRows(2);
  THistoryRowTexts texts;
  texts.strErrorPageUrl = "http://www.example.test/errors/default.php";
  texts.strUserName = "al ice";
  THistoryCallFacts facts;
  facts.strNumber = "+4930";
  facts.nEndCause = 16;
  facts.strEndCauseText = "Failed";
  const THistoryRow row = MakeCallRow(facts, texts);
  m_list.SetItemDescription(m_list.GetItemAt(0), row.strDescription);
  m_list.SetItemDescription(m_list.GetItemAt(1), "<a href=file:///c:/windows/notepad.exe>open me</a>");
  m_list.UpdateWindow();
  Pump();
  // The link is drawn at the start of the third line, after the end text.
  int xLink = -1;
  for (const auto& part : m_list.GetItemAt(0)->links.GetParts())
    if (part.bLink) xLink = part.rect.left + 2;
  ASSERT_GE(xLink, 0);
  testkit::PostClick(List(), xLink, 41);
  Pump();
  EXPECT_TRUE(recorder.WaitFor("http://www.example.test/errors/default.php?username=al%20ice&language=0&calltype=0&"
                               "cause=16&endlocation=0"));
  EXPECT_TRUE(SelectedIds().empty());  // the link click changed no selection
  // A link of another kind is not opened; the click selects the row as usual.
  int xOther = -1;
  for (const auto& part : m_list.GetItemAt(1)->links.GetParts())
    if (part.bLink) xOther = part.rect.left + 2;
  ASSERT_GE(xOther, 0);
  testkit::PostClick(List(), xOther, 91);
  Pump();
  EXPECT_EQ(1u, recorder.Links().size());
}

// Pixels of the first row's icon box that differ from the list's
// background (taken at the row's left edge).
int IconPixels(HWND hList) {
  RedrawWindow(hList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC hDC = GetDC(hList);
  const COLORREF background = GetPixel(hDC, 2, 40);
  int nDrawn = 0;
  for (int y = 7; y < 27; ++y)
    for (int x = 5; x < 25; ++x) nDrawn += GetPixel(hDC, x, y) != background ? 1 : 0;
  ReleaseDC(hList, hDC);
  return nDrawn;
}

TEST_F(HistoryListWindow, EachIconThePageUsesIsDrawnAndNoIconLeavesTheBoxEmpty) {
  AddRows(1);
  CHistoryListCtrl::TItem* pItem = m_list.GetItemAt(0);
  const int used[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 18, 19, 21, 22};
  for (int nIcon : used) {
    m_list.SetItemIcon(pItem, nIcon);
    EXPECT_GT(IconPixels(List()), 60) << "icon " << nIcon;
  }
  m_list.SetItemIcon(pItem, eHistoryIconNone);
  EXPECT_EQ(0, IconPixels(List()));
}

TEST_F(HistoryListWindow, NewestFirstAndAScreenshot) {
  AddRows(4);
  m_list.SetItemTime(m_list.GetItemAt(2), "Yesterday", 1003);  // the same time as row 3
  m_list.SetItemIcon(m_list.GetItemAt(0), eHistoryIconMissed);
  m_list.SetItemIcon(m_list.GetItemAt(1), eHistoryIconSmsDelivered);
  m_list.SetItemIcon(m_list.GetItemAt(2), eHistoryIconOutgoing);
  m_list.SetItemIcon(m_list.GetItemAt(3), eHistoryIconIncoming);
  m_list.SortItems(false, 2);
  std::vector<int32_t> order;
  for (int i = 0; i < m_list.GetItemCount(); ++i) order.push_back(m_list.GetItemAt(i)->nEntryId);
  EXPECT_EQ((std::vector<int32_t>{102, 103, 101, 100}), order);
  m_list.SelectItem(m_list.GetItemAt(1), true, true);
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "history_list");
}

}  // namespace
