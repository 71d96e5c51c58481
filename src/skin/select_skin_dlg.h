// CSelectSkinDlg: where the main window's skin comes from: the built-in
// skin, a skin archive file (.skin or .zip) or a skin folder. "Apply"
// switches the skin at once and stores the choice in the application
// profile (section "ActiveSkin"); "OK" leaves switching and storing to the
// owner.
#pragma once

#include "afx/afxctrls.h"
#include "afx/afxdlg.h"

// The owner's skin choice: the path, the source kind (0 built-in, 1 skin
// file, 2 skin folder) and the built-in skin's index.
struct TSkinChoice {
  CString strPath;
  int nSourceKind = 0;
  int nInternalSkin = 0;
};

class ISkinChoiceOwner {
 public:
  virtual TSkinChoice& GetSkinChoice() = 0;
  // Loads and applies the skin of the present choice to the running window.
  virtual void LoadSkin(bool bRunningWindow) = 0;

 protected:
  ~ISkinChoiceOwner() = default;
};

// Writes the choice to the application profile.
void WriteSkinChoice(const TSkinChoice& choice);

class CSelectSkinDlg : public CDialog {
 public:
  enum { IDD = 139 };
  enum EControl : UINT {
    kBuiltInRadio = 1016,
    kFileRadio = 1017,
    kFolderRadio = 1018,
    kBuiltInList = 1095,
    kChooseFile = 1047,
    kChooseFolder = 1048,
    kPathEdit = 1015,
    kApply = 3,
  };

  explicit CSelectSkinDlg(CWnd* pOwnerWnd, ISkinChoiceOwner* pOwner);

  CString m_strPath;
  int m_nSourceKind = 0;
  int m_nInternalSkin = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnBuiltIn();
  void OnFile();
  void OnFolder();
  void OnListChange();
  void OnPathChange();
  void OnChooseFile();
  void OnChooseFolder();
  void OnApply();
  DECLARE_MESSAGE_MAP()

  // Shows the members in the controls without taking the path box's
  // change notices for the user's.
  void ShowValues();

 private:
  ISkinChoiceOwner* m_pOwner;
  CComboBox m_builtInList;
  bool m_bShowingValues = false;
};
