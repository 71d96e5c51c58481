/*
 * Checks the contact list's model without a window: rows are added, filed, sorted, filtered,
 * selected and removed, and the results are read back as names, pointers, heights and pixel
 * positions. Most tests build a small tree through the fixture's Contact and AddGroupItem, change
 * it, and compare the walk that Rows returns, where plus signs show the depth. What the model
 * tells its view is checked through the recording view, which also shows the order of the changes.
 * The order in which rows are added matters, since a new row has its place by arrival until the
 * next sort.
 */
#include <gtest/gtest.h>

#include "kernel/contact.h"
#include "pages/tests/contact_list_fixture.h"

namespace {

// Lists of this type stand in extra parentheses inside the EXPECT macros, because the preprocessor
// would otherwise split them at their commas.
typedef std::vector<std::string> Names;

class ContactList : public ContactListFixture, public testing::Test {};

TEST_F(ContactList, EmptyListHasNoRowsAndNoScrollRange) {
  EXPECT_EQ(0, m_model.GetScrollMaximum());
  EXPECT_EQ(nullptr, m_model.GetNextItem(nullptr, false));
  EXPECT_EQ(nullptr, m_model.GetPrevItem(nullptr, false));
  EXPECT_EQ(nullptr, m_model.HitTest(10, 10));
  // The text starts with a semicolon and has one after each id, so no open group gives ";" and the
  // groups 5 and 7 give ";5;7;".
  EXPECT_EQ(CString(";"), m_model.GetOpenGroupsText());
}

TEST_F(ContactList, GroupAddedLaterAdoptsItsContactsAndSubgroups) {
  TItem* pAnn = Contact("ann", 1, "Ann", 5);  // group 5 does not exist yet: stays at the top
  Contact("bob", 1, "Bob");
  TItem* pInner = m_model.AddGroupItem(5, 7, "Inner", true);
  TItem* pOuter = m_model.AddGroupItem(0, 5, "Outer", true);
  ASSERT_NE(nullptr, pOuter);
  // An id can be used once: adding group 5 again returns null and leaves the first one in place.
  EXPECT_EQ(nullptr, m_model.AddGroupItem(0, 5, "Again", true));
  EXPECT_EQ((Names{"Bob", "Outer", "+Ann", "+Inner"}), Rows());
  EXPECT_EQ(pOuter, m_model.GetParentItem(pAnn));
  EXPECT_EQ(pOuter, m_model.GetParentItem(pInner));
  // A contact filed later goes to the front of its group until the next sort.
  Contact("cid", 1, "Cid", 5);
  EXPECT_EQ((Names{"Bob", "Outer", "+Cid", "+Ann", "+Inner"}), Rows());
  m_model.SortItems(1);
  // Sorting moves groups in front of contacts on each level, so Inner passes Ann and Cid, and
  // Outer passes Bob.
  EXPECT_EQ((Names{"Outer", "+Inner", "+Ann", "+Cid", "Bob"}), Rows());
  EXPECT_EQ(CString(";5;7;"), m_model.GetOpenGroupsText());
  int nTotal = 0, nOnline = 0;
  // The return value is not the number of contacts: it is 3 here, while nTotal counts just Ann and
  // Cid.
  EXPECT_EQ(3, m_model.CountGroupContacts(pOuter, &nTotal, &nOnline));
  EXPECT_EQ(2, nTotal);
  EXPECT_EQ(0, nOnline);
}

TEST_F(ContactList, RowHeights) {
  TItem* pGroup = m_model.AddGroupItem(0, 3, "Group", true);
  EXPECT_EQ(36, pGroup->GetHeight());  // the second line holds a hint
  TItem* pAnn = Contact("ann", 1, "Ann", 3);
  EXPECT_EQ(18, pGroup->GetHeight());
  EXPECT_EQ(18, pAnn->GetHeight());
  pAnn->bOpen = true;
  // Up to six numbers fit into the basic 80 pixels, and each further pair, even a half-filled one,
  // adds 20. Nine numbers are three too many and need two more lines, so 80 + 2 * 20 = 120.
  struct {
    int nNumbers;
    int nHeight;
  } const cases[] = {{0, 80}, {6, 80}, {7, 100}, {8, 100}, {9, 120}, {10, 120}};
  for (const auto& c : cases) {
    // Writes all slots, so nothing is left from the case before. The height follows although the
    // data is changed directly, without a call to the model.
    for (int i = 0; i < kContactListNumbers; ++i) pAnn->pData->astrNumbers[i] = i < c.nNumbers ? "+4930123" : "";
    EXPECT_EQ(c.nHeight, pAnn->GetHeight()) << c.nNumbers << " numbers";
  }
  pAnn->bVisible = false;
  // Being hidden outweighs being open.
  EXPECT_EQ(0, pAnn->GetHeight());
  // Closed groups give their rows no height.
  pAnn->bVisible = true;
  m_model.CollapseItem(pGroup, false);
  // The open contact inside no longer counts, which leaves the group's own 18 pixels.
  EXPECT_EQ(18, m_model.GetTotalHeight());
}

TEST_F(ContactList, ScrollRangeFollowsTheListHeight) {
  m_model.SetClientRect(TListRect(0, 0, 200, 100));
  for (int i = 0; i < 5; ++i) Contact(("c" + std::to_string(i)).c_str());
  EXPECT_EQ(0, m_model.GetScrollMaximum());  // 90 pixels of rows
  Contact("c5");
  Contact("c6");
  // Seven rows of 18 pixels make 126, and the maximum is the last pixel, 125, not 126 - 100. This
  // is the form a Windows scroll bar takes together with a page size.
  EXPECT_EQ(125, m_model.GetScrollMaximum());  // 126 pixels
  // The search box takes 25 pixels off the list.
  m_model.SetSearchBoxShown(true);
  EXPECT_EQ(75, m_model.GetListRect().Height());
  m_model.SetScrollPos(18);
  // The point at 26 lies one pixel below the 25-pixel search box. With 18 pixels scrolled away it
  // is pixel 26 - 25 + 18 = 19 of the rows, and the second row covers 18 to 35.
  EXPECT_EQ("c1", Name(m_model.HitTest(5, 26)));
}

TEST_F(ContactList, SortMethodOnePutsNumbersThenOnlineUsersFirst) {
  TItem* pOnline = Contact("zed", eContactUser, "Zed");
  m_model.SetItemStatus(pOnline, eStatusOnline);
  Contact("amy", eContactUser, "Amy");
  Contact("yves", eContactPhone, "Yves");
  Contact("bea", eContactPhone, "bea");
  m_model.AddGroupItem(0, 2, "Work", true);
  m_model.AddGroupItem(0, 1, "family", true);
  m_model.SortItems(1);
  // Names are compared without regard to case, or "Work" would come before "family". Method 0,
  // below, keeps the groups first but sorts the contacts by name alone.
  EXPECT_EQ((Names{"family", "Work", "bea", "Yves", "Zed", "Amy"}), Rows());
  m_model.SortItems(0);
  EXPECT_EQ((Names{"family", "Work", "Amy", "bea", "Yves", "Zed"}), Rows());
}

TEST_F(ContactList, FilterShowsMatchingContactsAsAFlatList) {
  m_model.AddGroupItem(0, 1, "Friends", true);
  Contact("joanna", 1, "Jo", 1);
  Contact("max", 1, "Hannah");
  TItem* pNumber = Contact("carl", 2, "Carl");
  m_model.SetItemNumber(pNumber, 0, "+31 ANN 77", 3);
  Contact("zoe", 1, "Zoe");
  m_model.CreateMostUsedGroup();
  m_model.AddMostUsedItem("+4930", 0);
  m_model.SelectItem(pNumber, false, false);
  // The text is looked for anywhere in several fields, ignoring case: it is in Jo's user name
  // "joanna", in the display name "Hannah" and in Carl's number "+31 ANN 77".
  m_model.SetFilterText("aNn");
  EXPECT_TRUE(m_model.IsFlatView());
  EXPECT_FALSE(pNumber->bSelected);  // the switch to the flat list clears the selection
  EXPECT_EQ((Names{"Carl", "Hannah", "Jo"}), Rows());
  EXPECT_EQ(20, m_model.GetListRect().top);  // the filter strip
  m_model.SetFilterText("");
  // In "++4930" the first plus is the depth and the second belongs to the number.
  EXPECT_EQ((Names{"Most used contacts", "++4930", "Friends", "+Jo", "Carl", "Hannah", "Zoe"}), Rows());
}

TEST_F(ContactList, OpeningDetailsClosesOtherDetailsButNoGroup) {
  TItem* pGroup = m_model.AddGroupItem(0, 1, "G", true);
  TItem* pAnn = Contact("ann", 1, "Ann", 1);
  TItem* pBob = Contact("bob", 1, "Bob");
  m_model.ExpandItem(pAnn, false, true, false);
  m_model.ExpandItem(pBob, false, true, false);
  EXPECT_TRUE(pBob->bOpen);
  EXPECT_FALSE(pAnn->bOpen);
  EXPECT_TRUE(pGroup->bOpen);
  // Opening Bob closes Ann in the same walk. Ann's row comes before his, so her note does too.
  EXPECT_EQ((std::vector<std::string>{"opened Ann", "closed Ann", "opened Bob"}), m_view.notes);  // walk order
  // A group is only opened when groups are allowed.
  m_model.CollapseItem(pGroup, false);
  // The second argument is what allows groups. Without it the call leaves the closed group as it
  // is.
  m_model.ExpandItem(pGroup, false, true, false);
  EXPECT_FALSE(pGroup->bOpen);
  m_model.ExpandItem(nullptr, true, true, false);  // closes every detail
  EXPECT_FALSE(pBob->bOpen);
}

TEST_F(ContactList, DisplayOrderWrapsAtTheBottomOnly) {
  TItem* pGroup = m_model.AddGroupItem(0, 1, "G", true);
  TItem* pAnn = Contact("ann", 1, "Ann", 1);
  TItem* pBob = Contact("bob", 1, "Bob", 1);
  TItem* pCid = Contact("cid", 1, "Cid");
  m_model.SortItems(0);
  // G, Ann, Bob, Cid
  EXPECT_EQ(pAnn, m_model.GetNextItem(pGroup, false));
  // With true the step stays on the same level and passes over the contents of the group.
  EXPECT_EQ(pCid, m_model.GetNextItem(pGroup, true));
  EXPECT_EQ(pCid, m_model.GetNextItem(pBob, false));
  EXPECT_EQ(pGroup, m_model.GetNextItem(pCid, false));  // wraps
  EXPECT_EQ(pBob, m_model.GetPrevItem(pCid, false));
  EXPECT_EQ(pGroup, m_model.GetPrevItem(pCid, true));
  EXPECT_EQ(pGroup, m_model.GetPrevItem(pAnn, false));
  EXPECT_EQ(nullptr, m_model.GetPrevItem(pGroup, false));  // no wrap at the top
  // Starting from null gives the last row, whereas going back from the first row gives null.
  EXPECT_EQ(pCid, m_model.GetPrevItem(nullptr, false));
  // The flat list skips hidden rows and ends at both ends.
  m_model.SetFilterText("i");
  // The filter "i" leaves just Cid, so he is both the first and the last row.
  EXPECT_EQ(pCid, m_model.GetNextItem(nullptr, false));
  EXPECT_EQ(nullptr, m_model.GetNextItem(pCid, false));
}

TEST_F(ContactList, SelectionNotifiesEachChange) {
  TItem* pAnn = Contact("ann", 1, "Ann");
  TItem* pBob = Contact("bob", 1, "Bob");
  m_model.SelectItem(pAnn, true, false);
  m_model.SelectItem(pAnn, false, false);  // already selected: nothing
  m_model.SelectItem(pBob, false, false);
  m_model.SetFocusItem(pBob, false);
  EXPECT_EQ(2, m_model.GetSelectedCount());
  EXPECT_EQ(pAnn, m_model.GetFirstSelectedItem());
  EXPECT_EQ(pBob, m_model.GetNextSelectedItem(pAnn));
  EXPECT_EQ(nullptr, m_model.GetNextSelectedItem(pBob));
  EXPECT_EQ(pBob, m_model.GetFocusItem());
  // The second argument clears the whole selection first, including the row that is to be
  // selected. That is why Ann is reported as deselected and then selected again, and Bob loses the
  // focus along with his selection.
  m_model.SelectItem(pAnn, true, false);
  EXPECT_EQ((std::vector<std::string>{"selected Ann", "selected Bob", "deselected Ann", "deselected Bob",
                                      "selected Ann"}),
            m_view.notes);
  EXPECT_EQ(nullptr, m_model.GetFocusItem());
}

TEST_F(ContactList, GroupsCannotBeFiledIntoThemselves) {
  TItem* pInnermost = m_model.AddGroupItem(2, 3, "Innermost", true);
  TItem* pInner = m_model.AddGroupItem(1, 2, "Inner", true);
  TItem* pOuter = m_model.AddGroupItem(0, 1, "Outer", true);
  ASSERT_EQ(pOuter, m_model.GetParentItem(pInner));
  ASSERT_EQ(pInner, m_model.GetParentItem(pInnermost));
  // A group is refused as its own parent and so are the groups inside it, at whatever depth. Such
  // a filing would close a loop that no longer hangs on the top level. The refusal returns false
  // and leaves the tree unchanged.
  EXPECT_FALSE(m_model.SetItemGroup(pOuter, 1));
  EXPECT_FALSE(m_model.SetItemGroup(pOuter, 3));
  EXPECT_FALSE(m_model.SetItemGroup(pInner, 3));
  EXPECT_TRUE(CContactListModel::IsInside(pInnermost, pOuter));
  EXPECT_FALSE(CContactListModel::IsInside(pOuter, pInnermost));
  EXPECT_EQ((Names{"Outer", "+Inner", "++Innermost"}), Rows());
  // Moving down the tree the other way is fine.
  EXPECT_TRUE(m_model.SetItemGroup(pInnermost, 1));
  // A row filed anew goes to the front of its group, hence Innermost before Inner.
  EXPECT_EQ((Names{"Outer", "+Innermost", "+Inner"}), Rows());
}

TEST_F(ContactList, RemovingAGroupTakesItsRowsAndTheirSharedData) {
  TItem* pGroup = m_model.AddGroupItem(0, 1, "G", true);
  TItem* pAnn = Contact("Ann", 1, "Ann", 1);
  m_model.CreateMostUsedGroup();
  TItem* pEntry = m_model.AddMostUsedItem("ann", 1);
  // Names user "ANN" of type 1 as the contact behind the entry. Case does not matter, so it is
  // tied to the row of "Ann", and both rows then share one data record that lists them in its
  // rows.
  m_model.UpdateMostUsedItem(pEntry, "ann", 1, 0, 2, 0, 0, "ANN", 1);
  EXPECT_EQ(pAnn->pData, pEntry->pData);
  EXPECT_EQ(2u, pAnn->pData->rows.size());
  TItem* pFound = nullptr;
  EXPECT_TRUE(m_model.FindContactItem("aNN", 1, pFound));
  // The name matches but the type does not, and both are needed.
  EXPECT_FALSE(m_model.FindContactItem("ann", 2, pFound));
  m_model.RemoveItem(pGroup);
  EXPECT_FALSE(m_model.FindContactItem("ann", 1, pFound));
  // The shared record lives on with the entry as its one remaining row. Removing the contact must
  // not take the data away from it.
  EXPECT_EQ(1u, pEntry->pData->rows.size());
  // The view is told of the contents before the group itself. The pointers are only compared,
  // since the rows have been removed.
  EXPECT_EQ((std::vector<const TContactListItem*>{pAnn, pGroup}), m_view.forgotten);
  m_model.RemoveAllItems();
  EXPECT_EQ(nullptr, m_model.GetMostUsedGroup());
  EXPECT_TRUE(m_model.GetFlatList().empty());
  EXPECT_EQ(1, m_view.nEndEdits);
}

TEST_F(ContactList, NumbersAndFlagsRepaintOnlyOnChange) {
  TItem* pAnn = Contact("ann", 1, "Ann");
  m_view.repainted.clear();
  m_model.SetItemNumber(pAnn, 2, "+4917012", 3);
  EXPECT_TRUE(pAnn->pData->bHasMobile);
  EXPECT_FALSE(pAnn->pData->bHasPhone);
  m_model.SetItemNumber(pAnn, 2, "+4917012", 3);
  m_model.SetItemStatus(pAnn, 1);  // unchanged
  // Of the three calls only the first changed something, so there is one repaint.
  EXPECT_EQ(1u, m_view.repainted.size());
  m_model.SetItemNumber(pAnn, 0, "+4930", 5);
  EXPECT_TRUE(pAnn->pData->bHasPhone);
  // With -1 no slot is named, and the result is the number in slot 0, not the mobile number in
  // slot 2.
  EXPECT_EQ(CString("+4930"), m_model.GetItemNumber(pAnn, -1));
  EXPECT_EQ(CString("+4917012"), m_model.GetItemNumber(pAnn, 2));
  EXPECT_EQ(CString(), m_model.GetItemNumber(pAnn, 10));
  // Clearing a number never clears the flags it set.
  m_model.SetItemNumber(pAnn, 2, "", 3);
  EXPECT_TRUE(pAnn->pData->bHasMobile);
}

TEST_F(ContactList, TypeAheadStepsThroughMatchingNamesAndWraps) {
  TItem* pMax = Contact("max", 1, "Max");
  TItem* pMia = Contact("mia", 1, "mia");
  Contact("ann", 1, "Ann");
  TItem* pMarc = Contact("marc", 1, "Marc");
  m_model.SortItems(0);  // Ann, Marc, Max, mia
  // Without a start row the search begins at the top. With one it begins behind that row.
  EXPECT_EQ(pMarc, m_model.FindItemByPrefix("m", nullptr));
  EXPECT_EQ(pMax, m_model.FindItemByPrefix("m", pMarc));
  EXPECT_EQ(pMia, m_model.FindItemByPrefix("M", pMax));
  EXPECT_EQ(pMarc, m_model.FindItemByPrefix("m", pMia));  // from the top again
  // "Marc" also begins with "ma", but as the start row it is passed over in favour of Max.
  EXPECT_EQ(pMax, m_model.FindItemByPrefix("ma", pMarc));
  EXPECT_EQ(nullptr, m_model.FindItemByPrefix("marc", pMarc));  // never the start row itself
  EXPECT_EQ(nullptr, m_model.FindItemByPrefix("z", nullptr));
}

TEST_F(ContactList, EchoContactKeepsItsUserNameAsFirstLine) {
  TItem* pEcho = m_model.AddContactItem("Echo123", 1, "Echo", "Test", "Middle", "Last", "Company");
  EXPECT_EQ(CString("Echo123"), m_model.GetItemNameLine(pEcho, 1));
  EXPECT_EQ(CString(), m_model.GetItemNameLine(pEcho, 2));
  EXPECT_EQ(CString("Company"), m_model.GetItemNameLine(pEcho, 4));
  TItem* pPlain = m_model.AddContactItem("plain", 1, "Plain", "", "", "", "");
  EXPECT_EQ(CString("plain"), m_model.GetItemNameLine(pPlain, 1));  // no name lines: the user name
}

}  // namespace
