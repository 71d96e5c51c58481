// CSelectSkinDlg: choosing the skin's source.
#include "skin/select_skin_dlg.h"

#include "afx/afxdd.h"
#include "afx/afxfiledlg.h"
#include "afx/afxmsgmap.h"
#include "afx/afxwinapp.h"
#include "shell/translationset.h"
#include "ui/browsefolder.h"

namespace {

// Pairs of a shown name and its patterns, separated by bars; the double bar ends the list.
const char kFilter[] = "All skinfiles (*.skin;*.zip)|*.skin;*.zip|Skinfiles (*.skin)|*.skin|Zipfiles (*.zip)|*.zip|All Files (*.*)|*.*||";
constexpr UINT kFolderFlags = 0xC255;

}  // namespace

// Without an application object nothing is stored.
void WriteSkinChoice(const TSkinChoice& choice) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp) return;
  pApp->WriteProfileString("ActiveSkin", "sSkinSource", choice.strPath.GetString());
  pApp->WriteProfileInt("ActiveSkin", "iSkinSource", choice.nSourceKind);
  pApp->WriteProfileInt("ActiveSkin", "iInternalSkin", choice.nInternalSkin);
}

BEGIN_MESSAGE_MAP(CSelectSkinDlg, CDialog)
  ON_BN_CLICKED(kBuiltInRadio, OnBuiltIn)
  ON_BN_CLICKED(kFileRadio, OnFile)
  ON_BN_CLICKED(kFolderRadio, OnFolder)
  ON_CBN_SELCHANGE(kBuiltInList, OnListChange)
  ON_EN_CHANGE(kPathEdit, OnPathChange)
  ON_BN_CLICKED(kChooseFile, OnChooseFile)
  ON_BN_CLICKED(kChooseFolder, OnChooseFolder)
  ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

CSelectSkinDlg::CSelectSkinDlg(CWnd* pOwnerWnd, ISkinChoiceOwner* pOwner) : CDialog(IDD, pOwnerWnd), m_pOwner(pOwner) {}

void CSelectSkinDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kPathEdit, m_strPath);
  // The kind is the position within the radio group: 0, 1 and 2 for built-in, file and folder. The
  // group's order must match those numbers.
  DDX_Radio(pDX, kBuiltInRadio, m_nSourceKind);
  DDX_CBIndex(pDX, kBuiltInList, m_nInternalSkin);
  DDX_Control(pDX, kBuiltInList, m_builtInList);
}

BOOL CSelectSkinDlg::OnInitDialog() {
  // Filling the path box reports a change of it, which is not the user's.
  m_bShowingValues = true;
  // The base class runs the first data exchange, which also attaches m_builtInList, so the list
  // can be used only after this call. Without the flag, a stored path would turn source kind 0
  // into 2 in OnPathChange.
  CDialog::OnInitDialog();
  m_bShowingValues = false;
  TranslateWindow(this, false);
  // The program holds one built-in skin; the list names it, so the choice
  // shows what it selects and reading the list never gives -1.
  if (m_builtInList.GetCount() == 0) m_builtInList.AddString("Default");
  // An index past the end of the list gives CB_ERR, and the first entry is selected instead.
  if (m_builtInList.SetCurSel(m_nInternalSkin) == CB_ERR) m_builtInList.SetCurSel(0);
  return TRUE;
}

void CSelectSkinDlg::OnBuiltIn() {
  m_nSourceKind = 0;
  ShowValues();
}

void CSelectSkinDlg::OnFile() {
  m_nSourceKind = 1;
  ShowValues();
}

void CSelectSkinDlg::OnFolder() {
  m_nSourceKind = 2;
  ShowValues();
}

void CSelectSkinDlg::OnListChange() {
  // Fetches the new list index. It also reads the radio buttons, so the kind has to be set
  // afterwards or the old button would overwrite it.
  UpdateData(TRUE);
  m_nSourceKind = 0;
  ShowValues();
}

void CSelectSkinDlg::ShowValues() {
  // The edit box sends its change notice while UpdateData is still running, so the flag must be up
  // around the call.
  m_bShowingValues = true;
  UpdateData(FALSE);
  m_bShowingValues = false;
}

void CSelectSkinDlg::OnPathChange() {
  if (m_bShowingValues) return;
  UpdateData(TRUE);
  // A path typed while the built-in skin is chosen switches to a folder; kinds 1 and 2 stay as
  // they are.
  if (m_nSourceKind == 0) {
    m_nSourceKind = 2;
    ShowValues();
  }
}

void CSelectSkinDlg::OnChooseFile() {
  // Picks up the controls' present values first, since ShowValues later writes all members back.
  // Cancelling leaves path and kind unchanged.
  UpdateData(TRUE);
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kFilter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  m_strPath = dialog.GetPathName();
  m_nSourceKind = 1;
  ShowValues();
}

void CSelectSkinDlg::OnChooseFolder() {
  UpdateData(TRUE);
  CBrowseForFolderWrapper picker(m_hWnd, 0);
  picker.SetFlags(kFolderFlags);
  picker.SetInitialFolder(m_strPath.GetString());
  picker.SetTitle("Set the skinfolder");
  if (!picker.Browse()) return;
  m_strPath = picker.GetSelectedPath();
  m_nSourceKind = 2;
  ShowValues();
}

void CSelectSkinDlg::OnApply() {
  UpdateData(TRUE);
  if (!m_pOwner) return;
  // A reference to the owner's own choice: it must be filled before LoadSkin, which works from it.
  TSkinChoice& choice = m_pOwner->GetSkinChoice();
  choice.strPath = m_strPath;
  choice.nSourceKind = m_nSourceKind;
  choice.nInternalSkin = m_nInternalSkin;
  WriteSkinChoice(choice);
  m_pOwner->LoadSkin(true);
}
