/*
 * Connects the contact import wizards to the kernel, the main window and the contact readers. The
 * constructor fills one set of services and hands it to the wizards and both pickers. The readers'
 * outcomes come in through the window's message handlers and go on to m_results, which calls back
 * here to open, fill or query a wizard. The import prompts work the same way through m_prompts,
 * with window timers marking the end of a wait. Kernel, call parts and import parts may each be
 * null, so they are tested before use.
 */
#include "mainwnd/main_wnd_import.h"

#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "records/calendar_clock.h"
#include "shell/resourcestrings.h"
#include "version.h"

// The kernel as the wizards see it; without a kernel nothing is sent.
class CMainWndImportParts::CKernelPort final : public IImportKernel {
 public:
  // The kernel is borrowed, not owned, and may be null. Each method tests it, so a wizard then
  // gets false, an empty string or an empty list.
  explicit CKernelPort(CKernel* pKernel) : m_pKernel(pKernel) {}

  bool IsLoggedOn() override { return m_pKernel && m_pKernel->IsLoggedOn(); }
  CString GetLoggedOnUserName() override { return m_pKernel ? m_pKernel->GetUserName() : CString(); }
  bool SearchUsersV3(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                     const TSignalingValues::IESearchInfoV3& search) override {
    return m_pKernel && m_pKernel->SearchUsersV3(hWnd, nMessage, nRequestId, search);
  }
  bool SearchUsersV2(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                     const TSignalingValues::IESearchInfoV2& search) override {
    return m_pKernel && m_pKernel->SearchUsersV2(hWnd, nMessage, nRequestId, search);
  }
  bool AddContact(HWND hWnd, UINT nMessage, uint32_t& nRequestId, const CContact& contact) override {
    return m_pKernel && m_pKernel->AddContact(hWnd, nMessage, nRequestId, contact);
  }
  bool IsRequestPending(uint32_t nRequestId) override { return m_pKernel && m_pKernel->IsRequestPending(nRequestId); }
  bool CancelRequest(uint32_t nRequestId) override { return m_pKernel && m_pKernel->CancelRequest(nRequestId); }
  bool SendMailRequest(HWND hWnd, UINT nMessage, const TSignalingValues::IEMailRequestV1& request) override {
    return m_pKernel && m_pKernel->SendMailRequest(hWnd, nMessage, request);
  }
  void CancelMailRequest() override {
    if (m_pKernel) m_pKernel->CancelMailRequest();
  }
  // A name counts as held if the store has it under either kind: kind 0 is tried first, and kind 1
  // only when that finds nothing.
  bool HoldsContact(const CString& strUserName) override {
    if (!m_pKernel) return false;
    CContact contact;
    int32_t nUserKind = 0, nNumberKind = 1;
    return m_pKernel->GetContactStore().GetContact(strUserName, nUserKind, contact) ||
           m_pKernel->GetContactStore().GetContact(strUserName, nNumberKind, contact);
  }
  std::vector<CContact> GetContacts() override {
    std::vector<CContact> contacts;
    if (!m_pKernel) return contacts;
    CContact contact;
    // GetFirst starts the walk and GetNext carries it on. The one CContact is refilled each round
    // and copied into the list, so an empty store gives an empty list.
    for (bool bMore = m_pKernel->GetContactStore().GetFirst(contact); bMore;
         bMore = m_pKernel->GetContactStore().GetNext(contact))
      contacts.push_back(contact);
    return contacts;
  }
  CString GetTellAFriendText() override {
    CString strText;
    if (m_pKernel) m_pKernel->GetWebConfig().GetTellAFriendText(strText);
    return strText;
  }

 private:
  CKernel* m_pKernel;
};

// The window's Services() are read in the body, so they must be set before this runs. m_results is
// declared before m_prompts in the class and is therefore already built when m_prompts is given
// it; keep that order.
CMainWndImportParts::CMainWndImportParts(CPhonaroDlg& window, CKernel* pKernel, IProfile& profile, ITexts& texts)
    : m_window(window),
      m_pKernel(pKernel),
      m_profile(profile),
      m_pKernelPort(std::make_unique<CKernelPort>(pKernel)),
      m_results(*this, profile, texts),
      m_prompts(*this, *this, m_results, profile, texts) {
  TImportWizardServices services;
  // The services hold raw pointers to members and lambdas that capture this object, so no wizard
  // may outlive it. The port is declared before the wizards and is therefore destroyed after them.
  services.pKernel = m_pKernelPort.get();
  services.pHost = this;
  services.pSkype = &m_skype;
  services.pOutlook = &m_outlook;
  services.pClock = &Zel::Calls::SystemCalendarClock();
  services.fnMessageBox = [](CWnd* pOwner, const CString& strText) {
    ::MessageBoxA(pOwner ? pOwner->GetSafeHwnd() : nullptr, strText, PHONARO_PRODUCT_NAME, MB_OK | MB_ICONINFORMATION);
  };
  // The function pointer is copied once, here; a later change to the window's services is not
  // seen. Without one, no text counts as an email address.
  if (auto pfnIsEmail = window.Services().pfnIsEmailAddress)
    services.fnIsEmailAddress = [pfnIsEmail](const CString& strText) { return pfnIsEmail(strText); };
  else
    services.fnIsEmailAddress = [](const CString&) { return false; };
  services.fnGetProfileInt = [this](const CString& strKey, int nDefault) {
    return int(m_profile.GetInt("Contacts", strKey, nDefault));
  };
  services.fnWriteProfileInt = [this](const CString& strKey, int nValue) {
    m_profile.SetInt("Contacts", strKey, nValue);
  };
  services.fnForgetInviter = [this] { m_profile.SetString("TellAFriend", "Username", CString()); };
  // The icon is read from the window at each call, not at construction. WM_SETICON passes on only
  // the handle, so the dialog must not destroy the icon.
  services.fnSetDialogIcon = [this](CWnd* pDialog) {
    const HICON hIcon = m_window.m_hIcon;
    if (pDialog && hIcon) {
      pDialog->SendMessage(WM_SETICON, ICON_BIG, LPARAM(hIcon));
      pDialog->SendMessage(WM_SETICON, ICON_SMALL, LPARAM(hIcon));
    }
  };
  // Takes the first character of the user's list separator, so ";" gives ';'. A failed query or an
  // empty separator gives a comma.
  services.fnListSeparator = [] {
    char szSeparator[8] = {};
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof szSeparator) > 0 && szSeparator[0]
               ? szSeparator[0]
               : ',';
  };
  // An object made here need not have a window yet, which is why Retranslate and the destructor
  // test GetSafeHwnd first.
  for (auto& pWizard : m_wizards) pWizard = std::make_unique<CImportContactsDlg>(&window, services);
  m_pSmsPicker = std::make_unique<CImportContactsDlg>(&window, services);
  m_pPhonebookPicker = std::make_unique<CImportContactsDlg>(&window, services);
  CreateContactFileWorker();
}

CMainWndImportParts::~CMainWndImportParts() {
  // The readers and the file worker end before the wizards they drive go.
  m_pFileWorker.reset();
  m_messengerReader.Stop();
  m_outlook.Stop();
  m_skype.Shutdown();
  // The windows go while this object's members still exist, so a handler that runs during
  // DestroyWindow can still reach the services.
  for (auto& pWizard : m_wizards)
    if (pWizard->GetSafeHwnd()) pWizard->DestroyWindow();
  for (CImportContactsDlg* pPicker : {m_pSmsPicker.get(), m_pPhonebookPicker.get()})
    if (pPicker->GetSafeHwnd()) pPicker->DestroyWindow();
}

// wParam is the outcome code and lParam must be a CStringArray pointer, since the cast checks
// nothing. The array is read as const and not freed here. The two handlers below follow the same
// rule.
void CMainWndImportParts::OnMessengerResult(WPARAM wParam, LPARAM lParam) {
  m_results.OnMessengerResult(int32_t(wParam), reinterpret_cast<const CStringArray*>(lParam));
}
void CMainWndImportParts::OnSkypeResult(WPARAM wParam, LPARAM lParam) {
  m_results.OnSkypeResult(int32_t(wParam), reinterpret_cast<const CStringArray*>(lParam));
}
void CMainWndImportParts::OnOutlookResult(WPARAM wParam, LPARAM lParam) {
  m_results.OnOutlookResult(int32_t(wParam), reinterpret_cast<const CStringArray*>(lParam));
}

// A window timer repeats until it is killed, so it is killed first; otherwise Shutdown would be
// called again at each tick.
void CMainWndImportParts::OnSkypeStopTimer() {
  m_window.KillTimer(MainTimers::eSkypeClientStop);
  m_skype.Shutdown();
}

void CMainWndImportParts::Retranslate() {
  for (auto& pWizard : m_wizards)
    if (pWizard->GetSafeHwnd()) pWizard->Retranslate();
  for (CImportContactsDlg* pPicker : {m_pSmsPicker.get(), m_pPhonebookPicker.get()})
    if (pPicker->GetSafeHwnd()) pPicker->Retranslate();
}

// One picker object serves every opening, so mode, target and recipients are set anew each time.
// It is shown last, once it has been filled.
void CMainWndImportParts::OpenSmsPicker(HWND hTarget, UINT nMessage) {
  CImportContactsDlg& picker = *m_pSmsPicker;
  picker.Open(eImportSmsPicker);
  picker.SetSmsPageTarget(hTarget, nMessage);
  picker.FillSmsRecipients(CString(), CString(), true);
  picker.ShowCentered();
}

void CMainWndImportParts::OpenPhonebookPicker(HWND hTarget, UINT nMessage) {
  CImportContactsDlg& picker = *m_pPhonebookPicker;
  picker.Open(eImportPhonebook);
  picker.SetDirectCallPageTarget(hTarget, nMessage);
  picker.FillPhonebookNumbers();
  picker.ShowCentered();
}

// Tell-a-friend leaves the switch and gets the inviter wizard, as would a value outside the enum.
// The wizards are made in the constructor's body, so nothing may call this while m_results and
// m_prompts are being constructed.
CImportContactsDlg& CMainWndImportParts::WizardOf(EImportWizard eWizard) {
  switch (eWizard) {
    case EImportWizard::eMessenger: return Wizard(eMessengerWizard);
    case EImportWizard::eSkype: return Wizard(eSkypeWizard);
    case EImportWizard::eOutlook: return Wizard(eOutlookWizard);
    case EImportWizard::eTellAFriend: break;
  }
  return Wizard(eInviterWizard);
}

// ---- IImportResultsHost -----------------------------------------------------

bool CMainWndImportParts::IsWizardShowing(EImportWizard eWizard, bool bWithInfoPage) {
  CImportContactsDlg& wizard = WizardOf(eWizard);
  CWnd& message = wizard.MessagePage();
  CWnd& list = wizard.ListPage();
  CWnd& info = wizard.InfoPage();
  if (!message.GetSafeHwnd() || !list.GetSafeHwnd()) return false;
  if (!bWithInfoPage) return message.IsWindowVisible() || list.IsWindowVisible();
  // When the info page is asked for, it must have a window: without one the answer is false even
  // while the message or list page is visible.
  return info.GetSafeHwnd() && (message.IsWindowVisible() || list.IsWindowVisible() || info.IsWindowVisible());
}

// A wizard is not busy if one of the three pages has no window, or if the info page is the only
// one visible.
bool CMainWndImportParts::IsWizardBusy(EImportWizard eWizard) {
  CImportContactsDlg& wizard = WizardOf(eWizard);
  CWnd& message = wizard.MessagePage();
  CWnd& list = wizard.ListPage();
  CWnd& info = wizard.InfoPage();
  if (!message.GetSafeHwnd() || !list.GetSafeHwnd() || !info.GetSafeHwnd()) return false;
  return message.IsWindowVisible() || list.IsWindowVisible() || !info.IsWindowVisible();
}

// nMode is cast without a check, so callers must pass a value of EImportMode.
void CMainWndImportParts::OpenWizard(EImportWizard eWizard, int32_t nMode) {
  WizardOf(eWizard).Open(EImportMode(nMode));
}
void CMainWndImportParts::ShowWizardCentered(EImportWizard eWizard) { WizardOf(eWizard).ShowCentered(); }
void CMainWndImportParts::HandFoundLines(EImportWizard eWizard, const CStringArray& lines, const CString&) {
  WizardOf(eWizard).OnContactsFound(lines);
}
void CMainWndImportParts::HandSkypeLines(const CStringArray& lines) { Wizard(eSkypeWizard).OnSkypeContacts(lines); }
void CMainWndImportParts::FindInviter(const CString& strUserName) { Wizard(eInviterWizard).FindInviter(strUserName); }

void CMainWndImportParts::StartMessengerReader() {
  m_messengerReader.Start(m_window.GetSafeHwnd(), MainWindowMessages::kMessengerContacts);
}

// Setting a timer id that is already running replaces it. Armed at 0 ms and again at 60 ms, it
// fires once, at about 160 ms.
void CMainWndImportParts::ArmSkypeStopTimer() { m_window.SetTimer(MainTimers::eSkypeClientStop, 100); }

void CMainWndImportParts::Inform(const CString& strText, const CString& strCaption) {
  ::MessageBoxA(m_window.GetSafeHwnd(), strText, strCaption.IsEmpty() ? PHONARO_PRODUCT_NAME : strCaption.GetString(),
                MB_OK | MB_ICONINFORMATION);
}

// Only OK counts as consent; closing the box or a failure to show it gives false.
bool CMainWndImportParts::AskOkCancel(const CString& strText) {
  return ::MessageBoxA(m_window.GetSafeHwnd(), strText, PHONARO_PRODUCT_NAME, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

void CMainWndImportParts::RemoveMessengerCommand() { ShowImportCommand(EImportWizard::eMessenger, false); }

CString CMainWndImportParts::GetLoggedOnUserName() { return m_pKernelPort->GetLoggedOnUserName(); }

// The call fills four settings but only the mode is wanted here. Without a kernel the mode stays
// 0.
int32_t CMainWndImportParts::GetMessengerImportMode() {
  int32_t nMode = 0, nDelay = 0, nTimeout = 0, nInterval = 0;
  if (m_pKernel) m_pKernel->GetWebConfig().GetMsnImportSettings(nMode, nDelay, nTimeout, nInterval);
  return nMode;
}

// All three must hold: the window's flag, a system service to ask, and the VoipApi switch. With no
// system service the import is not barred.
bool CMainWndImportParts::IsSkypeImportBarred() {
  IMainWindowSystem* pSystem = m_window.Services().pSystem;
  return m_window.m_bVoipApiEnabled && pSystem && pSystem->HasSwitch("VoipApi");
}

// ---- The contact-import prompts -------------------------------------------

namespace {

// The sources' commands in the Tools menu, the third popup, each after the
// two first items and the commands before it that are there; and the
// timers of their first waits.
constexpr int kToolsPopup = 2;
constexpr UINT kToolsFirstItems = 2;

struct TPromptSource {
  EImportWizard eSource;
  UINT nCommand;
  uint32_t nTimer;
};
// Row order matters: ShowImportCommand treats the rows above a source as the commands that precede
// it in the menu. Tell-a-friend has no row and so neither a command nor a wait.
constexpr TPromptSource kPromptSources[] = {
    {EImportWizard::eMessenger, ID_IMPORT_MSN, MainTimers::eMessengerImportWait},
    {EImportWizard::eSkype, ID_IMPORT_SKYPE, MainTimers::eSkypePromptWait},
    {EImportWizard::eOutlook, ID_IMPORT_OUTLOOK, MainTimers::eOutlookPromptWait},
};

// Returns a pointer into the table itself, not to a copy, because ShowImportCommand compares
// addresses. Null means the source has no row, and callers must test for it.
const TPromptSource* PromptSource(EImportWizard eSource) {
  for (const TPromptSource& source : kPromptSources)
    if (source.eSource == eSource) return &source;
  return nullptr;
}

}  // namespace

TWebConfigValues CMainWndImportParts::WebConfig() {
  return m_pKernel ? m_pKernel->GetWebConfig().GetValues() : TWebConfigValues();
}

// Turns a timer id back into its source; an id without a row does nothing. The configuration is
// fetched now, so the prompt sees the values at the end of the wait, not those at its start.
void CMainWndImportParts::OnPromptWaitOver(uint32_t nTimer) {
  for (const TPromptSource& source : kPromptSources)
    if (source.nTimer == nTimer) m_prompts.OnWaitOver(source.eSource, WebConfig());
}

void CMainWndImportParts::ShowImportCommand(EImportWizard eSource, bool bShow) {
  const TPromptSource* pSource = PromptSource(eSource);
  if (!pSource) return;
  if (!bShow) {
    // MF_BYCOMMAND finds the item inside the popup wherever it stands. RemoveMenu fails if the
    // item is already gone, so hiding twice does no harm and the bar is redrawn only after a real
    // change.
    if (m_window.m_mainMenu.RemoveMenu(pSource->nCommand, MF_BYCOMMAND)) m_window.DrawMenuBar();
    return;
  }
  // The send-contacts command and the sources before this one.
  std::vector<UINT> preceding = {ID_SEND_CONTACTS};
  // Collects the commands above this source's own row. Outlook ends with send-contacts, MSN and
  // Skype; messenger, the first row, ends with send-contacts alone.
  for (const TPromptSource& source : kPromptSources) {
    if (&source == pSource) break;
    preceding.push_back(source.nCommand);
  }
  m_window.InsertMenuCommand(kToolsPopup, pSource->nCommand, kToolsFirstItems, preceding);
}

// Arming a source again replaces its running wait instead of adding a second one. A source without
// a row arms nothing.
void CMainWndImportParts::ArmWait(EImportWizard eSource, uint32_t nMs) {
  if (const TPromptSource* pSource = PromptSource(eSource)) m_window.SetTimer(pSource->nTimer, nMs);
}

bool CMainWndImportParts::AskYesNo(const CString& strText) {
  return ::MessageBoxA(m_window.GetSafeHwnd(), strText, PHONARO_PRODUCT_NAME, MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

// The date is local, not UTC: at 00:30 in a zone two hours ahead of UTC this already gives the new
// day, while UTC still has the day before.
TLocalDate CMainWndImportParts::Today() {
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

// ---- IImportHost --------------------------------------------------------------

HWND CMainWndImportParts::GetReportWindow() { return m_window.GetSafeHwnd(); }

// The profile is returned by value, so later changes to the account do not reach it. Without the
// call parts the caller gets a cleared contact.
CContact CMainWndImportParts::GetOwnProfile() {
  if (m_window.m_pCallParts) return m_window.m_pCallParts->Account().ownProfile;
  CContact own;
  own.Clear();
  return own;
}

void CMainWndImportParts::CloseProfileDlg() {
  if (m_window.m_pCallParts) m_window.m_pCallParts->ContactDialogs().CloseProfile();
}

// The parent window is ignored; the call parts' contact dialogs show the profile.
void CMainWndImportParts::ShowProfile(const CContact& contact, CWnd*) {
  if (m_window.m_pCallParts) m_window.m_pCallParts->ContactDialogs().ShowProfile(contact, false);
}

void CMainWndImportParts::ActivateMainWindow() { m_window.ShowMainWindow(); }

// The dialog opens with number and name empty. The origin tells it apart from the plain opening
// that the history page uses.
void CMainWndImportParts::OpenAddPhoneContact() {
  if (m_window.m_pCallParts)
    m_window.m_pCallParts->ContactDialogs().OpenAddContactDialog(CString(), CString(), 1,
                                                                 EAddContactOrigin::kContactImport);
}

// The call parts' logon hand-over: an interrupted invitation goes on.
void CMainWndCallParts::ResumeTellAFriend() {
  if (m_window.m_pImportParts) m_window.m_pImportParts->ResumeTellAFriend();
}

// ---- The window's messages and commands -------------------------------------

LRESULT CPhonaroDlg::OnMessengerContacts(WPARAM wParam, LPARAM lParam) {
  // Without the import parts the result is dropped and lParam is not touched. The same holds for
  // the other two readers' messages.
  if (m_pImportParts) m_pImportParts->OnMessengerResult(wParam, lParam);
  return 0;
}
LRESULT CPhonaroDlg::OnSkypeContacts(WPARAM wParam, LPARAM lParam) {
  if (m_pImportParts) m_pImportParts->OnSkypeResult(wParam, lParam);
  return 0;
}
LRESULT CPhonaroDlg::OnOutlookContacts(WPARAM wParam, LPARAM lParam) {
  if (m_pImportParts) m_pImportParts->OnOutlookResult(wParam, lParam);
  return 0;
}
// The menu commands also do nothing while there are no import parts.
void CPhonaroDlg::OnImportMessenger() {
  if (m_pImportParts) m_pImportParts->OnImportMessenger();
}
void CPhonaroDlg::OnImportSkype() {
  if (m_pImportParts) m_pImportParts->OnImportSkype();
}
void CPhonaroDlg::OnImportOutlook() {
  if (m_pImportParts) m_pImportParts->OnImportOutlook();
}
