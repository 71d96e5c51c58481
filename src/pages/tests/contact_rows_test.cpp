/*
 * Builds contacts, groups and most-used entries by hand, pushes them through the functions that
 * turn them into list rows, and checks what the list model then holds. The Apply functions write
 * into the fixture's m_model and hand back the row's item; the tests use that pointer, bAdded and
 * Rows() to tell a new row from a refreshed one. gtest makes a new fixture object for each test,
 * so rows carry over from call to call within a test but not between tests. The icon test at the
 * end needs no model: it fills one item's data and asks for its face and badge.
 */
#include <gtest/gtest.h>

#include "kernel/contact.h"
#include "pages/contact_rows.h"
#include "pages/tests/contact_list_fixture.h"

namespace {

typedef std::vector<std::string> Names;

class ContactRows : public ContactListFixture, public testing::Test {
 protected:
  // nGroups is a bit mask in which bit n stands for group n: the default 1 files the contact under
  // group 0, while 0 sets no group bit at all.
  static CContact Make(const char* pszUser, EContactKind eKind, uint64_t nGroups = 1) {
    CContact contact;
    contact.m_strUserName = pszUser;
    contact.m_eKind = eKind;
    contact.m_nGroupId = nGroups;
    return contact;
  }
};

TEST_F(ContactRows, FiledUnderTheLowestGroupAndNamed) {
  ApplyGroupRow(m_model, 0, 2, "Two", ";2;5;", nullptr);
  ApplyGroupRow(m_model, 0, 5, "Five", ";2;5;", nullptr);
  // Bits 2 and 5 make the mask 4 + 32 = 36. The lowest set bit decides, so Ann gets a single row
  // between "Two" and "Five" instead of one under each group.
  CContact ann = Make("ann", eContactUser, (uint64_t(1) << 2) | (uint64_t(1) << 5));
  ann.m_strFirstName = "Ann";
  ann.m_strLastName = "Lee";
  bool bAdded = false;
  TItem* pAnn = ApplyContactRow(m_model, ann, nullptr, "7", &bAdded);
  EXPECT_TRUE(bAdded);
  EXPECT_EQ((Names{"Two", "+Ann Lee", "Five"}), Rows());
  EXPECT_EQ(CString("Ann"), m_model.GetItemNameLine(pAnn, 1));
  EXPECT_EQ(CString("Lee"), m_model.GetItemNameLine(pAnn, 3));
  // A user with only a display name is shown and sorted by it; with
  // neither, by the user name.
  CContact bob = Make("bob", eContactUser, 0);
  bob.m_strDisplayName = "Bobby";
  EXPECT_EQ(CString("Bobby"), ContactRowDisplayName(bob));
  EXPECT_EQ(CString("cid"), ContactRowDisplayName(Make("cid", eContactUser)));
  // Refreshed, not added again.
  ApplyContactRow(m_model, ann, nullptr, "7", &bAdded);
  EXPECT_FALSE(bAdded);
  // Two groups and one contact; a second row for Ann would make it 4.
  EXPECT_EQ(3u, Rows(false).size());
}

TEST_F(ContactRows, RenameMovesTheRow) {
  ApplyContactRow(m_model, Make("old", eContactUser, 0), nullptr, "", nullptr);
  const CString strOld = "old";
  bool bAdded = true;
  // The old name is the key that finds the existing row, which then takes the new name. The count
  // therefore stays at 1, with no "old" row left beside "new".
  TItem* pItem = ApplyContactRow(m_model, Make("new", eContactUser, 0), &strOld, "", &bAdded);
  EXPECT_FALSE(bAdded);
  EXPECT_EQ(CString("new"), m_model.GetItemUserName(pItem));
  EXPECT_EQ(1u, Rows(false).size());
  // The same old and new name is no rename.
  const CString strSame = "new";
  ApplyContactRow(m_model, Make("new", eContactUser, 0), &strSame, "", &bAdded);
  EXPECT_FALSE(bAdded);
}

TEST_F(ContactRows, NumbersStateAndTheEchoContact) {
  CContact phone = Make("p1", eContactPhone, 0);
  phone.m_strCompany = "Acme";
  phone.m_astrNumbers[0] = "+4930";
  phone.m_anNumberTypes[0] = 2;  // office
  phone.m_astrNumbers[1] = "+49170";
  phone.m_anNumberTypes[1] = 3;  // mobile
  phone.m_eStatus = EUserStatus(8);  // online through SIP: no chat icon
  TItem* pPhone = ApplyContactRow(m_model, phone, nullptr, "", nullptr);
  EXPECT_EQ(CString("+4930"), m_model.GetItemNumberAt(pPhone, 0));
  EXPECT_EQ(CString("Acme"), m_model.GetItemNameLine(pPhone, 4));
  EXPECT_FALSE(pPhone->pData->bOnline);
  CContact echo = Make("Echo123", eContactUser, 0);
  echo.m_strFirstName = "Sound";
  echo.m_eStatus = eStatusOnline;
  TItem* pEcho = ApplyContactRow(m_model, echo, nullptr, "9", nullptr);
  EXPECT_EQ(CString(""), m_model.GetItemNameLine(pEcho, 2));
  EXPECT_TRUE(pEcho->pData->bOnline);
  // The echo contact is dialled in capitals, not as its user name is stored.
  EXPECT_EQ(CString("ECHO123"), ContactDialText(echo));
  const struct {
    uint32_t nType;
    // Number types 1 to 5 each map to a row type of their own, in a different order: 2 (office)
    // becomes 5. The values just outside the range, 0 and 6, give -1.
    int32_t nRow;
  } types[] = {{1, 2}, {2, 5}, {3, 3}, {4, 4}, {5, 1}, {0, -1}, {6, -1}};
  for (const auto& t : types) EXPECT_EQ(t.nRow, RowNumberType(t.nType)) << t.nType;
  EXPECT_TRUE(IsGroupOpenInText(";0;5;", 5));
  // An id has to match between its semicolons: ";0;15;" contains "5;" but not ";5;", so group 5
  // counts as closed.
  EXPECT_FALSE(IsGroupOpenInText(";0;15;", 5));
}

TEST_F(ContactRows, MostUsedEntriesFollowTheirContacts) {
  m_model.CreateMostUsedGroup();
  const int32_t nGermany = 276;
  TMostUsedEntry entry;
  entry.nUseCount = 4;
  entry.nSmsUseCount = 1;
  // A number of no contact gets a row of its own; a second use refreshes it.
  bool bAdded = false;
  TItem* pNumber = ApplyMostUsedRow(m_model, "+4930123", 0, entry, nGermany, TMostUsedOwner(), &bAdded);
  ASSERT_NE(nullptr, pNumber);
  EXPECT_TRUE(bAdded);
  entry.nUseCount = 5;
  EXPECT_EQ(pNumber, ApplyMostUsedRow(m_model, "+4930123", 0, entry, nGermany, TMostUsedOwner(), &bAdded));
  EXPECT_FALSE(bAdded);
  EXPECT_EQ(5u, pNumber->pData->nCallCount);
  EXPECT_EQ(CString("+4930123"), m_model.GetItemDisplayName(pNumber));
  // A user's entry shows only while the contact exists, and then with the
  // contact's row content.
  CContact ann = Make("ann", eContactUser, 0);
  ann.m_strFirstName = "Ann";
  ApplyContactRow(m_model, ann, nullptr, "", nullptr);
  TMostUsedOwner owner;
  // Ann's own row is already in the model, yet the entry is refused: what counts is the owner
  // passed in, which so far says that no contact was found.
  EXPECT_EQ(nullptr, ApplyMostUsedRow(m_model, "ann", 1, entry, nGermany, owner, &bAdded));
  EXPECT_FALSE(bAdded);
  owner.bFound = true;
  owner.strUserName = "ann";
  owner.nKind = eContactUser;
  TItem* pAnn = ApplyMostUsedRow(m_model, "ann", 1, entry, nGermany, owner, &bAdded);
  ASSERT_NE(nullptr, pAnn);
  EXPECT_TRUE(bAdded);
  EXPECT_EQ(CString("Ann"), m_model.GetItemNameLine(pAnn, 1));
  EXPECT_EQ(pAnn, ApplyMostUsedRow(m_model, "ann", 1, entry, nGermany, owner, &bAdded));
  EXPECT_FALSE(bAdded);
  // A number that turns out to be a contact's joins the contact's row.
  CContact bob = Make("bob", eContactPhone, 0);
  bob.m_strFirstName = "Bob";
  bob.m_astrNumbers[0] = "+4930123";
  ApplyContactRow(m_model, bob, nullptr, "", nullptr);
  TMostUsedOwner bobOwner;
  bobOwner.bFound = true;
  bobOwner.strUserName = "bob";
  bobOwner.nKind = eContactPhone;
  // The destination is the one the first entry was made for. Getting pNumber back shows that the
  // row is taken over in place and its name lines refilled from Bob's row.
  EXPECT_EQ(pNumber, ApplyMostUsedRow(m_model, "+4930123", 0, entry, nGermany, bobOwner, &bAdded));
  EXPECT_FALSE(bAdded);
  EXPECT_EQ(CString("Bob"), m_model.GetItemNameLine(pNumber, 1));
  // One entry for Ann and one for the number that is now Bob's.
  EXPECT_EQ(2u, m_model.GetMostUsedGroup()->children.size());
}

// Each row's icon: the face or card, and the status badge over a user's
// face; the echo test contact has its own badge only in the list.
TEST(ContactIcon, FaceAndBadgeByKindAndStatus) {
  using namespace ContactIcons;
  const struct {
    int32_t nType;
    int32_t nStatus;
    bool bHasPhone;
    const char* pszUser;
    const char* pszNumber;
    bool bEntry;
    // Expected picture for each half of the icon; 0 is what a row without a badge gives, and both
    // are 0 for a contact of no kind outside the most-used list.
    uint32_t nFace, nBadge;
  } cases[] = {
      {eContactPhone, 1, false, "Bob", "", false, kPhoneFace, 0},
      {eContactPhone, 1, false, "Bob", "", true, kNumberFace, 0},
      {eContactNone, 1, false, "+3120", "", true, kNumberFace, 0},
      {eContactNone, 1, false, "+3120", "", false, 0, 0},
      {eContactModule, 1, false, "Carl", "+3120", false, kCard, 0},
      {eContactModule, 1, false, "Carl", "", true, kEmptyCard, 0},
      {eContactUser, eStatusOnline, false, "ann", "", false, kOnlineFace, kOnlineBadge},
      {eContactUser, eStatusAway, false, "ann", "", false, kOnlineFace, kAwayBadge},
      {eContactUser, eStatusNA, false, "ann", "", false, kOnlineFace, kNaBadge},
      {eContactUser, eStatusBusy, false, "ann", "", true, kOnlineFace, kBusyBadge},
      {eContactUser, eStatusOnlineSip, false, "ann", "", false, kOnlineFace, kSipBadge},
      {eContactUser, eStatusShouldBeApproved, false, "ann", "", false, kOfflineFace, kApprovalBadge},
      {eContactUser, eStatusWaitingForApproval, false, "ann", "", false, kOfflineFace, kApprovalBadge},
      {eContactUser, eStatusOffline, true, "ann", "", false, kOfflineFace, kNumberFace},
      {eContactUser, eStatusOffline, false, "ann", "", false, kOfflineFace, kOfflineBadge},
      {eContactUser, eStatusOnline, false, "Echo123", "", false, kNumberFace, kTestBadge},
      {eContactUser, eStatusOnline, false, "echo123", "", true, kOnlineFace, kOnlineBadge},
  };
  for (const auto& c : cases) {
    TContactListItemData data;
    data.nContactType = c.nType;
    data.nStatus = c.nStatus;
    data.bHasPhone = c.bHasPhone;
    data.strUserName = c.pszUser;
    // The number goes into slot 3 and not the first one, so a card counts as filled even when only
    // a later slot holds a number.
    data.astrNumbers[3] = c.pszNumber;
    const TContactIcon icon = ChooseContactIcon(data, c.bEntry);
    EXPECT_EQ(c.nFace, icon.nFace) << c.pszUser << " " << c.nStatus << " " << c.bEntry;
    EXPECT_EQ(c.nBadge, icon.nBadge) << c.pszUser << " " << c.nStatus << " " << c.bEntry;
  }
}

}  // namespace
