/*
 * Works out the editor's rows, lines and names as plain functions on the texts passed in, with no
 * state kept between calls. TranslatableTexts makes the originals for the list; the two row
 * searches return an index into the caller's rows, or -1, and leave the filling to the caller.
 */
#include "app/translation_rows.h"

#include <map>
#include <string>

namespace {

// The choices the dialogs' combo boxes get from their initial data rather
// than from a resource.
const char* const kComboChoices[] = {"Never", "Always", "When offline", "When offline, away or not available"};

constexpr int kLongestSearchableOriginal = 259;

bool IsLeftOut(const CString& text) {
  return text == "%" || text.Find("%1") >= 0 || text.Left(5) == "-----";
}

std::string Folded(const CString& text) {
  CString folded = text;
  folded.MakeLower();
  return std::string(folded.GetString(), size_t(folded.GetLength()));
}

CString Quoted(const CString& text) {
  CString quoted = text;
  quoted.Replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

}  // namespace

std::vector<CString> TranslatableTexts(const std::vector<CString>& collected) {
  // The lower-cased key does two jobs: the map orders by it, and emplace ignores a key already
  // present, so "Open" followed by "OPEN" leaves one entry, "Open".
  std::map<std::string, CString> byKey;
  auto add = [&byKey](const CString& text) {
    if (!IsLeftOut(text)) byKey.emplace(Folded(text), text);
  };
  for (const CString& text : collected) add(text);
  // Added last, so a resource text that differs only in case keeps its own spelling.
  for (const char* pszChoice : kComboChoices) add(pszChoice);
  std::vector<CString> texts;
  for (const auto& entry : byKey) {
    // Trimmed only for the test below. The text is offered with its blanks, since LanguagePairRow
    // matches it exactly.
    CString trimmed = entry.second;
    trimmed.Trim();
    if (!trimmed.IsEmpty() && trimmed[0] != '#') texts.push_back(entry.second);
  }
  return texts;
}

int LanguagePairRow(const std::vector<TTranslationRow>& rows, const CString& strOriginal) {
  // A text of 259 characters is still searched for; one of 260 is not.
  if (strOriginal.GetLength() > kLongestSearchableOriginal) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].strOriginal == strOriginal) return int(i);
  return -1;
}

int ImportedRecordRow(const std::vector<TTranslationRow>& rows, const CStringArray& fields, TTextsEqual pfnEqual) {
  // The size is tested first, since fields[1] exists only with two fields or more.
  if (fields.GetSize() < 2 || fields[1].IsEmpty()) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].strTranslation.IsEmpty() && pfnEqual(rows[i].strOriginal, fields[0])) return int(i);
  return -1;
}

CString CsvExportLine(const TTranslationRow& row, const CString& strSeparator) {
  // The original say "hi" is written as "say ""hi""", so neither quotes nor separators inside a
  // text end its field.
  return Quoted(row.strOriginal) + strSeparator + Quoted(row.strTranslation) + "\r\n";
}

CString TranslationEditorTitle(const CString& strBase, const CString& strPath, bool bChanged) {
  CString title = strBase;
  if (!strPath.IsEmpty()) title += " - " + strPath;
  if (bChanged) title += "*";
  return title;
}

CString WithLanguageFileExtension(const CString& strName) {
  // "a.LANG" stays as it is, while "a.txt" becomes "a.txt.lang".
  if (strName.Right(5).CompareNoCase(".lang") == 0) return strName;
  return strName + ".lang";
}
