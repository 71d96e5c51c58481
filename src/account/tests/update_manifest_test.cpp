// The live update's signed file list: which manifests are read, and which
// downloads it lets through, on digests held in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "account/update_manifest.h"

namespace {

// A digest is written as 64 hex digits, the length of a SHA-256; two different letters make a
// mix-up between files show.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

// A line holds a digest or the word delete, then a size, then the name, which runs to the end of
// the line and so may contain spaces. Both CRLF and LF end a line, and the blank line between the
// two entries yields no file.
TEST(UpdateManifest, ReadsFileAndDeleteLines) {
  std::vector<TManifestFile> files;
  CString error;
  ASSERT_TRUE(ParseUpdateManifest(kDigestA + " 12 Phonaro.exe\r\n\n" + "delete 0 old dir\\gone file.dll\n", files, error));
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("Phonaro.exe", files[0].name);
  EXPECT_EQ(12u, files[0].nSize);
  EXPECT_EQ(kDigestA.c_str(), files[0].sha256);
  EXPECT_TRUE(files[1].bDelete);
  EXPECT_EQ("old dir\\gone file.dll", files[1].name);
}

TEST(UpdateManifest, RefusesDamagedLines) {
  const std::string cases[] = {
      "abc 12 a.exe",                   // digest too short
      std::string(64, 'g') + " 1 a",    // not hex
      kDigestA + " 12",                 // no name
      kDigestA + " -3 a.exe",           // not a size
      kDigestA + " 12 ..\\evil.exe",    // outside the folder
      kDigestA + " 12 C:\\evil.exe",    // a drive
      kDigestA + " 12 \\evil.exe",      // a root
      "delete 5 a.exe",                 // a delete with a size
  };
  for (const std::string& text : cases) {
    std::vector<TManifestFile> files;
    CString error;
    EXPECT_FALSE(ParseUpdateManifest(kDigestA + " 1 ok.txt\n" + text + "\n", files, error)) << text;
    EXPECT_EQ("The update's file list is damaged (line 2)", error) << text;
    EXPECT_TRUE(files.empty());
  }
}

// Answers from a map keyed by the exact path, so case and slashes count here. A path without an
// entry returns false and leaves both outputs unset, which stands for a download that cannot be
// read.
class CMemoryDigests : public IUpdateDigest {
 public:
  bool Digest(const CString& path, uint64_t& nSize, CString& sha256) override {
    const auto it = files.find(path.Std());
    if (it == files.end()) return false;
    nSize = it->second.first;
    sha256 = it->second.second.c_str();
    return true;
  }
  std::map<std::string, std::pair<uint64_t, std::string>> files;
};

std::vector<CUpdateFileList::TEntry> Entries(const std::vector<std::pair<const char*, int>>& names) {
  CUpdateFileList list;
  for (const auto& [pszName, nKind] : names)
    list.Add("d", pszName, CString("P\\") + pszName, "1", "2", 3, false, false, nKind);
  std::vector<CUpdateFileList::TEntry> entries(size_t(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i) list.GetEntry(i, entries[size_t(i)]);
  return entries;
}

TEST(UpdateManifest, LetsThroughOnlyListedMatchingDownloads) {
  std::vector<TManifestFile> listed;
  CString error;
  ASSERT_TRUE(ParseUpdateManifest(kDigestA + " 3 a.exe\n" + kDigestB + " 4 Lang/nl.lang\ndelete 0 x.dat\n", listed, error));
  CMemoryDigests digests;
  // One listed file is stored under two spellings because the map compares exactly while the
  // manifest check must not: the entry lang\NL.lang asks for the first, Lang/nl.lang for the
  // second.
  digests.files = {{"P\\a.exe.new", {3, kDigestA}}, {"P\\lang\\NL.lang.new", {4, kDigestB}},
                   {"P\\Lang/nl.lang.new", {4, kDigestB}}};

  // The error texts tell how far a check got. A.EXE is found in the list as a.exe, but no digest
  // is held for P\A.EXE.new, so it fails as a mismatch and not as an unlisted file. The kind
  // counts as well: x.dat is listed for deletion, so it passes with kind 1 and is refused with
  // kind 0.
  struct TCase {
    std::vector<std::pair<const char*, int>> entries;
    bool bAccepted;
    const char* pszError;
  } cases[] = {
      {{{"a.exe", 0}, {"Lang/nl.lang", 0}, {"x.dat", 1}}, true, ""},
      // names as the file system compares them
      {{{"A.EXE", 0}}, false, "The downloaded file A.EXE does not match the update's signed list"},
      {{{"lang\\NL.lang", 0}}, true, ""},
      {{{"a.exe", 0}, {"b.dll", 0}}, false, "The update's file b.dll is not in its signed list"},
      {{{"a.exe", 1}}, false, "The update's file a.exe is not in its signed list"},
      {{{"x.dat", 0}}, false, "The update's file x.dat is not in its signed list"},
      {{{"..\\a.exe", 0}}, false, "The update names a file outside the program folder: ..\\a.exe"},
  };
  for (const TCase& c : cases) {
    CString caseError;
    EXPECT_EQ(c.bAccepted, CheckUpdateAgainstManifest(Entries(c.entries), listed, digests, caseError))
        << c.entries[0].first;
    EXPECT_EQ(c.pszError, caseError);
  }

  // A byte changed, a byte missing, a download that cannot be read.
  const std::vector<std::pair<uint64_t, std::string>> damaged = {
      {3, "a" + kDigestA.substr(1, 62) + "b"}, {2, kDigestA}};
  for (const auto& file : damaged) {
    // Each round replaces the digest held for a.exe. The first keeps size 3 and changes the last
    // digit, the second keeps the digest with size 2, so neither check can stand in for the other.
    digests.files["P\\a.exe.new"] = file;
    EXPECT_FALSE(CheckUpdateAgainstManifest(Entries({{"a.exe", 0}}), listed, digests, error));
  }
  digests.files.erase("P\\a.exe.new");
  EXPECT_FALSE(CheckUpdateAgainstManifest(Entries({{"a.exe", 0}}), listed, digests, error));
}

}  // namespace
