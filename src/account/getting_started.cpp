/*
 * Runs a set-up wizard as one modal dialog whose pages are child dialogs, all created at the start
 * and shown one at a time. Buttons and a poll timer supply a move, WizardTarget turns it into a
 * step number, and GoToStep swaps the pages. On the way HandOver carries device names through
 * m_devices and account data into the progress page. m_nStep is the current step, and
 * m_bExistingAccount both steers the targets and chooses the form that feeds the progress page.
 * Closing waits while the current page is busy.
 */
#include "account/getting_started.h"

#include "account/account_store.h"
#include "account/accountres.h"
#include "kernel/system_services.h"
#include "options/optionsres.h"
#include "shell/applog.h"
#include "shell/translationset.h"
#include "skin/skin_document.h"
#include "ui/gdiimage.h"

namespace {

constexpr int kPageArea = 1676;
constexpr int kPreviousButton = 1684;
constexpr int kNextButton = 1601;
constexpr int kSkipButton = 1685;
constexpr int kAbortButton = 1693;
constexpr int kExistingPasswordEdit = 1027;

// kStepTimer polls the current page for an outcome; kCloseTimer runs only after a close had to
// wait. Both tick every kPollMs.
constexpr UINT_PTR kStepTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
constexpr UINT kPollMs = 250;

constexpr UINT kFirstRunTitle = 873;
constexpr UINT kLoggingOnText = 256;
constexpr UINT kRegisteringText = 158;
constexpr int kRecordingSeconds = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CGettingStarted, CDialog)
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_BN_CLICKED(kNextButton, OnNext)
  ON_BN_CLICKED(kPreviousButton, OnPrevious)
  ON_BN_CLICKED(kSkipButton, OnSkip)
  ON_BN_CLICKED(kAbortButton, OnAbort)
END_MESSAGE_MAP()

CGettingStarted::CGettingStarted(const TGettingStartedServices& services, const TGettingStartedHost& host,
                                 bool bFirstRun, CWnd* pParent)
    : CDialog(kTemplate, pParent),
      m_services(services),
      m_host(host),
      m_bFirstRun(bFirstRun),
      m_pExisting(std::make_unique<CLogonDlgV2Existing>(services.account, static_cast<ILogonPageHost&>(*this))),
      m_pNew(std::make_unique<CLogonDlgV2New>(services.account, static_cast<ILogonPageHost&>(*this),
                                              m_progress.m_rejected, *services.pRandom)),
      m_pSuggestions(std::make_unique<CLogonDlgV2Suggestions>(services.account, static_cast<ILogonPageHost&>(*this),
                                                              *services.pRandom)),
      m_progress(services.account, host.pLogonWatch) {}

CGettingStarted::~CGettingStarted() = default;

CChildDialog* CGettingStarted::Page(EWizardPage page) {
  switch (page) {
    case EWizardPage::kIntroduction: return &m_introduction;
    case EWizardPage::kExistingAccount: return m_pExisting.get();
    case EWizardPage::kNewAccount: return m_pNew.get();
    case EWizardPage::kSuggestions: return m_pSuggestions.get();
    case EWizardPage::kProgress: return &m_progress;
    case EWizardPage::kBandwidth: return &m_bandwidth;
    case EWizardPage::kAudioWelcome: return &m_audioWelcome;
    case EWizardPage::kSpeakerSetup: return &m_speaker;
    case EWizardPage::kMicrophoneSetup: return &m_microphone;
    case EWizardPage::kAudioVerify: return &m_verify;
    case EWizardPage::kAudioFinish: return &m_audioFinish;
    case EWizardPage::kTestCall: return &m_testCall;
    case EWizardPage::kFinish: return &m_finish;
  }
  // Reached only for a value outside the enumeration; callers use the result without a null check.
  return &m_finish;
}

BOOL CGettingStarted::OnInitDialog() {
  CDialog::OnInitDialog();
  const TAccountServices& account = m_services.account;
  if (m_bFirstRun) {
    // Gives the window its own taskbar button, even if it has an owner.
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    SetWindowText(FormatText(account, kFirstRunTitle, account.strProduct.GetString()));
  }
  TranslateWindow(this, false);

  // Without diagnostics the lock stays null and m_devices keeps its initial names.
  CSyncObject* pLock = nullptr;
  if (m_host.pDiagnostics) {
    pLock = m_host.pDiagnostics->KernelLock();
    m_devices = m_host.pDiagnostics->GetAudioDevices();
  }
  CZelBase* pLog = GetApplicationLog();
  m_speaker.SetParameters(pLog, pLock);
  m_microphone.SetParameters(pLog, pLock);
  m_verify.SetParameters(pLog, pLock, kRecordingSeconds);
  CString strDataFolder;
  if (GetKernelDataFolder(strDataFolder)) m_verify.SetDataFolder(strDataFolder);
  m_audioFinish.SetText(account.fnText(IDS_WIZARD_CLICK_NEXT));
  m_testCall.SetHost(m_host.pTestCalls);
  if (m_services.fnSetUpBandwidth && m_host.pDiagnostics)
    m_services.fnSetUpBandwidth(m_bandwidth, *m_host.pDiagnostics);

  CWnd* pArea = GetDlgItem(kPageArea);
  // Pairs each page object with its dialog template; a new page needs an entry here as well as in
  // Page, or GoToStep would show a page that has no window.
  const struct {
    CChildDialog* pPage;
    UINT nTemplate;
  } aPages[] = {{&m_introduction, CGettingStartedIntroductionDlg::kTemplate},
                {m_pExisting.get(), CLogonDlgV2Existing::kTemplate},
                {m_pNew.get(), CLogonDlgV2New::kTemplate},
                {m_pSuggestions.get(), CLogonDlgV2Suggestions::kTemplate},
                {&m_progress, CChildBusyDlg::kTemplate},
                {&m_bandwidth, IDD_BANDWIDTH_PAGE},
                {&m_audioWelcome, IDD_AUDIO_WIZARD_WELCOME},
                {&m_speaker, IDD_AUDIO_WIZARD_SPEAKER},
                {&m_microphone, IDD_AUDIO_WIZARD_MICROPHONE},
                {&m_verify, IDD_AUDIO_WIZARD_VERIFY},
                {&m_audioFinish, IDD_AUDIO_WIZARD_FINISH},
                {&m_testCall, IDD_TEST_CALL},
                {&m_finish, CGettingStartedFinished::kTemplate}};
  // Every page gets its window now, so that HandOver and the code below can fill or read a page
  // that is not on show.
  for (const auto& entry : aPages) {
    entry.pPage->Create(entry.nTemplate, pArea);
    entry.pPage->ShowWindow(SW_HIDE);
  }

  // The existing account starts with the window's user name, and with its
  // password only when the user chose to be logged on automatically.
  m_pExisting->m_strUserName = account.pSession->GetAccountUserName();
  if (IsAutoLogonChosen(*account.pApp)) m_pExisting->m_strPassword = account.pSession->GetAccountPassword();
  // Copies the members to the controls, so it must follow both assignments; the selection below
  // then covers the password just shown.
  m_pExisting->ShowFields();
  if (!m_pExisting->m_strPassword.IsEmpty())
    m_pExisting->SendDlgItemMessage(kExistingPasswordEdit, EM_SETSEL, 0, -1);

  // Comes last because it shows a page, which needs the windows and data prepared above.
  GoToStep(0);
  return TRUE;
}

// Makes nStep the current step: hides the old page, hands its data over, then centres and shows
// the new one and sets up its buttons and timer. A step out of range changes nothing, not even the
// running timer.
void CGettingStarted::GoToStep(int nStep) {
  if (nStep < 0 || nStep >= kWizardStepCount) return;
  // The old step's poll must stop here, because the new step may have no automatic outcome and
  // then sets no timer of its own.
  KillTimer(kStepTimer);
  const int nOld = m_nStep;
  Page(WizardStep(nOld).page)->ShowWindow(SW_HIDE);
  m_nStep = nStep;
  const TWizardStep& step = WizardStep(nStep);
  // Runs before the new page is shown, so it appears with its data in place. The old page is
  // hidden but its window still exists, so its fields can still be read.
  HandOver(WizardStep(nOld).page, step.page);

  CChildDialog* pPage = Page(step.page);
  CRect rcArea, rcPage;
  GetDlgItem(kPageArea)->GetClientRect(&rcArea);
  pPage->GetWindowRect(&rcPage);
  // Centres the page in the area: a 360 by 260 page in a 400 by 300 area goes to 20,20.
  pPage->SetWindowPos(nullptr, (rcArea.Width() - rcPage.Width()) / 2, (rcArea.Height() - rcPage.Height()) / 2, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER);
  pPage->ShowWindow(SW_SHOW);
  pPage->SetFocus();
  const struct {
    int nButton;
    unsigned nFlag;
  } aButtons[] = {{kPreviousButton, kWizardButtonPrevious},
                  {kNextButton, kWizardButtonNext},
                  {kSkipButton, kWizardButtonSkip},
                  {kAbortButton, kWizardButtonAbort}};
  // A button is visible only if the step's flags name it. This must precede the Activate calls
  // below, or it would undo their choice for Next.
  for (const auto& button : aButtons)
    GetDlgItem(button.nButton)->ShowWindow((step.nButtons & button.nFlag) ? SW_SHOW : SW_HIDE);
  // An id of 0 leaves the label of the previous step on the button.
  if (step.nNextTextId != 0) SetDlgItemText(kNextButton, m_services.account.fnText(step.nNextTextId));
  // The account pages show Next by their own rule.
  if (step.page == EWizardPage::kExistingAccount) m_pExisting->Activate();
  if (step.page == EWizardPage::kNewAccount) m_pNew->Activate();
  // Polling is needed only where the page itself can end the step, which a nonzero success,
  // failure or alternative entry marks.
  if (step.nSuccess != 0 || step.nFailure != 0 || step.nAlternative != 0) SetTimer(kStepTimer, kPollMs, nullptr);
  // Only the strip above the page area holds the step's caption, so only that is repainted;
  // OnPaint covers it fully, hence no erasing.
  CRect rcCaption;
  GetDlgItem(kPageArea)->GetWindowRect(&rcCaption);
  ScreenToClient(&rcCaption);
  InvalidateRect(CRect(rcCaption.left, 0, rcCaption.right, rcCaption.top), FALSE);
}

// What travels between the pages: the device names through the audio set-up,
// the account into the progress page.
void CGettingStarted::HandOver(EWizardPage from, EWizardPage to) {
  const TAccountServices& account = m_services.account;
  switch (to) {
    case EWizardPage::kAudioWelcome:
      // Names are read back only from the page being left; coming from elsewhere, m_devices
      // already holds the latest ones.
      if (from == EWizardPage::kSpeakerSetup) {
        m_devices.strOutput = m_speaker.GetSpeakerName();
        m_devices.strRing = m_speaker.GetRingName();
      }
      break;
    case EWizardPage::kSpeakerSetup:
      // On the way back from the microphone page its choice is saved first, so that the speaker
      // page receives it.
      if (from == EWizardPage::kMicrophoneSetup) m_devices.strInput = m_microphone.GetInputName();
      m_speaker.SetDevices(m_devices.strInput, m_devices.strOutput, m_devices.strRing);
      break;
    case EWizardPage::kMicrophoneSetup:
      if (from == EWizardPage::kSpeakerSetup) {
        m_devices.strOutput = m_speaker.GetSpeakerName();
        m_devices.strRing = m_speaker.GetRingName();
      }
      m_microphone.SetDevices(m_devices.strInput, m_devices.strOutput);
      break;
    case EWizardPage::kAudioVerify:
      if (from == EWizardPage::kMicrophoneSetup) m_devices.strInput = m_microphone.GetInputName();
      m_verify.SetDevices(m_devices.strInput, m_devices.strOutput);
      break;
    case EWizardPage::kTestCall:
      // The diagnostics get the chosen devices only on this passage; leaving the audio pages
      // another way does not apply them here.
      if (from == EWizardPage::kAudioFinish && m_host.pDiagnostics) m_host.pDiagnostics->SetAudioDevices(m_devices);
      break;
    case EWizardPage::kExistingAccount:
      // Mode and text are set when an account page is entered, ahead of the progress page, so the
      // last account page visited decides between logging on and signing up.
      m_progress.SetText(account.fnText(kLoggingOnText));
      m_progress.SetMode(CChildBusyDlg::eLogon);
      break;
    case EWizardPage::kNewAccount:
      m_progress.SetText(account.fnText(kRegisteringText));
      m_progress.SetMode(CChildBusyDlg::eSignUp);
      break;
    case EWizardPage::kProgress:
      // The flag also covers arrivals from pages other than the account form, where the
      // existing-account fields are still the ones to use.
      if (m_bExistingAccount || from == EWizardPage::kExistingAccount) {
        m_pExisting->UpdateData(TRUE);
        m_pExisting->AddToHistory(m_pExisting->m_strUserName);
        m_progress.m_account.strUserName = m_pExisting->m_strUserName;
        m_progress.m_account.strPassword = m_pExisting->m_strPassword;
      } else {
        if (from == EWizardPage::kNewAccount) {
          // The members must be refreshed from the controls before the name is trimmed and
          // CopyFormToProgress reads them.
          m_pNew->ReadFields();
          m_pNew->m_strUserName.Trim();
          m_progress.m_account.strUserName = m_pNew->m_strUserName;
        } else if (from == EWizardPage::kSuggestions) {
          // Only the name comes from the suggestions; the other details are taken from the sign-up
          // form's members as they stand.
          m_pSuggestions->m_strChosenName.Trim();
          m_progress.m_account.strUserName = m_pSuggestions->m_strChosenName;
        }
        CopyFormToProgress();
      }
      break;
    default:
      break;
  }
}

// Copies the sign-up form except the user name, which HandOver sets because it may come from the
// suggestions instead.
void CGettingStarted::CopyFormToProgress() {
  const CLogonDlgV2New& form = *m_pNew;
  TWizardAccount& a = m_progress.m_account;
  a.strFirstName = form.m_strFirstName;
  a.strMiddleName = form.m_strMiddleName;
  a.strLastName = form.m_strLastName;
  a.strPassword = form.m_strPassword;
  a.strRetyped = form.m_strRetyped;
  a.strEmail = form.m_strEmail;
  a.strPhone1 = form.m_strPhone1;
  a.strPhone2 = form.m_strPhone2;
  a.strCity = form.m_strCity;
  form.GetBirthDate(a.nYear, a.nMonth, a.nDay);
  a.nGender = form.GetGender();
}

void CGettingStarted::SetOkAllowed(bool bAllowed) {
  const EWizardPage page = WizardStep(m_nStep).page;
  // The account pages may allow or forbid Next only while one of them is current; on other steps
  // the step's own flags stand.
  if (page != EWizardPage::kExistingAccount && page != EWizardPage::kNewAccount) return;
  GetDlgItem(kNextButton)->ShowWindow(bAllowed ? SW_SHOW : SW_HIDE);
}

HWND CGettingStarted::OkButton() { return ::GetDlgItem(m_hWnd, kNextButton); }

void CGettingStarted::OnNext() {
  CChildDialog* pPage = Page(WizardStep(m_nStep).page);
  // The page can refuse to be left, for Next and Previous alike; the step then stays.
  if (!pPage->CanLeave()) return;
  // The choice must be stored before WizardTarget is asked, since the target depends on it.
  if (WizardStep(m_nStep).page == EWizardPage::kIntroduction)
    m_bExistingAccount = m_introduction.GetChoice() == CGettingStartedIntroductionDlg::eExistingUser;
  if (WizardStep(m_nStep).page == EWizardPage::kFinish) {
    EndDialog(IDOK);
    return;
  }
  const int nFrom = m_nStep;
  const int nTo = WizardTarget(nFrom, EWizardMove::kNext, m_bExistingAccount);
  GoToStep(nTo);
  // OnStart follows GoToStep, so the page starts with the data HandOver gave it. An unchanged step
  // is not started again.
  if (nTo != nFrom && WizardEntersPage(nFrom, nTo, EWizardMove::kNext)) Page(WizardStep(nTo).page)->OnStart();
}

void CGettingStarted::OnPrevious() {
  CChildDialog* pPage = Page(WizardStep(m_nStep).page);
  if (!pPage->CanLeave()) return;
  // The page is told while it is still current, before GoToStep hides it and hands over its data.
  pPage->OnBack();
  const int nFrom = m_nStep;
  const int nTo = WizardTarget(nFrom, EWizardMove::kPrevious, m_bExistingAccount);
  GoToStep(nTo);
  if (nTo != nFrom && WizardEntersPage(nFrom, nTo, EWizardMove::kPrevious)) Page(WizardStep(nTo).page)->OnStart();
}

// Unlike Next and Previous, a skip neither asks CanLeave nor calls OnStart.
void CGettingStarted::OnSkip() { GoToStep(WizardTarget(m_nStep, EWizardMove::kSkip, m_bExistingAccount)); }

// Only tells the page to stop; the step itself does not change here.
void CGettingStarted::OnAbort() { Page(WizardStep(m_nStep).page)->OnAbort(); }

void CGettingStarted::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kStepTimer) OnStepTimer();
  if (nIDEvent == kCloseTimer && CanClose()) {
    KillTimer(kCloseTimer);
    EndDialog(IDCANCEL);
  }
}

// Asks the page for success, failure and the other outcome in that order and makes the first move
// that applies. With none of them, the logon watch is asked, but only while the progress page is
// logging on.
void CGettingStarted::OnStepTimer() {
  CChildDialog* pPage = Page(WizardStep(m_nStep).page);
  const bool bProgress = pPage == &m_progress;
  if (pPage->IsSucceeded()) {
    // After a successful sign-up the account exists too, so from here on the wizard follows the
    // existing-account path.
    if (bProgress) m_bExistingAccount = true;
    GoToStep(WizardTarget(m_nStep, EWizardMove::kSuccess, m_bExistingAccount));
  } else if (pPage->IsFailed()) {
    GoToStep(WizardTarget(m_nStep, EWizardMove::kFailure, m_bExistingAccount));
  } else if (pPage->IsOtherOutcome()) {
    if (bProgress) {
      // The refused name must be set before the list is filled, and both before the suggestions
      // page is shown.
      m_pSuggestions->m_strTakenName = m_progress.m_account.strUserName;
      m_pSuggestions->FillSuggestions();
    }
    GoToStep(WizardTarget(m_nStep, EWizardMove::kAlternative, m_bExistingAccount));
  } else if (bProgress && m_progress.GetMode() == CChildBusyDlg::eLogon && m_host.pLogonWatch) {
    CString strText, strCaption;
    uint32_t nStyle = 0;
    switch (m_host.pLogonWatch->GetLogonEvent(strText, strCaption, nStyle)) {
      case IWizardLogonWatch::eLogonRefused:
        // The move comes before the message, so this step's timer is already stopped when the box
        // opens and the same refusal is not handled again from there.
        GoToStep(WizardTarget(m_nStep, EWizardMove::kFailure, m_bExistingAccount));
        m_services.account.fnMessageBox(m_hWnd, strText, strCaption, nStyle);
        break;
      case IWizardLogonWatch::eLoggedOn:
        m_bExistingAccount = true;
        GoToStep(WizardTarget(m_nStep, EWizardMove::kSuccess, m_bExistingAccount));
        break;
      default:
        break;
    }
  }
}

// A page that has succeeded or failed does not hold the window open, even if it still reports
// itself busy.
bool CGettingStarted::CanClose() {
  CChildDialog* pPage = Page(WizardStep(m_nStep).page);
  return pPage->IsSucceeded() || !pPage->IsBusy() || pPage->IsFailed();
}

void CGettingStarted::Close() {
  if (CanClose()) {
    EndDialog(IDCANCEL);
    return;
  }
  // A busy page is asked to stop, and the close timer ends the dialog once CanClose holds; ending
  // it now would take the page away in mid-work.
  Page(WizardStep(m_nStep).page)->OnAbort();
  SetTimer(kCloseTimer, kPollMs, nullptr);
}

CString CGettingStarted::StepCaption() const {
  const TWizardStep& step = WizardStep(m_nStep);
  CString strCaption;
  // The step table supplies three arguments for each caption; a caption text that uses fewer
  // ignores the rest.
  strCaption.Format(m_services.account.fnText(step.nCaptionId), step.anCaptionArguments[0],
                    step.anCaptionArguments[1], step.anCaptionArguments[2]);
  return strCaption;
}

void CGettingStarted::OnPaint() {
  CPaintDC paint(this);
  CRect rcClient, rcArea;
  GetClientRect(&rcClient);
  GetDlgItem(kPageArea)->GetWindowRect(&rcArea);
  ScreenToClient(&rcArea);
  // Drawn off screen first, so that a step change does not flicker.
  CDC dc;
  dc.CreateCompatibleDC(&paint);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&paint, rcClient.Width(), rcClient.Height());
  CBitmap* pOldBitmap = dc.SelectObject(&bitmap);

  // The banner reaches the page area's left edge less the area's right margin.
  const CRect rcBanner(0, 0, rcArea.left - (rcClient.right - rcArea.right), rcClient.bottom);
  // The skin's picture is tried first, then the program's own resource; if neither loads, a plain
  // colour fills the banner.
  CGdiImage banner;
  if (CSkinDocument::GetInstance().LoadImage("GettingStarted.png", &banner) ||
      banner.LoadFromResource(IDB_GETTING_STARTED_BANNER, "PNG"))
    banner.DrawInRect(&dc, rcBanner);
  else
    dc.FillSolidRect(&rcBanner, ::GetSysColor(COLOR_3DSHADOW));
  dc.FillSolidRect(CRect(rcBanner.right, 0, rcClient.right, rcClient.bottom), ::GetSysColor(COLOR_BTNFACE));

  CRect rcCaption(rcArea.left, 0, rcArea.right, rcArea.top);
  // At 96 dots per inch MulDiv gives 175 * 96 / 720, rounded to 23; the minus sign asks for
  // character height, not cell height.
  CFont font;
  // 17.5 points, bold.
  font.CreateFont(-::MulDiv(175, dc.GetDeviceCaps(LOGPIXELSY), 720), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  CFont* pOldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
  dc.DrawText(StepCaption(), &rcCaption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Font and bitmap are destroyed before the device context, and GDI does not delete an object
  // that is still selected, so each is deselected first.
  dc.SelectObject(pOldFont);

  // The copy needs the bitmap still selected in the off-screen context.
  paint.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &dc, 0, 0, SRCCOPY);
  dc.SelectObject(pOldBitmap);
}

// Blocks until the wizard ends; the dialog lives on the stack and its result is not passed on.
void CGettingStartedLauncher::RunGettingStarted(void* hParent, bool bFirstRun, const TGettingStartedHost& host) {
  CGettingStarted wizard(m_services, host, bFirstRun, CWnd::FromHandle(static_cast<HWND>(hParent)));
  wizard.DoModal();
}
