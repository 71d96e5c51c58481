// Language files: reading (pairing, escapes, keys in any case), writing
// and reading back, the placeholder check, and the language codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <atomic>

#include "shell/langfile.h"

namespace {

CTranslationSet FromText(const std::string& text) {
  CTranslationSet set;
  set.LoadLanguageText(text.data(), text.size());
  return set;
}

std::string Translated(const CTranslationSet& set, const char* pszText) {
  CString text(pszText);
  return set.TranslateString(text) ? text.Std() : std::string("(none)");
}

TEST(LanguageFile, ReadingRules) {
  const struct {
    const char* pszFile;
    const char* pszText;
    const char* pszExpected;
  } cases[] = {
      // The FILEVERSION line may stand last: the reader looks for it first.
      {"ORIGINAL=Yes\r\nTRANSLATION=Ja\r\nFILEVERSION=2\r\n", "Yes", "Ja"},
      {"fileversion=2\r\noriginal=Yes\r\ntranslation=Ja\r\n", "yes", "Ja"},
      {"FILEVERSION=2\r\nORIGINAL =Yes\r\nTRANSLATION=Ja\r\n", "Yes", "(none)"},  // not a key line
      {"ORIGINAL=Yes\r\nTRANSLATION=Ja\r\n", "Yes", "(none)"},                     // no format version
      {"FILEVERSION=0\r\nORIGINAL=Yes\r\nTRANSLATION=Ja\r\n", "Yes", "(none)"},
      // A second ORIGINAL replaces the pending one.
      {"FILEVERSION=2\r\nORIGINAL=No\r\nORIGINAL=Yes\r\nTRANSLATION=Ja\r\n", "Yes", "Ja"},
      {"FILEVERSION=2\r\nORIGINAL=No\r\nORIGINAL=Yes\r\nTRANSLATION=Ja\r\n", "No", "(none)"},
      // An extra TRANSLATION waits for the next ORIGINAL.
      {"FILEVERSION=2\r\nTRANSLATION=Nein\r\nORIGINAL=No\r\n", "No", "Nein"},
      // An empty translation leaves the text as it is.
      {"FILEVERSION=2\r\nORIGINAL=Yes\r\nTRANSLATION=\r\n", "Yes", "(none)"},
      // The value is everything after "=", blanks and "=" included.
      {"FILEVERSION=2\nORIGINAL= a=b\nTRANSLATION=c=d \n", " a=b", "c=d "},
      // Two originals differing in case: the second translation wins for both.
      {"FILEVERSION=2\r\nORIGINAL=Open\r\nTRANSLATION=A\r\nORIGINAL=OPEN\r\nTRANSLATION=B\r\n", "open", "B"},
      // Escapes; <BR> only in format 1.
      {"FILEVERSION=2\r\nORIGINAL=a<CR><LF>b\r\nTRANSLATION=c<LF>d\r\n", "a\r\nb", "c\nd"},
      {"FILEVERSION=1\r\nORIGINAL=a<BR>b\r\nTRANSLATION=c<BR>d\r\n", "a\r\nb", "c\r\nd"},
      {"FILEVERSION=2\r\nORIGINAL=a<BR>b\r\nTRANSLATION=c\r\n", "a<BR>b", "c"},
      // A translation whose placeholders differ is not used.
      {"FILEVERSION=2\r\nORIGINAL=%d of %s\r\nTRANSLATION=%s von %d\r\n", "%d of %s", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pszExpected, Translated(FromText(c.pszFile), c.pszText)) << c.pszFile;
}

TEST(LanguageFile, PlaceholderCheck) {
  const struct {
    const char* pszOriginal;
    const char* pszTranslation;
    bool bMatch;
  } cases[] = {
      {"%d of %s", "%s von %d", false}, {"Volume %d%%", "Lautst\xE4rke %d%%", true}, {"50%%", "50", false},
      {"100%", "100%", false},          {"%I64d", "%d", false},                      {"%I64d s", "%I64d x", true},
      {"plain", "text", true},          {"%5d", "%d", false},                        {"%-5s|%d", "%-9s|%d", true},
      {"%s", "", false},
      {"%%%s", "%s%%", false},  // a "%%" on one side where the other has no further "%" differs
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bMatch, PlaceholdersMatch(c.pszOriginal, c.pszTranslation)) << c.pszOriginal << " / " << c.pszTranslation;
}

TEST(LanguageFile, SavedFileReadsBackSortedWithoutCase) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "langfile_test";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "German.lang").string();
  CTranslationSet set;
  set.SetTranslations("Deutsch", 3, {{"beta", "B"}, {"Alpha", "A"}, {"two\r\nlines", "zwei\r\nZeilen"}, {"gamma", ""}});
  ASSERT_TRUE(set.SaveLanguageFile(path.c_str()));
  EXPECT_EQ(
      "FILEVERSION=2\r\nLANGUAGE=Deutsch\r\nLANGVERSION=3\r\nORIGINAL=Alpha\r\nTRANSLATION=A\r\nORIGINAL=beta\r\n"
      "TRANSLATION=B\r\nORIGINAL=two<CR><LF>lines\r\nTRANSLATION=zwei<CR><LF>Zeilen\r\n",
      set.LanguageFileText());
  CTranslationSet back;
  ASSERT_TRUE(back.LoadLanguageFile(path.c_str()));
  EXPECT_TRUE(back.IsLoaded());
  EXPECT_STREQ("Deutsch", back.GetLanguageName());
  EXPECT_EQ(3, back.GetLanguageVersion());
  EXPECT_EQ(set.PairsByKey(), back.PairsByKey());
  EXPECT_STREQ("de", back.GetLanguageCode());
  EXPECT_EQ(0x6465u, back.GetLanguageId());

  CTranslationSet header;
  EXPECT_TRUE(header.ReadLanguageFileHeader(path.c_str()));
  EXPECT_EQ(0, header.GetCount());
  EXPECT_EQ(3, header.GetLanguageVersion());

  // Named without a folder: looked for in the program folder.
  CTranslationSet::SetProgramFolder((folder.string() + "/").c_str());
  CTranslationSet relative;
  EXPECT_TRUE(relative.LoadLanguageFile("German.lang"));
  EXPECT_EQ(3, relative.GetCount());
  CTranslationSet::SetProgramFolder("");
  std::filesystem::remove_all(folder);
}

TEST(LanguageFile, EmptyOrMissingFilesAndHeaders) {
  CTranslationSet set;
  set.AddPair("Yes", "Ja");
  EXPECT_FALSE(set.LoadLanguageFile(""));
  EXPECT_EQ(0, set.GetCount());
  EXPECT_FALSE(set.IsLoaded());
  EXPECT_STREQ("en", set.GetLanguageCode());
  // A file that does not open keeps the language the windows show.
  set.SetTranslations("Deutsch", 4, {{"Yes", "Ja"}});
  EXPECT_FALSE(set.LoadLanguageFile("/nonexistent/folder/x.lang"));
  EXPECT_EQ(1, set.GetCount());
  EXPECT_STREQ("Deutsch", set.GetLanguageName());
  EXPECT_EQ(4, set.GetLanguageVersion());

  const struct {
    const char* pszFile;
    bool bHeader;
  } headers[] = {
      {"FILEVERSION=1\r\nLANGUAGE=X\r\nLANGVERSION=2\r\n", true},
      {"LANGVERSION=2\r\nLANGUAGE=X\r\nFILEVERSION=1\r\n", true},
      {"FILEVERSION=1\r\nLANGUAGE=X\r\n", false},  // no LANGVERSION: not listed
      {"LANGUAGE=X\r\nLANGVERSION=2\r\n", false},
  };
  const std::string path = (std::filesystem::temp_directory_path() / "langfile_header_test.lang").string();
  for (const auto& c : headers) {
    FILE* pFile = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fputs(c.pszFile, pFile);
    fclose(pFile);
    CTranslationSet header;
    EXPECT_EQ(c.bHeader, header.ReadLanguageFileHeader(path.c_str())) << c.pszFile;
  }
  std::filesystem::remove(path);
}

TEST(LanguageFile, LanguageCodesFromFileNames) {
  const struct {
    const char* pszPath;
    const char* pszCode;
  } cases[] = {
      {"C:\\x\\German.lang", "de"},  {"GERMAN.LANG", "de"}, {"c:\\a\\Hebrew.lang", "iw"},
      {"Klingon.lang", "en"},        {"french", "fr"},      {"Latvian, Lettish.lang", "lv"},
      {"d:\\Italiano.lang.bak", "it"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.pszCode, LanguageCodeOfFile(c.pszPath)) << c.pszPath;
  CString code = "untouched";
  EXPECT_FALSE(LanguageNameToIsoCode("Elvish", code));
  EXPECT_STREQ("untouched", code);
  EXPECT_TRUE(LanguageNameToIsoCode("zulu", code));
  EXPECT_STREQ("zu", code);
}

TEST(LanguageFile, OriginalsSurviveALanguageChange) {
  CTranslationSet set;
  set.RecordOriginal(0x1000, 3, "Open");
  CTranslationSet other = FromText("FILEVERSION=2\nORIGINAL=Open\nTRANSLATION=Offnen\n");
  set.AssignLanguage(other);
  CString original;
  EXPECT_TRUE(set.FindOriginal(0x1000, 3, original));
  EXPECT_STREQ("Open", original);
  EXPECT_FALSE(set.FindOriginal(0x1000, 4, original));
  EXPECT_EQ("Offnen", Translated(set, "open"));
  set.Reset();
  EXPECT_EQ("(none)", Translated(set, "open"));
  EXPECT_TRUE(set.FindOriginal(0x1000, 3, original));
}

}  // namespace

// Texts are translated on other threads while the user interface switches
// the language: every lookup finds the text in the old or the new
// language, never in an emptied or half-filled table.
TEST(LanguageFile, ReadersSeeWholeLanguagesWhileTheLanguageSwitches) {
  auto language = [](const char* pszWord) {
    std::string text = "FILEVERSION=2\r\nLANGUAGE=" + std::string(pszWord) + "\r\nLANGVERSION=1\r\n";
    for (int i = 0; i < 300; ++i)
      text += "ORIGINAL=Text " + std::to_string(i) + "\r\nTRANSLATION=" + pszWord + " " + std::to_string(i) + "\r\n";
    return text;
  };
  const std::string first = language("Eins");
  const std::string second = language("Zwei");
  CTranslationSet set;
  set.LoadLanguageText(first.data(), first.size());
  std::atomic<bool> bStop{false};
  std::atomic<int> nBad{0};
  std::thread reader([&] {
    while (!bStop) {
      CString text = "Text 299";
      if (!set.TranslateString(text) || (text != "Eins 299" && text != "Zwei 299")) ++nBad;
    }
  });
  for (int i = 0; i < 200; ++i) {
    const std::string& next = i % 2 ? first : second;
    set.LoadLanguageText(next.data(), next.size());
    CTranslationSet other;
    other.LoadLanguageText(first.data(), first.size());
    set.AssignLanguage(other);
  }
  bStop = true;
  reader.join();
  EXPECT_EQ(0, nBad.load());
}
