// The rules of the translation editor's rows, without a window: which of
// the program's texts are offered for translation and in what order, which
// row a language file's pair or an imported record fills, a row's line in
// an exported comma-separated file, and the window's title.
#pragma once

#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

struct TTranslationRow {
  CString strOriginal;
  CString strTranslation;
};

// The texts offered, from the texts collected out of the program's
// resources: the combo boxes' built-in choices are added; "%", texts with
// "%1" and texts starting with "-----" are left out; texts that differ only
// in letter case give one row (the first spelling); what is blank once
// trimmed or starts with "#" (the program's internal entries) is left out.
// Ordered without regard to case.
std::vector<CString> TranslatableTexts(const std::vector<CString>& collected);

// The row a language file's pair fills: the one whose original is the same
// text, letter case included; -1 when none. Originals beyond 259 characters
// match no row, as the list's search cannot name them.
int LanguagePairRow(const std::vector<TTranslationRow>& rows, const CString& strOriginal);

// The row an imported record fills: the first untranslated row whose
// original the comparison finds equal to the record's first field; -1 for
// a record with fewer than two fields, an empty second field, or no such
// row.
using TTextsEqual = bool (*)(const CString& a, const CString& b);
int ImportedRecordRow(const std::vector<TTranslationRow>& rows, const CStringArray& fields, TTextsEqual pfnEqual);

// One exported line: both texts in double quotes (a quote inside doubled),
// joined by the separator, ended by CR LF.
CString CsvExportLine(const TTranslationRow& row, const CString& strSeparator);

// The base title, " - " and the file when there is one, "*" for changes.
CString TranslationEditorTitle(const CString& strBase, const CString& strPath, bool bChanged);

// A chosen file name with ".lang" appended unless it ends so (any case).
CString WithLanguageFileExtension(const CString& strName);
