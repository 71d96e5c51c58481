// Resource modules: texts of dialogs, menus and string tables from a
// fixture module built by the resource compiler, string-table blocks read,
// changed and written back, and resource listing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/resources.h"
#include "base/widetoansi.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

std::string Fixture(const char* pszName) { return testkit::ModuleDirectory() + pszName; }

// The language the resource compiler gave the fixture's resources.
constexpr WORD kFixtureLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::vector<std::string> Texts(const CResources& resources) {
  std::vector<std::string> texts;
  for (INT_PTR i = 0; i < resources.m_texts.GetSize(); ++i) texts.push_back(resources.m_texts[i].Std());
  return texts;
}

// Waits for this process's next message box, takes its text and presses OK.
class CMessageBoxCloser {
 public:
  CMessageBoxCloser()
      : m_thread([this] {
          // A first message box can take seconds under Wine.
          HWND hBox = nullptr;
          if (!testkit::WaitUntil([&] { return (hBox = FindWindowA("#32770", "Error")) != nullptr; })) return;
          char szText[256] = "";
          GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof(szText));
          m_text = szText;
          PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        }) {}
  std::string Text() {
    m_thread.join();
    return m_text;
  }

 private:
  std::string m_text;
  std::thread m_thread;
};

TEST(Resources, CollectsDialogMenuAndStringTexts) {
  CResources resources;
  ASSERT_NE(0, resources.LoadTexts(Fixture("resfixture.dll").c_str()));
  const std::vector<std::string> expected = {
      // Menu 200, separators included.
      "&File", "&Open", "", "E&xit", "&Help",
      // Extended dialog 100: title and non-empty control texts; the icon's
      // ordinal title and the empty text are left out.
      "Fixture dialog", "&OK", "Check",
      // Extended dialog 101 without a font: its empty title counts.
      "", "No font",
      // The classic dialog 102 and the dialog named by a string add nothing.
      // String block 2: three strings and thirteen empty entries.
      "first string", "second string", "", "", "", "entry five", "", "", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(expected, Texts(resources));

  CResources missing;
  EXPECT_EQ(0, missing.LoadTexts(Fixture("no such module.dll").c_str()));
  EXPECT_TRUE(missing.m_texts.IsEmpty());
}

TEST(ResString, ReadsChangesAndWritesBackABlock) {
  CResString block;
  char szText[64];
  EXPECT_EQ(CResString::eNoBlock, block.GetText(0, szText, sizeof(szText)));
  EXPECT_EQ(CResString::eNoBlock, block.SetText(0, "x"));
  EXPECT_EQ(CResString::eNoBlock, block.SaveBlock("nowhere.dll"));
  EXPECT_EQ(CString(""), block.GetEntryFiveText());
  EXPECT_EQ(CResString::eModuleFailed, block.LoadBlock(Fixture("no such module.dll").c_str(), 2, kFixtureLanguage));
  EXPECT_EQ(CResString::eNotFound, block.LoadBlock(Fixture("resfixture.dll").c_str(), 7, kFixtureLanguage));

  ASSERT_EQ(CResString::eOk, block.LoadBlock(Fixture("resfixture.dll").c_str(), 2, kFixtureLanguage));
  EXPECT_EQ(CResString::eOk, block.GetText(1, szText, sizeof(szText)));
  EXPECT_STREQ("second string", szText);
  EXPECT_EQ(CResString::eOk, block.GetText(2, szText, sizeof(szText)));
  EXPECT_STREQ("", szText);
  EXPECT_EQ(CString("entry five"), block.GetEntryFiveText());
  EXPECT_EQ(12, block.GetLength(0));
  EXPECT_EQ(CResString::eBadIndex, block.GetText(16, szText, sizeof(szText)));
  EXPECT_EQ(CResString::eNoBuffer, block.GetText(0, nullptr, 10));
  EXPECT_EQ(CResString::eConversionFailed, block.GetText(0, szText, 5));

  // Written into a copy of the module, the changed block reads back; the
  // module's other resources stay.
  char szFolder[MAX_PATH], szCopy[MAX_PATH];
  GetTempPathA(MAX_PATH, szFolder);
  GetTempFileNameA(szFolder, "res", 0, szCopy);
  ASSERT_TRUE(CopyFileA(Fixture("resfixture.dll").c_str(), szCopy, FALSE));
  EXPECT_EQ(CResString::eOk, block.SetText(0, "changed \xE9"));
  EXPECT_EQ(CResString::eOk, block.SetText(5, ""));
  EXPECT_EQ(CResString::eOk, block.SaveBlock(szCopy));
  CResString reread;
  ASSERT_EQ(CResString::eOk, reread.LoadBlock(szCopy, 2, kFixtureLanguage));
  EXPECT_EQ(CResString::eOk, reread.GetText(0, szText, sizeof(szText)));
  EXPECT_STREQ("changed \xE9", szText);
  EXPECT_EQ(CString(""), reread.GetEntryFiveText());
  EXPECT_EQ(13, reread.GetLength(1));
  CResources resources;
  ASSERT_NE(0, resources.LoadTexts(szCopy));
  EXPECT_EQ("&File", Texts(resources).front());
  DeleteFileA(szCopy);
}

TEST(ResString, LengthOfAMissingBlockOrIndexShowsAMessage) {
  CResString block;
  {
    CMessageBoxCloser closer;
    EXPECT_EQ(-1, block.GetLength(0));
    EXPECT_EQ("Invalid Block...", closer.Text());
  }
  ASSERT_EQ(CResString::eOk, block.LoadBlock(Fixture("resfixture.dll").c_str(), 2, kFixtureLanguage));
  CMessageBoxCloser closer;
  EXPECT_EQ(-1, block.GetLength(16));
  EXPECT_EQ("Invalid string block id...", closer.Text());
}

TEST(Res, ListsFindsAndLocksResources) {
  CRes res;
  EXPECT_FALSE(res.Find(200, RT_MENU));
  EXPECT_FALSE(res.ListAll());
  res.m_strModulePath = Fixture("resfixture.dll").c_str();
  ASSERT_TRUE(res.Load());
  ASSERT_TRUE(res.ListAll());
  std::vector<std::string> entries;
  for (INT_PTR i = 0; i < res.m_entries.GetSize(); ++i)
    entries.push_back(res.m_entries[i].strType.Std() + "/" + res.m_entries[i].strName.Std());
  EXPECT_EQ((std::vector<std::string>{"4/200", "5/NAMEDDIALOG", "5/100", "5/101", "5/102", "6/2", "16/1"}), entries);

  ASSERT_TRUE(res.Find(200, RT_MENU));
  ASSERT_TRUE(res.LoadFound());
  const WORD* pMenu = static_cast<const WORD*>(res.Lock());
  ASSERT_NE(nullptr, pMenu);
  EXPECT_EQ(0, pMenu[0]);  // a standard menu template
  EXPECT_GT(res.GetFoundSize(), 4u);
  EXPECT_FALSE(res.Find(999, RT_MENU));
}

TEST(WideToAnsi, ConvertsWholeAndCountedStrings) {
  EXPECT_EQ(CString("abc"), WideToAnsi(L"abc", -1));
  EXPECT_EQ(CString("abc"), WideToAnsi(L"abcdef", 3));  // a counted string without its terminator
  EXPECT_EQ(CString(""), WideToAnsi(L"", -1));
  EXPECT_EQ(CString(""), WideToAnsi(L"abc", 0));
  EXPECT_EQ(CString(""), WideToAnsi(nullptr, -1));
  if (GetACP() == 1252) {
    EXPECT_EQ(CString("\xE9t\xE9"), WideToAnsi(L"\u00e9t\u00e9", -1));
  }
}

}  // namespace
