// CDisplayPictureDlg: "My Display Picture" lets the user pick the picture
// that represents him in chats, import pictures from image files (kept as
// 96 by 96 PNG files in his picture folder) and remove them. It returns the
// chosen picture's name and changes no setting itself. Run modally.
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "ui/gdiimage.h"
#include "ui/gdiimagectrl.h"

class CDisplayPictureDlg : public CDialog {
 public:
  static constexpr UINT kPictureSize = 96;

  // strFolder: the user's picture folder (empty when it cannot be had);
  // strDefaultName: the name of the built-in picture, written there anew.
  CDisplayPictureDlg(const CString& strFolder, const CString& strDefaultName, CWnd* pParent = nullptr);

  // The chosen picture; set before DoModal, read after IDOK.
  CString m_strSelected;
  // Shows a message to the user; a message box unless replaced.
  std::function<void(const CString& strText)> fnMessageBox;

  CString GetPicturePath(const CString& strName) const;
  // The picture's row, replacing an earlier row of the name; -1 when the
  // file is not a readable picture.
  int AddPicture(const CString& strName);
  bool RemovePicture(const CString& strName);
  // Stores the image file as the named picture, cut to a square and
  // scaled; false when it could not be read or saved.
  bool ImportPicture(const CString& strSourcePath, const CString& strName);
  // Imports the file and selects it, or tells the user it failed.
  void ImportAndSelect(const CString& strSourcePath, const CString& strName);
  void RemoveSelected();

  CListCtrl& List() { return m_list; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowse();
  void OnRemove() { RemoveSelected(); }
  void OnItemChanged(NMHDR* pHeader, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void FillList();
  void UpdateRemoveButton();
  void ShowPreview(const CString& strPath);
  int FindRow(const CString& strName) const;
  void SelectRow(int nRow);
  void WidenColumn();

  CString m_strFolder;
  CString m_strDefaultName;
  CListCtrl m_list;
  CImageList m_icons;
  CGdiImageCtrl m_preview;
};
