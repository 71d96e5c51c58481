// The translation editor's rules: which texts become rows and in what
// order, which row a language file's pair and an imported record fill, the
// exported lines, the title and the saved file's extension.
#include <gtest/gtest.h>

#include "app/translation_rows.h"

namespace {

// Tests the editor's rules on plain rows and strings, without opening a window or a file. Small
// helpers build the rows and record fields, and the functions answer with a row index, where -1
// means that nothing is filled. Pairs from a language file must match in case, whereas an imported
// record is matched by whatever comparison the caller passes in.
std::vector<TTranslationRow> Rows(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<TTranslationRow> rows;
  for (const auto& pair : pairs) rows.push_back({pair.first, pair.second});
  return rows;
}

CStringArray Fields(std::initializer_list<const char*> texts) {
  CStringArray fields;
  for (const char* pszText : texts) fields.Add(pszText);
  return fields;
}

// Handed to ImportedRecordRow as its comparison, which is why "SAVE" finds the row "Save" there.
bool EqualNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

}  // namespace

TEST(TranslationRows, OfferedTextsAreUniqueWithoutRegardToCaseAndLeaveOutPlaceholdersAndInternalEntries) {
  const std::vector<CString> texts = TranslatableTexts(
      {"Cancel", "OK", "cancel", "%", "Call %1 now", "-----Separator", "#Test 1", "  ", "Zebra", "apple", "100%"});
  // Always, Never and the two offline texts are not in the input; TranslatableTexts adds them
  // itself. Sorting ignores case, so "apple" stands between "Always" and "Cancel". Of "Cancel" and
  // "cancel" the first spelling stays, and "100%" is kept although a lone "%" is not.
  const std::vector<CString> expected = {"100%",   "Always",       "apple",
                                         "Cancel", "Never",        "OK",
                                         "When offline", "When offline, away or not available", "Zebra"};
  EXPECT_EQ(texts, expected);
}

TEST(TranslationRows, ALanguagePairFillsOnlyTheRowWithTheSameTextInTheSameCase) {
  // A text of 260 characters finds no row, even though an identical one is in the list.
  const CString longText(CString('x', 260));
  const auto rows = Rows({{"Open", ""}, {"open", ""}, {longText, ""}});
  EXPECT_EQ(LanguagePairRow(rows, "open"), 1);
  EXPECT_EQ(LanguagePairRow(rows, "Open"), 0);
  EXPECT_EQ(LanguagePairRow(rows, "OPEN"), -1);
  EXPECT_EQ(LanguagePairRow(rows, "Close"), -1);
  EXPECT_EQ(LanguagePairRow(rows, longText), -1);
}

TEST(TranslationRows, AnImportedRecordFillsTheFirstUntranslatedRowOfItsOriginal) {
  // "Save" and "save" are both open and equal under EqualNoCase, so the cases show that the lower
  // index wins.
  const auto rows = Rows({{"Open", "Offnen"}, {"Save", ""}, {"save", ""}});
  const struct {
    std::initializer_list<const char*> fields;
    int nRow;
  } cases[] = {
      {{"Save", "Speichern"}, 1},  // the first untranslated match
      {{"SAVE", "Speichern"}, 1},  // the comparison decides about case
      {{"Open", "Auf"}, -1},       // already translated
      {{"Print", "Drucken"}, -1},  // no row
      {{"Save", ""}, -1},          // no translation
      {{"Save"}, -1},              // one field
  };
  for (const auto& c : cases) EXPECT_EQ(ImportedRecordRow(rows, Fields(c.fields), EqualNoCase), c.nRow);
}

TEST(TranslationRows, ExportedLinesQuoteBothTextsAndDoubleTheirQuotes) {
  EXPECT_EQ(CsvExportLine({"Say \"hi\"", "Sag \"hallo\""}, ";"), "\"Say \"\"hi\"\"\";\"Sag \"\"hallo\"\"\"\r\n");
  // Separators and line breaks inside a text stay as they are, protected by the quotes; an empty
  // translation is still written as a quoted field.
  EXPECT_EQ(CsvExportLine({"a,b\r\nc", ""}, ","), "\"a,b\r\nc\",\"\"\r\n");
}

TEST(TranslationRows, TheTitleAndTheSavedName) {
  EXPECT_EQ(TranslationEditorTitle("Language editor", "", false), "Language editor");
  // The star at the end marks unsaved changes.
  EXPECT_EQ(TranslationEditorTitle("Language editor", "C:\\x\\German.lang", true),
            "Language editor - C:\\x\\German.lang*");
  EXPECT_EQ(WithLanguageFileExtension("German"), "German.lang");
  EXPECT_EQ(WithLanguageFileExtension("German.LANG"), "German.LANG");
  // Only the end of the name counts, so a .lang in the middle does not prevent the extension from
  // being added.
  EXPECT_EQ(WithLanguageFileExtension("German.lang.txt"), "German.lang.txt.lang");
}
