// CTranslateDlg: the language editor, a modeless window in which a user
// writes or corrects a language file. It lists every English text of the
// program's resources with a column for its translation, opens and saves
// language files, exports and imports the pairs as a comma-separated file,
// and can make the edited translation the active one. Closing only hides
// it; the list keeps its rows for the next opening. UI thread only.
#pragma once

#include <utility>
#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "app/translation_rows.h"
#include "base/csvfile.h"
#include "mainwnd/ports/shell_port.h"
#include "shell/langfile.h"
#include "ui/dialogresizer.h"

class CTranslateDlg : public CDialog, private CsvFile::CCsvFileItf {
 public:
  explicit CTranslateDlg(ITranslationEditorOwner& owner);

  // The open command: creates and shows the window (filling the list at
  // its first showing), or closes it when it is visible.
  void Toggle();
  bool IsShown() const;
  // Refills the language choice and translates the window again.
  void Retranslate();

  // The file operations behind the menu commands, once a name is chosen.
  // False when the file could not be read or written.
  bool LoadIntoEditor(const CString& strPath);
  bool SaveTo(const CString& strPath);
  bool ExportCsv(const CString& strPath);
  bool ImportCsv(const CString& strPath);

  // The rows as the list shows them now.
  std::vector<TTranslationRow> Rows() const;
  bool IsChanged() const { return m_bChanged; }
  // Stores the text as the translation of the row (and sets the changed
  // flag), as Enter in the translation box does.
  void SetTranslation(int nRow, const CString& strText);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose();
  void OnTimer(UINT_PTR nIDEvent);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLanguageChosen();
  void OnNameChanged();
  void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
  void OnItemDoubleClick(NMHDR* pNotify, LRESULT* pResult);
  void OnColumnClick(NMHDR* pNotify, LRESULT* pResult);
  void OnOpen();
  void OnSave();
  void OnSaveAs();
  void OnActivate();
  void OnExportCsv();
  void OnImportCsv();
  DECLARE_MESSAGE_MAP()

 private:
  void OnRow(int nRow, const CStringArray& fields) override;
  void OnField(int, int, const CString&) override {}

  void FillList();
  void FillLanguages();
  // Yes saves, No goes on, Cancel (false) stops the action.
  bool AskToSaveChanges();
  void ClearTranslations();
  int SelectedRow() const;
  void SelectRow(int nOld, int nNew);
  // Takes the name, revision and translation boxes into the members.
  void TakeBoxes();
  void ShowRow(int nRow);
  CTranslationSet FilledSet();
  // Enter, Ctrl+Up and Ctrl+Down in the translation box store its text.
  void StoreTextOfSelectedRow();

  ITranslationEditorOwner& m_owner;
  CDialogResizer m_resizer;
  CListCtrl m_list;
  CString m_strFilePath;
  CString m_strBaseTitle;
  CString m_strOriginal;
  CString m_strTranslation;
  CString m_strName;
  int m_nRevision = 1;
  bool m_bChanged = false;
  bool m_bFilled = false;
  bool m_bFilling = false;
  std::vector<std::pair<CString, CString>> m_languages;
  // The rows while a comma-separated file is imported.
  std::vector<TTranslationRow> m_importRows;
};
