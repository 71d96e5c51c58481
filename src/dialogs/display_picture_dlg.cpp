/*
 * Keeps a folder of PNG files and a list view in step, using the file title as both the picture's
 * name and the row's text. The constructor writes the built-in picture, then OnInitDialog fills
 * the list from the folder and selects a row. Selection changes come back through OnItemChanged,
 * which maintains m_strSelected, the preview and the Remove button. An import writes the file
 * before its row is added, and a removal deletes the file before its row goes, so the list follows
 * what is on disk.
 */
#include "dialogs/display_picture_dlg.h"

#include "dialogs/dialogsres.h"
#include "dialogs/display_picture_folder.h"
#include "afx/afxfiledlg.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

constexpr UINT kIconSize = 32;
// Pairs of label and pattern separated by bars; the two bars at the end close the list.
constexpr char kImageFilter[] =
    "All Images (*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.tif)|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.tif|"
    "Windows Bitmap (*.bmp)|*.bmp|Graphics Interchange Format (*.gif)|*.gif|"
    "JPEG File Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|Portable Network Graphics (*.png)|*.png|"
    "TIFF Bitmap (*.tif;*.tiff)|*.tif;*.tiff||";

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayPictureDlg, CDialog)
  ON_BN_CLICKED(IDC_PICTURE_BROWSE, OnBrowse)
  ON_BN_CLICKED(IDC_PICTURE_REMOVE, OnRemove)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PICTURE_LIST, OnItemChanged)
END_MESSAGE_MAP()

CDisplayPictureDlg::CDisplayPictureDlg(const CString& strFolder, const CString& strDefaultName, CWnd* pParent)
    : CDialog(IDD_DISPLAY_PICTURE, pParent), m_strFolder(strFolder), m_strDefaultName(strDefaultName) {
  // The lambda reads m_hWnd when it is called, because the window does not exist yet during
  // construction.
  fnMessageBox = [this](const CString& strText) {
    ::MessageBoxA(m_hWnd, strText, "", MB_OK | MB_ICONERROR);
  };
  if (m_strFolder.IsEmpty()) return;
  ::SetFileAttributesA(m_strFolder, ::GetFileAttributesA(m_strFolder) | FILE_ATTRIBUTE_HIDDEN);
  // The built-in picture is written anew each time; a failure only leaves
  // it out of the list.
  CGdiImage picture;
  const CString strPath = GetPicturePath(m_strDefaultName);
  if (!strPath.IsEmpty() && picture.LoadFromResource(IDB_DEFAULT_PICTURE, "PNG") &&
      picture.MakeThumbnail(kPictureSize, kPictureSize))
    picture.SaveToFile(strPath, CGdiImage::ePng);
}

CString CDisplayPictureDlg::GetPicturePath(const CString& strName) const {
  return DisplayPicturePath(m_strFolder, strName);
}

BOOL CDisplayPictureDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_list.SubclassDlgItem(IDC_PICTURE_LIST, this);
  m_preview.SubclassDlgItem(IDC_PICTURE_PREVIEW, this);
  m_icons.Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 4, 4);
  CRect rcList;
  m_list.GetClientRect(&rcList);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, rcList.Width());
  m_list.SetImageList(&m_icons, LVSIL_SMALL);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  FillList();
  UpdateRemoveButton();
  int nRow = FindRow(m_strSelected);
  // A preset name whose picture is gone falls back to the built-in picture. If that has no row
  // either, nothing is selected.
  if (nRow < 0) {
    m_strSelected = m_strDefaultName;
    nRow = FindRow(m_strSelected);
  }
  if (nRow >= 0) {
    m_list.SetFocus();
    // Selecting the row makes the list view send LVN_ITEMCHANGED, and OnItemChanged then loads the
    // preview.
    SelectRow(nRow);
  }
  return TRUE;
}

void CDisplayPictureDlg::FillList() {
  if (m_strFolder.IsEmpty()) return;
  WIN32_FIND_DATAA found;
  HANDLE hFind = ::FindFirstFileA(m_strFolder + "\\*.png", &found);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    CString strTitle = found.cFileName;
    // Cuts off the four characters of ".png": "cat.png" becomes "cat".
    strTitle = strTitle.Left(strTitle.GetLength() - 4);
    AddPicture(strTitle);
  } while (::FindNextFileA(hFind, &found));
  ::FindClose(hFind);
}

int CDisplayPictureDlg::FindRow(const CString& strName) const {
  // The list view's string search does not mind the case.
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = strName;
  // Starting at -1 searches from the first row. Without LVFI_PARTIAL the whole text must match, so
  // "cat" does not find "cats".
  return int(::SendMessageA(m_list.m_hWnd, LVM_FINDITEMA, WPARAM(-1), LPARAM(&find)));
}

void CDisplayPictureDlg::SelectRow(int nRow) {
  m_list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Fits the column to the client width, which changes when a vertical scroll bar comes or goes;
// hence the call after rows are added or removed.
void CDisplayPictureDlg::WidenColumn() {
  CRect rcList;
  m_list.GetClientRect(&rcList);
  m_list.SetColumnWidth(0, rcList.Width());
}

int CDisplayPictureDlg::AddPicture(const CString& strName) {
  const CString strPath = GetPicturePath(strName);
  CGdiImage picture;
  if (strPath.IsEmpty() || !picture.LoadFromFile(strPath, true)) return -1;
  // The earlier row goes only after the file has loaded, so an unreadable file leaves the list as
  // it was.
  RemovePicture(strName);
  picture.MakeThumbnail(kIconSize, kIconSize);
  // With no icon the row is still added, with -1 as its image index.
  int nImage = -1;
  if (HICON hIcon = picture.GetHIcon()) {
    // The image list keeps its own copy of the icon, so the handle is destroyed right after.
    nImage = m_icons.Add(hIcon);
    ::DestroyIcon(hIcon);
  }
  const int nRow = m_list.InsertItem(m_list.GetItemCount(), strName, nImage);
  WidenColumn();
  return nRow;
}

bool CDisplayPictureDlg::RemovePicture(const CString& strName) {
  const int nRow = FindRow(strName);
  if (nRow < 0) return false;
  const bool bDeleted = m_list.DeleteItem(nRow) != FALSE;
  // Moves the selection to the row before the deleted one: deleting row 3 selects row 2, and
  // deleting row 0 selects the new row 0. This also happens when AddPicture replaces a row, so
  // ImportAndSelect selects its new row afterwards.
  if (bDeleted && m_list.GetItemCount() > 0) SelectRow(nRow > 0 ? nRow - 1 : 0);
  m_list.Invalidate();
  WidenColumn();
  return bDeleted;
}

bool CDisplayPictureDlg::ImportPicture(const CString& strSourcePath, const CString& strName) {
  const CString strPath = GetPicturePath(strName);
  CGdiImage picture;
  if (strPath.IsEmpty() || !picture.LoadFromFile(strSourcePath, true)) return false;
  if (!picture.MakeThumbnail(kPictureSize, kPictureSize)) return false;
  return picture.SaveToFile(strPath, CGdiImage::ePng);
}

// Goes from file to list: ImportPicture writes the thumbnail, AddPicture reads it back from the
// folder and makes the row. A failed import leaves the list untouched.
void CDisplayPictureDlg::ImportAndSelect(const CString& strSourcePath, const CString& strName) {
  if (!ImportPicture(strSourcePath, strName)) {
    if (fnMessageBox) fnMessageBox(LoadResourceString(IDS_PICTURE_NOT_SAVED));
    return;
  }
  const int nRow = AddPicture(strName);
  if (nRow < 0) return;
  m_list.SetFocus();
  SelectRow(nRow);
  m_list.EnsureVisible(nRow, FALSE);
  ShowPreview(GetPicturePath(strName));
}

void CDisplayPictureDlg::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NODEREFERENCELINKS,
                     kImageFilter, this);
  dialog.m_ofn.lpstrTitle = "Load image file";
  if (dialog.DoModal() != IDOK) return;
  // The chosen file's title becomes the picture's name, so importing "cat.jpg" replaces a picture
  // already called "cat".
  ImportAndSelect(dialog.GetPathName(), dialog.GetFileTitle());
}

// Takes the name from the selected row and removes that row only when its file was deleted. If the
// deletion fails, the row stays and the preview cleared beforehand is loaded again.
void CDisplayPictureDlg::RemoveSelected() {
  const int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (nRow < 0) return;
  const CString strName = m_list.GetItemText(nRow, 0);
  m_preview.Clear();
  const CString strPath = GetPicturePath(strName);
  if (!strPath.IsEmpty() && ::DeleteFileA(strPath)) {
    RemovePicture(strName);
  } else {
    ShowPreview(strPath);
  }
}

void CDisplayPictureDlg::OnItemChanged(NMHDR* pHeader, LRESULT* pResult) {
  const auto* pChange = reinterpret_cast<const NMLISTVIEW*>(pHeader);
  // A row losing its selection is reported here too and leaves the name empty, until the
  // notification for the newly selected row sets it. With nothing selected, the dialog's result is
  // therefore an empty name.
  m_strSelected.Empty();
  if ((pChange->uChanged & LVIF_STATE) && (pChange->uNewState & LVIS_SELECTED)) {
    m_strSelected = m_list.GetItemText(pChange->iItem, 0);
    if (m_strSelected.IsEmpty()) {
      m_preview.LoadFromResource(IDB_DEFAULT_PICTURE, "PNG");
    } else {
      ShowPreview(GetPicturePath(m_strSelected));
    }
  }
  UpdateRemoveButton();
  *pResult = 0;
}

void CDisplayPictureDlg::ShowPreview(const CString& strPath) {
  // Read through memory, so the file stays free to be replaced or removed.
  CGdiImage picture;
  // A file that cannot be read or shown clears the preview, so the picture of an earlier row does
  // not linger there.
  if (picture.LoadFromFile(strPath, true) && m_preview.SetImage(picture)) {
    m_preview.Invalidate();
  } else {
    m_preview.Clear();
  }
}

void CDisplayPictureDlg::UpdateRemoveButton() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PICTURE_REMOVE), m_list.GetNextItem(-1, LVNI_SELECTED) >= 0);
}

void CDisplayPictureDlg::OnOK() {
  // The result is already in m_strSelected, kept current by OnItemChanged, so nothing is read from
  // the controls here.
  m_preview.Clear();
  EndDialog(IDOK);
}
