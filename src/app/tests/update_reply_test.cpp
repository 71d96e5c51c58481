// The version server's reply, line by line, against a fake program folder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/update_reply.h"

namespace {

// Answers the reader's questions about local files from maps in memory, so that a reply can be
// judged without touching a disk. Folder() fills a standard set, and a test may add to it before
// handing it to CUpdateReplyReader, which is then fed line by line. The reader is given the folder
// object itself, so the folder has to outlive it. Existence and versions are kept in separate
// maps, which allows a file that exists but whose version cannot be read.
class CFakeFolder : public IUpdateFacts {
 public:
  bool FileExists(LPCTSTR pszName) override { return m_files.count(pszName) != 0; }
  bool ReadLanguageVersion(LPCTSTR pszName, int& nVersion) override {
    auto it = m_languages.find(pszName);
    if (it == m_languages.end()) return false;
    nVersion = it->second;
    return true;
  }
  bool ReadFileVersion(LPCTSTR pszName, CVersionNumber& version) override {
    auto it = m_versions.find(pszName);
    if (it == m_versions.end()) return false;
    version = CVersionNumber(it->second.c_str());
    return true;
  }
  uint32_t ExecutableByteSum() override { return 12345; }

  std::map<std::string, int> m_files;
  std::map<std::string, int> m_languages;
  std::map<std::string, std::string> m_versions;
};

CFakeFolder Folder() {
  CFakeFolder folder;
  for (const char* psz : {"phonaro.exe", "German.lang", "old.dll", "helper.dll"}) folder.m_files[psz] = 1;
  folder.m_languages["German.lang"] = 7;
  folder.m_versions["phonaro.exe"] = "1.2.300.4";
  folder.m_versions["helper.dll"] = "1.02 build 300";
  return folder;
}

TEST(UpdateReply, DecisionsPerLine) {
  const struct {
    const char* pszLine;
    // Expected both as the result of ReadLine and as the reader's overall IsNewer, which agree
    // after a single line.
    bool bNewer;
  } cases[] = {
      {"missing.dll=1.0.0.0", true},        // a missing file is always newer
      {"German.lang=7", false},             // same language version
      {"German.lang=8", true},              // one higher
      {"French.lang=1", true},              // missing
      {"phonaro.exe=CS:12345", false},      // the own executable's sum
      {"phonaro.exe=cs:12346", true},       // lower-case key, other sum
      {"phonaro.exe=1.2 build 300", false},  // no revision (-1) against .4
      {"phonaro.exe=1.2 build 301", true},
      {"phonaro.exe=1.2.300.5", true},
      {"phonaro.exe=garbage", false},
      {"helper.dll=1.2.300.0", true},       // revision 0 above the absent -1
      {"DELETE=old.dll", true},
      {"delete=gone.dll", false},           // only while the file exists
      {"missing.dll=1.0?x", false},         // lines with ? & < > { } ; or http:// do not count
      {"missing.dll=1&0", false},
      {"missing.dll=http://x", false},
      {"no equals sign", false},
      {"..\\evil.exe=1.0.0.0", false},      // names must stay inside the program folder
      {"C:\\evil.exe=1.0.0.0", false},
      {"\\evil.exe=1.0.0.0", false},
      {"/evil.exe=1.0.0.0", false},
      {"DELETE=..\\phonaro.exe", false},
      {"sub\\..\\x.dll=1.0.0.0", false},
  };
  for (const auto& c : cases) {
    // Folder and reader are made anew for each line, so neither a directory nor a newer result
    // from an earlier case can carry over.
    CFakeFolder folder = Folder();
    CUpdateReplyReader reader(folder);
    EXPECT_EQ(c.bNewer, reader.ReadLine(c.pszLine)) << c.pszLine;
    EXPECT_EQ(c.bNewer, reader.IsNewer()) << c.pszLine;
  }
}

TEST(UpdateReply, EntriesCarryDirectoryAndVersions) {
  CFakeFolder folder = Folder();
  CUpdateReplyReader reader(folder);
  // A directory line is no update in itself and returns false; its value is kept for the entries
  // that follow.
  EXPECT_FALSE(reader.ReadLine("DIRECTORY=/release/4"));
  ASSERT_TRUE(reader.ReadLine("German.lang=9"));
  EXPECT_STREQ("/release/4", reader.LastEntry().strDirectory);
  EXPECT_STREQ("7", reader.LastEntry().strLocalVersion);
  EXPECT_STREQ("9", reader.LastEntry().strRemoteVersion);
  ASSERT_TRUE(reader.ReadLine("phonaro.exe=CS:1"));
  // For a CS: line both version texts show checksums in place of version numbers, the local one
  // being the 12345 of the fake.
  EXPECT_STREQ("Checksum 12345", reader.LastEntry().strLocalVersion);
  EXPECT_STREQ("Checksum 1", reader.LastEntry().strRemoteVersion);
  // The key works in lower case too, and the new value replaces /release/4 for later entries.
  EXPECT_FALSE(reader.ReadLine("directory=sub"));
  ASSERT_TRUE(reader.ReadLine("phonaro.exe=1.3.0.0"));
  EXPECT_STREQ("sub", reader.LastEntry().strDirectory);
  EXPECT_STREQ("1.2.300.4", reader.LastEntry().strLocalVersion);
  EXPECT_STREQ("1.3.0.0", reader.LastEntry().strRemoteVersion);
  ASSERT_TRUE(reader.ReadLine("DELETE=old.dll"));
  EXPECT_TRUE(reader.LastEntry().bDelete);
  // A deletion fetches nothing, so its entry has no directory although "sub" is still in force.
  EXPECT_TRUE(reader.LastEntry().strDirectory.IsEmpty());
}

TEST(UpdateReply, UnreadableLocalFilesAreNotNewer) {
  CFakeFolder folder = Folder();
  // Listed as present but given no version. A missing file would count as newer, so it must exist
  // for this test to reach the failed version read.
  folder.m_files["broken.lang"] = 1;
  folder.m_files["noversion.dll"] = 1;
  CUpdateReplyReader reader(folder);
  // Even a high number from the server does not count when there is no local version to compare it
  // with.
  EXPECT_FALSE(reader.ReadLine("broken.lang=99"));
  EXPECT_FALSE(reader.ReadLine("noversion.dll=9.9.9.9"));
  EXPECT_FALSE(reader.IsNewer());
}

}  // namespace
