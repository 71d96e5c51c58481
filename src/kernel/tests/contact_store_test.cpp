// The contact and group stores: the kind rule, updates that re-key or keep
// the stored group, the searches by name and number, counts, ownership.
#include <gtest/gtest.h>

#include "afx/afxmt.h"
#include "records/testing/memory_user_files.h"
#include "kernel/contact_store.h"
#include "kernel/group_store.h"

namespace {

constexpr int32_t kGermany = 276;

// The in-memory user files are a base class, so they are constructed before m_store, which takes
// Services() from them. Tests reach the fake files and clock directly as m_files and m_clock.
class ContactStoreTest : public testing::Test, protected Zel::Calls::CMemoryUserFiles {
 protected:
  // The store takes ownership, yet the returned pointer still refers to its entry, so tests can
  // change fields the store has already taken in. It must not be used once the contact has been
  // removed, replaced or refused.
  CContact* Add(const char* pszName, EContactKind eKind, const char* pszDisplay = "", EUserStatus eStatus = eStatusOnline) {
    CContact* pContact = new CContact;
    pContact->m_strUserName = pszName;
    pContact->m_eKind = eKind;
    pContact->m_strDisplayName = pszDisplay;
    pContact->m_eStatus = eStatus;
    m_store.AddContact(pContact);
    return pContact;
  }

  CMutex m_lock;
  CContactStore m_store{&m_lock, Services()};
};

// The kind is both input and output: eContactNone asks for whichever kind is found, and the kind
// found is written back.
TEST_F(ContactStoreTest, KindZeroMeansTheUserBeforeTheNumber) {
  Add("0301234", eContactPhone, "Phone");
  Add("0301234", eContactUser, "User");
  int32_t nKind = eContactNone;
  CContact contact;
  ASSERT_TRUE(m_store.GetContact("0301234", nKind, contact));
  EXPECT_EQ(eContactUser, nKind);
  EXPECT_EQ(CString("User"), contact.m_strDisplayName);
  // Reset before the call, because the last lookup left eContactUser here and the removal would
  // then name its kind outright.
  nKind = eContactNone;
  m_store.RemoveContact("0301234", nKind);
  EXPECT_EQ(eContactUser, nKind);
  nKind = eContactNone;
  ASSERT_TRUE(m_store.GetContact("0301234", nKind, contact));
  EXPECT_EQ(eContactPhone, nKind);  // only the user contact went
  // A given kind has to match exactly: the phone contact is still stored under this name but does
  // not count as a module contact.
  nKind = eContactModule;
  EXPECT_FALSE(m_store.Exists("0301234", nKind));
}

TEST_F(ContactStoreTest, NamesCompareWithoutCaseAndIterateInKeyOrder) {
  Add("carol", eContactUser);
  Add("Alice", eContactUser);
  // A phone contact between two users shows that the order follows the name and not the kind.
  Add("bob", eContactPhone);
  // Differs from "Alice" in case alone, so it takes over that entry: the lookup returns the new
  // pointer and the list has three names, not four.
  CContact* pReplacement = Add("ALICE", eContactUser, "second");
  int32_t nKind = eContactUser;
  EXPECT_EQ(pReplacement, m_store.FindContactPtr("alice", nKind));
  std::vector<std::string> names;
  CContact contact;
  for (bool bOk = m_store.GetFirst(contact); bOk; bOk = m_store.GetNext(contact)) names.push_back(contact.m_strUserName.Std());
  EXPECT_EQ((std::vector<std::string>{"ALICE", "bob", "carol"}), names);
}

TEST_F(ContactStoreTest, EchoAccountAnswersItself) {
  int32_t nKind = eContactNone;
  CString strName;
  // Nothing has been added yet, so the answer cannot come from a stored contact. The name comes
  // back in the caller's spelling.
  ASSERT_TRUE(m_store.GetDisplayName("ECHO123", nKind, strName));
  EXPECT_EQ(eContactUser, nKind);
  EXPECT_EQ(CString("ECHO123"), strName);
  Add("dave", eContactUser);
  nKind = eContactNone;
  ASSERT_TRUE(m_store.GetDisplayName("dave", nKind, strName));
  EXPECT_EQ(CString("dave"), strName);  // no display name: the user name
}

TEST_F(ContactStoreTest, Counts) {
  Add("asks", eContactUser, "", eStatusShouldBeApproved);
  // Takes Add's default status, eStatusOnline. Of the five contacts added, four are counted and
  // two count as online.
  Add("0301", eContactPhone);
  Add("unknown", eContactUser, "", eStatusUnknown);
  Add("unspecified", eContactUser, "", eStatusUnspecified);
  Add("offline", eContactUser, "", eStatusAppearOffline);
  EXPECT_EQ(4, m_store.GetCount());
  EXPECT_EQ(2, m_store.GetOnlineCount());
}

TEST_F(ContactStoreTest, UpdateRekeysANumberAndKeepsTheStoredGroup) {
  CContact* pOld = Add("030111", eContactPhone);
  // Set through the pointer after adding. The update below asks for group 99, and finding 17 under
  // the new number proves that the group came from the old entry.
  pOld->m_nGroupId = 17;
  CContact changed;
  changed.m_eKind = eContactPhone;
  changed.m_strUserName = "030222";
  changed.m_nGroupId = 99;
  CString strOld = "030111";
  int32_t nKind = eContactNone;
  m_store.UpdateContact(strOld, nKind, changed);
  EXPECT_EQ(eContactPhone, nKind);
  nKind = eContactPhone;
  EXPECT_FALSE(m_store.Exists("030111", nKind));
  CContact stored;
  ASSERT_TRUE(m_store.GetContact("030222", nKind, stored));
  EXPECT_EQ(17u, stored.m_nGroupId);

  // Without an old entry the new one is in group 1.
  changed.m_strUserName = "030333";
  strOld = "missing";
  nKind = eContactPhone;
  m_store.UpdateContact(strOld, nKind, changed);
  ASSERT_TRUE(m_store.GetContact("030333", nKind, stored));
  EXPECT_EQ(1u, stored.m_nGroupId);
}

TEST_F(ContactStoreTest, UpdateOfAUserKeepsItsGroupAndPictureSum) {
  // The sum treats bytes as unsigned: 1 + 2 + 255 = 258, where signed bytes would give 2. The file
  // has to exist before Add, as the sum is already expected right after it.
  m_files.m_files[Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", "Display Pictures"), "erin.png").Std()] =
      std::string("\x01\x02\xFF", 3);
  CContact* pStored = Add("erin", eContactUser, "Erin");
  EXPECT_EQ(258u, pStored->m_nDisplayPictureSum);
  pStored->m_nGroupId = 5;
  CContact given;
  given.m_eKind = eContactUser;
  given.m_strUserName = "ERIN";
  given.m_strDisplayName = "Erin E.";
  given.m_nGroupId = 8;
  // A wrong sum on purpose; the update must replace it with the stored 258.
  given.m_nDisplayPictureSum = 1;
  CString strOld = "someone else";  // ignored for a user contact
  int32_t nKind = eContactNone;
  m_store.UpdateContact(strOld, nKind, given);
  // The name and the given contact are outputs too: the name becomes the contact's own, and the
  // stored group and sum are written back into the given contact.
  EXPECT_EQ(CString("ERIN"), strOld);
  EXPECT_EQ(5u, given.m_nGroupId);
  EXPECT_EQ(258u, given.m_nDisplayPictureSum);
  // Read through the old pointer: a user contact is updated in place, so pointers to it stay
  // valid.
  EXPECT_EQ(CString("Erin E."), pStored->m_strDisplayName);
  EXPECT_EQ(5u, pStored->m_nGroupId);
}

TEST_F(ContactStoreTest, FindByNameReportsAmbiguityAndTheFirstInInsertionOrder) {
  // "FRANK" matches this contact by display name and the next one by user name. The one added
  // first is returned, although "frank" sorts before "zed".
  Add("zed", eContactUser, "Frank");
  Add("frank", eContactUser, "F.");
  CContact found;
  bool bAmbiguous = false;
  ASSERT_TRUE(m_store.FindByName("FRANK", found, bAmbiguous));
  EXPECT_TRUE(bAmbiguous);
  EXPECT_EQ(CString("zed"), found.m_strUserName);
  ASSERT_TRUE(m_store.FindByName("f.", found, bAmbiguous));
  EXPECT_FALSE(bAmbiguous);
}

TEST_F(ContactStoreTest, FindByNumber) {
  CContact* pEarlier = Add("gina", eContactUser, "Gina");
  // With Germany as the country, "030 1234", "030/1234", "0049 30 1234" and "+49301234" all denote
  // the same number.
  pEarlier->m_astrNumbers[0] = "030 1234";
  CContact* pLater = Add("hank", eContactUser, "Hank");
  pLater->m_strIncomingNumber = "+49301234";
  CString strName = "untouched";
  int32_t nKind = -1;
  // Starts as true so that the check below proves the call clears it.
  bool bAmbiguous = true;
  ASSERT_TRUE(m_store.FindByNumber("0049 30 1234", kGermany, strName, nKind, bAmbiguous, false));
  EXPECT_EQ(CString("Hank"), strName);  // the incoming number wins at once
  EXPECT_FALSE(bAmbiguous);

  // With the incoming number gone, both contacts match through their ordinary numbers. The search
  // still returns true, but it empties the name and sets the kind to eContactNone rather than
  // choose one.
  pLater->m_strIncomingNumber.Empty();
  pLater->m_astrSecondNumbers[1] = "+49 30 1234";
  ASSERT_TRUE(m_store.FindByNumber("030/1234", kGermany, strName, nKind, bAmbiguous, true));
  EXPECT_TRUE(bAmbiguous);
  EXPECT_TRUE(strName.IsEmpty());
  EXPECT_EQ(eContactNone, nKind);

  strName = "untouched";
  // A letter makes this no telephone number: the search fails and leaves the caller's name alone.
  EXPECT_FALSE(m_store.FindByNumber("12a", kGermany, strName, nKind, bAmbiguous, false));
  EXPECT_EQ(CString("untouched"), strName);
  EXPECT_EQ(eContactNone, nKind);
}

TEST_F(ContactStoreTest, ModuleContactsAndLastSeen) {
  CStringArray numbers;
  numbers.Add("1");
  numbers.Add("2");
  numbers.Add("3");
  // One type fewer than there are numbers. The module's codes are translated, 4 to mobile and the
  // unknown 9 to untyped, and the missing third type is filled in as untyped, so both lists keep
  // the same length.
  CDWordArray types;
  types.Add(4);
  types.Add(9);
  m_store.AddModuleContact("Outlook Person", numbers, types);
  int32_t nKind = eContactModule;
  const CContact* pModule = m_store.FindContactPtr("outlook person", nKind);
  ASSERT_NE(nullptr, pModule);
  ASSERT_EQ(3, pModule->m_anNumberListTypes.GetSize());
  EXPECT_EQ(DWORD(eNumberMobile), pModule->m_anNumberListTypes[0]);
  EXPECT_EQ(DWORD(eNumberUntyped), pModule->m_anNumberListTypes[1]);
  EXPECT_EQ(DWORD(eNumberUntyped), pModule->m_anNumberListTypes[2]);
  m_store.RemoveModuleContact("Outlook Person");
  EXPECT_FALSE(m_store.Exists("Outlook Person", nKind));

  Add("ivan", eContactUser);
  nKind = eContactNone;
  ASSERT_TRUE(m_store.SetLastSeenNow("ivan", nKind));
  // Exactly 300 seconds is not yet over five minutes; the next second is.
  m_clock.m_nNow += 300;
  EXPECT_FALSE(m_store.LastSeenOverFiveMinutesAgo("ivan", nKind));
  m_clock.m_nNow += 1;
  EXPECT_TRUE(m_store.LastSeenOverFiveMinutesAgo("ivan", nKind));
}

TEST_F(ContactStoreTest, NamesThatShareTheIndexedPrefixAreNotLost) {
  // The two names differ first at their 41st character, beyond the part the index compares, so the
  // second collides with the first.
  const std::string strPrefix(40, 'x');
  Add((strPrefix + "1").c_str(), eContactUser);
  Add((strPrefix + "2").c_str(), eContactUser);  // refused by the table and destroyed, not leaked
  EXPECT_EQ(1, m_store.GetCount());
}

TEST(GroupStore, AddReplaceUpdateAndTheElement) {
  CMutex lock;
  CGroupStore store(&lock);
  store.AddGroup(new CContactGroup(3, 1, "Friends"));
  // The same id 3 again, so this group replaces "Friends".
  store.AddGroup(new CContactGroup(3, 2, "Family"));
  CContactGroup group;
  ASSERT_TRUE(store.GetGroup(3, group));
  EXPECT_EQ(CString("Family"), group.m_strName);
  // Id 4 does not agree with the group's own id 3, so the update changes nothing.
  store.UpdateGroup(4, CContactGroup(3, 2, "Work"));  // the id is not the group's own
  CString strName;
  ASSERT_TRUE(store.GetGroupName(3, strName));
  EXPECT_EQ(CString("Family"), strName);
  store.UpdateGroup(3, CContactGroup(3, 2, "Work"));
  ASSERT_TRUE(store.GetGroupName(3, strName));
  EXPECT_EQ(CString("Work"), strName);
  store.RemoveGroup(3);
  EXPECT_FALSE(store.GetGroup(3, group));

  Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1 element;
  // The element's fields hold 16 bits, so higher bits are dropped: 0x12345 becomes 0x2345 and
  // 0x10002 becomes 2.
  GroupToElement(CContactGroup(0x12345, 0x10002, "Big"), element);
  EXPECT_EQ(0x2345, element.nId);
  EXPECT_EQ(2, element.nType);
  CContactGroup back;
  element.nId = 0xFFFF;
  GroupFromElement(element, back);
  EXPECT_EQ(65535, back.m_nId);  // unsigned
}

}  // namespace
