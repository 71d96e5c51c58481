// The live-update file list: its entries and the names beside each file.
#include <gtest/gtest.h>

#include "account/update_file_list.h"

namespace {

// Add returns the zero-based index of the new entry, so two calls give 0 and 1 and index 2 lies
// just past the end.
TEST(UpdateFileList, KeepsEntriesAndNamesTheirTemporaryFiles) {
  CUpdateFileList list;
  EXPECT_EQ(0, list.Add("bin", "a.exe", "C:\\Prog\\a.exe", "1", "2", 100, false, false, CUpdateFileList::kReplace));
  EXPECT_EQ(1, list.Add("", "a.dll", "C:\\Prog\\a.dll", "", "", 0, false, false, CUpdateFileList::kDelete));
  EXPECT_EQ(2, list.GetCount());

  CUpdateFileList::TEntry first, second;
  ASSERT_TRUE(list.GetEntry(0, first));
  ASSERT_TRUE(list.GetEntry(1, second));
  // The suffix goes behind the whole path and does not replace the extension: a.exe and a.dll give
  // a.exe.new and a.dll.new, where a shared a.new would let one download overwrite the other.
  EXPECT_STREQ("C:\\Prog\\a.exe.new", first.newPath.GetString());
  EXPECT_STREQ("C:\\Prog\\a.exe.old", first.oldPath.GetString());
  // Files differing only in their extension keep apart.
  EXPECT_STRNE(first.newPath.GetString(), second.newPath.GetString());
  EXPECT_STRNE(first.oldPath.GetString(), second.oldPath.GetString());
  EXPECT_STREQ("a.exe", list.GetName(0).GetString());
  EXPECT_STREQ("2", list.GetNewVersion(0).GetString());
  EXPECT_EQ(100, list.GetSize(0));
  EXPECT_EQ(CUpdateFileList::kDelete, list.GetKind(1));

  CUpdateFileList::TEntry untouched;
  untouched.name = "kept";
  // With two entries index 2 is out of range: GetEntry returns false and must leave the caller's
  // struct alone, which the preset name shows.
  EXPECT_FALSE(list.GetEntry(2, untouched));
  EXPECT_STREQ("kept", untouched.name.GetString());
  list.RemoveAll();
  EXPECT_EQ(0, list.GetCount());
}

}  // namespace
