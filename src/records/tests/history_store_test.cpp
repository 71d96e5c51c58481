/*
 * Tests the history store and its voicemail list on the files, clock and log of a test
 * environment. A test puts file texts into the memory files or adds records made by the factory,
 * then compares the entry numbers, the records and the text that the store saved. The user name
 * picks the file, so it is set before a load or an addition that should save. Switches that make
 * writes or renames fail show what stays on disk and in memory after a failure. The store keeps
 * the added record objects themselves, which is why tests go on using their pointers and do not
 * delete them.
 */
#include <gtest/gtest.h>

#include <map>

#include "records/history_records.h"
#include "records/history_store.h"
#include "records/tests/test_env.h"

namespace {

// A lock that counts how it is taken.
class CCountingLock final : public CSyncObject {
 public:
  // Succeeds at once whatever the timeout and excludes nobody: it only counts, which is enough for
  // tests on one thread.
  BOOL Lock(DWORD = INFINITE) override {
    ++m_nDepth;
    ++m_nLocks;
    return TRUE;
  }
  BOOL Unlock() override {
    --m_nDepth;
    return TRUE;
  }
  // Locks not yet released. Anything but 0 after a store call means that a path through it missed
  // its Unlock.
  int m_nDepth = 0;
  // Locks taken in total; Unlock does not lower it.
  int m_nLocks = 0;
};

// Gives each test a fresh store for the user alice, with an empty history and a counting lock.
class HistoryStore : public testing::Test {
 protected:
  HistoryStore() : m_factory(m_env.Services()), m_store(&m_lock, m_factory, m_env.Services()) {
    m_store.SetUserName("alice");
  }

  // Returns a record that is in no store yet; the test may still change its fields before AddCall.
  // The cast relies on the factory making CCallHistoryRecord objects.
  CCallHistoryRecord* NewCall(const char* pszNumber, int64_t nStart = 1000) {
    auto* pCall = static_cast<CCallHistoryRecord*>(m_factory.CreateCall());
    pCall->m_fields.strNumber = pszNumber;
    pCall->m_fields.nStartTime = nStart;
    return pCall;
  }
  CSmsHistoryRecord* NewSms(const char* pszGuid) {
    auto* pSms = static_cast<CSmsHistoryRecord*>(m_factory.CreateSms());
    pSms->m_fields.strGuid = pszGuid;
    return pSms;
  }
  // A call with a recording that exists in the data folder.
  CCallHistoryRecord* NewVoicemail(const char* pszName, int64_t nStart, bool bNew) {
    CCallHistoryRecord* pCall = NewCall("1", nStart);
    pCall->m_fields.strRecordingFile = m_env.DataPath(pszName).c_str();
    pCall->m_fields.bNewVoicemail = bNew;
    // The contents do not matter to the voicemail list, only that the file exists: a call whose
    // recording is gone is not listed.
    m_env.files.m_files[m_env.DataPath(pszName)] = "RIFF";
    return pCall;
  }
  // Walks the store the way its callers do: nEntry goes in as the current number and comes out as
  // the next, so gaps left by removed entries are skipped.
  std::vector<uint32_t> Entries() {
    std::vector<uint32_t> entries;
    uint32_t nEntry = 0;
    for (bool bOk = m_store.GetFirstEntry(nEntry); bOk; bOk = m_store.GetNextEntry(nEntry)) entries.push_back(nEntry);
    return entries;
  }
  // A missing file reads as empty text, so finding something in it also shows that it was written.
  std::string File(const char* pszName) { return m_env.files.Contents(m_env.DataPath(pszName)); }

  // The order of these members matters. The store is given the lock, the factory and the
  // environment's services, so it is built after them and destroyed before them.
  TTestEnv m_env;
  CCountingLock m_lock;
  CHistoryRecordFactory m_factory;
  CHistoryStore m_store;
};

TEST_F(HistoryStore, NumbersEntriesInTheOrderOfAddition) {
  uint32_t nEntry = 99;
  EXPECT_FALSE(m_store.GetFirstEntry(nEntry));
  EXPECT_EQ(0u, m_store.AddCall(NewCall("a")));
  EXPECT_EQ(1u, m_store.AddSms(NewSms("g")));
  EXPECT_EQ(2u, m_store.AddQueuedMessage(new CQueuedMessage));
  m_store.RemoveEntry(1);
  // The number 1 is free again but is not handed out a second time; numbers start over at 0 only
  // after Clear.
  EXPECT_EQ(3u, m_store.AddClick2Call(new CClick2CallHistoryRecord));
  EXPECT_EQ((std::vector<uint32_t>{0, 2, 3}), Entries());
  m_store.Clear(false);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(0u, m_store.AddCall(NewCall("b")));
}

TEST_F(HistoryStore, EveryAdditionAndMarkSaves) {
  m_store.AddCall(NewCall("a"));
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("NUMBER=a"));
  auto* pMessage = new CQueuedMessage;
  const uint32_t nMessage = m_store.AddQueuedMessage(pMessage);
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("READ=NO"));
  // The message was added unread, so the READ=YES found below can only come from a save made by
  // this call.
  m_store.MarkQueuedMessageRead(nMessage);
  EXPECT_TRUE(pMessage->m_bRead);
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("READ=YES"));
  // Removing does not save: the page saves once after removing.
  m_store.RemoveEntry(0);
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("NUMBER=a"));
}

TEST_F(HistoryStore, Queries) {
  const int64_t nStart = m_env.clock.Local(2009, 1, 2, 3, 4, 5);
  const uint32_t nCall = m_store.AddCall(NewCall("a", nStart));
  const uint32_t nSms = m_store.AddSms(NewSms("ABC-1"));
  // Differs from the SMS before it only in case. The search for "abc-1" below must return that
  // earlier one, so it ignores case and the first match wins.
  m_store.AddSms(NewSms("abc-1"));
  auto* pRead = new CQueuedMessage;
  pRead->m_bRead = true;
  m_store.AddQueuedMessage(pRead);
  auto* pUnread = new CQueuedMessage;
  const uint32_t nUnread = m_store.AddQueuedMessage(pUnread);

  EXPECT_EQ(eHistoryCall, m_store.GetEntryType(nCall));
  EXPECT_EQ(-1, m_store.GetEntryType(77));
  // Asking for an entry as the wrong kind gives null, just like an unknown number, so callers need
  // one check for both.
  EXPECT_EQ(nullptr, m_store.GetSms(nCall));
  EXPECT_EQ(nullptr, m_store.GetCall(77));
  EXPECT_NE(nullptr, m_store.GetCall(nCall));
  int64_t nTime = 0;
  EXPECT_TRUE(m_store.GetEntryTime(nCall, nTime));
  EXPECT_EQ(nStart, nTime);
  EXPECT_FALSE(m_store.GetEntryTime(77, nTime));
  EXPECT_EQ(2u, m_store.CountEntries(eHistorySms));
  EXPECT_EQ(0u, m_store.CountEntries(5));
  // A kind that no entry has, even a negative one, counts as 0.
  EXPECT_EQ(0u, m_store.CountEntries(-1));
  EXPECT_EQ(m_store.GetSms(nSms), m_store.FindSmsByGuid("abc-1"));
  EXPECT_EQ(nullptr, m_store.FindSmsByGuid("abc-2"));
  uint32_t nEntry = 0;
  // The message already read was added first and must be passed over; nEntry receives the number
  // of the one found.
  EXPECT_EQ(pUnread, m_store.GetFirstUnreadQueuedMessage(nEntry));
  EXPECT_EQ(nUnread, nEntry);
}

TEST_F(HistoryStore, EntryTimeIsTakenWhenAdded) {
  CCallHistoryRecord* pCall = NewCall("a", 500);
  const uint32_t nCall = m_store.AddCall(pCall);
  // The store noted the time 500 on adding, so a later change to the record does not reach
  // GetEntryTime.
  pCall->m_fields.nStartTime = 900;
  int64_t nTime = 0;
  ASSERT_TRUE(m_store.GetEntryTime(nCall, nTime));
  EXPECT_EQ(500, nTime);
}

TEST_F(HistoryStore, LoadingTwiceGivesEveryRecordTwice) {
  m_store.AddCall(NewCall("a"));
  m_store.AddSms(NewSms("g"));
  const CString strPath = m_env.DataPath("History_alice.dat").c_str();
  // Load appends to what is in memory. The two additions are entries 0 and 1, the first load adds
  // 2 and 3 and the second 4 and 5, so entry 5 is an SMS again. A caller that wants only the
  // file's records clears first.
  m_store.Load(strPath);
  m_store.Load(strPath);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), Entries());
  EXPECT_EQ(eHistorySms, m_store.GetEntryType(5));
}

TEST_F(HistoryStore, UserNamesAndPaths) {
  CString strPath;
  EXPECT_TRUE(m_store.GetHistoryFilePath("alice", strPath));
  EXPECT_EQ(CString(m_env.DataPath("History_alice.dat").c_str()), strPath);
  // Names that could leave the data folder or that Windows does not take as file names. Device
  // names are refused in either case and also with an extension, as "nul.txt" shows.
  for (const char* pszName : {"", "..", "a/b", "a\\b", "..\\x", "a:b", "a*", "CON", "nul.txt", "lpt1", "a.", "a ",
                              "tab\tname", "a?b", "a|b"}) {
    SCOPED_TRACE(pszName);
    EXPECT_FALSE(m_store.GetHistoryFilePath(pszName, strPath));
  }
  // Near misses that must stay usable: "COM0" and "console" are no device names, and dots inside a
  // name are fine.
  for (const char* pszName : {"bob", "b.o.b", "COM0", "console", "x..", "José"}) {
    SCOPED_TRACE(pszName);
    // The comparison yields the expected answer: true for each name but "x..", which ends in a
    // dot.
    EXPECT_EQ(CString(pszName) != "x..", m_store.GetHistoryFilePath(pszName, strPath));
  }
  // No data folder, no file.
  m_env.bDataFolder = false;
  EXPECT_FALSE(m_store.GetHistoryFilePath("alice", strPath));
  EXPECT_FALSE(m_store.Save());

  // An unsafe user name reads and writes nothing, not even at the root.
  m_env.bDataFolder = true;
  m_env.files.m_files[m_env.RootPath("History_..dat")] = "FILEVERSION=2\r\n";
  m_store.SetUserName("..");
  m_store.LoadUserHistory();
  m_store.AddCall(NewCall("a"));
  EXPECT_TRUE(m_env.files.Has(m_env.RootPath("History_..dat")));
  EXPECT_EQ(1u, m_env.files.m_files.size());
}

TEST_F(HistoryStore, AFailedSaveLeavesTheOldFile) {
  m_store.AddCall(NewCall("a"));
  const std::string before = File("History_alice.dat");
  m_env.files.m_bFailRenames = true;  // as if the program died before the rename
  // The save made by this addition fails, but the record stays in memory, so the last Save of this
  // test can still write it.
  m_store.AddCall(NewCall("b"));
  EXPECT_FALSE(m_store.Save());
  EXPECT_EQ(before, File("History_alice.dat"));
  EXPECT_EQ(1u, m_env.files.m_files.size());  // no temporary file left behind
  m_env.files.m_bFailRenames = false;
  // Now the save fails one step earlier, while writing the temporary file, and the old file is
  // again untouched.
  m_env.files.m_bFailWrites = true;
  EXPECT_FALSE(m_store.Save());
  EXPECT_EQ(before, File("History_alice.dat"));
  m_env.files.m_bFailWrites = false;
  EXPECT_TRUE(m_store.Save());
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("NUMBER=b"));
}

TEST_F(HistoryStore, OlderFileIsMergedThenRemoved) {
  // The older name is the user name alone. This fixture holds two calls and the current file one
  // SMS, hence three entries after the merge.
  m_env.files.m_files[m_env.DataPath("alice.dat")] = ReadFixture("history_v1.dat");
  m_env.files.m_files[m_env.DataPath("History_alice.dat")] =
      "FILEVERSION=2\r\n----------\r\nTYPE=SMS\r\nGUID=g1\r\n----------\r\n";
  // While the merged history cannot be saved, both files stay.
  m_env.files.m_bFailRenames = true;
  m_store.LoadUserHistory();
  EXPECT_EQ(3u, Entries().size());
  EXPECT_TRUE(m_env.files.Has(m_env.DataPath("alice.dat")));
  // The current file still has its old text, and the records of the older file exist on disk only
  // in that file, so removing it now would lose them.
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("GUID=g1"));

  m_env.files.m_bFailRenames = false;
  // Clear empties the memory but not the files, so the next load reads both files anew.
  m_store.Clear(false);
  m_store.LoadUserHistory();
  // The older file's records come first.
  EXPECT_EQ(eHistoryCall, m_store.GetEntryType(0));
  EXPECT_EQ(eHistoryCall, m_store.GetEntryType(1));
  EXPECT_EQ(eHistorySms, m_store.GetEntryType(2));
  // Removed only now that the merged history is saved. If it stayed, the next load would merge its
  // records a second time.
  EXPECT_FALSE(m_env.files.Has(m_env.DataPath("alice.dat")));
  const std::string merged = File("History_alice.dat");
  EXPECT_NE(std::string::npos, merged.find("NUMBER=0301234567"));
  EXPECT_NE(std::string::npos, merged.find("GUID=g1"));
}

TEST_F(HistoryStore, OlderFileOfAnotherVersionIsKept) {
  m_env.files.m_files[m_env.DataPath("alice.dat")] = ReadFixture("history_v3.dat");
  m_store.LoadUserHistory();
  EXPECT_TRUE(Entries().empty());
  // Nothing could be read from it, so removing it would destroy the only copy.
  EXPECT_TRUE(m_env.files.Has(m_env.DataPath("alice.dat")));
}

TEST_F(HistoryStore, AUserNamedLikeAHistoryFileDoesNotTakeAnotherUsersHistory) {
  m_env.files.m_files[m_env.DataPath("History_bob.dat")] = ReadFixture("history_v2.dat");
  // For this user the older name is "History_bob.dat", which is bob's current file. Merging it
  // would give bob's calls to another user and then delete his file.
  m_store.SetUserName("History_bob");
  m_store.LoadUserHistory();
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(ReadFixture("history_v2.dat"), File("History_bob.dat"));
}

TEST_F(HistoryStore, AFileOfAnotherKindUnderTheOlderNameIsNeitherTakenNorRemoved) {
  // The first case holds a well-formed call, so only the file's name can rule it out. The others
  // have an ordinary name but not a single record, so nothing shows them to be a history.
  const struct {
    const char* pszUser;
    const char* pszContents;
  } aCases[] = {
      {"SpeedDial_bob", "FILEVERSION=2\r\n----------\r\nTYPE=CALL\r\nNUMBER=1\r\n----------\r\n"},
      {"bob", "0=alice;1\n1=carol;2\n"},
      {"bob", ""},
      {"bob", "\r\n\r\n"},
      {"bob", "FILEVERSION=2\r\n----------\r\n"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszUser + std::string(": ") + c.pszContents);
    const std::string older = m_env.DataPath((std::string(c.pszUser) + ".dat").c_str());
    // Several cases share the user bob. Without this the history saved by the previous case would
    // be loaded too, and Entries() would hold more than one call.
    m_env.files.m_files.clear();
    m_env.files.m_files[older] = c.pszContents;
    m_store.Clear(false);
    m_store.SetUserName(c.pszUser);
    m_store.LoadUserHistory();
    m_store.AddCall(NewCall("5"));
    // Checked after an addition has saved, so neither the load nor the save may touch the file.
    EXPECT_EQ(c.pszContents, m_env.files.Contents(older));
    EXPECT_EQ(1u, Entries().size());
  }
}

TEST_F(HistoryStore, AFileThisVersionCannotReadIsKeptAsideAndNeverOverwritten) {
  // Unreadable for different reasons: a newer version, a version that is no number, and record
  // kinds that do not fit the version. The last two begin with or contain records that could be
  // read, yet the whole file is refused.
  const char* const apszUnreadable[] = {
      "FILEVERSION=3\r\n----------\r\nTYPE=CALL\r\nNUMBER=1\r\n----------\r\n",
      "FILEVERSION=two\r\n----------\r\nTYPE=CALL\r\nNUMBER=1\r\n----------\r\n",
      // Records of the newer kinds under a version-1 header, and under none.
      "FILEVERSION=1\r\n----------\r\nTYPE=SMS\r\nGUID=g1\r\n----------\r\nTYPE=CALL\r\nNUMBER=1\r\n----------\r\n",
      "NUMBER=1\r\n----------\r\nNUMBER=2\r\n----------\r\nTYPE=SMS\r\nGUID=g1\r\n----------\r\n",
  };
  const std::string path = m_env.DataPath("History_alice.dat");
  for (const char* pszContents : apszUnreadable) {
    SCOPED_TRACE(pszContents);
    // An ".unreadable" file left by the previous case would push this one to the next free name.
    m_env.files.m_files.clear();
    m_env.log.clear();
    m_env.files.m_files[path] = pszContents;
    m_store.Clear(false);
    m_store.LoadUserHistory();
    EXPECT_TRUE(Entries().empty());  // nothing half-read stays
    // The move has freed the path, so this save starts a new file there and the old text survives
    // under the other name.
    m_store.AddCall(NewCall("5"));
    EXPECT_EQ(pszContents, m_env.files.Contents(path + ".unreadable"));
    EXPECT_NE(std::string::npos, File("History_alice.dat").find("NUMBER=5"));
    // One message for each file moved, and it names the new place so that the user can find it.
    ASSERT_EQ(1u, m_env.log.size());
    EXPECT_NE(std::string::npos, m_env.log[0].find(path + ".unreadable"));
  }

  // A second unreadable file takes the next free name.
  m_env.files.m_files[path] = apszUnreadable[0];
  m_store.Clear(false);
  m_store.LoadUserHistory();
  // The last round of the loop left its file under this name, and it must not be replaced.
  EXPECT_EQ(apszUnreadable[3], m_env.files.Contents(path + ".unreadable"));
  EXPECT_EQ(apszUnreadable[0], m_env.files.Contents(path + ".unreadable.2"));

  // When it cannot be moved, it is not saved over either.
  m_env.files.m_files[path] = apszUnreadable[1];
  // Stops the move, so the unreadable file stays at the path where the next save would go.
  m_env.files.m_bFailRenames = true;
  m_store.Clear(false);
  m_store.LoadUserHistory();
  m_store.AddCall(NewCall("6"));
  EXPECT_FALSE(m_store.Save());
  EXPECT_EQ(apszUnreadable[1], File("History_alice.dat"));
}

TEST_F(HistoryStore, ALoadRemovesTheTemporaryFileOfAKilledSave) {
  m_env.files.m_files[m_env.DataPath("History_alice.dat")] = ReadFixture("history_v2.dat");
  // The text breaks off inside the separator, as when a program ends in the middle of writing. The
  // load discards it and takes the whole file beside it.
  m_env.files.m_files[m_env.DataPath("History_alice.dat.tmp")] = "FILEVERSION=2\r\n---";
  m_store.LoadUserHistory();
  EXPECT_FALSE(m_env.files.Has(m_env.DataPath("History_alice.dat.tmp")));
  EXPECT_FALSE(Entries().empty());
}

TEST_F(HistoryStore, LegacyFileAtTheRootIsMergedThenRemoved) {
  m_env.files.m_files[m_env.DataPath("History_alice.dat")] =
      "FILEVERSION=2\r\n----------\r\nTYPE=SMS\r\nGUID=g1\r\n----------\r\n";
  m_env.files.m_files[m_env.RootPath("History_alice.dat")] = ReadFixture("history_v1.dat");
  // The older file's test lets renames fail, this one writes. Either way the merged history is not
  // on disk, so the source file has to stay.
  m_env.files.m_bFailWrites = true;
  m_store.LoadUserHistory();
  EXPECT_EQ(3u, Entries().size());
  EXPECT_TRUE(m_env.files.Has(m_env.RootPath("History_alice.dat")));

  m_env.files.m_bFailWrites = false;
  m_store.Clear(false);
  m_store.LoadUserHistory();
  // The legacy records follow the user's.
  EXPECT_EQ(eHistorySms, m_store.GetEntryType(0));
  EXPECT_EQ(eHistoryCall, m_store.GetEntryType(2));
  EXPECT_FALSE(m_env.files.Has(m_env.RootPath("History_alice.dat")));
  EXPECT_NE(std::string::npos, File("History_alice.dat").find("NUMBER=+4989555"));
}

TEST_F(HistoryStore, RecordingsAreDeletedOnlyInsideTheDataFolder) {
  // A history file can name any path as a recording, so the store deletes a file only if both its
  // folder and its name fit. Of the others, the first has the right name in another folder; the
  // third has 7 and 7 digits where this name has 8 and 6; the last adds an extension after ".wav".
  const uint32_t nOwn = m_store.AddCall(NewVoicemail("vm_20090307-090500-123.wav", 1, true));
  // Recordings that the file names elsewhere, or under other names.
  const std::vector<std::string> others = {"elsewhere/vm_20090307-090500-123.wav", m_env.DataPath("notes.txt"),
                                           m_env.DataPath("vm_2009030-0905001-123.wav"),
                                           m_env.DataPath("vm_20090307-090500-123.wav.exe")};
  std::vector<uint32_t> entries;
  for (const std::string& path : others) {
    m_env.files.m_files[path] = "keep";
    CCallHistoryRecord* pCall = NewCall("x");
    pCall->m_fields.strRecordingFile = path.c_str();
    entries.push_back(m_store.AddCall(pCall));
  }
  m_store.RemoveEntry(nOwn);
  EXPECT_FALSE(m_env.files.Has(m_env.DataPath("vm_20090307-090500-123.wav")));
  // One entry goes through RemoveEntry and the rest through Clear(true), so both ways of deleting
  // are held to the same rule.
  m_store.RemoveEntry(entries[0]);
  m_store.Clear(true);
  for (const std::string& path : others) EXPECT_TRUE(m_env.files.Has(path)) << path;

  // Clear deletes recordings only when asked.
  m_store.AddCall(NewVoicemail("vm_20100101-000000-000.wav", 1, false));
  m_store.Clear(false);
  EXPECT_TRUE(m_env.files.Has(m_env.DataPath("vm_20100101-000000-000.wav")));
  m_store.AddCall(NewVoicemail("vm_20100101-000000-000.wav", 1, false));
  m_store.Clear(true);
  EXPECT_FALSE(m_env.files.Has(m_env.DataPath("vm_20100101-000000-000.wav")));
}

TEST_F(HistoryStore, VoicemailList) {
  m_store.AddCall(NewVoicemail("vm_20090101-000000-000.wav", 10, true));
  m_store.AddCall(NewVoicemail("vm_20090101-000000-001.wav", 30, false));
  const uint32_t nThird = m_store.AddCall(NewVoicemail("vm_20090101-000000-002.wav", 20, true));
  CCallHistoryRecord* pGone = NewVoicemail("vm_20090101-000000-003.wav", 40, true);
  m_store.AddCall(pGone);
  // The file disappears after its call was added, so the list has to look for it when it is built,
  // not when the call is added.
  m_env.files.m_files.erase(m_env.DataPath("vm_20090101-000000-003.wav"));
  m_store.AddCall(NewCall("no recording", 50));

  CVoicemailList list;
  EXPECT_TRUE(m_store.BuildVoicemailList(&list, true, false));
  // Of the five calls, those starting at 10 and 20 count. The one at 30 is heard, the one at 40
  // has lost its file and the one at 50 has no recording.
  EXPECT_EQ(2, list.GetCount());
  EXPECT_TRUE(list.MoveNext());
  EXPECT_EQ(nThird, list.GetCurrentEntry());  // newest first
  EXPECT_EQ(CString(m_env.DataPath("vm_20090101-000000-002.wav").c_str()), list.GetCurrentPath());
  // Building the list took the lock once, and the additions before it did not take it at all.
  EXPECT_EQ(1, m_lock.m_nLocks);
  EXPECT_EQ(0, m_lock.m_nDepth);

  CVoicemailList all;
  EXPECT_TRUE(m_store.BuildVoicemailList(&all, true, true));
  EXPECT_EQ(3, all.GetCount());
  // Without a list the call only answers whether there is a match.
  EXPECT_TRUE(m_store.BuildVoicemailList(nullptr, false, true));
  EXPECT_FALSE(m_store.BuildVoicemailList(nullptr, false, false));
  // Balanced after finding something and after finding nothing.
  EXPECT_EQ(0, m_lock.m_nDepth);

  // Hearing a voicemail saves; once heard there is nothing new of it.
  m_store.MarkVoicemailHeard(nThird);
  EXPECT_FALSE(m_store.GetCall(nThird)->IsNewVoicemail());
  CVoicemailList fresh;
  m_store.BuildVoicemailList(&fresh, true, false);
  EXPECT_EQ(1, fresh.GetCount());
  m_store.Clear(false);
  m_store.LoadUserHistory();
  // Only the call starting at 10 is still new. Had the mark not been saved, the reload would bring
  // back a second one.
  EXPECT_EQ(1, [&] {
    CVoicemailList reloaded;
    m_store.BuildVoicemailList(&reloaded, true, false);
    return reloaded.GetCount();
  }());
}

// Every combination of what the history holds (a new recording, a heard
// one, both or neither, beside a call whose recording is gone and one
// without a recording) and of what is asked for.
TEST_F(HistoryStore, VoicemailListForEveryCombination) {
  // All sixteen settings of the four flags, with the expected list written as one letter per
  // entry.
  const struct {
    bool bHasNew, bHasHeard, bIncludeNew, bIncludeHeard;
    const char* pszList;  // N the new, H the heard; newest first
  } aCases[] = {
      {false, false, false, false, ""}, {false, false, true, false, ""},   {false, false, false, true, ""},
      {false, false, true, true, ""},   {true, false, false, false, ""},   {true, false, true, false, "N"},
      {true, false, false, true, ""},   {true, false, true, true, "N"},    {false, true, false, false, ""},
      {false, true, true, false, ""},   {false, true, false, true, "H"},   {false, true, true, true, "H"},
      {true, true, false, false, ""},   {true, true, true, false, "N"},    {true, true, false, true, "H"},
      {true, true, true, true, "HN"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "new " << c.bHasNew << ", heard " << c.bHasHeard << "; asking for new "
                                    << c.bIncludeNew << ", heard " << c.bIncludeHeard);
    // Each case has its own files and store, so entries do not carry over. The store gets no lock
    // here and must work without one.
    TTestEnv env;
    CHistoryRecordFactory factory(env.Services());
    CHistoryStore store(nullptr, factory, env.Services());
    store.SetUserName("alice");
    std::map<uint32_t, char> names;
    // A null pszFile gives a call without a recording; bKeepFile false gives one whose recording
    // is named but does not exist. The letter is kept under the entry number, so the list can be
    // read back as a string.
    auto add = [&](const char* pszFile, int64_t nStart, bool bNew, bool bKeepFile, char chName) {
      auto* pCall = static_cast<CCallHistoryRecord*>(factory.CreateCall());
      pCall->m_fields.strNumber = "1";
      pCall->m_fields.nStartTime = nStart;
      pCall->m_fields.bNewVoicemail = bNew;
      if (pszFile != nullptr) {
        pCall->m_fields.strRecordingFile = env.DataPath(pszFile).c_str();
        if (bKeepFile) env.files.m_files[env.DataPath(pszFile)] = "RIFF";
      }
      names[store.AddCall(pCall)] = chName;
    };
    // These three must not be listed. They start later than the real voicemails, so one let in by
    // mistake would appear at the front of the string.
    add("vm_gone_new.wav", 50, true, false, 'g');
    add("vm_gone_heard.wav", 60, false, false, 'g');
    add(nullptr, 70, true, false, 'x');
    if (c.bHasNew) add("vm_new.wav", 20, true, true, 'N');
    // Starts at 30, after the new one at 20, so both together read "HN".
    if (c.bHasHeard) add("vm_heard.wav", 30, false, true, 'H');

    CVoicemailList list;
    const bool bFound = store.BuildVoicemailList(&list, c.bIncludeNew, c.bIncludeHeard);
    std::string got;
    while (list.MoveNext()) got += names[list.GetCurrentEntry()];
    EXPECT_EQ(c.pszList, got);
    EXPECT_EQ(*c.pszList != 0, bFound);
    // The answer without a list must agree with the one that fills it.
    EXPECT_EQ(*c.pszList != 0, store.BuildVoicemailList(nullptr, c.bIncludeNew, c.bIncludeHeard));
  }
}

TEST(VoicemailList, InsertsNewestFirst) {
  CVoicemailList list;
  // The two 30s show that equal times keep the order of insertion. The last value is the largest
  // unsigned one and must come first; compared as signed it would be -1 and come last.
  const uint32_t aTimes[] = {10, 30, 20, 30, 0, 0xFFFFFFFF};
  for (uint32_t i = 0; i < 6; ++i) list.InsertByTime(i, aTimes[i], CString(char('a' + i)));
  std::string order;
  while (list.MoveNext()) order += list.GetCurrentPath().GetString();
  EXPECT_EQ("fbdcae", order);  // 2^32-1, 30 (first), 30 (second), 20, 10, 0
  // Running off the end puts the list back before its first item, ready for another walk.
  EXPECT_EQ(-1, list.GetCurrentIndex());
}

TEST(VoicemailList, MovesAndWraps) {
  CVoicemailList list;
  EXPECT_FALSE(list.MoveNext());
  EXPECT_FALSE(list.MovePrevious());
  // The times fall as i rises (100, 99, 98), so index and entry number are the same in this list.
  for (uint32_t i = 0; i < 3; ++i) list.InsertByTime(i, 100 - i, "p");
  // From the position before the first item, moving back lands on the last one.
  EXPECT_TRUE(list.MovePrevious());
  EXPECT_EQ(2, list.GetCurrentIndex());
  // Past the last item the move fails and resets the index to -1; only the next call starts again
  // at the first. A loop over MoveNext ends for this reason.
  EXPECT_FALSE(list.MoveNext());
  EXPECT_EQ(-1, list.GetCurrentIndex());
  EXPECT_TRUE(list.MoveNext());
  EXPECT_EQ(0u, list.GetCurrentEntry());
  // Moving back from the first item resets in the same way instead of going straight to the last.
  EXPECT_FALSE(list.MovePrevious());
  EXPECT_EQ(-1, list.GetCurrentIndex());
}

}  // namespace
