// Swapping downloaded files in and putting everything back when a rename
// fails, on a folder held in memory.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "account/update_swap.h"

namespace {

// Maps each path to its content, so comparing two maps compares whole folders. Rename refuses a
// missing source and an existing target; a swap therefore has to move the current file away before
// the new one can take its name.
class CMemoryFolder : public IUpdateFiles {
 public:
  bool Exists(const CString& path) override { return files.count(path.Std()) != 0; }
  bool Rename(const CString& from, const CString& to) override {
    // A failing target refuses once, as a file held open for a moment does.
    if (failingTargets.erase(to.Std()) || !files.count(from.Std()) || files.count(to.Std())) return false;
    files[to.Std()] = files[from.Std()];
    files.erase(from.Std());
    return true;
  }
  // Sets nError only when it refuses; removing a path that does not exist succeeds.
  bool Remove(const CString& path, unsigned& nError) override {
    if (lockedFiles.count(path.Std())) {
      nError = 32;
      return false;
    }
    files.erase(path.Std());
    return true;
  }
  std::map<std::string, std::string> files;
  std::set<std::string> failingTargets, lockedFiles;
};

// Five entries: three replaced files, a new file, a deleted file.
std::vector<CUpdateFileList::TEntry> FiveEntries() {
  CUpdateFileList list;
  list.Add("d", "a.exe", "P/a.exe", "1", "2", 3, false, false, CUpdateFileList::kReplace);
  list.Add("d", "b.dll", "P/b.dll", "1", "2", 3, false, false, CUpdateFileList::kReplace);
  list.Add("d", "c.dll", "P/c.dll", "1", "2", 3, false, false, CUpdateFileList::kReplace);
  list.Add("d", "n.txt", "P/n.txt", "", "1", 3, false, false, CUpdateFileList::kReplace);
  // The deletion is the last entry, index 4, which is the number the swap reports in its deleted
  // list.
  list.Add("", "x.dat", "P/x.dat", "", "", 0, false, false, CUpdateFileList::kDelete);
  std::vector<CUpdateFileList::TEntry> entries(size_t(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i) list.GetEntry(i, entries[size_t(i)]);
  return entries;
}

// The state after downloading and before the swap: n.txt exists only as its .new file, since it is
// new, and x.dat has no .new file, since it is to be deleted.
CMemoryFolder FolderWithDownloads() {
  CMemoryFolder folder;
  folder.files = {{"P/a.exe", "a1"},     {"P/b.dll", "b1"},     {"P/c.dll", "c1"},     {"P/x.dat", "x1"},
                  {"P/a.exe.new", "a2"}, {"P/b.dll.new", "b2"}, {"P/c.dll.new", "c2"}, {"P/n.txt.new", "n1"}};
  return folder;
}

// Every current file survives under its .old name, the deleted x.dat too, which is only renamed
// and listed in deleted for later. The new n.txt has no .old file because there was nothing to
// keep.
TEST(UpdateSwap, PutsNewFilesInPlaceAndKeepsTheOldOnes) {
  CMemoryFolder folder = FolderWithDownloads();
  const TSwapResult result = SwapUpdateFiles(FiveEntries(), folder);
  EXPECT_TRUE(result.bDone);
  EXPECT_EQ(std::vector<int>{4}, result.deleted);
  const std::map<std::string, std::string> expected = {
      {"P/a.exe", "a2"},     {"P/b.dll", "b2"},     {"P/c.dll", "c2"}, {"P/n.txt", "n1"},
      {"P/a.exe.old", "a1"}, {"P/b.dll.old", "b1"}, {"P/c.dll.old", "c1"}, {"P/x.dat.old", "x1"}};
  EXPECT_EQ(expected, folder.files);
}

// The failures strike at different depths. At P/c.dll the current file has already moved to
// c.dll.old, so the undo must also mend a half-done entry; at P/x.dat.old the replaced files have
// to go back as well. Comparing the whole folder also proves that the downloads return to their
// .new names.
TEST(UpdateSwap, AFailedRenameRestoresEveryFile) {
  struct {
    const char* pszFailingTarget;
    const char* pszError;
  } const cases[] = {
      {"P/c.dll.old", "Unable to rename the current file"},
      {"P/c.dll", "Unable to rename the new file"},
      {"P/n.txt", "Unable to rename the new file"},
      {"P/x.dat.old", "Unable to rename the current file"},
  };
  for (const auto& c : cases) {
    CMemoryFolder folder = FolderWithDownloads();
    const auto before = folder.files;
    // The refusal is used up by the first attempt. That lets the undo rename c.dll.old back to
    // P/c.dll, the very target that has just failed.
    folder.failingTargets.insert(c.pszFailingTarget);
    const TSwapResult result = SwapUpdateFiles(FiveEntries(), folder);
    EXPECT_FALSE(result.bDone) << c.pszFailingTarget;
    EXPECT_STREQ(c.pszError, result.error.GetString()) << c.pszFailingTarget;
    EXPECT_TRUE(result.deleted.empty()) << c.pszFailingTarget;
    EXPECT_EQ(before, folder.files) << c.pszFailingTarget;
  }
}

// Only the .old files of the entries go: a.exe.old disappears while b.dll, a current file, stays,
// which leaves one file. Entries without a leftover are no error.
TEST(UpdateSwap, RemovesLeftoversOfAnEarlierUpdate) {
  CMemoryFolder folder;
  folder.files = {{"P/a.exe.old", "a0"}, {"P/b.dll", "b1"}};
  CString error;
  EXPECT_TRUE(RemoveLeftoverFiles(FiveEntries(), folder, error));
  EXPECT_EQ(1u, folder.files.size());
  folder.files["P/b.dll.old"] = "b0";
  folder.lockedFiles.insert("P/b.dll.old");
  // The number that Remove reported must reach the error text.
  EXPECT_FALSE(RemoveLeftoverFiles(FiveEntries(), folder, error));
  EXPECT_STREQ("Unable to delete an old file [error:32]", error.GetString());
}

// Either slash separates parts, and each part must be neither empty nor a dot name, which rules
// out a//b, a/ and ./a. A colon is refused even without a slash, as C:x.exe still names a drive.
TEST(UpdateSwap, AcceptsOnlyPlainRelativeNames) {
  struct {
    const char* pszName;
    bool bPlain;
  } const cases[] = {
      {"Client.exe", true}, {"lang/de.lng", true}, {"lang\\de.lng", true}, {"", false},
      {"../x.exe", false},  {"a/../../x", false},  {"..", false},         {"/etc/x", false},
      {"\\x.exe", false},   {"C:x.exe", false},    {"C:\\x.exe", false},  {"a//b", false},
      {"./a", false},       {"a/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bPlain, IsPlainRelativeName(c.pszName)) << c.pszName;
}

}  // namespace
