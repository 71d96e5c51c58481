// The contact list window: rows painted with the rectangles the mouse
// tests, opening and selecting with clicks, the icon and number actions to
// the notify target, keys, the search box's filter, and a screenshot.
#include <gtest/gtest.h>

#include <string>

#include "kernel/contact.h"
#include "pages/active_call_list_ctrl.h"
#include "pages/contact_list_ctrl.h"
#include "pages/history_list_ctrl.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;
using pagestest::PostMouse;

CRect ToRect(const TListRect& rect) { return CRect(rect.left, rect.top, rect.right, rect.bottom); }
constexpr UINT kListId = 1407;

// Tests drive a real list window inside a recording frame: they post mouse and key messages, pump
// the queue, then check the model's rows, the frame's notifications and m_actions. The handler set
// in SetUp turns what the list sends to its notify target into short texts, so a whole exchange
// can be compared as a list of strings.
class ContactListWindow : public testing::Test {
 protected:
  typedef CContactListModel::TItem TItem;

  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Contact list", 300, 360));
    ASSERT_TRUE(m_list.Create(CRect(0, 0, 300, 360), &m_frame, kListId));
    // The message numbers do not rise with the arguments: WM_APP + 7 stands before + 5 and + 8.
    // The handler below depends on this wiring, with 7 for a rename, 5 for a dropped contact and 8
    // for a dropped group, so a change here has to be made there as well.
    m_list.SetNotifyTarget(m_frame.GetSafeHwnd(), WM_APP + 0, WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4,
                           WM_APP + 7, WM_APP + 5, WM_APP + 8);
    // wParam and lParam carry pointers whose types depend on the message. The handler copies their
    // contents into a string at once, so m_actions holds no pointer to the sender's data.
    m_frame.fnMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_APP + 7) {  // a group renamed
        // wParam points to the group's id and lParam to its new name, which gives "rename 1 Old
        // friends" for group 1.
        m_actions.push_back("rename " + std::to_string(*reinterpret_cast<const int32_t*>(wParam)) + " " +
                            reinterpret_cast<const CString*>(lParam)->Std());
        return;
      }
      if (message == WM_APP + 5 || message == WM_APP + 8) {  // drops: what, and the target group
        // A dropped contact arrives as a key with a user name, a dropped group as a bare id. The
        // message has to decide the cast, because both come through the same wParam.
        const std::string strWhat = message == WM_APP + 5
                                        ? reinterpret_cast<const TContactListKey*>(wParam)->strUserName.Std()
                                        : std::to_string(*reinterpret_cast<const int32_t*>(wParam));
        m_actions.push_back("drop " + strWhat + " to " + std::to_string(*reinterpret_cast<const int32_t*>(lParam)));
        return;
      }
      // The remaining messages carry the contact's key in lParam. wParam is either null or points
      // to a number text, so message WM_APP + 1 without a number becomes "1 ann" and WM_APP + 2
      // with one becomes "2 ann +4917222".
      const auto* pKey = reinterpret_cast<const TContactListKey*>(lParam);
      std::string strAction = std::to_string(message - WM_APP) + " " + pKey->strUserName.Std();
      if (wParam) strAction += " " + reinterpret_cast<const CString*>(wParam)->Std();
      m_actions.push_back(strAction);
    };
    CContactListModel& model = m_list.Model();
    // The first argument is the id of the parent group, 0 for the top level, and the second is the
    // group's own id, which SetItemGroup takes below.
    model.AddGroupItem(0, 1, "Friends", true);
    m_pAnn = model.AddContactItem("ann", eContactUser, "Ann", "", "", "", "");
    model.SetItemGroup(m_pAnn, 1);
    model.SetItemStatus(m_pAnn, eStatusOnline);
    model.SetItemOnline(m_pAnn, true);
    // The slots 0 to 2 get different numbers and types so that a test can tell from the recorded
    // number which slot was clicked.
    model.SetItemNumber(m_pAnn, 0, "+4930111", 2);
    model.SetItemNumber(m_pAnn, 1, "+4917222", 3);
    model.SetItemNumber(m_pAnn, 2, "+4940333", 5);
    m_pBob = model.AddContactItem("bob", eContactPhone, "Bob", "", "", "", "");
    model.SetItemSpeedDial(m_pBob, "7");
    model.AddGroupItem(0, 2, "Work", true);
    // Sorting puts the rows in the order Friends, Ann, Work, Bob, which the key and type-ahead
    // tests count on.
    model.SortItems(1);
    m_list.UpdateWindow();
    Pump();
  }
  HWND List() const { return m_list.GetSafeHwnd(); }
  // Asks the model for the row's present place. Opening or closing a row moves those below it, so
  // call this again after a change instead of keeping the result.
  CRect RectOf(const TItem* pItem) {
    const TListRect rect = m_list.Model().GetItemRect(pItem);
    return CRect(rect.left, rect.top, rect.right, rect.bottom);
  }
  // The click is handled in the first Pump, so its effects can be checked as soon as this returns.
  // The repaint comes afterwards because a click may open a row whose icons then need fresh
  // rectangles for the next click.
  void Click(int x, int y) {
    testkit::PostClick(List(), x, y);
    Pump();
    m_list.UpdateWindow();  // the rows' clickable rectangles come from painting
    Pump();
  }

  // Declared before m_list, so the list object is destroyed before the frame that is its parent.
  pagestest::CRecordingFrame m_frame;
  CContactListCtrl m_list;
  // Both point to rows created by the model and are not deleted here.
  TItem* m_pAnn = nullptr;
  TItem* m_pBob = nullptr;
  std::vector<std::string> m_actions;
};

TEST_F(ContactListWindow, HeaderClicksOpenAndCloseDetails) {
  // Taken while the row is closed. Its top stays valid for the later clicks, since opening Ann
  // changes nothing above her.
  const CRect rcAnn = RectOf(m_pAnn);
  ASSERT_EQ(18, rcAnn.Height());
  Click(60, rcAnn.top + 5);
  EXPECT_TRUE(m_pAnn->bSelected);
  EXPECT_TRUE(m_pAnn->bOpen);
  // The row grows from one line of 18 pixels to 80, which has room for Ann's three numbers.
  EXPECT_EQ(80, RectOf(m_pAnn).Height());
  // Below the header only selects.
  Click(60, rcAnn.top + 60);
  // The click at 60 pixels below the row's top is past the 18-pixel header but still within the
  // 80-pixel row, so it hits Ann without toggling her.
  EXPECT_TRUE(m_pAnn->bOpen);
  Click(60, rcAnn.top + 5);
  EXPECT_FALSE(m_pAnn->bOpen);
  // The parent heard each change as one notification of code 0.
  for (const auto& notification : m_frame.notifications) EXPECT_EQ(0u, notification.nCode);
  // At least three changes happened: Ann was selected, opened and closed again.
  EXPECT_GE(m_frame.notifications.size(), 3u);
}

TEST_F(ContactListWindow, IconsAndNumbersSendTheirActions) {
  Click(60, RectOf(m_pAnn).top + 5);  // open Ann's details
  ASSERT_FALSE(m_pAnn->rcChatIcon.IsEmpty());
  // Copied by value, because the later clicks repaint the list and the press-and-release check at
  // the end uses this place again.
  const TListRect chat = m_pAnn->rcChatIcon;
  Click(chat.left + 3, chat.top + 3);
  const TListRect number = m_pAnn->arcNumberText[1];
  ASSERT_FALSE(number.IsEmpty());
  Click(number.left + 2, number.top + 3);
  const TListRect icon = m_pAnn->arcNumberIcon[2];
  Click(icon.left + 2, icon.top + 3);
  // The part that was hit decides the message: the chat icon sends 1 without a number, the text of
  // slot 1 sends 2 and the icon of slot 2 sends 3, the last two with the number from their slot.
  EXPECT_EQ((std::vector<std::string>{"1 ann", "2 ann +4917222", "3 ann +4940333"}), m_actions);
  // Pressing on the icon and releasing beside it only selects.
  m_actions.clear();
  // Press and release are posted separately, because Click puts both at the same point. An action
  // needs the release on the icon as well.
  PostMouse(List(), WM_LBUTTONDOWN, MK_LBUTTON, chat.left + 3, chat.top + 3);
  PostMouse(List(), WM_LBUTTONUP, 0, 60, chat.top + 3);
  Pump();
  EXPECT_TRUE(m_actions.empty());
  EXPECT_TRUE(m_pAnn->bSelected);
}

TEST_F(ContactListWindow, KeysWalkTheRowsAndTheSearchBoxFilters) {
  m_list.SetFocus();
  testkit::PostKey(List(), VK_DOWN);  // Friends
  testkit::PostKey(List(), VK_DOWN);  // Ann
  Pump();
  EXPECT_TRUE(m_pAnn->bSelected);
  EXPECT_TRUE(m_pAnn->bOpen);  // moving onto a contact opens its details
  m_list.ShowSearchBox(true);
  Pump();
  // The focus is put on the list explicitly, so that the character below starts there and the
  // handover to the search box is what gets tested.
  m_list.SetFocus();
  m_list.PostMessage(WM_CHAR, 'b', 0);  // typing in the list moves into the search box
  Pump();
  EXPECT_EQ(CString("b"), m_list.Model().GetFilterText());
  // The list is flat as long as a filter is set, and clearing the filter further down brings the
  // tree back.
  EXPECT_TRUE(m_list.Model().IsFlatView());
  m_list.UpdateWindow();
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contact_list_filtered");
  // Sent to whichever window has the focus, not to the list, since typing has moved the focus away
  // from it.
  testkit::PostKey(::GetFocus(), VK_ESCAPE);
  Pump();
  EXPECT_EQ(CString(), m_list.Model().GetFilterText());
  EXPECT_FALSE(m_list.Model().IsFlatView());
}

TEST_F(ContactListWindow, DragAndDropNeverPutsAGroupInsideItself) {
  CContactListModel& model = m_list.Model();
  // Work (2) holds Projects (3), which holds Archive (4).
  TItem* pArchive = model.AddGroupItem(3, 4, "Archive", true);
  // Archive was added first, naming a group 3 that did not exist yet. Adding Projects under that
  // id takes Archive in, and the last check of this test relies on it.
  TItem* pProjects = model.AddGroupItem(2, 3, "Projects", true);
  TItem* pWork = nullptr;
  ASSERT_TRUE(model.FindGroupItem(2, pWork));
  model.SetItemGroup(pProjects, 2);
  model.SortItems(1);
  // The new groups have moved the rows, so the window is brought up to date before the drags aim
  // at them.
  m_list.UpdateWindow();
  Pump();
  const HWND hList = List();
  // The first move goes from 5 to 12 pixels below the row's top and so stays within the 18-pixel
  // source row, before the second move reaches the target. All four messages are queued before
  // Pump, so they are handled in this order as one gesture.
  auto drag = [&](const CRect& rcFrom, const CRect& rcTo) {
    PostMouse(hList, WM_LBUTTONDOWN, MK_LBUTTON, 60, rcFrom.top + 5);
    PostMouse(hList, WM_MOUSEMOVE, MK_LBUTTON, 60, rcFrom.top + 12);
    PostMouse(hList, WM_MOUSEMOVE, MK_LBUTTON, 60, rcTo.top + 5);
    PostMouse(hList, WM_LBUTTONUP, 0, 60, rcTo.top + 5);
    Pump();
  };
  // Work onto Archive, two levels below it: no drop.
  drag(RectOf(pWork), RectOf(pArchive));
  // Work is group 2, Projects 3 lies in it and Archive 4 in Projects, so this drop would have made
  // a loop. The release still has to end the drag, although nothing was sent.
  EXPECT_TRUE(m_actions.empty());
  EXPECT_FALSE(m_list.IsDragging());
  // Archive onto Work is fine, and so is a contact onto a group.
  drag(RectOf(pArchive), RectOf(pWork));
  drag(RectOf(m_pBob), RectOf(pProjects));
  // The first text comes from the group message, which carries an id, and the second from the
  // contact message, which carries a user name.
  EXPECT_EQ((std::vector<std::string>{"drop 4 to 2", "drop bob to 3"}), m_actions);
  // The control files nothing itself: the page does.
  EXPECT_EQ(pProjects, model.GetParentItem(pArchive));
}

TEST_F(ContactListWindow, TypingSelectsTheRowThatBeginsWithTheText) {
  m_list.SetFocus();
  // The search box is not shown in this test, so the characters go to the type-ahead and not into
  // the filter.
  m_list.PostMessage(WM_CHAR, 'b', 0);
  m_list.PostMessage(WM_CHAR, 'o', 0);  // "bo", or "o" alone after the keyboard delay: Bob either way
  Pump();
  EXPECT_TRUE(m_pBob->bSelected);
  // Selecting by typing opens the contact's details, just as walking onto it with the arrow keys
  // does.
  EXPECT_TRUE(m_pBob->bOpen);
  EXPECT_FALSE(m_pAnn->bSelected);
}

TEST_F(ContactListWindow, GroupRenameInPlace) {
  TItem* pFriends = nullptr;
  ASSERT_TRUE(m_list.Model().FindGroupItem(1, pFriends));
  m_list.Model().SelectItem(pFriends, true, true);
  m_list.SetFocus();
  testkit::PostKey(List(), VK_F2);
  Pump();
  // The editor is a child window of the list, found by its control id. The same handle is used for
  // the second edit, so ending the first one must hide the window and not destroy it.
  HWND hEditor = ::GetDlgItem(List(), 1448);
  ASSERT_TRUE(::IsWindowVisible(hEditor));
  EXPECT_EQ(hEditor, ::GetFocus());
  ::SetWindowTextA(hEditor, "Old friends");
  testkit::PostKey(hEditor, VK_ESCAPE);  // cancels
  Pump();
  EXPECT_FALSE(::IsWindowVisible(hEditor));
  // Escape drops the typed text, so no rename message may have reached the frame.
  EXPECT_TRUE(m_actions.empty());
  testkit::PostKey(List(), VK_F2);
  Pump();
  ::SetWindowTextA(hEditor, "Old friends");
  testkit::PostKey(hEditor, VK_RETURN);
  Pump();
  EXPECT_EQ(std::vector<std::string>{"rename 1 Old friends"}, m_actions);
  EXPECT_FALSE(pFriends->bEditing);
}

TEST_F(ContactListWindow, DoubleClickTellsTheParent) {
  // Forgets what SetUp and the window's creation may have reported, so that the checks below see
  // just the double click.
  m_frame.notifications.clear();
  PostMouse(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, 60, RectOf(m_pBob).top + 5);
  Pump();
  ASSERT_FALSE(m_frame.notifications.empty());
  // Only the last notification is compared, which leaves room for others, such as a selection
  // change, before it.
  EXPECT_EQ(UINT(NM_DBLCLK), m_frame.notifications.back().nCode);
}

// Pixels of the box that the test accepts, as the window shows them.
template <typename TAccept>
int CountPixels(HWND hWnd, const CRect& rcBox, TAccept accept) {
  // RDW_UPDATENOW paints before the call returns, so the pixels read below already show a change
  // just made in the model.
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC hDC = GetDC(hWnd);
  int nCount = 0;
  // The right and bottom edges are left out, as in any Windows rectangle.
  for (int y = rcBox.top; y < rcBox.bottom; ++y)
    for (int x = rcBox.left; x < rcBox.right; ++x) {
      // For a point outside the clipping region GetPixel returns CLR_INVALID, which splits into
      // 255, 255, 255. None of the colour tests below accepts that, so such points are not
      // counted.
      const COLORREF cr = GetPixel(hDC, x, y);
      nCount += accept(GetRValue(cr), GetGValue(cr), GetBValue(cr)) ? 1 : 0;
    }
  ReleaseDC(hWnd, hDC);
  return nCount;
}

// The ranges allow for shading but do not overlap where colours are close. With red above 220 and
// blue below 100, a green value under 100 counts as Red, 101 to 159 as Orange and above 170 as
// Yellow.
bool Yellow(int r, int g, int b) { return r > 220 && g > 170 && b < 120; }
bool Red(int r, int g, int b) { return r > 170 && g < 100 && b < 100; }
bool Green(int r, int g, int b) { return g > 170 && r < 150 && b < 150; }
bool Grey(int r, int g, int b) { return r > 110 && r < 170 && g > 110 && g < 170 && b > 120 && b < 180; }
bool Orange(int r, int g, int b) { return r > 220 && g > 100 && g < 160 && b < 100; }
bool LightBlue(int r, int g, int b) { return b > 220 && g > 160 && r < 160; }
bool Brown(int r, int g, int b) { return r > 100 && r < 150 && g > 80 && g < 120 && b < 90; }

// The rows' pictures: a user's face with the badge of the status, a
// telephone-number contact's green face, the group's arrow (orange under
// the mouse), and before each number of an open contact the globe and the
// icon of the number's type.
TEST_F(ContactListWindow, RowsShowTheirFacesBadgesArrowsAndNumberIcons) {
  CContactListModel& model = m_list.Model();
  model.SetItemStatus(m_pAnn, eStatusBusy);
  // Covers the left 60 pixels of the row's first line, so the details of an open contact do not
  // add to the count. The row is looked up again on each call.
  auto iconBox = [this](const TItem* pItem) {
    const CRect rcRow = RectOf(pItem);
    return CRect(rcRow.left, rcRow.top, rcRow.left + 60, rcRow.top + CContactListModel::kLineHeight);
  };
  EXPECT_GT(CountPixels(List(), iconBox(m_pAnn), Yellow), 30) << "no face for the busy user";
  EXPECT_GT(CountPixels(List(), iconBox(m_pAnn), Red), 8) << "no busy badge";
  model.SetItemStatus(m_pAnn, eStatusOnline);
  // Zero is expected here, not merely fewer: one red pixel left over would mean that the picture
  // does not follow the status.
  EXPECT_EQ(0, CountPixels(List(), iconBox(m_pAnn), Red)) << "the busy badge stays";
  EXPECT_GT(CountPixels(List(), iconBox(m_pBob), Green), 30) << "no face for the number";

  // Groups are sorted before contacts, and Friends before Work, so the first top-level row is
  // Friends.
  TItem* pFriends = model.GetTopLevel().front();
  EXPECT_GT(CountPixels(List(), iconBox(pFriends), Grey), 10) << "no arrow";
  EXPECT_EQ(0, CountPixels(List(), iconBox(pFriends), Orange));
  const CRect rcFriends = RectOf(pFriends);
  // The message alone puts the mouse over the row at 40, 8, and the real cursor stays where it is.
  PostMessageA(List(), WM_MOUSEMOVE, 0, MAKELPARAM(rcFriends.left + 40, rcFriends.top + 8));
  Pump();
  EXPECT_GT(CountPixels(List(), iconBox(pFriends), Orange), 10) << "the arrow does not light up";

  model.ExpandItem(m_pAnn, false, true, true);
  // Painting the opened row fills arcNumberIcon, which is read next.
  m_list.UpdateWindow();
  const CRect rcHome = ToRect(m_pAnn->arcNumberIcon[0]);
  ASSERT_FALSE(rcHome.IsRectEmpty());
  // Room for two pictures of 16 pixels side by side, the globe and the type's icon.
  const CRect rcIcons(rcHome.left, rcHome.top, rcHome.left + 32, rcHome.top + 16);
  EXPECT_GT(CountPixels(List(), rcIcons, LightBlue), 30) << "no globe before the number";
  EXPECT_GT(CountPixels(List(), rcIcons, Brown), 4) << "no house for the home number";
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contact_list_icons");
}

TEST_F(ContactListWindow, ScreenshotWithMostUsedEntries) {
  CContactListModel& model = m_list.Model();
  // The group comes first, since the entry added next belongs in it.
  model.CreateMostUsedGroup();
  TItem* pEntry = model.AddMostUsedItem("+4930555", 0);
  model.UpdateMostUsedItem(pEntry, "+4930555", 0, 1700000000, 3, 1700000100, 2, "", 0);
  model.ExpandItem(m_pAnn, false, true, true);
  model.SelectItem(m_pBob, true, true);
  m_list.UpdateWindow();
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contact_list");
}

// The windows are made but never created on screen, as only their classes matter. A null result
// would fail too, because dynamic_cast of null gives null. The caller owns what it gets, and an
// element type without a list, here 9, yields null.
TEST(PageListMaker, MakesTheListOfEachElementType) {
  std::unique_ptr<CWnd> pContacts(MakePageListWindow(6));
  std::unique_ptr<CWnd> pHistory(MakePageListWindow(8));
  EXPECT_NE(nullptr, dynamic_cast<CContactListCtrl*>(pContacts.get()));
  std::unique_ptr<CWnd> pCalls(MakePageListWindow(7));
  EXPECT_NE(nullptr, dynamic_cast<CHistoryListCtrl*>(pHistory.get()));
  EXPECT_NE(nullptr, dynamic_cast<CActiveCallListCtrl*>(pCalls.get()));
  EXPECT_EQ(nullptr, MakePageListWindow(9));
}

}  // namespace
