/*
 * Sends a password change to the kernel and acts on the reply, which arrives later as a kAnswer
 * message. OnOK checks the fields locally and, if the request is accepted, disables the controls;
 * OnAnswer then closes the dialog or enables them for another try. The controls thus stay disabled
 * exactly while a request is pending.
 */
#include "account/change_password_dlg.h"

#include <memory>

#include "account/password_change.h"
#include "afx/afxdd.h"

namespace {

constexpr int kOldPasswordEdit = 1254;
constexpr int kNewPasswordEdit = 1255;
constexpr int kConfirmationEdit = 1256;
constexpr int kPasswordMaxLength = 39;

}  // namespace

BEGIN_MESSAGE_MAP(CChangePasswordDlg, CCaptionDialog)
  ON_MESSAGE(CChangePasswordDlg::kAnswer, OnAnswer)
END_MESSAGE_MAP()

CChangePasswordDlg::CChangePasswordDlg(const TAccountServices& services, CWnd* pParent)
    : CCaptionDialog(kTemplate, pParent), m_services(services) {}

BOOL CChangePasswordDlg::OnInitDialog() {
  CCaptionDialog::OnInitDialog();
  // EM_LIMITTEXT bounds what the user can enter, not text set by the program.
  SendDlgItemMessage(kNewPasswordEdit, EM_LIMITTEXT, kPasswordMaxLength, 0);
  return TRUE;
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* pDX) {
  CCaptionDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kOldPasswordEdit, m_strOldPassword);
  DDX_Text(pDX, kNewPasswordEdit, m_strNewPassword);
  DDX_Text(pDX, kConfirmationEdit, m_strConfirmation);
}

void CChangePasswordDlg::Message(const CString& strText, UINT nIcon) {
  m_services.fnMessageBox(m_hWnd, strText, "", nIcon);
}

void CChangePasswordDlg::EnableFields(bool bOn) {
  for (int nId : {IDOK, IDCANCEL, kOldPasswordEdit, kNewPasswordEdit, kConfirmationEdit})
    ::EnableWindow(::GetDlgItem(m_hWnd, nId), bOn);
}

void CChangePasswordDlg::OnOK() {
  UpdateData(TRUE);
  // Receives a character from the check, which FormatText gets as the argument for the refusal
  // text.
  char chBad = 0;
  const unsigned nRefusal = CheckPasswordChange(m_strOldPassword, m_services.pSession->GetAccountPassword(),
                                                m_strNewPassword, m_strConfirmation,
                                                m_services.rules.pfnPasswordRule, chBad);
  if (nRefusal != 0) {
    Message(FormatText(m_services, nRefusal, chBad), MB_ICONERROR);
    return;
  }
  // The kernel wipes what it is given; the dialog keeps the new password
  // for its caller.
  CString strNew = m_strNewPassword;
  // The old password is copied as well, so the wiping does not reach the member behind the edit
  // field.
  CString strOld = m_strOldPassword;
  if (m_services.pKernel->ChangePassword(m_hWnd, kAnswer, strNew, strOld)) {
    EnableFields(false);
  } else {
    Message(m_services.fnText(kPasswordNotChangedId), MB_ICONERROR);
  }
}

LRESULT CChangePasswordDlg::OnAnswer(WPARAM, LPARAM lParam) {
  // The message carries ownership of the reply, so it is deleted on every way out of this method;
  // a null reply is allowed.
  std::unique_ptr<CVoipSignalingMessageV2> pReply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  const bool bResult = pReply && pReply->IsPresent(CVoipSignalingMessageV2::eResultV1);
  Zel::Ng::Signalling::TSignalingValues::IEResultV1 result;
  if (bResult) result = pReply->m_ieResultV1;
  // Without a result element the code is passed as -1, and the detail and text come from the
  // default-made result.
  const TPasswordChangeAnswer answer = InterpretPasswordChangeResult(
      pReply != nullptr, bResult ? int(result.nCode) : -1, int(result.nDetail), !result.strText.IsEmpty());
  // A string id of 0 means that the server's own text is shown.
  const CString strText = answer.nStringId != 0 ? m_services.fnText(answer.nStringId) : result.strText;
  switch (answer.end) {
    case EPasswordChangeEnd::kChanged:
      Message(strText, MB_ICONINFORMATION);
      EndDialog(IDOK);
      break;
    case EPasswordChangeEnd::kTryAgain:
      Message(strText, MB_ICONERROR);
      // All three fields are emptied in the members first; UpdateData(FALSE) then copies them to
      // the controls.
      m_strOldPassword.Empty();
      m_strNewPassword.Empty();
      m_strConfirmation.Empty();
      UpdateData(FALSE);
      // The fields must be enabled before the focus is set, because a disabled window cannot take
      // it.
      EnableFields(true);
      ::SetFocus(::GetDlgItem(m_hWnd, kOldPasswordEdit));
      break;
    case EPasswordChangeEnd::kGiveUp:
      Message(strText, MB_ICONERROR);
      EndDialog(IDCANCEL);
      break;
  }
  return 0;
}
