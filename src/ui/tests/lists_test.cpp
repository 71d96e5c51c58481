// The options list (rows measured, pictures, selection across the width,
// alternating stripes below the items) and list sorting (the comparison
// kinds as a table, sorting a real list, progress, the stop event, item
// data given back).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/optionslistctrl.h"
#include "ui/sortclass.h"
#include "uitest.h"

namespace {

using uitest::CTestFrame;
using uitest::MakeBmp;

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

CGdiImage Solid(COLORREF crColor) {
  const std::vector<unsigned char> bmp = MakeBmp(24, 24, [&](int, int) { return crColor; });
  CGdiImage image;
  EXPECT_TRUE(image.LoadFromMemory(bmp.data(), int(bmp.size())));
  return image;
}

class OptionsListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Options", 240, 200));
    // Made as a plain report list, as a dialog template would, then attached.
    CListCtrl plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_VSCROLL,
                             CRect(10, 10, 230, 190), &m_frame, 1));
    const HWND hList = plain.UnsubclassWindow();
    ASSERT_TRUE(m_list.SubclassWindow(hList));
    m_list.InsertColumn(0, "Page", LVCFMT_LEFT, 150);
    const char* const apszPages[] = {"Account", "Sound & devices", "A page whose name is far too long to fit"};
    for (int i = 0; i < 3; ++i) m_list.InsertItem(i, apszPages[i], i % 2);
  }

  CTestFrame m_frame;
  COptionsListCtrl m_list;
};

TEST_F(OptionsListTest, RowsPicturesAndSelection) {
  EXPECT_TRUE(m_list.GetStyle() & LVS_OWNERDRAWFIXED);
  EXPECT_TRUE(m_list.GetStyle() & LVS_NOCOLUMNHEADER);
  EXPECT_FALSE(m_list.GetStyle() & WS_VSCROLL);
  EXPECT_EQ(3, m_list.GetItemCount());

  // Only the pictures before the first empty one are taken.
  const CGdiImage aPictures[] = {Solid(kRed), Solid(kBlue), CGdiImage(), Solid(RGB(0, 255, 0))};
  m_list.SetImages(aPictures);
  m_list.SetRowHeight(-1);
  EXPECT_EQ(32, m_list.GetRowHeight());
  CRect rcRow;
  ASSERT_TRUE(m_list.GetItemRect(0, &rcRow, LVIR_BOUNDS));
  EXPECT_EQ(32, rcRow.Height());

  m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  CRect rcClient;
  m_list.GetClientRect(&rcClient);
  EXPECT_EQ(kRed, uitest::ScreenPixel(&m_list, 10, 10));          // row 0's picture (index 0)
  EXPECT_EQ(kBlue, uitest::ScreenPixel(&m_list, 10, 32 + 10));     // row 1's (index 1)
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), uitest::ScreenPixel(&m_list, rcClient.right - 3, 32 + 16));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), uitest::ScreenPixel(&m_list, rcClient.right - 3, 16));
  uitest::SaveScreenshot(&m_frame, "options-list");
  // Drawing leaves nothing to paint again (no endless repainting).
  testkit::PumpPending();
  EXPECT_FALSE(m_list.GetUpdateRect(nullptr));

  // Two background colours: the empty area below the items shows stripes.
  m_list.SetItemState(1, 0, LVIS_SELECTED);
  m_list.SetAlternateColors(0, RGB(250, 250, 200), 0, RGB(200, 250, 250));
  EXPECT_EQ(RGB(200, 250, 250), uitest::ScreenPixel(&m_list, 100, 3 * 32 + 16));  // row 3: second colour
  EXPECT_EQ(RGB(250, 250, 200), uitest::ScreenPixel(&m_list, 100, 4 * 32 + 16));  // row 4: first
}

TEST_F(OptionsListTest, WithoutPicturesRowsHaveText) {
  const CGdiImage aNone[] = {CGdiImage()};
  m_list.SetImages(aNone);
  m_list.SetRowHeight(20);
  CRect rcRow;
  ASSERT_TRUE(m_list.GetItemRect(0, &rcRow, LVIR_BOUNDS));
  EXPECT_EQ(20, rcRow.Height());
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), uitest::ScreenPixel(&m_list, 10, 10));
  uitest::SaveScreenshot(&m_frame, "options-list-text");
}

// ---------------------------------------------------------------------------

struct TCompareCase {
  int nKind;
  const char* pszA;
  const char* pszB;
  int nSign;  // of the ascending comparison
};

int SignOf(int n) { return n > 0 ? 1 : n < 0 ? -1 : 0; }

TEST(SortClass, ComparisonKinds) {
  const TCompareCase cases[] = {
      {CSortClass::eNumber, "10", "9", 1},
      {CSortClass::eNumber, "2147483647", "-2147483647", 1},  // no overflow
      {CSortClass::eText, "apple", "BANANA", -1},
      {CSortClass::eText, "Same", "sAME", 0},
      {CSortClass::eDateTime, "2024-01-02", "2023-12-31", 1},
      {CSortClass::eDateTime, "2023-12-31", "2024-01-02", -1},
      {CSortClass::eDateTime, "not a date", "2024-01-02", 0},
      {CSortClass::eFloat, "1.5", "2.25", -1},
      {CSortClass::eFloat, "1.5", "1.5", 1},  // equal values give 1 either way
      {CSortClass::eWeekday, "Monday", "mon", -1},
      {CSortClass::eWeekday, "mon", "tuesday", -1},
      {CSortClass::eWeekday, "holiday", "sat", 0},  // not in the table: with "sat"
      {CSortClass::eMonth, "oktober", "september", 1},
      {CSortClass::eMonth, "oktober", "november", -1},
      {CSortClass::eMonth, "october", "december", 0},  // not in the table: with "december"
      {CSortClass::eRangePair, "10-2", "9-15", 1},
      {CSortClass::eRangePair, "3-2", "3-15", -1},
      {CSortClass::eRangePair, "abc", "1-1", -1},
      {CSortClass::eRangePair, "1-1", "abc", 1},
      {CSortClass::eRangePair, "b", "a", 1},
      {CSortClass::eDayMonth, "12/07", "01/09", -1},  // 0712 before 0901
      {CSortClass::eInt64, "9223372036854775807", "-1", 1},
      {CSortClass::eInt64, "-5", "-5", 0},
      {13, "1", "2", 0},
  };
  CListCtrl none;
  for (const TCompareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.nKind << ": " << c.pszA << " / " << c.pszB);
    CSortClass::TSortRecord a = {0, c.pszA, 0, 0}, b = {0, c.pszB, 0, 1};
    CSortClass sorter(&none, 0);
    EXPECT_EQ(c.nSign, SignOf(sorter.Compare(a, b, c.nKind, true)));
    CSortClass::TSortRecord a2 = {0, c.pszA, 0, 0}, b2 = {0, c.pszB, 0, 1};
    if (c.nKind != CSortClass::eFloat) {
      EXPECT_EQ(-c.nSign, SignOf(sorter.Compare(a2, b2, c.nKind, false)));
    }
  }
  // Ties broken by the picture index; item data as signed 32-bit values.
  CSortClass sorter(&none, 0);
  CSortClass::TSortRecord a = {0, "x", 2, 0}, b = {0, "X", 5, 1};
  EXPECT_EQ(-1, SignOf(sorter.Compare(a, b, CSortClass::eTextThenImage, true)));
  a.strText = b.strText = "7";
  EXPECT_EQ(-1, SignOf(sorter.Compare(a, b, CSortClass::eNumberThenImage, true)));
  a.dwSavedData = DWORD_PTR(uint32_t(-3));
  b.dwSavedData = 4;
  EXPECT_EQ(-1, SignOf(sorter.Compare(a, b, CSortClass::eItemData, true)));
}

// Rows that share their first key: the kinds with a second key decide by
// it, the others leave the rows equal, and a descending sort turns the
// whole comparison round, second key included.
TEST(SortClass, RowsThatShareTheirFirstKey) {
  const struct {
    int nKind;
    const char* pszA;
    int nImageA;
    const char* pszB;
    int nImageB;
    int nSign;  // ascending
  } aCases[] = {
      {CSortClass::eTextThenImage, "x", 2, "X", 5, -1},
      {CSortClass::eTextThenImage, "x", 5, "X", 2, 1},
      {CSortClass::eTextThenImage, "x", 3, "X", 3, 0},
      {CSortClass::eTextThenImage, "a", 9, "b", 1, -1},
      {CSortClass::eNumberThenImage, "7", 2, "7", 5, -1},
      {CSortClass::eNumberThenImage, "7 apples", 5, "7 pears", 2, 1},
      {CSortClass::eNumberThenImage, "8", 1, "7", 9, 1},
      {CSortClass::eNumberThenImage, "-3", 4, "-3", 4, 0},
      {CSortClass::eText, "Same", 1, "sAME", 7, 0},
      {CSortClass::eNumber, "5", 1, "5x", 7, 0},
      {CSortClass::eInt64, "42", 1, "42", 7, 0},
      {CSortClass::eRangePair, "3-2", 0, "3-15", 0, -1},
      {CSortClass::eRangePair, "03-5", 0, "3-4", 0, 1},
      {CSortClass::eRangePair, "3-15", 0, "3-15", 0, 0},
      {CSortClass::eDayMonth, "12/07", 0, "13/07", 0, -1},
      {CSortClass::eDayMonth, "x1/07", 0, "X1/07", 0, 0},
      {CSortClass::eWeekday, "Mon", 1, "monday", 7, 1},
      {CSortClass::eMonth, "Jan", 1, "jan", 7, 0},
  };
  CListCtrl none;
  CSortClass sorter(&none, 0);
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.nKind << ": " << c.pszA << " (" << c.nImageA << ") / " << c.pszB
                                    << " (" << c.nImageB << ")");
    for (bool bAscending : {true, false}) {
      CSortClass::TSortRecord a = {0, c.pszA, c.nImageA, 0}, b = {0, c.pszB, c.nImageB, 1};
      EXPECT_EQ(bAscending ? c.nSign : -c.nSign, SignOf(sorter.Compare(a, b, c.nKind, bAscending))) << bAscending;
    }
  }
}

class SortListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Sorting", 240, 200));
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 230, 190), &m_frame, 1));
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "Count", LVCFMT_LEFT, 100);
    const char* const aRows[][2] = {{"carol", "30"}, {"alice", "5"}, {"bob", "100"}, {"dave", "7"}};
    for (int i = 0; i < 4; ++i) {
      m_list.InsertItem(i, aRows[i][0]);
      m_list.SetItemText(i, 1, aRows[i][1]);
      m_list.SetItemData(i, DWORD_PTR(1000 + i));
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < m_list.GetItemCount(); ++i) names.emplace_back(LPCTSTR(m_list.GetItemText(i, 0)));
    return names;
  }

  CTestFrame m_frame;
  CListCtrl m_list;
};

// A window that counts the progress reports.
class CProgressWnd : public CTestFrame {
 public:
  std::vector<int> m_reports;

 protected:
  LRESULT OnProgress(WPARAM wParam, LPARAM) {
    m_reports.push_back(int(wParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProgressWnd, CTestFrame)
  ON_MESSAGE(WM_APP + 7, OnProgress)
END_MESSAGE_MAP()

TEST_F(SortListTest, SortsByColumnAndGivesTheItemDataBack) {
  {
    CSortClass sorter(&m_list, 0);
    sorter.Sort(true, CSortClass::eText);
    EXPECT_EQ((std::vector<std::string>{"alice", "bob", "carol", "dave"}), Names());
    sorter.Sort(false, CSortClass::eText);
    EXPECT_EQ((std::vector<std::string>{"dave", "carol", "bob", "alice"}), Names());
  }
  // Each row has its own item data again.
  const std::pair<const char*, DWORD_PTR> expected[] = {{"dave", 1003}, {"carol", 1000}, {"bob", 1002}, {"alice", 1001}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CString(expected[i].first), m_list.GetItemText(i, 0));
    EXPECT_EQ(expected[i].second, m_list.GetItemData(i));
  }

  // By the second column as numbers, with progress reports sent.
  CProgressWnd progress;
  ASSERT_TRUE(progress.Open("Progress", 100, 40, 400, 40));
  {
    CSortClass sorter(&m_list, 1, progress.m_hWnd, WM_APP + 7, true);
    sorter.Sort(true, CSortClass::eNumber);
  }
  EXPECT_EQ((std::vector<std::string>{"alice", "dave", "carol", "bob"}), Names());
  ASSERT_FALSE(progress.m_reports.empty());
  for (size_t i = 1; i < progress.m_reports.size(); ++i) EXPECT_GT(progress.m_reports[i], progress.m_reports[i - 1]);
}

TEST_F(SortListTest, AStopEventMakesEveryComparisonEqual) {
  const HANDLE hStop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  {
    CSortClass sorter(&m_list, 0, nullptr, 0, false, hStop);
    sorter.Sort(true, CSortClass::eText);
    // Whatever order the list chose, every row is still there.
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"alice", "bob", "carol", "dave"}), names);
  }
  CloseHandle(hStop);
  for (int i = 0; i < 4; ++i) EXPECT_GE(m_list.GetItemData(i), DWORD_PTR(1000));
}

}  // namespace
