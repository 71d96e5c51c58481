// The language list over a real folder of language files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/language_list.h"

namespace {

// Gives each test its own folder under the temporary directory, named after the running test, so
// that files of one test cannot show up in the list of another.
class LanguageList : public testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::filesystem::temp_directory_path() /
               ("language_list_test_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which would change the counts.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (m_folder / name).string();
    // Binary mode keeps the "\r\n" of the texts as written.
    FILE* pFile = fopen(path.c_str(), "wb");
    fputs(text.c_str(), pFile);
    fclose(pFile);
    return path;
  }
  // The separator at the end is needed because Load joins folder and file name directly.
  CString Folder() const { return (m_folder.string() + "/").c_str(); }

  std::filesystem::path m_folder;
};

TEST_F(LanguageList, ListsCompleteHeadersAndTheCustomFile) {
  Write("German.lang", "FILEVERSION=2\r\nLANGUAGE=Deutsch\r\nLANGVERSION=4\r\n");
  Write("NoVersion.lang", "FILEVERSION=2\r\nLANGUAGE=X\r\n");
  Write("NoFormat.lang", "LANGUAGE=Y\r\nLANGVERSION=1\r\n");
  // The header is complete here, so only the extension keeps this file out.
  Write("German.txt", "FILEVERSION=2\r\nLANGUAGE=Z\r\nLANGVERSION=1\r\n");
  std::filesystem::create_directories(m_folder / "folder.lang");
  // Lies in the scanned folder, so the scan finds it despite the capitals, and the second Load
  // lists it once more as the custom file: 2 + 1 = 3 entries.
  const std::string custom = Write("Mine.LANG", "FILEVERSION=2\r\nLANGUAGE=Eigen\r\nLANGVERSION=9\r\n");

  CLanguageList list;
  list.Load(Folder(), "");
  ASSERT_EQ(2, list.GetCount());  // German and Mine; the others lack a header or are no files

  list.Load(Folder(), custom.c_str());
  ASSERT_EQ(3, list.GetCount());
  CString name;
  // Only the last position is checked by name, since the order in which a directory is read is not
  // specified.
  EXPECT_TRUE(list.GetName(2, name));
  EXPECT_STREQ("Custom language file (Eigen)", name);
  EXPECT_FALSE(list.GetName(3, name));
  int nVersion = 0;
  // The file was written as "German.lang", so this passes only if the path is matched without
  // regard to case.
  EXPECT_TRUE(list.GetVersionByPath(Folder() + "german.lang", nVersion));
  EXPECT_EQ(4, nVersion);
  EXPECT_FALSE(list.GetVersionByPath("elsewhere.lang", nVersion));
}

TEST_F(LanguageList, AtMostNinetyNineFromTheFolderThenTheCustomFile) {
  for (int i = 0; i < 120; ++i)
    Write("L" + std::to_string(i) + ".lang", "FILEVERSION=2\r\nLANGUAGE=L\r\nLANGVERSION=1\r\n");
  // Placed outside m_folder so the scan cannot pick it up, which is also why the test removes it
  // itself at the end.
  const std::string custom =
      (std::filesystem::temp_directory_path() / "language_list_custom.lang").string();
  FILE* pFile = fopen(custom.c_str(), "wb");
  fputs("FILEVERSION=2\r\nLANGUAGE=C\r\nLANGVERSION=2\r\n", pFile);
  fclose(pFile);
  CLanguageList list;
  list.Load(Folder(), custom.c_str());
  // 99 of the 120 files plus the custom one, which therefore sits at position 99.
  EXPECT_EQ(100, list.GetCount());
  CString path;
  EXPECT_TRUE(list.GetPath(99, path));
  EXPECT_STREQ(custom.c_str(), path);
  std::filesystem::remove(custom);
}

}  // namespace
