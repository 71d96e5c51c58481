/*
 * Runs a modal logon dialog whose OK button means either a logon with an existing account or a
 * sign-up. SetActivePage shows one of three pages, and the OK handlers copy the typed values into
 * m_strUserName and m_strPassword. A logon is handed to the kernel and ends the dialog at once,
 * while a sign-up is checked, sent, and then waits in the busy box until OnRegisterResult or
 * OnRegisterAbort closes it. The refusal data in m_rejected is shared with the new-account page,
 * which reads it to decide when OK is allowed again.
 */
#include "account/logon_dlg.h"

#include "account/account_store.h"
#include "account/register_message.h"
#include "afx/afxdd.h"

namespace {

constexpr int kTabControl = 1248;
constexpr int kPasswordEdit = 1027;
constexpr UINT_PTR kFocusPageTimer = 1;
constexpr UINT_PTR kFocusPasswordTimer = 2;
constexpr UINT kFocusDelayMs = 200;
constexpr int kRegistrationsPerRun = 1;
constexpr int kCaptchaLength = 6;

constexpr UINT kTitleText = 442;
constexpr UINT kExistingTabText = 212;
constexpr UINT kNewTabText = 213;
constexpr UINT kSuggestionsTabText = 637;

}  // namespace

BEGIN_MESSAGE_MAP(CLogonDlgV2, CCaptionDialog)
  ON_WM_TIMER()
  ON_NOTIFY(TCN_SELCHANGE, kTabControl, OnTabChanged)
  ON_MESSAGE(CLogonDlgV2::kRegisterAnswer, OnRegisterResult)
  ON_MESSAGE(CLogonDlgV2::kRegisterAbort, OnRegisterAbort)
END_MESSAGE_MAP()

CLogonDlgV2::CLogonDlgV2(const TAccountServices& services, IRandomSource& random, bool bOwnTaskbarButton,
                         CWnd* pParent)
    : CCaptionDialog(kTemplate, pParent),
      m_services(services),
      m_random(random),
      m_bOwnTaskbarButton(bOwnTaskbarButton),
      m_pExisting(std::make_unique<CLogonDlgV2Existing>(services, static_cast<ILogonPageHost&>(*this))),
      m_pNew(std::make_unique<CLogonDlgV2New>(services, static_cast<ILogonPageHost&>(*this), m_rejected, random)),
      m_pSuggestions(
          std::make_unique<CLogonDlgV2Suggestions>(services, static_cast<ILogonPageHost&>(*this), random)) {}

CLogonDlgV2::~CLogonDlgV2() = default;

CLogonPageBase* CLogonDlgV2::Page(int nPage) {
  switch (nPage) {
    case eNew: return m_pNew.get();
    case eSuggestions: return m_pSuggestions.get();
    default: return m_pExisting.get();
  }
}

BOOL CLogonDlgV2::OnInitDialog() {
  CCaptionDialog::OnInitDialog();
  SetWindowText(FormatText(m_services, kTitleText, m_services.strProduct.GetString()));
  m_tabs.SubclassDlgItem(kTabControl, this);
  // The pages are children of the dialog, not of the tab control. All three must exist before
  // SetActivePage, which hides each of them before it shows one.
  m_pExisting->Create(CLogonDlgV2Existing::kTemplate, this);
  m_pNew->Create(CLogonDlgV2New::kTemplate, this);
  m_pSuggestions->Create(CLogonDlgV2Suggestions::kTemplate, this);
  // The EPage values double as tab positions, so this tab must go in at 0 and the new account at
  // 1.
  m_tabs.InsertItem(eExisting, m_services.fnText(kExistingTabText));
  const bool bMayRegister = m_services.pSession->GetRegistrationsThisRun() < kRegistrationsPerRun;
  if (bMayRegister) m_tabs.InsertItem(eNew, m_services.fnText(kNewTabText));
  SetActivePage(bMayRegister ? m_nActivePage : eExisting);
  if (m_nActivePage == eExisting && !m_strUserName.IsEmpty()) {
    m_pExisting->m_strUserName = m_strUserName;
    if (IsAutoLogonChosen(*m_services.pApp)) m_pExisting->m_strPassword = m_strPassword;
    m_pExisting->ShowFields();
    SetTimer(kFocusPasswordTimer, kFocusDelayMs, nullptr);
  } else {
    // Returning TRUE lets the dialog manager set its own first focus after this method, replacing
    // the one from SetActivePage; the timer moves it back 200 ms later.
    SetTimer(kFocusPageTimer, kFocusDelayMs, nullptr);
  }
  if (m_bOwnTaskbarButton) ModifyStyleEx(0, WS_EX_APPWINDOW);
  // SetActivePage judged the button before the preset name and password were filled in, so the
  // rule runs again.
  Page(m_nActivePage)->UpdateOkButton();
  return TRUE;
}

void CLogonDlgV2::FocusFirstTabStop() {
  HWND hPage = Page(m_nActivePage)->m_hWnd;
  if (HWND hFirst = ::GetNextDlgTabItem(hPage, nullptr, FALSE)) ::SetFocus(hFirst);
}

void CLogonDlgV2::SetActivePage(int nPage) {
  m_nActivePage = nPage;
  if (m_hWnd == nullptr) return;
  m_tabs.SetCurSel(nPage);
  for (int i = eExisting; i <= eSuggestions; ++i) Page(i)->ShowWindow(SW_HIDE);
  // The page covers the tab control's client area below the tab row.
  CRect area;
  m_tabs.GetClientRect(&area);
  CRect row;
  m_tabs.GetItemRect(0, &row);
  // With a tab row 20 high and frames 3 thick, a client area of 300 by 200 leaves the page left 3,
  // top 23, right 297 and bottom 197.
  area.top += row.Height() + ::GetSystemMetrics(SM_CYDLGFRAME);
  area.left += ::GetSystemMetrics(SM_CXDLGFRAME);
  area.right -= ::GetSystemMetrics(SM_CXDLGFRAME);
  area.bottom -= ::GetSystemMetrics(SM_CYDLGFRAME);
  // The area is in the tab control's coordinates, but MoveWindow wants the dialog's, since the
  // page is the dialog's child; the way leads through screen coordinates.
  m_tabs.ClientToScreen(&area);
  ScreenToClient(&area);
  CLogonPageBase* pPage = Page(nPage);
  pPage->MoveWindow(&area);
  pPage->ShowWindow(SW_SHOW);
  pPage->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  FocusFirstTabStop();
  // Activate reads the AutoLogon value again, because the box on the other page may have changed
  // it.
  if (nPage == eExisting) m_pExisting->Activate();
  if (nPage == eNew) m_pNew->Activate();
  if (nPage == eSuggestions) m_pSuggestions->UpdateOkButton();
}

void CLogonDlgV2::OnTabChanged(NMHDR*, LRESULT* pResult) {
  SetActivePage(m_services.pSession->GetRegistrationsThisRun() >= kRegistrationsPerRun ? int(eExisting)
                                                                                       : m_tabs.GetCurSel());
  *pResult = 0;
}

void CLogonDlgV2::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat; killing it first makes each focus change happen once.
  KillTimer(nIDEvent);
  if (nIDEvent == kFocusPageTimer) FocusFirstTabStop();
  if (nIDEvent == kFocusPasswordTimer) ::SetFocus(::GetDlgItem(m_pExisting->m_hWnd, kPasswordEdit));
}

void CLogonDlgV2::Message(const CString& strText, const CString& strCaption, UINT nStyle) {
  m_services.fnMessageBox(m_hWnd, strText, strCaption, nStyle);
}

void CLogonDlgV2::OnOK() {
  if (m_nActivePage == eExisting)
    LogOnExisting();
  else
    SignUp();
}

void CLogonDlgV2::LogOnExisting() {
  UpdateData(TRUE);
  m_pExisting->UpdateData(TRUE);
  m_pExisting->AddToHistory(m_pExisting->m_strUserName);
  m_strUserName = m_pExisting->m_strUserName;
  m_strPassword = m_pExisting->m_strPassword;
  if (!m_strUserName.IsEmpty() && !m_strPassword.IsEmpty()) {
    m_services.pSession->SetLogonStarted();
    // Logon gets a copy, so m_strPassword still holds the typed password for SaveAccount whatever
    // happens to the argument.
    CString strHandedOver = m_strPassword;
    m_services.pKernel->Logon(m_strUserName, strHandedOver);
    SaveAccount();
    EndDialog(IDOK);
    return;
  }
  const UINT nText = MissingCredentialsText(m_strUserName, m_strPassword);
  Message(m_services.fnText(nText), "", MB_ICONINFORMATION);
}

void CLogonDlgV2::SignUp() {
  m_rejected.bUserName = m_rejected.bPassword = m_rejected.bEmail = false;
  CLogonDlgV2New& form = *m_pNew;
  form.ReadFields();
  form.m_strUserName.Trim();
  m_pSuggestions->m_strChosenName.Trim();
  // On the suggestions tab only the name comes from that page; the password, captcha and
  // everything else still come from the new-account form.
  m_strUserName = m_nActivePage == eSuggestions ? m_pSuggestions->m_strChosenName : form.m_strUserName;
  m_strPassword = form.m_strPassword;

  TSignUpForm checked;
  checked.userName = m_strUserName;
  checked.password = form.m_strPassword;
  checked.retypedPassword = form.m_strRetyped;
  checked.email = form.m_strEmail;
  checked.typedCaptcha = form.m_strCaptcha;
  const TSignUpFailure failure = CheckSignUpForm(checked, form.Captcha().Text(), m_services.rules);
  if (failure.nStringId != 0) {
    const CString strText = FormatText(m_services, failure.nStringId, failure.nArgument);
    if (failure.bCaptchaWrong) {
      if (m_nActivePage == eSuggestions) {
        // The captcha field is on the new-account page, so that page is brought forward with the
        // chosen name carried over; otherwise it would still show the taken name.
        form.m_strUserName = m_pSuggestions->m_strChosenName;
        form.UpdateData(FALSE);
        SetActivePage(eNew);
      }
      Message(strText, "", MB_OK);
      form.Captcha().Regenerate(kCaptchaLength);
    } else {
      Message(strText, "", failure.bPasswordRule ? MB_ICONERROR : MB_OK);
    }
    if (failure.nFocusId != kNoFocus) ::SetFocus(::GetDlgItem(form.m_hWnd, failure.nFocusId));
    return;
  }

  form.m_strPhone1.Trim();
  form.m_strPhone2.Trim();
  m_services.pSession->SetAccountUserName(m_strUserName);
  m_services.pSession->SetAccountPassword(m_strPassword);
  // Removing the tab can switch the page to eNew. The name was already copied to m_strUserName
  // above, so the name sent stays the chosen one.
  ShowSuggestionsTab(false);
  int nYear = 0, nMonth = 0, nDay = 0;
  form.GetBirthDate(nYear, nMonth, nDay);
  CString strPassword = m_services.pSession->GetAccountPassword();
  // These keep the values as typed, while Register gets the password as the session returns it.
  // UpdateOkButton of the new-account page compares its fields with them, so they must be the
  // typed text.
  m_rejected.strUserName = m_strUserName;
  m_rejected.strPassword = form.m_strPassword;
  m_rejected.strEmail = form.m_strEmail;
  m_services.pKernel->Register(m_hWnd, kRegisterAnswer, m_strUserName, strPassword, form.m_strEmail,
                               form.m_strFirstName, form.m_strMiddleName, form.m_strLastName, form.m_strPhone1,
                               form.m_strPhone2, form.m_strCity, nYear, nMonth, nDay, form.GetGender());
  m_busy.SetCancelTarget(m_hWnd, kRegisterAbort);
  // OnRegisterResult closes the box with IDOK for result code 1. On IDCANCEL or 3 nothing is saved
  // here, and the form keeps its values for another try.
  if (m_busy.ShowModal("Registering...") == IDOK) {
    m_pExisting->AddToHistory(m_strUserName);
    SaveAccount();
    EndDialog(IDOK);
  }
}

void CLogonDlgV2::ShowSuggestionsTab(bool bShow) {
  // eSuggestions is 2, so the two fixed tabs alone give 2 > 2, false, and a third tab gives true.
  const bool bShown = m_tabs.GetItemCount() > eSuggestions;
  if (bShow && !bShown) m_tabs.InsertItem(eSuggestions, m_services.fnText(kSuggestionsTabText));
  if (!bShow && bShown) {
    TabCtrl_DeleteItem(m_tabs.m_hWnd, eSuggestions);
    // The form stays where the user can change it.
    if (m_nActivePage == eSuggestions) SetActivePage(eNew);
  }
}

LRESULT CLogonDlgV2::OnRegisterResult(WPARAM, LPARAM lParam) {
  // The message passes ownership of the reply; the unique_ptr deletes it on each return path.
  std::unique_ptr<CVoipSignalingMessageV2> pReply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  const bool bRegistered = pReply != nullptr && pReply->IsPresent(CVoipSignalingMessageV2::eResultV1) &&
                           pReply->m_ieResultV1.nCode == 1;
  // No answer of any kind leaves the busy box waiting.
  m_busy.Close(bRegistered ? IDOK : IDCANCEL);
  if (pReply == nullptr || !pReply->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
    const TRegisterMessage message = NoAnswerMessage(m_services, pReply != nullptr);
    Message(message.strText, message.strCaption, MB_ICONERROR);
    return 0;
  }
  const auto& result = pReply->m_ieResultV1;
  const TRegisterAnswer answer = InterpretRegisterResult(int(result.nCode), !result.strText.IsEmpty());
  switch (answer.outcome) {
    case ERegisterOutcome::kRegistered:
      m_services.pSession->AddRegistration();
      Message(FormatText(m_services, answer.nStringId, m_strUserName.GetString(), m_services.strProduct.GetString()),
              m_services.strProduct, MB_ICONINFORMATION);
      return 0;
    case ERegisterOutcome::kSuggestNames:
      // With this flag the new-account page refuses OK until the user name differs from the one
      // sent. The suggestions page has its own rule, so a proposal can go out at once.
      m_rejected.bUserName = true;
      ShowSuggestionsTab(true);
      m_pSuggestions->m_strTakenName = m_strUserName;
      m_pSuggestions->FillSuggestions();
      SetActivePage(eSuggestions);
      return 0;
    case ERegisterOutcome::kClientOutdated:
      ++m_nAttempts;
      Message(m_services.fnText(answer.nStringId), m_services.strProduct, MB_ICONERROR);
      return 0;
    case ERegisterOutcome::kHookAndCancel:
      m_services.pSession->OnRegistrationHandedOver();
      EndDialog(IDCANCEL);
      return 0;
    case ERegisterOutcome::kRefused:
      break;
  }
  m_rejected.bUserName = answer.bUserNameRejected;
  m_rejected.bPassword = answer.bPasswordRejected;
  m_rejected.bEmail = answer.bEmailRejected;
  if (answer.bCountsAttempt) ++m_nAttempts;
  // The flags must be set before this call, which reads them through the page's reference to
  // m_rejected.
  m_pNew->UpdateOkButton();
  const TRegisterMessage message = RefusalMessage(m_services, answer, int(result.nCode), result.strText);
  if (!message.strText.IsEmpty()) Message(message.strText, message.strCaption, MB_ICONERROR);
  if (answer.nFocusId != kNoFocus) ::SetFocus(::GetDlgItem(m_pNew->m_hWnd, answer.nFocusId));
  if (m_nAttempts >= kMaxRegisterAttempts) {
    EndDialog(IDCANCEL);
    Message(m_services.fnText(kTooManyRegistrationsText), m_services.strProduct, MB_ICONERROR);
  }
  return 0;
}

LRESULT CLogonDlgV2::OnRegisterAbort(WPARAM, LPARAM) {
  LogoffAbortedRegistration(m_services);
  m_busy.Close(3);
  return 0;
}

// The :: picks the free function of the same name; without it the name would find this member.
void CLogonDlgV2::SaveAccount() { ::SaveAccount(*m_services.pApp, m_strUserName, m_strPassword); }
