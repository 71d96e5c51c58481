// The language editor over this program's own resources: its rows are the
// resource texts without the internal and placeholder ones; translations
// round-trip through a comma-separated file and through a language file,
// which keeps only the pairs whose original is a row.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "app/translate_dlg.h"
#include "shell/translationset.h"
#include "testkit/uiscript.h"

namespace {

class CFakeEditorOwner : public ITranslationEditorOwner {
 public:
  std::vector<std::pair<CString, CString>> Languages() override { return {}; }
  void RetranslateAll() override { ++nRetranslations; }
  void SetSelectedLanguageFile(const CString& strPath) override { strSelected = strPath; }
  int nRetranslations = 0;
  CString strSelected;
};

std::string TempPath(const char* pszName) {
  char szTemp[MAX_PATH] = {};
  GetTempPathA(sizeof(szTemp), szTemp);
  return std::string(szTemp) + pszName;
}

int RowOf(const std::vector<TTranslationRow>& rows, const char* pszOriginal) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].strOriginal == pszOriginal) return int(i);
  return -1;
}

}  // namespace

TEST(TranslateDlg, ListsTheResourceTextsAndRoundTripsTranslationsThroughCsvAndLanguageFiles) {
  CFakeEditorOwner owner;
  CTranslateDlg editor(owner);
  editor.Toggle();
  ASSERT_TRUE(editor.IsShown());
  testkit::PumpPending();
  std::vector<TTranslationRow> rows = editor.Rows();
  const int nTitle = RowOf(rows, "Problem report");
  const int nRestart = RowOf(rows, "Restart the application");
  ASSERT_GE(nTitle, 0);
  ASSERT_GE(nRestart, 0);
  EXPECT_GE(RowOf(rows, "Never"), 0);
  for (const TTranslationRow& row : rows) {
    EXPECT_NE(row.strOriginal.Left(1), "#") << row.strOriginal.GetString();
    EXPECT_LT(row.strOriginal.Find("%1"), 0) << row.strOriginal.GetString();
  }

  // Quotes, a line break and both separators inside the texts.
  const CString strTricky = "Sag \"Hallo\";, dann\r\nneu";
  editor.SetTranslation(nTitle, strTricky);
  editor.SetTranslation(nRestart, "Neu starten");
  EXPECT_TRUE(editor.IsChanged());
  const std::string csv = TempPath("phonaro-editor.csv");
  ASSERT_TRUE(editor.ExportCsv(csv.c_str()));
  ASSERT_TRUE(editor.ImportCsv(csv.c_str()));
  rows = editor.Rows();
  EXPECT_EQ(rows[size_t(nTitle)].strTranslation, strTricky);
  EXPECT_EQ(rows[size_t(nRestart)].strTranslation, "Neu starten");

  // A language file: a pair for a text no row has, and one differing in
  // case, are dropped on loading and so not saved again.
  const std::string lang = TempPath("phonaro-editor.lang");
  CTranslationSet set;
  set.SetTranslations("German", 7,
                      {{"Problem report", "Problembericht"}, {"No such text here", "Gibt es nicht"},
                       {"restart the application", "falsch"}});
  ASSERT_TRUE(set.SaveLanguageFile(lang.c_str()));
  ASSERT_TRUE(editor.LoadIntoEditor(lang.c_str()));
  EXPECT_FALSE(editor.IsChanged());
  rows = editor.Rows();
  EXPECT_EQ(rows[size_t(RowOf(rows, "Problem report"))].strTranslation, "Problembericht");
  EXPECT_EQ(rows[size_t(RowOf(rows, "Restart the application"))].strTranslation, "");
  ASSERT_TRUE(editor.SaveTo(lang.c_str()));
  CTranslationSet saved;
  ASSERT_TRUE(saved.LoadLanguageFile(lang.c_str()));
  EXPECT_EQ(saved.GetLanguageName(), "German");
  EXPECT_EQ(saved.GetLanguageVersion(), 7);
  ASSERT_EQ(saved.GetCount(), 1);
  EXPECT_EQ(saved.PairsInOrder()[0].first, "Problem report");

  // Closing only hides the window; nothing is left unsaved to ask about.
  editor.Toggle();
  EXPECT_FALSE(editor.IsShown());
  EXPECT_TRUE(::IsWindow(editor.m_hWnd));
  DeleteFileA(csv.c_str());
  DeleteFileA(lang.c_str());
  editor.DestroyWindow();
}
