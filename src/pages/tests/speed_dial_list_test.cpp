/*
 * Checks the speed-dial list against user files and older storage that are both held in memory. A
 * test puts text into m_files or values into m_legacy, calls Load for the user "al", and then
 * looks at the result through Slot or through the file's contents. Each line of the file has the
 * form slot=name;kind. Load comes first in the tests because it decides which file the list
 * belongs to and whether older storage has to be moved into it.
 */
#include <gtest/gtest.h>

#include <map>

#include "afx/afxmt.h"
#include "kernel/contact.h"
#include "kernel/contact_store.h"
#include "pages/speed_dial_list.h"
#include "records/testing/memory_user_files.h"

namespace {

// The registry values of older versions, in memory.
class CMemoryLegacySlots final : public ILegacySpeedDialSlots {
 public:
  bool Exists() override { return bExists; }
  // A slot without a value gives an empty text, the same as one that was never set.
  CString ReadSlot(int nSlot) override {
    auto it = values.find(nSlot);
    return it == values.end() ? CString() : it->second;
  }
  // Clears the flag along with the values, so a test can tell from bExists whether the list has
  // given up the old storage.
  void Delete() override {
    bExists = false;
    values.clear();
  }

  bool bExists = false;
  std::map<int, CString> values;
};

class SpeedDial : public testing::Test, protected Zel::Calls::CMemoryUserFiles {
 protected:
  // Services() can be called here because the base class is already built, and m_legacy is
  // declared before m_list so that it outlives the list.
  SpeedDial() : m_list(Services(), &m_legacy) {}

  // The oldest versions' folder for the file is "root".
  Zel::Calls::TUserFileServices Services() {
    // The qualified name is needed: a plain Services() would call this method again without end.
    Zel::Calls::TUserFileServices services = CMemoryUserFiles::Services();
    services.strLegacyHistoryFolder = "root";
    return services;
  }
  static std::string UserFile() { return Zel::Calls::JoinPath("data", "SpeedDial_al.dat").Std(); }
  static std::string RootFile() { return Zel::Calls::JoinPath("root", "SpeedDial_al.dat").Std(); }
  // Puts a slot into one text for comparing, such as "ann;1", or "-" when the slot is empty.
  std::string Slot(const char* pszSlot) {
    CString strName;
    int32_t nKind = -1;
    if (!m_list.GetSlotContact(pszSlot, strName, nKind)) return "-";
    return strName.Std() + ";" + std::to_string(nKind);
  }

  CMemoryLegacySlots m_legacy;
  CSpeedDialList m_list;
};

// The kind is 0 when it is missing, empty or not a number. Blanks around a line are dropped, a
// bare "\n" ends a line as well, and a line lacking the slot, the name or the equals sign is
// skipped. When a slot occurs twice, the later line wins.
TEST_F(SpeedDial, ReadsLinesAndSkipsMalformedOnes) {
  m_files.m_files[UserFile()] =
      "5=alpha\r\n"
      "6=beta;\r\n"
      "7=gamma;x\r\n"
      "  8=delta;2  \n"
      "=nobody;1\r\n"
      "9=;1\r\n"
      "no equals sign\r\n"
      "1;x=eps;1\r\n"
      "a=first;1\r\n"
      "A=second;1\r\n";
  m_list.Load("al");
  EXPECT_EQ("alpha;0", Slot("5"));
  EXPECT_EQ("beta;0", Slot("6"));
  EXPECT_EQ("gamma;0", Slot("7"));
  EXPECT_EQ("delta;2", Slot("8"));
  EXPECT_EQ("-", Slot("9"));
  EXPECT_EQ("-", Slot("1;x"));  // the semicolon comes before the equals sign: no name
  EXPECT_EQ("second;1", Slot("a"));  // slots compare without regard to case
  EXPECT_EQ(CString("al"), m_list.GetUserName());
}

// Keys are sorted as text, not as numbers, so "10" comes before "2". An empty name or an empty
// slot is refused and leaves no line behind.
TEST_F(SpeedDial, WritesSlotsInKeyOrder) {
  m_list.Load("al");
  EXPECT_TRUE(m_list.SetSlot("two", 1, "2", false));
  EXPECT_TRUE(m_list.SetSlot("ten", 2, "10", false));
  EXPECT_TRUE(m_list.SetSlot("one", 1, "1", true));
  EXPECT_FALSE(m_list.SetSlot("", 1, "3", true));
  EXPECT_FALSE(m_list.SetSlot("x", 1, "", true));
  EXPECT_EQ("1=one;1\r\n10=ten;2\r\n2=two;1\r\n", m_files.Contents(UserFile()));
}

TEST_F(SpeedDial, SlotsAndContacts) {
  m_list.Load("al");
  m_list.SetSlot("ann", 1, "3", false);
  m_list.SetSlot("ann", 1, "4", false);  // the old slot stays
  EXPECT_EQ("ann;1", Slot("3"));
  EXPECT_EQ(CString("4"), m_list.GetSlotOfContact("ANN", 1));
  m_list.SetSlot("old", 0, "5", false);
  // Contact names compare without regard to case, as slots do.
  EXPECT_EQ(CString("5"), m_list.GetSlotOfContact("old", 2));  // kind 0 answers for any kind
  // Removal is stricter than lookup: the kind must equal the stored one, so 2 leaves the entry of
  // kind 0 alone.
  m_list.RemoveContactSlot("old", 2);
  EXPECT_EQ("old;0", Slot("5"));
  m_list.RemoveContactSlot("old", 0);
  EXPECT_EQ("-", Slot("5"));
  m_list.RemoveSlot("4");
  // ann still has slot 3, as the file shows, but the lookup by contact followed the slot set last
  // and does not fall back to the older one.
  EXPECT_EQ(CString(), m_list.GetSlotOfContact("ann", 1));
  EXPECT_EQ("3=ann;1\r\n", m_files.Contents(UserFile()));
}

// Registry values win over an existing file, whose content is replaced. A value has the form of a
// line's right-hand side, so "beta" without a kind gets 0.
TEST_F(SpeedDial, RegistrySlotsMoveIntoTheFileOnce) {
  m_files.m_files[UserFile()] = "1=fromfile;1\r\n";
  m_legacy.bExists = true;
  m_legacy.values[7] = "alpha;1";
  m_legacy.values[42] = "beta";
  m_legacy.values[43] = ";2";  // no name: skipped
  m_list.Load("al");
  EXPECT_EQ("42=beta;0\r\n7=alpha;1\r\n", m_files.Contents(UserFile()));  // character order
  EXPECT_FALSE(m_legacy.bExists);
  EXPECT_EQ("-", Slot("1"));  // the file is not read in that case
}

// Until the new file is written, the old storage is the only copy, so it may be deleted only after
// a successful save. The slots are usable in memory all the same.
TEST_F(SpeedDial, LegacyStorageStaysWhenTheListCannotBeSaved) {
  m_legacy.bExists = true;
  m_legacy.values[7] = "alpha;1";
  m_files.m_bFailWrites = true;
  m_list.Load("al");
  EXPECT_EQ("alpha;1", Slot("7"));
  EXPECT_TRUE(m_legacy.bExists);

  // This list gets no registry storage, so its slots can only come from the older folder.
  CSpeedDialList rootList(Services());
  m_files.m_files[RootFile()] = "8=beta;2\r\n";
  rootList.Load("al");
  EXPECT_TRUE(m_files.Has(RootFile()));
  m_files.m_bFailWrites = false;
  // The second load tries the move again; now the write succeeds, and only then does the old file
  // go.
  rootList.Load("al");
  EXPECT_FALSE(m_files.Has(RootFile()));
  EXPECT_EQ("8=beta;2\r\n", m_files.Contents(UserFile()));
}

TEST_F(SpeedDial, AssigningASlotTakesItFromItsHolder) {
  m_list.Load("al");
  m_list.SetSlot("bob", 2, "x", false);
  CSpeedDialList::TFormerHolder former;
  // The arguments are name, kind, the contact's present slot and the wanted one. "X" and "x" are
  // the same slot, so bob loses his, and the file takes the new spelling.
  EXPECT_TRUE(m_list.AssignSlot("ann", 1, "", "X", &former));
  EXPECT_EQ(CString("bob"), former.strName);
  EXPECT_EQ(2, former.nKind);
  EXPECT_EQ("ann;1", Slot("x"));
  EXPECT_EQ(CString(), m_list.GetSlotOfContact("bob", 2));
  EXPECT_EQ("X=ann;1\r\n", m_files.Contents(UserFile()));
  // With the files emptied, any write by the next call would show up as a new file.
  m_files.m_files.clear();
  // The same slot in other letters is no change: nothing is written.
  EXPECT_FALSE(m_list.AssignSlot("ann", 1, "X", "x", &former));
  EXPECT_FALSE(m_files.Has(UserFile()));
  // An empty new slot only frees the old one; nobody is displaced, so former comes back without a
  // name.
  EXPECT_TRUE(m_list.AssignSlot("ann", 1, "X", "", &former));
  EXPECT_EQ(CString(), former.strName);
  EXPECT_EQ("-", Slot("x"));
  EXPECT_EQ("", m_files.Contents(UserFile()));
}

// What one log-on sets, the next one reads back; a slot or name the file
// could not give back is refused and takes nothing from the slot's holder.
TEST_F(SpeedDial, SlotsComeBackAtTheNextLogOnAsTheyWereSet) {
  // Values that could get lost on the way through the file: "x=y" survives because only the first
  // equals sign splits a line, " padded " keeps its blanks, and -1 stays a valid kind.
  struct {
    const char* pszName;
    int32_t nKind;
    const char* pszSlot;
  } const kept[] = {{"echo123", 1, "7"},       {"+31201234567", 2, "10"}, {"Ann Smith", 3, "a b"},
                    {"x=y", 1, "#"},           {" padded ", 2, "99"},     {"old", 0, "Z"},
                    {"minus", -1, "\xe9t\xe9"}};
  m_list.Load("al");
  for (const auto& slot : kept)
    EXPECT_TRUE(m_list.SetSlot(slot.pszName, slot.nKind, slot.pszSlot, true)) << slot.pszSlot;
  // These would be split differently when read back: the slot "7\r\n8=eve;1" would turn into two
  // lines, the second giving a slot to eve.
  struct {
    const char* pszName;
    const char* pszSlot;
  } const refused[] = {{"bob", "1=2"}, {"bob", "1;2"}, {"bob", "7\r\n8=eve;1"}, {"a;b", "7"}, {"a\nb", "10"}};
  const std::string strBefore = m_files.Contents(UserFile());
  for (const auto& slot : refused) {
    EXPECT_FALSE(m_list.SetSlot(slot.pszName, 1, slot.pszSlot, true)) << slot.pszSlot;
    // AssignSlot has to refuse before it takes the slot away: "7" and "10" already belong to kept
    // entries, and the unchanged file shows that they still do.
    m_list.AssignSlot(slot.pszName, 1, "", slot.pszSlot);
  }
  EXPECT_EQ(strBefore, m_files.Contents(UserFile()));

  CSpeedDialList next(Services());
  next.Load("al");
  for (const auto& slot : kept) {
    CString strName;
    // Starts at a value that no kept entry has, since -1 is one of the kinds in the table.
    int32_t nKind = -2;
    ASSERT_TRUE(next.GetSlotContact(slot.pszSlot, strName, nKind)) << slot.pszSlot;
    EXPECT_EQ(CString(slot.pszName), strName) << slot.pszSlot;
    EXPECT_EQ(slot.nKind, nKind) << slot.pszSlot;
    EXPECT_EQ(CString(slot.pszSlot), next.GetSlotOfContact(slot.pszName, slot.nKind)) << slot.pszSlot;
  }
  CString strName;
  int32_t nKind = 0;
  // Had the slot "1=2" been written, its line would now be read as slot "1".
  EXPECT_FALSE(next.GetSlotContact("1", strName, nKind));
}

// The user name is added in brackets for kind 1 only; for kind 2 the display name stands alone.
// Without a display name the name itself is shown.
TEST(SpeedDialPrompt, NameShown) {
  EXPECT_EQ(CString("ann"), SpeedDialPromptName("ann", "", 1));
  EXPECT_EQ(CString("Ann Smith"), SpeedDialPromptName("0301234", "Ann Smith", 2));
  EXPECT_EQ(CString("Ann Smith (ann)"), SpeedDialPromptName("ann", "Ann Smith", 1));
}

// The user name becomes part of the file's name, so one that contains a path gets no file at all,
// while the list goes on working.
TEST_F(SpeedDial, UnusableUserNames) {
  m_list.Load("");
  EXPECT_EQ(CString(), m_list.GetUserName());
  m_list.Load("..\\evil");
  EXPECT_TRUE(m_list.SetSlot("ann", 1, "3", true));  // kept in memory only
  for (const auto& file : m_files.m_files) EXPECT_EQ(std::string::npos, file.first.find("evil")) << file.first;
}

TEST_F(SpeedDial, ResolvesSlotsToStoredContacts) {
  CMutex lock;
  CContactStore store(&lock, Services());
  CContact* pAnn = new CContact;
  pAnn->m_strUserName = "ann";
  pAnn->m_eKind = eContactPhone;
  store.AddContact(pAnn);
  m_list.Load("al");
  // Kind 0 also matches here, although ann is stored as eContactPhone.
  m_list.SetSlot("ann", 0, "a", false);
  m_list.SetSlot("gone", 1, "9", false);
  CContact contact;
  EXPECT_TRUE(m_list.ResolveSlot(store, "A", contact));
  EXPECT_EQ(CString("ann"), contact.m_strUserName);
  // Slot 9 has an entry but its contact is not in the store, while slot 8 has no entry; both give
  // the same answer.
  EXPECT_FALSE(m_list.ResolveSlot(store, "9", contact));
  EXPECT_FALSE(m_list.ResolveSlot(store, "8", contact));
}

}  // namespace
