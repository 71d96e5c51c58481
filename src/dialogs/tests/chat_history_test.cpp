/*
 * Runs CChatHistory over a memory file system and a clock the tests move by hand, then looks at
 * the files it leaves. AddMessage takes the window's history id by reference: -1 asks for a new
 * id, an id already given keeps the message in the same chat, and an id still at -1 afterwards
 * goes with a message that was not logged. Damaged files are planted straight into the file map
 * before the call that meets them.
 */
#include "dialogs/chat_history.h"

#include <gtest/gtest.h>

#include <string>

#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "xml/xml_text_doc.h"

using Zel::Calls::CFixedZoneClock;
using Zel::Calls::CMemoryFileSystem;
using Zel::Calls::JoinPath;

namespace {

std::string ReadFixture(const char* pszName) {
  std::string contents;
  EXPECT_TRUE(Zel::Calls::SystemFileSystem().ReadWholeFile(CString("testdata/dialogs/") + pszName, contents))
      << pszName;
  return contents;
}

class ChatHistoryTest : public ::testing::Test {
 protected:
  ChatHistoryTest() : m_history(Services()) { m_history.SetKeepHistory(true); }

  TChatHistoryServices Services() {
    TChatHistoryServices services;
    services.pFiles = &m_files;
    services.pClock = &m_clock;
    // Reads the flag at each call, so a test can take the data folder away after the history has
    // been built.
    services.fnDataFolder = [this](CString& strFolder) {
      if (!m_bDataFolder) return false;
      strFolder = "data";
      return true;
    };
    return services;
  }

  static std::string PathOf(const char* pszPartner) {
    return JoinPath(JoinPath("data", "alice"), CString("ChatHistory_") + pszPartner + ".xml").Std();
  }

  CMemoryFileSystem m_files;
  CFixedZoneClock m_clock{CFixedZoneClock().Local(2008, 3, 5, 14, 7, 9)};
  bool m_bDataFolder = true;
  // Declared last, so the file system, clock and flag it reaches through Services() exist before
  // it and outlive it.
  CChatHistory m_history;
};

// Two chat windows with the same partner: the first sends and receives
// under one history id, the second gets the next.
TEST_F(ChatHistoryTest, WritesTheGoldenFile) {
  int nFirstWindow = -1;
  m_history.AddMessage(nFirstWindow, "alice", "bob", "Alice A.", "Bob", "Hi Bob");
  EXPECT_EQ(nFirstWindow, 1);
  // 14:07:09 plus 65 seconds is 14:08:14, so minute and second both change; the 86400 further down
  // moves the third message to the next day at that same time.
  m_clock.m_nNow += 65;
  m_history.AddMessage(nFirstWindow, "alice", "bob", "Bob", "Alice A.", "Hello <you> & \"yours\"");
  EXPECT_EQ(nFirstWindow, 1);
  m_clock.m_nNow += 86400;
  int nSecondWindow = -1;
  m_history.AddMessage(nSecondWindow, "alice", "bob", "Alice A.", "Bob", "Again");
  EXPECT_EQ(nSecondWindow, 2);

  EXPECT_EQ(m_files.Contents(PathOf("bob")), ReadFixture("chat_history_golden.xml"));
}

TEST_F(ChatHistoryTest, TextReadsBackAsWritten) {
  // The &amp; is literal text here: if the writer left it unescaped, it would read back as a bare
  // & and the comparison would fail.
  const CString strText = "a<b & c>d 'q' \"dq\" &amp; ]]>";
  int nId = -1;
  m_history.AddMessage(nId, "alice", "bob", "<From>", "T&o", strText);
  CXmlTextDoc doc;
  ASSERT_TRUE(doc.SetText(m_files.Contents(PathOf("bob")).c_str()));
  ASSERT_TRUE(doc.IsWellFormed());
  ASSERT_TRUE(doc.FindElement("Log"));
  ASSERT_TRUE(doc.FindChildElement("Message"));
  doc.IntoElement();
  ASSERT_TRUE(doc.FindChildElement("Text"));
  EXPECT_EQ(doc.GetChildElementText(), strText);
}

TEST_F(ChatHistoryTest, NothingIsWrittenWithoutSwitchNameOrFolder) {
  int nId = -1;
  m_history.SetKeepHistory(false);
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "text");
  EXPECT_EQ(nId, -1);
  m_history.SetKeepHistory(true);
  m_history.AddMessage(nId, "alice", "", "A", "B", "text");
  m_bDataFolder = false;
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "text");
  EXPECT_TRUE(m_files.m_files.empty());
  EXPECT_EQ(nId, -1);
}

// Partner names come from the server: one that is not a single safe path
// component names no file at all.
TEST_F(ChatHistoryTest, UnsafeNamesNameNoFile) {
  // Besides separators and drive letters, Windows reserves device names even with an extension,
  // drops trailing dots and spaces, and forbids * and control characters in names.
  const char* unsafe[] = {"../bob", "..", "a\\b", "a/b", "c:x", "CON", "lpt1.txt", "bob.", "bob ", "a*b", "a\tb"};
  for (const char* pszName : unsafe) {
    CString strPath;
    EXPECT_FALSE(m_history.GetFileName("alice", pszName, strPath)) << pszName;
    // The own user name becomes the folder, so it has to pass the same check.
    EXPECT_FALSE(m_history.GetFileName(pszName, "bob", strPath)) << "own user " << pszName;
    int nId = -1;
    m_history.AddMessage(nId, "alice", pszName, "A", "B", "text");
  }
  EXPECT_TRUE(m_files.m_files.empty());
  CString strPath;
  ASSERT_TRUE(m_history.GetFileName("alice", "Phonaro Support staff", strPath));
  EXPECT_EQ(strPath.Std(), PathOf("Phonaro Support staff"));
}

TEST_F(ChatHistoryTest, UnreadableFileIsMovedAsideNotOverwritten) {
  const std::string path = PathOf("bob");
  const std::string kept = "<Log LastHistoryID=\"4\"><Message>cut off";
  m_files.m_files[path] = kept;
  int nId = -1;
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "first");
  // 1 and not 5: the 4 in the cut-off file is not carried over.
  EXPECT_EQ(nId, 1) << "a new history starts";
  EXPECT_EQ(m_files.Contents(path + ".unreadable"), kept);

  m_files.m_files[path] = "not xml at all";
  nId = -1;
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "second");
  EXPECT_EQ(m_files.Contents(path + ".unreadable"), kept) << "an earlier file kept aside stays";
  EXPECT_EQ(m_files.Contents(path + ".unreadable-2"), "not xml at all");
  EXPECT_NE(m_files.Contents(path).find("second"), std::string::npos);

  // When the file cannot be moved, the message is not logged.
  m_files.m_files[path] = "<Other/>";
  // The planted file is well formed, so it is the wrong root element that makes it unusable; with
  // renames failing, keeping it matters more than logging the message.
  m_files.m_bFailRenames = true;
  nId = -1;
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "third");
  EXPECT_EQ(m_files.Contents(path), "<Other/>");
  EXPECT_EQ(nId, -1);
}

TEST_F(ChatHistoryTest, MissingOrBadLastIdCountsFromZero) {
  const std::string path = PathOf("bob");
  // x7 is not read as 7, which would make the next id 8. The file is otherwise sound, so it is
  // updated in place and nothing is moved aside.
  m_files.m_files[path] = std::string(kChatHistoryHeader) + "<Log Username=\"bob\" LastHistoryID=\"x7\">\r\n</Log>\r\n";
  int nId = -1;
  m_history.AddMessage(nId, "alice", "bob", "A", "B", "text");
  EXPECT_EQ(nId, 1);
  EXPECT_NE(m_files.Contents(path).find("LastHistoryID=\"1\""), std::string::npos);
  EXPECT_EQ(m_files.Contents(path + ".unreadable"), "");
}

}  // namespace
