/*
 * Runs the wizard step that logs on or registers an account and reports its progress through
 * m_nStatus. OnStart resets the state and picks LogOn or SignUp by m_eMode. SignUp checks the form
 * and hands it to the kernel, and the reply comes back to OnRegisterResult as the kRegisterAnswer
 * message. IsSucceeded, IsFailed and IsOtherOutcome read m_nStatus, which holds either an operator
 * result code or one of the dialog's own values. Refused fields travel back to the new-account
 * page in m_rejected.
 */
#include "account/progress_page.h"

#include <memory>

#include "account/account_store.h"
#include "account/register_message.h"
#include "mainwnd/ports/getting_started_port.h"
#include "shell/translationset.h"

namespace {

constexpr int kStatusText = 1075;

}  // namespace

BEGIN_MESSAGE_MAP(CChildBusyDlg, CChildDialog)
  ON_MESSAGE(CChildBusyDlg::kRegisterAnswer, OnRegisterResult)
END_MESSAGE_MAP()

BOOL CChildBusyDlg::OnInitDialog() {
  CChildDialog::OnInitDialog();
  TranslateWindow(this, false);
  SetDlgItemText(kStatusText, m_strText);
  return TRUE;
}

void CChildBusyDlg::SetText(const CString& strText) {
  m_strText = strText;
  // Before the window exists only the member is set; OnInitDialog writes it to the control later.
  if (m_hWnd) SetDlgItemText(kStatusText, m_strText);
}

bool CChildBusyDlg::IsFailed() {
  // 8, 9, 22 and 45 are also the dialog's own outcomes, so a form refused before sending fails the
  // step just as the operator's refusal does.
  switch (m_nStatus) {
    case 8: case 9: case 14: case 15: case 18: case 19: case 20: case 21: case 22: case 39: case 45:
      return true;
    default:
      return m_bEnded;
  }
}

void CChildBusyDlg::Message(const CString& strText, const CString& strCaption, UINT nStyle) {
  m_services.fnMessageBox(m_hWnd, strText, strCaption, nStyle);
}

void CChildBusyDlg::OnStart() {
  m_nStatus = eWaiting;
  m_bEnded = false;
  if (m_eMode == eLogon)
    LogOn();
  else
    SignUp();
}

void CChildBusyDlg::OnAbort() {
  LogoffAbortedRegistration(m_services);
  // Makes IsFailed true even while the status is still eWaiting, until the next OnStart clears it.
  m_bEnded = true;
}

void CChildBusyDlg::LogOn() {
  const TWizardAccount& a = m_account;
  if (a.strUserName.IsEmpty() || a.strPassword.IsEmpty()) {
    const UINT nText = MissingCredentialsText(a.strUserName, a.strPassword);
    Message(m_services.fnText(nText), "", MB_ICONINFORMATION);
    return;
  }
  // The window keeps the account it logs on with, so that a stored
  // password is the one just typed.
  m_services.pSession->SetAccountUserName(a.strUserName);
  m_services.pSession->SetAccountPassword(a.strPassword);
  // The watch, which may be null, and the session are marked before the kernel is asked, so the
  // marks are in place when an outcome arrives.
  if (m_pWatch) m_pWatch->MarkLogonUnderWay();
  m_services.pSession->SetLogonStarted();
  CString strHandedOver = a.strPassword;
  m_services.pKernel->Logon(a.strUserName, strHandedOver);
  SaveAccount();
}

void CChildBusyDlg::SignUp() {
  // OnStart does not reset m_nAttempts, so the count runs over all visits: after five counted
  // refusals this dialog sends no further sign-up.
  if (m_nAttempts >= kMaxRegisterAttempts) {
    Message(m_services.fnText(kTooManyRegistrationsText), m_services.strProduct, MB_ICONERROR);
    m_nStatus = eSignUpRefused;
    return;
  }
  // Clears the flags of the previous answer. A form that fails the checks below returns with them
  // still false, because only an operator's answer sets them.
  m_rejected.bUserName = m_rejected.bPassword = m_rejected.bEmail = false;
  TWizardAccount& a = m_account;
  // Trimmed in m_account itself, so the name that is checked, sent and saved is the same.
  a.strUserName.Trim();
  TSignUpForm form;
  form.userName = a.strUserName;
  form.password = a.strPassword;
  form.retypedPassword = a.strRetyped;
  form.email = a.strEmail;
  const TSignUpFailure failure = CheckSignUpFormWithoutCaptcha(form, m_services.rules);
  if (failure.nStringId != 0) {
    m_nStatus = failure.bPasswordRule ? ePasswordRefused : eSignUpRefused;
    Message(FormatText(m_services, failure.nStringId, failure.nArgument), "",
            failure.bPasswordRule ? MB_ICONERROR : MB_OK);
    return;
  }
  a.strPhone1.Trim();
  a.strPhone2.Trim();
  m_nStatus = eWaiting;
  m_services.pSession->SetAccountUserName(a.strUserName);
  m_services.pSession->SetAccountPassword(a.strPassword);
  // Kept at sending time, so OnRegisterResult only has to set the flags that say which of these
  // values was refused.
  m_rejected.strUserName = a.strUserName;
  m_rejected.strPassword = a.strPassword;
  m_rejected.strEmail = a.strEmail;
  CString strPassword = m_services.pSession->GetAccountPassword();
  // The status stays eWaiting until the reply reaches this window, so m_hWnd must exist by now.
  m_services.pKernel->Register(m_hWnd, kRegisterAnswer, a.strUserName, strPassword, a.strEmail, a.strFirstName,
                               a.strMiddleName, a.strLastName, a.strPhone1, a.strPhone2, a.strCity, a.nYear,
                               a.nMonth, a.nDay, a.nGender);
  SaveAccount();
}

LRESULT CChildBusyDlg::OnRegisterResult(WPARAM, LPARAM lParam) {
  std::unique_ptr<CVoipSignalingMessageV2> pReply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  // No answer of any kind ends the step as failed: the wizard never waits
  // for a reply that will not come.
  if (pReply == nullptr || !pReply->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
    m_nStatus = eNoResult;
    const TRegisterMessage message = NoAnswerMessage(m_services, pReply != nullptr);
    Message(message.strText, message.strCaption, MB_ICONERROR);
    return 0;
  }
  // A reference into the reply, valid only while pReply holds it; do not release pReply before the
  // last use of result below.
  const auto& result = pReply->m_ieResultV1;
  const int nCode = int(result.nCode);
  // The raw code already settles two cases: 1 makes IsSucceeded true and 2 makes IsOtherOutcome
  // true.
  m_nStatus = nCode;
  const TRegisterAnswer answer = InterpretRegisterResult(nCode, !result.strText.IsEmpty());
  switch (answer.outcome) {
    case ERegisterOutcome::kRegistered:
      m_services.pApp->WriteProfileInt("GettingStarted", "RegisterUserSucceeded", 1);
      m_services.pSession->AddRegistration();
      Message(FormatText(m_services, answer.nStringId, m_account.strUserName.GetString(),
                         m_services.strProduct.GetString()),
              m_services.strProduct, MB_ICONINFORMATION);
      return 0;
    case ERegisterOutcome::kSuggestNames:
      m_rejected.bUserName = true;
      return 0;
    case ERegisterOutcome::kHookAndCancel:
      m_services.pSession->OnRegistrationHandedOver();
      return 0;
    case ERegisterOutcome::kClientOutdated:
      ++m_nAttempts;
      Message(m_services.fnText(answer.nStringId), m_services.strProduct, MB_ICONERROR);
      return 0;
    case ERegisterOutcome::kRefused:
      break;
  }
  // A code without a case of its own, such as 50, is missing from IsFailed's list; storing 22
  // instead ends the step as failed rather than leaving it undecided.
  if (answer.nStringId == 297 || answer.nStringId == 298) m_nStatus = eUnknownCode;
  m_rejected.bUserName = answer.bUserNameRejected;
  m_rejected.bPassword = answer.bPasswordRejected;
  m_rejected.bEmail = answer.bEmailRejected;
  if (answer.bCountsAttempt) ++m_nAttempts;
  const TRegisterMessage message = RefusalMessage(m_services, answer, nCode, result.strText);
  if (!message.strText.IsEmpty()) Message(message.strText, message.strCaption, MB_ICONERROR);
  // The fifth counted refusal therefore shows two messages, its own and then this one.
  if (m_nAttempts >= kMaxRegisterAttempts)
    Message(m_services.fnText(kTooManyRegistrationsText), m_services.strProduct, MB_ICONERROR);
  return 0;
}

void CChildBusyDlg::SaveAccount() {
  ::SaveAccount(*m_services.pApp, m_account.strUserName, m_services.pSession->GetAccountPassword());
}
