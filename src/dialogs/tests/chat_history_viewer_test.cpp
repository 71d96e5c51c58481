/*
 * Checks how CChatHistoryViewerCore keeps the style sheet beside a user's history files and
 * deletes one partner's history. The fixture hands it services that work on the fixture's own
 * members, so a test changes the stored revision, the headings or the write failure between calls
 * and then reads the files and the save count.
 */
#include "dialogs/chat_history_viewer.h"

#include <gtest/gtest.h>

#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

namespace {

using Zel::Calls::JoinPath;

class ChatHistoryViewerTest : public ::testing::Test {
 protected:
  ChatHistoryViewerTest() {
    TChatHistoryViewerServices services;
    services.files.pFiles = &files;
    services.files.pClock = &clock;
    services.files.fnDataFolder = [](CString& strFolder) {
      strFolder = "data";
      return true;
    };
    services.fnGetStyleSheetRevision = [this] { return nRevision; };
    // Returns whether the stored number changed: going from 1 to 2 gives true, from 2 to 2 false.
    services.fnSetStyleSheetRevision = [this](int n) {
      const bool bChanged = n != nRevision;
      nRevision = n;
      return bChanged;
    };
    services.fnSaveSettings = [this] { ++nSaves; };
    services.fnLoadStyleSheet = [](CString& strText) {
      strText = "<th>Date</th><th>Time</th><th>From</th><th>To</th><th>Message</th>";
      return true;
    };
    services.fnHeadings = [this] { return headings; };
    viewer = std::make_unique<CChatHistoryViewerCore>(services);
  }

  const std::string sheet = JoinPath(JoinPath("data", "alice"), "ChatHistory.xsl").Std();
  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock;
  // 2 is the revision the core brings an older sheet to, so the first write in a test has the
  // missing file as its sole cause.
  int nRevision = 2;
  int nSaves = 0;
  TChatHistoryHeadings headings{"Date", "Time", "From", "To", "Message"};
  // Built in the constructor body and declared last, so it is destroyed before the members its
  // services point to.
  std::unique_ptr<CChatHistoryViewerCore> viewer;
};

TEST_F(ChatHistoryViewerTest, StyleSheetIsWrittenWhenMissingOldOrForced) {
  EXPECT_TRUE(viewer->WriteStyleSheet("alice", false)) << "missing";
  EXPECT_FALSE(viewer->WriteStyleSheet("alice", false)) << "present and current";
  headings = {"Datum", "Tijd", "Van", "Aan", "Bericht"};
  EXPECT_TRUE(viewer->WriteStyleSheet("alice", true)) << "a language change";
  EXPECT_EQ(files.Contents(sheet), "<th>Datum</th><th>Tijd</th><th>Van</th><th>Aan</th><th>Bericht</th>");
  // The stored revision was already 2, so neither write had a setting to save.
  EXPECT_EQ(nSaves, 0);

  nRevision = 1;  // as after an upgrade
  EXPECT_TRUE(viewer->WriteStyleSheet("alice", false));
  EXPECT_EQ(nRevision, 2);
  EXPECT_EQ(nSaves, 1);

  files.m_bFailWrites = true;
  EXPECT_FALSE(viewer->WriteStyleSheet("alice", true));
  EXPECT_EQ(files.Contents(sheet), "<th>Datum</th><th>Tijd</th><th>Van</th><th>Aan</th><th>Bericht</th>")
      << "a failed write keeps the old file";
}

TEST_F(ChatHistoryViewerTest, DeletesOnlyThatPartnersHistory) {
  const std::string bob = JoinPath(JoinPath("data", "alice"), "ChatHistory_bob.xml").Std();
  const std::string carol = JoinPath(JoinPath("data", "alice"), "ChatHistory_carol.xml").Std();
  files.m_files[bob] = "b";
  files.m_files[carol] = "c";
  // Puts a sheet in the same folder, so the check below shows that deleting a history leaves it
  // there.
  viewer->WriteStyleSheet("alice", false);
  EXPECT_TRUE(viewer->DeleteHistory("alice", "bob"));
  EXPECT_FALSE(files.Has(bob));
  EXPECT_TRUE(files.Has(carol));
  EXPECT_TRUE(files.Has(sheet));
  EXPECT_FALSE(viewer->DeleteHistory("alice", "../alice/ChatHistory_carol"));
  EXPECT_TRUE(files.Has(carol));
  CString strPath;
  ASSERT_TRUE(viewer->HistoryPath("alice", "carol", strPath));
  EXPECT_EQ(strPath.Std(), carol);
}

}  // namespace
