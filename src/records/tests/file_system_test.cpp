// The system's file operations in a folder of the test's own, and the
// stores on them with the system's clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/os.h"
#include "records/file_system.h"
#include "records/history_records.h"
#include "records/history_store.h"
#include "records/most_used_contacts.h"

using Zel::Calls::IFileSystem;
using Zel::Calls::JoinPath;

namespace {

class SystemFiles : public testing::Test {
 protected:
  SystemFiles() : m_files(Zel::Calls::SystemFileSystem()) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("calls_test_" + std::to_string(Zel::Os::HighResCounter()));
    m_strFolder = CString(folder.string());
    EXPECT_TRUE(m_files.EnsureFolder(m_strFolder));
  }
  ~SystemFiles() override {
    std::error_code error;
    std::filesystem::remove_all(m_strFolder.Std(), error);
  }
  CString Path(const char* pszName) const { return JoinPath(m_strFolder, pszName); }

  IFileSystem& m_files;
  CString m_strFolder;
};

TEST_F(SystemFiles, Operations) {
  const CString strFile = Path("a.dat");
  std::string contents = "x";
  EXPECT_FALSE(m_files.ReadWholeFile(strFile, contents));
  EXPECT_EQ("x", contents);
  EXPECT_FALSE(m_files.IsFile(strFile));

  const std::string bytes("one\r\ntwo\0\n\x1a three", 16);
  ASSERT_TRUE(m_files.WriteWholeFile(strFile, bytes));
  EXPECT_TRUE(m_files.IsFile(strFile));
  ASSERT_TRUE(m_files.ReadWholeFile(strFile, contents));
  EXPECT_EQ(bytes, contents);
  ASSERT_TRUE(m_files.WriteWholeFile(strFile, "short"));
  ASSERT_TRUE(m_files.ReadWholeFile(strFile, contents));
  EXPECT_EQ("short", contents);

  // Renaming replaces an existing target.
  const CString strOther = Path("b.dat");
  ASSERT_TRUE(m_files.WriteWholeFile(strOther, "other"));
  ASSERT_TRUE(m_files.RenameOver(strOther, strFile));
  EXPECT_FALSE(m_files.IsFile(strOther));
  ASSERT_TRUE(m_files.ReadWholeFile(strFile, contents));
  EXPECT_EQ("other", contents);
  EXPECT_FALSE(m_files.RenameOver(strOther, strFile));

  // Folders are no files, and a file is no folder.
  const CString strFolder = Path("sub");
  EXPECT_TRUE(m_files.EnsureFolder(strFolder));
  EXPECT_TRUE(m_files.EnsureFolder(strFolder));
  EXPECT_FALSE(m_files.IsFile(strFolder));
  EXPECT_FALSE(m_files.EnsureFolder(strFile));
  EXPECT_FALSE(m_files.WriteWholeFile(strFolder, "x"));

  EXPECT_TRUE(m_files.RemoveFile(strFile));
  EXPECT_FALSE(m_files.RemoveFile(strFile));
}

TEST_F(SystemFiles, ReplacingWritesWholeFilesOnly) {
  const CString strFile = Path("h.dat");
  ASSERT_TRUE(Zel::Calls::WriteFileReplacing(m_files, strFile, "first"));
  ASSERT_TRUE(Zel::Calls::WriteFileReplacing(m_files, strFile, "second"));
  std::string contents;
  ASSERT_TRUE(m_files.ReadWholeFile(strFile, contents));
  EXPECT_EQ("second", contents);
  EXPECT_FALSE(m_files.IsFile(strFile + ".tmp"));
  // A target that cannot be replaced (a folder) keeps nothing half made.
  const CString strFolder = Path("folder");
  ASSERT_TRUE(m_files.EnsureFolder(strFolder));
  EXPECT_FALSE(Zel::Calls::WriteFileReplacing(m_files, strFolder, "x"));
  EXPECT_FALSE(m_files.IsFile(strFolder + ".tmp"));
}

TEST_F(SystemFiles, StoresRoundTripWithTheSystemClock) {
  Zel::Calls::TUserFileServices services;
  services.fnDataFolder = [this](CString& strFolder) {
    strFolder = m_strFolder;
    return true;
  };
  CHistoryRecordFactory factory(services);
  {
    CHistoryStore store(nullptr, factory, services);
    store.SetUserName("alice");
    // Times across the year, so that both sides of a daylight-saving change
    // are written as local times and read back.
    for (int64_t nTime = 1230768000; nTime < 1262304000; nTime += 86400 * 7 + 3599) {
      auto* pCall = static_cast<CCallHistoryRecord*>(factory.CreateCall());
      pCall->m_fields.strNumber = "0301234";
      pCall->m_fields.nStartTime = nTime;
      pCall->m_fields.nEndTime = nTime + 61;
      store.AddCall(pCall);
    }
  }
  CHistoryStore store(nullptr, factory, services);
  store.SetUserName("alice");
  store.LoadUserHistory();
  int64_t nExpected = 1230768000;
  uint32_t nEntry = 0;
  int nCalls = 0;
  for (bool bOk = store.GetFirstEntry(nEntry); bOk; bOk = store.GetNextEntry(nEntry), nExpected += 86400 * 7 + 3599) {
    const auto* pCall = static_cast<CCallHistoryRecord*>(store.GetCall(nEntry));
    ASSERT_NE(nullptr, pCall);
    // An hour that a change to summer time skips or repeats may read back
    // an hour apart; every other time reads back exactly.
    const int64_t nDifference = pCall->m_fields.nStartTime - nExpected;
    EXPECT_TRUE(nDifference == 0 || nDifference == 3600 || nDifference == -3600) << nExpected;
    EXPECT_EQ(61, pCall->m_fields.nEndTime - pCall->m_fields.nStartTime) << nExpected;
    ++nCalls;
  }
  EXPECT_EQ(52, nCalls);

  CMostUsedContacts list(services);
  list.SetUserName("alice");
  EXPECT_EQ(1u, list.AddCallUse("030 1234", 276, 0));
  CMostUsedContacts reloaded(services);
  reloaded.SetUserName("alice");
  reloaded.LoadForUser();
  TMostUsedEntry entry;
  ASSERT_TRUE(reloaded.GetEntry("+49301234", 276, 0, entry));
  EXPECT_EQ(1, entry.nUseCount);
}

}  // namespace
