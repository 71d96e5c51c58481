/*
 * Runs the translation editor on a two-column list, English original in column 0 and translation
 * in column 1. The list control is itself the store of the rows: loading and importing write into
 * it, and saving, exporting and activating read it back through Rows. The name, revision and
 * translation boxes reach the members only through TakeBoxes, which has to run before those
 * members are used. m_bFilling silences the selection handler while the program rewrites rows, and
 * m_bChanged decides whether the user is asked to save. Each row's item data holds its position
 * from the first fill, so a sorted list can be put back in order.
 */
#include "app/translate_dlg.h"

#include <algorithm>
#include <cstdio>

#include "afx/afxctrls.h"
#include "afx/afxfiledlg.h"
#include "afx/afxmsgmap.h"
#include "appres.h"
#include "base/resources.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

constexpr UINT_PTR kTitleTimer = 1;
constexpr UINT kTitleTimerMs = 500;
constexpr int kColumnWidth = 300;

// Holds a list's drawing off while its rows are written one by one, and
// draws it once afterwards: a visible list that redraws after every one of
// its thousand rows takes over a minute to fill under Wine.
class CListRedrawPause {
 public:
  explicit CListRedrawPause(CListCtrl& list) : m_list(list) { m_list.SetRedraw(FALSE); }
  // Turns drawing on whatever the state was before, so pauses must not be nested: the end of an
  // inner one would end the outer one too.
  ~CListRedrawPause() {
    m_list.SetRedraw(TRUE);
    // Switching drawing back on does not repaint what changed meanwhile, so the list is marked for
    // painting here.
    m_list.Invalidate();
  }
  CListRedrawPause(const CListRedrawPause&) = delete;
  CListRedrawPause& operator=(const CListRedrawPause&) = delete;

 private:
  CListCtrl& m_list;
};

CString ListSeparator() {
  char szSeparator[8] = {};
  // The returned count includes the closing zero: 0 is a failure and 1 an empty separator, and
  // both fall back to a comma.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof(szSeparator)) <= 1 || !szSeparator[0])
    return ",";
  return szSeparator;
}

// Compares by the user's locale with no flags set, so letter case still counts. The import uses it
// to match a record to a row.
bool EqualByLocale(const CString& a, const CString& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, 0, a, a.GetLength(), b, b.GetLength()) == CSTR_EQUAL;
}

CString OwnExecutablePath() {
  char szPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  return szPath;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTranslateDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_CBN_SELCHANGE(IDC_TRANSLATE_LANGUAGES, OnLanguageChosen)
  ON_EN_CHANGE(IDC_TRANSLATE_NAME, OnNameChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_TRANSLATE_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_TRANSLATE_LIST, OnItemDoubleClick)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_TRANSLATE_LIST, OnColumnClick)
  ON_COMMAND(ID_TRANSLATE_OPEN, OnOpen)
  ON_COMMAND(ID_TRANSLATE_SAVE, OnSave)
  ON_COMMAND(ID_TRANSLATE_SAVE_AS, OnSaveAs)
  ON_COMMAND(ID_TRANSLATE_ACTIVATE, OnActivate)
  ON_COMMAND(ID_TRANSLATE_EXPORT_CSV, OnExportCsv)
  ON_COMMAND(ID_TRANSLATE_IMPORT_CSV, OnImportCsv)
END_MESSAGE_MAP()

CTranslateDlg::CTranslateDlg(ITranslationEditorOwner& owner) : CDialog(IDD_TRANSLATE), m_owner(owner) {}

bool CTranslateDlg::IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

// The window is created at the first call and afterwards only hidden or shown. Hiding goes through
// OnClose, so unsaved changes bring up the question and Cancel leaves the window open.
void CTranslateDlg::Toggle() {
  if (!m_hWnd && !Create(IDD_TRANSLATE, nullptr)) return;
  if (IsShown()) {
    OnClose();
    return;
  }
  ShowWindow(SW_SHOW);
  // Later showings skip the fill, which would wipe the translations in the list.
  if (!m_bFilled) FillList();
}

void CTranslateDlg::Retranslate() {
  // Before creation there is nothing to do: OnInitDialog performs both steps itself.
  if (!m_hWnd) return;
  FillLanguages();
  TranslateWindow(this, true);
}

BOOL CTranslateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HICON hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100));
  if (hIcon) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
  }
  // Both boxes start disabled because no row is selected yet; ShowRow enables them once exactly
  // one is.
  GetDlgItem(IDC_TRANSLATE_ORIGINAL)->EnableWindow(FALSE);
  GetDlgItem(IDC_TRANSLATE_TEXT)->EnableWindow(FALSE);
  m_resizer.Attach(m_hWnd);
  m_resizer.SetAnchorById(IDC_TRANSLATE_LIST, CDialogResizer::eStretch, CDialogResizer::eStretch);
  m_resizer.SetAnchorById(IDC_TRANSLATE_ORIGINAL, CDialogResizer::eStretch, CDialogResizer::eMoveWithFarEdge);
  m_resizer.SetAnchorById(IDC_TRANSLATE_TEXT, CDialogResizer::eStretch, CDialogResizer::eMoveWithFarEdge);
  m_resizer.SetAnchorById(IDC_TRANSLATE_HINTS, CDialogResizer::eKeepAll, CDialogResizer::eMoveWithFarEdge);
  // Ties m_list to the dialog's control, so it has to come before the other calls on m_list.
  m_list.SubclassDlgItem(IDC_TRANSLATE_LIST, this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, LoadResourceStringUntranslated(IDS_TRANSLATE_ORIGINAL_COLUMN), LVCFMT_LEFT, kColumnWidth);
  m_list.InsertColumn(1, LoadResourceStringUntranslated(IDS_TRANSLATE_TRANSLATED_COLUMN), LVCFMT_LEFT, kColumnWidth);
  FillLanguages();
  TranslateWindow(this, true);
  CenterWindow();
  SetTimer(kTitleTimer, kTitleTimerMs, nullptr);
  return TRUE;
}

// Entry 0 is the new language, so entry n stands for m_languages[n - 1], and OnLanguageChosen
// relies on that. The box must therefore keep the order in which the strings are added.
void CTranslateDlg::FillLanguages() {
  CComboBox* pBox = static_cast<CComboBox*>(GetDlgItem(IDC_TRANSLATE_LANGUAGES));
  m_languages = m_owner.Languages();
  pBox->ResetContent();
  pBox->AddString(LoadResourceString(IDS_TRANSLATE_NEW_LANGUAGE));
  for (const auto& language : m_languages) pBox->AddString(language.first);
  pBox->SetCurSel(0);
}

// Collects the texts from the running program's own file, lets TranslatableTexts filter and order
// them, and gives each one a row with an empty translation.
void CTranslateDlg::FillList() {
  CResources resources;
  resources.LoadTexts(OwnExecutablePath());
  std::vector<CString> collected;
  for (INT_PTR i = 0; i < resources.m_texts.GetSize(); ++i) collected.push_back(resources.m_texts[i]);
  // Keeps OnItemChanged from acting on the notifications that deleting and inserting rows send.
  m_bFilling = true;
  CListRedrawPause pause(m_list);
  m_list.DeleteAllItems();
  int nRow = 0;
  for (const CString& text : TranslatableTexts(collected)) {
    m_list.InsertItem(nRow, text);
    m_list.SetItemText(nRow, 1, "");
    // Remembers the fill position; LoadIntoEditor sorts by it to undo a column sort.
    m_list.SetItemData(nRow, DWORD_PTR(nRow));
    ++nRow;
  }
  m_bFilling = false;
  m_bFilled = true;
}

// Copies every row in the order shown, so an index into the result is also a list index until the
// list is reordered. The cast is there because the list is read through a non-const reference.
std::vector<TTranslationRow> CTranslateDlg::Rows() const {
  std::vector<TTranslationRow> rows;
  CListCtrl& list = const_cast<CListCtrl&>(m_list);
  for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1)});
  return rows;
}

// The first selected row, or -1 when none is selected.
int CTranslateDlg::SelectedRow() const {
  return const_cast<CListCtrl&>(m_list).GetNextItem(-1, LVNI_SELECTED);
}

void CTranslateDlg::TakeBoxes() {
  GetDlgItemText(IDC_TRANSLATE_NAME, m_strName);
  // With no success flag asked for, a box that holds no valid number gives 0.
  m_nRevision = int(GetDlgItemInt(IDC_TRANSLATE_REVISION, nullptr, FALSE));
  GetDlgItemText(IDC_TRANSLATE_TEXT, m_strTranslation);
}

// Shows a row only when it is the sole selection; with none or several selected, both boxes are
// emptied and disabled. m_strOriginal is kept because Ctrl+Z copies it into the translation box.
void CTranslateDlg::ShowRow(int nRow) {
  const bool bOne = nRow >= 0 && ListView_GetSelectedCount(m_list.m_hWnd) == 1;
  m_strOriginal = bOne ? m_list.GetItemText(nRow, 0) : CString();
  m_strTranslation = bOne ? m_list.GetItemText(nRow, 1) : CString();
  SetDlgItemText(IDC_TRANSLATE_ORIGINAL, m_strOriginal);
  SetDlgItemText(IDC_TRANSLATE_TEXT, m_strTranslation);
  GetDlgItem(IDC_TRANSLATE_ORIGINAL)->EnableWindow(bOne);
  GetDlgItem(IDC_TRANSLATE_TEXT)->EnableWindow(bOne);
}

// An index outside the list is ignored, so -1 does no harm. The changed flag is set even when the
// new text equals the old.
void CTranslateDlg::SetTranslation(int nRow, const CString& strText) {
  if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
  m_list.SetItemText(nRow, 1, strText);
  m_bChanged = true;
}

// Writes the cells directly instead of through SetTranslation, so m_bChanged stays as it was.
void CTranslateDlg::ClearTranslations() {
  CListRedrawPause pause(m_list);
  for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemText(i, 1, "");
}

// The old row is deselected before the new one is selected. The other way round, two rows would be
// selected for a moment and ShowRow would blank the boxes. A negative index skips its half.
void CTranslateDlg::SelectRow(int nOld, int nNew) {
  if (nOld >= 0) m_list.SetItemState(nOld, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (nNew >= 0) {
    m_list.SetItemState(nNew, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(nNew, FALSE);
  }
  GetDlgItem(IDC_TRANSLATE_TEXT)->SetFocus();
}

// Stores the member, not the box, so TakeBoxes has to run just before.
void CTranslateDlg::StoreTextOfSelectedRow() {
  const int nRow = SelectedRow();
  if (nRow >= 0) SetTranslation(nRow, m_strTranslation);
}

// Catches the editing keys before the focused control or the dialog's own key handling sees them;
// TRUE marks a key as used up.
BOOL CTranslateDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_hWnd) {
    const bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    const bool bInText = pMsg->hwnd == GetDlgItem(IDC_TRANSLATE_TEXT)->GetSafeHwnd();
    const int nRow = SelectedRow();
    const int nCount = m_list.GetItemCount();
    if (pMsg->wParam == VK_RETURN && !bCtrl && bInText) {
      TakeBoxes();
      // Storing comes before moving on: deselecting the row makes OnItemChanged compare the cell
      // with the box, and a difference would bring up its question.
      StoreTextOfSelectedRow();
      // On the last row, such as row 9 of 10, the new index is -1: the row is deselected and no
      // other is chosen.
      SelectRow(nRow, nRow + 1 < nCount ? nRow + 1 : -1);
      return TRUE;
    }
    if (pMsg->wParam == VK_DOWN && bCtrl) {
      TakeBoxes();
      // Outside the translation box the key only moves the selection. With nothing selected nRow
      // is -1, so Ctrl+Down goes to row 0.
      if (nRow >= 0 && bInText) StoreTextOfSelectedRow();
      if (nRow + 1 < nCount) SelectRow(nRow, nRow + 1);
      return TRUE;
    }
    if (pMsg->wParam == VK_UP && bCtrl) {
      TakeBoxes();
      if (nRow >= 0 && bInText) StoreTextOfSelectedRow();
      // Row 0 and no selection (-1) both stay where they are.
      if (nRow > 0) SelectRow(nRow, nRow - 1);
      return TRUE;
    }
    // Puts the English original into the box as a starting text instead of undoing the last edit.
    // The row itself changes only when the box is stored.
    if (pMsg->wParam == 'Z' && bCtrl) {
      SetDlgItemText(IDC_TRANSLATE_TEXT, m_strOriginal);
      GetDlgItem(IDC_TRANSLATE_TEXT)->SetFocus();
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CTranslateDlg::OnItemChanged(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  // Rows being rewritten by the program must neither raise the question nor refresh the boxes.
  if (m_bFilling) return;
  const auto* pChange = reinterpret_cast<const NMLISTVIEW*>(pNotify);
  // Writing a cell's text sends this notification too; only state changes matter here.
  if (!(pChange->uChanged & LVIF_STATE)) return;
  const bool bWasSelected = (pChange->uOldState & LVIS_SELECTED) != 0;
  const bool bSelected = (pChange->uNewState & LVIS_SELECTED) != 0;
  if (bWasSelected && !bSelected) {
    // ShowRow has not run for the next row yet, so with one row selected the box still holds what
    // was typed for the row being left. On No, the ShowRow below replaces that text.
    TakeBoxes();
    if (m_list.GetItemText(pChange->iItem, 1) != m_strTranslation &&
        ::MessageBoxA(m_hWnd, "You have made changes.\r\nShould these changes be applied?", "Changes in the translation",
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
      SetTranslation(pChange->iItem, m_strTranslation);
  }
  ShowRow(SelectedRow());
}

void CTranslateDlg::OnItemDoubleClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  GetDlgItem(IDC_TRANSLATE_TEXT)->SetFocus();
}

// Sorts a copy of the rows and writes the texts back into the same list items. The stable sort
// keeps the present order among equal texts, so after a click on the first column and then the
// second, untranslated rows remain ordered by their original.
void CTranslateDlg::OnColumnClick(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  const int nColumn = reinterpret_cast<const NMLISTVIEW*>(pNotify)->iSubItem;
  struct TItem {
    TTranslationRow row;
    DWORD_PTR nData;
  };
  std::vector<TItem> items;
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    items.push_back({{m_list.GetItemText(i, 0), m_list.GetItemText(i, 1)}, m_list.GetItemData(i)});
  std::stable_sort(items.begin(), items.end(), [nColumn](const TItem& a, const TItem& b) {
    const CString& left = nColumn == 0 ? a.row.strOriginal : a.row.strTranslation;
    const CString& right = nColumn == 0 ? b.row.strOriginal : b.row.strTranslation;
    // Only "less than" counts, so equal texts and a failed comparison both leave the order alone.
    return CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, left, left.GetLength(), right, right.GetLength()) ==
           CSTR_LESS_THAN;
  });
  m_bFilling = true;
  CListRedrawPause pause(m_list);
  for (size_t i = 0; i < items.size(); ++i) {
    m_list.SetItemText(int(i), 0, items[i].row.strOriginal);
    m_list.SetItemText(int(i), 1, items[i].row.strTranslation);
    // The fill position travels with its row; left behind, it would make LoadIntoEditor restore
    // the wrong order.
    m_list.SetItemData(int(i), items[i].nData);
  }
  m_bFilling = false;
}

bool CTranslateDlg::AskToSaveChanges() {
  if (!m_bChanged) return true;
  switch (::MessageBoxA(m_hWnd, "You have made changes, should the changes be saved", "", MB_YESNOCANCEL)) {
    case IDCANCEL:
      return false;
    case IDYES:
      OnSave();
      return true;
    default:
      return true;
  }
}

void CTranslateDlg::OnLanguageChosen() {
  if (!AskToSaveChanges()) {
    ShowRow(SelectedRow());
    return;
  }
  ClearTranslations();
  const int nChoice = static_cast<CComboBox*>(GetDlgItem(IDC_TRANSLATE_LANGUAGES))->GetCurSel();
  // No selection (-1) is treated like entry 0, the new language.
  if (nChoice <= 0 || nChoice > int(m_languages.size())) {
    SetDlgItemText(IDC_TRANSLATE_NAME, "");
    SetDlgItemInt(IDC_TRANSLATE_REVISION, 1, FALSE);
    m_strFilePath.Empty();
    // Comes last because setting the name box above runs OnNameChanged, which sets the flag.
    m_bChanged = false;
    return;
  }
  m_strFilePath = m_languages[size_t(nChoice - 1)].second;
  LoadIntoEditor(m_strFilePath);
}

// Runs for text set by the program as well as for typing, so code that fills the name box clears
// the flag afterwards.
void CTranslateDlg::OnNameChanged() { m_bChanged = true; }

bool CTranslateDlg::LoadIntoEditor(const CString& strPath) {
  CTranslationSet set;
  // The file is read first, so a failed load leaves the rows and boxes as this method found them.
  if (!set.LoadLanguageFile(strPath)) return false;
  // Back into the fill order first.
  std::vector<std::pair<DWORD_PTR, CString>> byData;
  for (int i = 0; i < m_list.GetItemCount(); ++i) byData.emplace_back(m_list.GetItemData(i), m_list.GetItemText(i, 0));
  // The data values are 0 to n - 1, so after sorting each one equals its index: a row with data 5
  // that a column sort moved to the top goes back to row 5.
  std::sort(byData.begin(), byData.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  {
    CListRedrawPause pause(m_list);
    m_bFilling = true;
    for (size_t i = 0; i < byData.size(); ++i) {
      m_list.SetItemText(int(i), 0, byData[i].second);
      m_list.SetItemText(int(i), 1, "");
      m_list.SetItemData(int(i), byData[i].first);
      // Deselects while m_bFilling is set, so no question comes up about the text in the box.
      m_list.SetItemState(int(i), 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    m_bFilling = false;
    // Taken after the reordering, so that the index LanguagePairRow finds is the list's own.
    const std::vector<TTranslationRow> rows = Rows();
    for (const auto& pair : set.PairsByKey()) {
      const int nRow = LanguagePairRow(rows, pair.first);
      // A pair without a row is dropped, and a later save, which writes only rows, does not
      // contain it.
      if (nRow >= 0) m_list.SetItemText(nRow, 1, pair.second);
    }
  }
  SetDlgItemText(IDC_TRANSLATE_NAME, set.GetLanguageName());
  SetDlgItemInt(IDC_TRANSLATE_REVISION, UINT(set.GetLanguageVersion()), FALSE);
  // No row is selected any more, so this empties and disables both text boxes.
  ShowRow(-1);
  TakeBoxes();
  m_bChanged = false;
  return true;
}

// Uses m_strName and m_nRevision as they stand, so callers run TakeBoxes first. Rows without a
// translation are left out of the set.
CTranslationSet CTranslateDlg::FilledSet() {
  std::vector<CTranslationSet::TPair> pairs;
  for (const TTranslationRow& row : Rows())
    if (!row.strTranslation.IsEmpty()) pairs.emplace_back(row.strOriginal, row.strTranslation);
  CTranslationSet set;
  set.SetTranslations(m_strName, m_nRevision, pairs);
  return set;
}

bool CTranslateDlg::SaveTo(const CString& strPath) {
  TakeBoxes();
  if (!FilledSet().SaveLanguageFile(strPath)) {
    // The edits stay marked as unsaved.
    ::MessageBoxA(m_hWnd, "The file could not be opened.", "", MB_OK | MB_ICONERROR);
    return false;
  }
  // The path changes only after a successful write, so a failed save under a new name leaves Save
  // pointing at the former file.
  m_strFilePath = strPath;
  m_bChanged = false;
  return true;
}

void CTranslateDlg::OnSave() {
  if (m_strFilePath.IsEmpty())
    OnSaveAs();
  else
    SaveTo(m_strFilePath);
}

void CTranslateDlg::OnSaveAs() {
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  SaveTo(WithLanguageFileExtension(dialog.GetPathName()));
}

void CTranslateDlg::OnOpen() {
  if (!AskToSaveChanges()) return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     "Language files (*.lang)|*.lang|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  ClearTranslations();
  m_strFilePath = dialog.GetPathName();
  // The file was picked by hand, so the choice returns to entry 0. Setting it from code sends no
  // selection message, and OnLanguageChosen does not run and clear the path.
  static_cast<CComboBox*>(GetDlgItem(IDC_TRANSLATE_LANGUAGES))->SetCurSel(0);
  LoadIntoEditor(m_strFilePath);
}

void CTranslateDlg::OnActivate() {
  TakeBoxes();
  // The active set is replaced before the owner is asked to retranslate, so the new texts are in
  // place by then. Edits need not be saved for this; the file is passed on as the selected
  // language only when there is one.
  GetTranslationSet().AssignLanguage(FilledSet());
  m_owner.RetranslateAll();
  if (!m_strFilePath.IsEmpty()) m_owner.SetSelectedLanguageFile(m_strFilePath);
}

bool CTranslateDlg::ExportCsv(const CString& strPath) {
  // Binary mode keeps the CR LF of each line as it is; text mode would turn it into CR CR LF.
  FILE* pFile = fopen(strPath, "wb");
  if (!pFile) {
    ::MessageBoxA(m_hWnd, "The file could not be opened.", "", MB_OK);
    return false;
  }
  const CString strSeparator = ListSeparator();
  for (const TTranslationRow& row : Rows()) {
    const CString line = CsvExportLine(row, strSeparator);
    fwrite(line.GetString(), 1, size_t(line.GetLength()), pFile);
  }
  fclose(pFile);
  return true;
}

void CTranslateDlg::OnExportCsv() {
  CFileDialog dialog(FALSE, "*.csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Comma Seperated File (*.csv)|*.csv||", this);
  if (dialog.DoModal() == IDOK) ExportCsv(dialog.GetPathName());
}

bool CTranslateDlg::ImportCsv(const CString& strPath) {
  // Needed before matching, because ImportedRecordRow accepts only rows whose translation is still
  // empty.
  ClearTranslations();
  FILE* pFile = fopen(strPath, "rb");
  if (!pFile) {
    char szError[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, szError,
                   sizeof(szError), nullptr);
    ::MessageBoxA(m_hWnd, szError, "", MB_OK);
    return false;
  }
  // The records are matched against a copy of the rows taken once, which
  // follows the translations the import sets, rather than against the list
  // read anew for every record.
  m_importRows = Rows();
  CsvFile::CCsvFile reader;
  // The parser reports each record to OnRow, which reads m_importRows, so the copy has to be ready
  // before this call.
  reader.Parse(pFile, ListSeparator()[0], this);
  fclose(pFile);
  m_importRows.clear();
  static_cast<CComboBox*>(GetDlgItem(IDC_TRANSLATE_LANGUAGES))->SetCurSel(0);
  return true;
}

void CTranslateDlg::OnImportCsv() {
  if (!AskToSaveChanges()) return;
  CFileDialog dialog(TRUE, "*.csv", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     "Comma Seperated File (*.csv)|*.csv||", this);
  if (dialog.DoModal() == IDOK) ImportCsv(dialog.GetPathName());
}

void CTranslateDlg::OnRow(int, const CStringArray& fields) {
  const int nRow = ImportedRecordRow(m_importRows, fields, EqualByLocale);
  if (nRow < 0) return;
  // A row was found only if the record has at least two fields, so fields[1] exists.
  SetTranslation(nRow, fields[1]);
  // Keeps the copy in step with the list: a second record with the same original no longer finds
  // this row empty, so the first one wins.
  m_importRows[size_t(nRow)].strTranslation = fields[1];
}

void CTranslateDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTitleTimer) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  // Read once, before the path and star are added; reading it at every tick would pile them up.
  if (m_strBaseTitle.IsEmpty()) GetWindowText(m_strBaseTitle);
  const CString title = TranslationEditorTitle(m_strBaseTitle, m_strFilePath, m_bChanged);
  CString current;
  GetWindowText(current);
  // Writes the title only when it differs, so the window's caption is not redrawn every half
  // second.
  if (current != title) SetWindowText(title);
}

void CTranslateDlg::OnClose() {
  if (!AskToSaveChanges()) return;
  ShowWindow(SW_HIDE);
}

void CTranslateDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  m_resizer.OnSize();
}

void CTranslateDlg::OnPaint() {
  CDialog::OnPaint();
  m_resizer.OnPaint();
}

BOOL CTranslateDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  // TRUE ends the handling, so the default cursor does not replace the resizer's.
  return m_resizer.OnSetCursor() ? TRUE : CDialog::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CTranslateDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  m_resizer.OnLButtonDown(point);
  CDialog::OnLButtonDown(nFlags, point);
}
