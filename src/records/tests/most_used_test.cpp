/*
 * Exercises a per-user list that counts calls and SMS per destination, keeps the destinations in
 * order of use and stores them in a text file. The fixture gives a test its own environment and a
 * list set to the user alice. AddCallUse and AddSmsUse count and, with a user set, also write the
 * file; tests then look at the returned count, at GetEntry, at the walk done by Order or at the
 * raw file text. LoadText goes the other way, from given file text into the list.
 */
#include <gtest/gtest.h>

#include "records/most_used_contacts.h"
#include "records/phone_number.h"
#include "records/tests/test_env.h"

namespace {

constexpr int32_t kGermany = 276;

class MostUsed : public testing::Test {
 protected:
  MostUsed() : m_list(m_env.Services()) { m_list.SetUserName("alice"); }

  static std::string FilePath() {
    return Zel::Calls::JoinPath(TTestEnv::DataPath("alice").c_str(), "MostUsedContacts.dat").Std();
  }
  std::string File() { return m_env.files.Contents(FilePath()); }
  // RemoveAll empties the memory without writing the file, so what a test finds afterwards comes
  // from the text just stored.
  void LoadText(const std::string& contents) {
    m_env.files.m_files[FilePath()] = contents;
    m_list.RemoveAll();
    m_list.LoadForUser();
  }
  // The destinations in use order.
  std::vector<std::string> Order() {
    std::vector<std::string> order;
    TMostUsedPosition position;
    TMostUsedEntry entry;
    // The position carries the walk from one call to the next; on an empty list GetFirst returns
    // false and the result is an empty vector.
    for (bool bOk = m_list.GetFirst(position, entry); bOk; bOk = m_list.GetNext(position, entry))
      order.push_back(entry.destination.Std());
    return order;
  }

  // Declared before m_list because members are constructed in this order and the list takes its
  // services from the environment.
  TTestEnv m_env;
  CMostUsedContacts m_list;
};

// In Germany the three spellings all normalize to 49301234, so they share one entry, which keeps
// the text it was first given. The returned value counts one kind of use alone: the first SMS
// gives 1 after two calls.
TEST_F(MostUsed, CountsNumbersAsOneDestination) {
  EXPECT_EQ(1u, m_list.AddCallUse("030 1234", kGermany, 0));
  m_env.clock.m_nNow += 60;
  EXPECT_EQ(2u, m_list.AddCallUse("+49 30 1234", kGermany, 0));
  EXPECT_EQ(1u, m_list.AddSmsUse("0049-30-1234", kGermany, 0));
  TMostUsedEntry entry;
  ASSERT_TRUE(m_list.GetEntry("49301234", kGermany, 0, entry));
  EXPECT_EQ(CString("030 1234"), entry.destination);
  EXPECT_EQ(2, entry.nUseCount);
  EXPECT_EQ(1, entry.nSmsUseCount);
  EXPECT_EQ(m_env.clock.m_nNow, entry.nLastUse);
  EXPECT_EQ(1u, Order().size());
  // The same text as a contact kind is a destination of its own.
  EXPECT_EQ(1u, m_list.AddCallUse("030 1234", kGermany, 1));
  EXPECT_EQ(2u, Order().size());
  // Contact kinds are found by their text, letter case aside.
  EXPECT_EQ(1u, m_list.AddCallUse("Bob", kGermany, 2));
  EXPECT_EQ(2u, m_list.AddCallUse("BOB", kGermany, 2));
  EXPECT_FALSE(m_list.GetEntry("Bob", kGermany, 3, entry));
}

TEST_F(MostUsed, TextsThatAreNoNumberCountAndCanBeRemoved) {
  EXPECT_EQ(1u, m_list.AddCallUse("voicemail", kGermany, 0));
  EXPECT_EQ(2u, m_list.AddCallUse("VoiceMail", kGermany, 0));
  EXPECT_TRUE(m_list.Remove("voicemail", kGermany, 0));
  EXPECT_TRUE(Order().empty());
}

TEST_F(MostUsed, OrderByTotalThenLastCounted) {
  // Calls and SMS add up: A has 3 calls, B has 1 call and 2 SMS, so both total 3 and B leads as
  // the one counted last.
  for (int i = 0; i < 3; ++i) m_list.AddCallUse("A", kGermany, 1);
  m_list.AddCallUse("B", kGermany, 1);
  m_list.AddSmsUse("B", kGermany, 1);
  m_list.AddSmsUse("B", kGermany, 1);
  EXPECT_EQ((std::vector<std::string>{"B", "A"}), Order());
  // A reaches 4 against 3 for B and 1 for C; the SMS below brings B level at 4, and being counted
  // last puts it in front.
  m_list.AddCallUse("A", kGermany, 1);
  m_list.AddCallUse("C", kGermany, 1);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Order());
  m_list.AddSmsUse("B", kGermany, 1);
  EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), Order());
}

TEST_F(MostUsed, OrderSurvivesRemovalsAmongEqualTotals) {
  for (const char* pszName : {"A", "B", "C", "D"}) m_list.AddCallUse(pszName, kGermany, 1);
  EXPECT_EQ((std::vector<std::string>{"D", "C", "B", "A"}), Order());
  EXPECT_TRUE(m_list.Remove("B", kGermany, 1));
  EXPECT_EQ(3u, Order().size());
  // Every entry can still be moved and removed after the table renumbered.
  m_list.AddCallUse("D", kGermany, 1);
  // D and A are now both at 2, and A was counted later, so it comes first; C stays at 1.
  m_list.AddCallUse("A", kGermany, 1);
  EXPECT_EQ("A", Order()[0]);
  EXPECT_TRUE(m_list.Remove("A", kGermany, 1));
  EXPECT_TRUE(m_list.Remove("C", kGermany, 1));
  EXPECT_EQ((std::vector<std::string>{"D"}), Order());
  EXPECT_FALSE(m_list.Remove("C", kGermany, 1));
}

TEST_F(MostUsed, SaveAndLoad) {
  m_env.clock.m_nNow = m_env.clock.Local(2009, 3, 7, 9, 5, 0);
  m_list.AddCallUse("030 1234", kGermany, 0);
  m_list.AddSmsUse("Bob", kGermany, 2);
  // The counting calls have already saved. The file lists 030 1234 before Bob although Bob was
  // counted last, so it is not written in use order. A new entry gets both times at once, even for
  // the kind whose count is still 0.
  EXPECT_EQ(
      "FILEVERSION=2\r\n----------\r\n"
      "DESTINATION=030 1234\r\nDESTINATIONTYPE=0\r\nLASTUSED=2009-03-07 09:05:00\r\nUSAGECOUNT=1\r\n"
      "LASTUSEDSMS=2009-03-07 09:05:00\r\nUSAGECOUNTSMS=0\r\n----------\r\n"
      "DESTINATION=Bob\r\nDESTINATIONTYPE=2\r\nLASTUSED=2009-03-07 09:05:00\r\nUSAGECOUNT=0\r\n"
      "LASTUSEDSMS=2009-03-07 09:05:00\r\nUSAGECOUNTSMS=1\r\n----------\r\n",
      File());
  // Equal totals come back in reverse key order.
  LoadText(File());
  EXPECT_EQ((std::vector<std::string>{"Bob", "030 1234"}), Order());
  EXPECT_FALSE(m_list.Remove("0301235", kGermany, 0));
  EXPECT_TRUE(m_list.RemoveAllAndSave());
  EXPECT_EQ("FILEVERSION=2\r\n----------\r\n", File());
  // A save killed midway left its temporary file: the next load removes it.
  m_env.files.m_files[FilePath() + ".tmp"] = "FILEVERSION=2\r\n--";
  LoadText(File());
  EXPECT_FALSE(m_env.files.Has(FilePath() + ".tmp"));
}

TEST_F(MostUsed, ReadsMalformedFiles) {
  m_env.clock.m_nNow = 5000;
  LoadText(
      "FILEVERSION=2\r\n----------\r\n"
      "destination=lower\r\nUSAGECOUNT=4\r\nLASTUSED=2009-13-7 09:05:00\r\nLASTUSEDSMS=1965-03-07 09:05:00\r\n"
      "----------\r\n"
      "USAGECOUNTSMS=7\r\n----------\r\n"  // no destination: carried into the next record
      "DESTINATION=next\r\nDESTINATIONTYPE=3\r\n----------\r\n"
      "DESTINATION=Twin\r\nUSAGECOUNT=9\r\n----------\r\n"
      "DESTINATION=twin\r\nUSAGECOUNT=1\r\n----------\r\n"
      "DESTINATION=lost\r\nUSAGECOUNT=100\r\n");
  TMostUsedEntry entry;
  ASSERT_TRUE(m_list.GetEntry("lower", kGermany, 0, entry));
  EXPECT_EQ(4, entry.nUseCount);
  EXPECT_EQ(5000, entry.nLastUse);  // month 13: the time of loading stays
  EXPECT_EQ(m_env.clock.Local(1970, 3, 7, 9, 5, 0), entry.nLastSmsUse);
  ASSERT_TRUE(m_list.GetEntry("next", kGermany, 3, entry));
  EXPECT_EQ(7, entry.nSmsUseCount);
  // The later of two records with one key stays, and the earlier one
  // leaves the order too.
  ASSERT_TRUE(m_list.GetEntry("TWIN", kGermany, 0, entry));
  EXPECT_EQ(1, entry.nUseCount);
  // The totals are 7 for next (the SMS carried over), 4 for lower and 1 for twin; had the replaced
  // Twin with its 9 stayed in the order, it would lead.
  EXPECT_EQ((std::vector<std::string>{"next", "lower", "twin"}), Order());
  // A record needs its closing separator to be stored; this last one has none and is dropped,
  // whatever its count.
  EXPECT_FALSE(m_list.GetEntry("lost", kGermany, 0, entry));
}

TEST_F(MostUsed, FilesOfOtherVersionsLoadNothing) {
  for (const char* pszText : {"FILEVERSION=2\r\n----------\r\n", "DESTINATION=a\r\n----------\r\n",
                              "FILEVERSION=3\r\n----------\r\nDESTINATION=a\r\n----------\r\n"}) {
    LoadText(pszText);
    EXPECT_TRUE(Order().empty()) << pszText;
  }
}

TEST_F(MostUsed, WithoutUserCountsInMemoryOnly) {
  m_list.SetUserName("");
  EXPECT_EQ(1u, m_list.AddCallUse("030 1234", kGermany, 0));
  EXPECT_EQ(2u, m_list.AddCallUse("030 1234", kGermany, 0));
  EXPECT_FALSE(m_list.Save());
  EXPECT_TRUE(m_env.files.m_files.empty());
  // Saving under a name with a path in it fails and writes nothing.
  m_list.SetUserName("../alice");
  EXPECT_FALSE(m_list.Save());
  EXPECT_TRUE(m_env.files.m_files.empty());
  // A file where the user's folder should be.
  m_env.files.m_files[TTestEnv::DataPath("bob")] = "";
  m_list.SetUserName("bob");
  EXPECT_FALSE(m_list.Save());
}

TEST_F(MostUsed, AFailedSaveKeepsTheOldFileAndTheChange) {
  m_list.AddCallUse("A", kGermany, 1);
  const std::string before = File();
  // New contents reach the file through a rename, so a rename that fails leaves the old text in
  // place. The count still goes up to 2: what AddCallUse returns says nothing about saving.
  m_env.files.m_bFailRenames = true;
  EXPECT_EQ(2u, m_list.AddCallUse("A", kGermany, 1));
  EXPECT_EQ(before, File());
  // Remove also returns false for an entry that is not there, so the empty order is what proves
  // the removal.
  EXPECT_FALSE(m_list.Remove("A", kGermany, 1));  // removed, but not saved
  EXPECT_TRUE(Order().empty());
}

TEST_F(MostUsed, FindsNumbersAsPhoneNumbersEqualDoes) {
  // Entries loaded from a file may denote one number several times: the
  // first of them in key order is the one found.
  const char* const aNumbers[] = {"030 1234", "+49301234", "0049 30 1234", "49301234", "301234", "+00-0",
                                  "0 30 1234", "abc",      "12",           "0",        "+33 1 2345", "01 2345"};
  std::string file = "FILEVERSION=2\r\n----------\r\n";
  for (const char* pszNumber : aNumbers) file += std::string("DESTINATION=") + pszNumber + "\r\n----------\r\n";
  LoadText(file);
  // Germany comes round twice so that a lookup still resting on the country asked before would
  // show.
  for (int32_t nCountry : {kGermany, 250, kGermany}) {
    for (const char* pszGiven : aNumbers) {
      SCOPED_TRACE(testing::Message() << nCountry << " '" << pszGiven << "'");
      // Works out the answer by brute force: of the stored texts equal to the given one, the
      // smallest in key order. For "030 1234" in Germany that is "+49301234", since "+" sorts
      // before the digits.
      const char* pszExpected = nullptr;
      for (const char* pszStored : aNumbers) {
        if (!PhoneNumbersEqual(pszStored, pszGiven, nCountry, true, true)) continue;
        if (!pszExpected || CString(pszStored).CompareNoCase(pszExpected) < 0) pszExpected = pszStored;
      }
      if (!pszExpected) pszExpected = pszGiven;  // no number matches: the text itself
      TMostUsedEntry entry;
      ASSERT_TRUE(m_list.GetEntry(pszGiven, nCountry, 0, entry));
      EXPECT_EQ(CString(pszExpected), entry.destination);
    }
  }
  // Removing by number removes the first entry of the number in key order
  // ("+49301234"); the next one is found after it.
  EXPECT_TRUE(m_list.Remove("030 1234", kGermany, 0));
  TMostUsedEntry entry;
  ASSERT_TRUE(m_list.GetEntry("+49 30 1234", kGermany, 0, entry));
  EXPECT_EQ(CString("0 30 1234"), entry.destination);
  // Clearing the list must also clear what lookups by number rest on, or the count below would not
  // start at 1 again.
  m_list.RemoveAll();
  EXPECT_FALSE(m_list.GetEntry("+49 30 1234", kGermany, 0, entry));
  EXPECT_EQ(1u, m_list.AddCallUse("+49 30 1234", kGermany, 0));
  EXPECT_EQ(2u, m_list.AddCallUse("030 1234", kGermany, 0));
}

}  // namespace
