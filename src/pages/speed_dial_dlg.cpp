#include "pages/speed_dial_dlg.h"

#include "afx/afxdd.h"
#include "pages/speed_dial_list.h"
#include "shell/translationset.h"

namespace {

constexpr UINT kTemplate = 830;
constexpr int kNumberField = 1411;
constexpr int kLabel = 1412;
constexpr const char* kSeparatorMessage = "A speed-dial number cannot contain '=' or ';'.";

}  // namespace

CSpeedDialDlg::CSpeedDialDlg(CWnd* pParent) : CCaptionDialog(kTemplate, pParent) {}

int CSpeedDialDlg::Ask(const CString& strUserName, const CString& strDisplayName, int32_t nKind) {
  m_strUserName = strUserName;
  m_strDisplayName = strDisplayName;
  m_nKind = nKind;
  return int(DoModal());
}

void CSpeedDialDlg::DoDataExchange(CDataExchange* pDX) {
  CCaptionDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kNumberField, m_strSpeedDialNumber);
  if (!pDX->m_bSaveAndValidate || pDX->m_bFailed) return;
  // The number is dialled trimmed, and the list's file separates a number
  // from its contact with "=" and ";": the user corrects such a number here.
  m_strSpeedDialNumber.Trim();
  if (m_strSpeedDialNumber.FindOneOf("=;") >= 0) pDX->Fail(kSeparatorMessage);
}

BOOL CSpeedDialDlg::OnInitDialog() {
  CCaptionDialog::OnInitDialog();
  CString strCaption;
  GetWindowText(strCaption);
  SetCaptionText("%s", strCaption.GetString());
  TranslateWindow(this, true);
  // The label's (translated) text names the contact where it says "%s";
  // it is not used as a format, so a translation cannot make it read
  // arguments that are not there.
  CString strLabel;
  GetDlgItemText(kLabel, strLabel);
  const int nMark = strLabel.Find("%s");
  if (nMark >= 0) {
    strLabel = strLabel.Left(nMark) + SpeedDialPromptName(m_strUserName, m_strDisplayName, m_nKind) +
               strLabel.Mid(nMark + 2);
  }
  SetDlgItemText(kLabel, strLabel);
  return TRUE;
}
