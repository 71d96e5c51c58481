// The main window's initialisation: settings and language, the skinned
// window with its menus, icons and controls, the kernel, the status bar,
// the logon decision, the timers and the notification-area icon. The log
// lines mark the progress of a start.
#include <cctype>
#include <cstdlib>

#include "afx/afxmodule.h"
#include "base/fileversion.h"
#include "base/stringcrypt.h"
#include "kernel/kernel.h"
#include "mainwnd/exit_steps.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/main_wnd_language.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/taskbar_wnd.h"
#include "mainwnd/timer_rules.h"
#include "mainwnd/tone_players.h"
#include "mainwnd/tray_icon.h"
#include "mainwndres.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "skin/skin_format.h"
#include "ui/extmsgbox.h"
#include "version.h"

namespace {

// The skin elements the main window binds: type, name, control id, and
// whether it hides with the skin controls.
struct TControlBinding {
  int nType;
  const char* pszName;
  UINT nControlId;
  bool bHideWhenOffline;
};

const TControlBinding kControls[] = {
    {eSkinButton, "close", IDC_CLOSE_BUTTON, true},
    {eSkinButton, "minimize", IDC_MINIMIZE_BUTTON, true},
    {eSkinButton, "maximize", IDC_MAXIMIZE_BUTTON, true},
    {eSkinButton, "Profile", IDC_PROFILE_BUTTON, true},
    {eSkinButton, "AddContact", IDC_ADD_CONTACT_BUTTON, true},
    {eSkinButton, "Chat", IDC_CHAT_BUTTON, true},
    {eSkinButton, "SpeakerPhone", IDC_SPEAKERPHONE_BUTTON, true},
    {eSkinButton, "Search", IDC_SEARCH_BUTTON, true},
    {eSkinComboBox, "infocombo", IDC_DIAL_BOX, true},
    {eSkinButton, "buycredit", IDC_BUYCREDIT_BUTTON, true},
    {eSkinButton, "offhook.directcall", IDC_PHONE_TO_PHONE_BUTTON, true},
    {eSkinButton, "offhook", IDC_OFFHOOK_BUTTON, true},
    {eSkinButton, "onhook", IDC_ONHOOK_BUTTON, true},
    {eSkinButton, "button.size", IDC_SIZE_BUTTON, true},
    {eSkinButton, "options", IDC_OPTIONS_BUTTON, true},
    {eSkinButton, "liveupdate", IDC_LIVEUPDATE_BUTTON, true},
    {eSkinButton, "show.start", IDC_SHOW_START, true},
    {eSkinButton, "show.contacts", IDC_SHOW_CONTACTS, true},
    {eSkinButton, "show.dialpad", IDC_SHOW_DIALPAD, true},
    {eSkinButton, "show.directcall", IDC_SHOW_DIRECTCALL, true},
    {eSkinButton, "show.sms", IDC_SHOW_SMS, true},
    {eSkinButton, "show.calllist", IDC_SHOW_CALLLIST, true},
    {eSkinButton, "show.activecalls", IDC_SHOW_ACTIVECALLS, true},
    {eSkinHyperlink, "link.addcredits", IDC_LINK_ADDCREDITS, false},
    {eSkinHyperlink, "link.todo", IDC_LINK_TODO, false},
    {eSkinHyperlink, "link.changes", IDC_LINK_CHANGES, false},
};

const TControlBinding kSliders[] = {
    {eSkinSlider, "volume", IDC_VOLUME_SLIDER, true},
    {eSkinSlider, "recording", IDC_RECORDING_SLIDER, true},
};

const UINT kStatusIconIds[6] = {IDI_STATUS_ONLINE, IDI_STATUS_OFFLINE, IDI_STATUS_AWAY,
                                IDI_STATUS_NA,     IDI_STATUS_BUSY,    IDI_STATUS_APPEAR_OFFLINE};

constexpr UINT kAboutSystemCommand = ID_ABOUT;
constexpr UINT kRelogonRequestMessage = MainWindowMessages::kRelogonRequest;

}  // namespace

BOOL CPhonaroDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  EnterOfflineMode();
  LogLine("MUTE: ComputeChange OnInitDialog [counter = %d]", int(g_nMuteCounter));
  LoadSettings();
  m_pLanguage->LoadList();
  if (m_settings.m_strSelectedLanguageFile == "english") m_settings.m_strSelectedLanguageFile.Empty();
  GetTranslationSet().LoadLanguageFile(m_settings.m_strSelectedLanguageFile);

  CString strTitle;
  strTitle.Format("%s %s", PHONARO_PRODUCT_NAME, CFileVersionST::GetInstance()->GetProductVersionText().GetString());
  SetWindowText(strTitle);

  if (!m_mainMenu.LoadMenu(IDR_MAIN_MENU)) return FALSE;
  BuildMenus();
  // The user's key container, which the stored passwords are enciphered
  // with.
  SetUpDefaultKeyContainer();
  BuildLanguageMenu();

  HINSTANCE hResources = AfxGetResourceHandle();
  for (int i = 0; i < 6; ++i)
    m_hStatusIcons[i] = HICON(LoadImageA(hResources, MAKEINTRESOURCEA(kStatusIconIds[i]), IMAGE_ICON, 16, 16, 0));
  m_hIcon = LoadIconA(hResources, MAKEINTRESOURCEA(IDI_MAIN));
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // The skin's view, its bare elements and the controls it takes over.
  SetViewName("MainView");
  static const char* const kTaskBarWnd[] = {"TaskBarWnd", "TaskBarWnd.Answer", "TaskBarWnd.Hangup", "TaskBarWnd.Call"};
  for (int i = 0; i < 4; ++i) AddSkinElement(kTaskBarWnd[i], &m_skinTaskBarWnd[i]);
  for (const TControlBinding& binding : kControls) {
    TSkinElement* pRecord = SubclassSkinControl(binding.nType, binding.pszName, binding.nControlId);
    if (pRecord) pRecord->bHideWhenOffline = binding.bHideWhenOffline;
  }
  if (TSkinElement* pRecord = AttachSkinWindow(eSkinText, "credits", &m_creditsText)) pRecord->bHideWhenOffline = true;
  if (TSkinElement* pRecord = AttachSkinWindow(eSkinText, "freedays", &m_freeDaysText)) pRecord->bHideWhenOffline = true;
  SetAddCreditsLink("", "");
  for (const TControlBinding& binding : kSliders) {
    TSkinElement* pRecord = SubclassSkinControl(binding.nType, binding.pszName, binding.nControlId);
    if (pRecord) pRecord->bHideWhenOffline = binding.bHideWhenOffline;
  }

  CreatePages();
  LogLine("Creating child windows - g");
  m_pContactDialogParts = std::make_unique<CMainWndContactDialogs>(*this);
  CreateDashboard();

  // The skin source: the built-in skin unless the skin switches are given.
  IMainProfile& profile = *m_services.pProfile;
  uint32_t nVersion = 0;
  if (!profile.ReadNumber("Skins", "Version", nVersion) || nVersion < 1) {
    m_nSkinSource = 2;
    profile.WriteNumber("Skins", "Version", 1);
  } else {
    uint32_t nValue = 0;
    if (!profile.ReadText("ActiveSkin", "sSkinSource", m_strSkinSource)) m_strSkinSource.Empty();
    m_nSkinSource = profile.ReadNumber("ActiveSkin", "iSkinSource", nValue) ? int32_t(nValue) : 0;
    m_nInternalSkin = profile.ReadNumber("ActiveSkin", "iInternalSkin", nValue) ? int32_t(nValue) : 2;
  }
  if (!m_services.pSystem || (!m_services.pSystem->HasSwitch("editskin") && !m_services.pSystem->HasSwitch("skinedit"))) {
    m_nSkinSource = 0;
    m_nInternalSkin = 0;
  }
  ApplyMainSkin(true);
  LogLine("Changing mixer - Start");
  ChangeMixer(OutputDeviceInUse());
  LogLine("Changing mixer - Done");

  m_pCallParts = std::make_unique<CMainWndCallParts>(*this, m_pKernel, m_services.pCallKernel, m_services.pHistory,
                                                    m_services.pMessages);
  m_pImportParts = std::make_unique<CMainWndImportParts>(*this, m_pKernel, *m_pCallParts, *m_pCallParts);
  StartDesktopApi();
  InitSocketEngine();
  InitKernel();
  CreateChats();

  // The status bar: the icon part, the status part, the text.
  if (GetStatusBar().GetSafeHwnd()) {
    const int aParts[3] = {44, 79, -1};
    GetStatusBar().SendMessage(SB_SETPARTS, 3, reinterpret_cast<LPARAM>(aParts));
    RepositionElements();
  }
  SetStatusIcon(2);
  StartShellServices();
  SetTimer(MainTimers::eStartup, 100);
  RestoreWindowPosition();
  WarnOfTotalRecorder();

  SetOfflineText(LoadResourceString(IDS_NOT_LOGGED_ON) + "\r\n" + LoadResourceString(IDS_CLICK_TO_LOGON));
  if (!m_services.pSystem || !m_services.pSystem->HasSwitch("DoLiveUpdate")) DecideLogon();

  SetTimer(MainTimers::eIdle, MainTimers::kIdlePeriodMs);
  CreatePopups();
  LogLine("Translating - Start");
  TranslateMainWindow();
  LogLine("Translating - Done");
  RegisterHotKeys();
  CreateToolTips();
  SetTimer(MainTimers::eCallButtons, MainTimers::kCallButtonsPeriodMs);
  SetTimer(MainTimers::eKeepAwake, MainTimers::kKeepAwakePeriodMs);
  SetTimer(MainTimers::eWeeklyStats, MainTimers::kWeeklyStatsPeriodMs);
  SetTimer(MainTimers::eCallQuality, MainTimers::kCallQualityPeriodMs);
  SetTimer(MainTimers::eCreditLayout, MainTimers::kCreditLayoutPeriodMs);

  const bool bMinimized = m_services.pSystem && m_services.pSystem->HasSwitch("minimized");
  if (!bMinimized) {
    ShowMainWindow();
    // Starts of each version are counted.
    const CString strVersion = CFileVersionST::GetInstance()->GetProductVersionText();
    if (!strVersion.IsEmpty()) {
      uint32_t nCount = 0;
      if (!profile.ReadNumber("VersionInfo", strVersion, nCount)) nCount = 0;
      profile.WriteNumber("VersionInfo", strVersion, nCount + 1);
    }
  }
  AddTrayIcon();
  SetTimer(MainTimers::eLate, 10000);
  if (CWnd* pDialBox = GetDlgItem(IDC_DIAL_BOX)) {
    const CString strCue = " " + LoadResourceString(IDS_DIAL_CUE);
    wchar_t szCue[256] = {};
    MultiByteToWideChar(CP_ACP, 0, strCue, -1, szCue, 255);
    pDialBox->SendMessage(CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(szCue));
  }
  // Started again to update (DoLiveUpdate:<mode>, e.g. elevated): the
  // update runs now, in place of a logon.
  CString strUpdateMode;
  if (m_services.pSystem && m_services.pSystem->GetSwitchValue("DoLiveUpdate", strUpdateMode) &&
      !strUpdateMode.IsEmpty() && isdigit(static_cast<unsigned char>(strUpdateMode[0])))
    StartLiveUpdate("Called by parameter", unsigned(strtoul(strUpdateMode, nullptr, 10)), m_settings.m_strUserName);
  return TRUE;
}

// The window menu without the test popup and the items of other builds,
// and "About..." in the system menu.
void CPhonaroDlg::BuildMenus() {
  m_mainMenu.DeleteMenu(4, MF_BYPOSITION);
  for (UINT nId : {ID_TEST_DIALOG, ID_TRACEFILE, ID_LOGFILE, ID_VIDEO, ID_REPORT_PROBLEM, ID_IMPORT_MSN, ID_IMPORT_SKYPE,
                   ID_IMPORT_OUTLOOK, ID_VERIFICATION_CODE, ID_SUPPORT_CHAT})
    m_mainMenu.DeleteMenu(nId, MF_BYCOMMAND);
  SetMenu(&m_mainMenu);
  if (HMENU hSystem = ::GetSystemMenu(m_hWnd, FALSE))
    InsertMenuA(hSystem, 5, MF_BYPOSITION | MF_STRING, kAboutSystemCommand, "About...");
}

// The kernel with this window and its four messages. A kernel that cannot
// start ends the program; the user may restart it.
void CPhonaroDlg::InitKernel() {
  if (!m_pKernel) return;
  LogLine("Initializing Kernel - Start");
  using namespace MainWindowMessages;
  const TMainWindowMessages messages{kKernel, kCall, kSession, kClick2Call, kWebConfigChanged};
  int32_t nKind = 0, nCode = 0;
  if (!m_pKernel->Init(this, m_hWnd, messages, nKind, nCode)) {
    CString strCaption;
    strCaption.Format("Critical error %d,%d", int(nKind), int(nCode));
    EndAfterCriticalError(strCaption, kExitKernelFailedCode);
    return;
  }
  LogLine("Initializing Kernel - Done");
  // The user's fixed local port, when one is set; otherwise any port.
  if (m_settings.m_nUsePortSetting != 0) m_pKernel->GetTransport().SetLocalPort(m_settings.m_nOwnerPort);
}

// A recording driver that poses as a sound card spoils the calls' sound;
// the user is warned once per start until the box's "don't tell me
// again" is ticked.
void CPhonaroDlg::WarnOfTotalRecorder() {
  LogLine("Detect TotalRecorder - Start");
  bool bPresent = false;
  if (m_services.pSettingsHost)
    for (const CString& strDevice : m_services.pSettingsHost->EnumWaveOutDevices())
      bPresent = bPresent || CString(strDevice).MakeLower().Find("totalrecorder") >= 0;
  if (bPresent)
    ExtendedMessageBox(nullptr, "TotalRecorder", FormatResourceString(IDS_TOTALRECORDER, PHONARO_PRODUCT_NAME),
                       LoadResourceString(IDS_TOTALRECORDER_CAPTION), MB_OK | MB_ICONEXCLAMATION | eMsgBoxDontTellAgain);
  LogLine("Detect TotalRecorder - Done");
}

void CPhonaroDlg::EndAfterCriticalError(const CString& strCaption, int nExitCode) {
  LogLine("%s", strCaption.GetString());
  const int nAnswer = MessageBoxA(m_hWnd,
                                  "Unable to start the core engine, the application cannot continue.\r\n"
                                  "Do you want to restart the application?",
                                  strCaption, MB_YESNO | MB_ICONERROR);
  if (nAnswer == IDYES && m_services.pSystem) m_services.pSystem->RestartProgram();
  RemoveTrayIcon();
  if (m_services.pSystem) m_services.pSystem->EndProcess(nExitCode);
}

// Who logs on: the command line's user and password, or the stored ones.
// The logon and first-run dialogs are not part of this program yet, so a
// start without a user or password stays logged off.
void CPhonaroDlg::DecideLogon() {
  CString strValue;
  if (m_services.pSystem && m_services.pSystem->GetSwitchValue("Username", strValue)) m_settings.m_strUserName = strValue;
  CString strPassword;
  if (m_services.pSystem && m_services.pSystem->GetSwitchValue("Password", strValue)) {
    strPassword = strValue;
    CString strStored = strValue;
    SetAccountPassword(strStored);
    WipeText(strValue);
  } else {
    strPassword = GetAccountPassword();
  }
  if (m_settings.m_strUserName.IsEmpty()) FreeAccountPassword();
  // Without a stored account or password, or with Shift held, the logon
  // dialog asks once the window shows.
  if (m_settings.m_strUserName.IsEmpty() || strPassword.IsEmpty() || GetKeyState(VK_SHIFT) < 0) {
    WipeText(strPassword);
    PostMessage(MainWindowMessages::kStartLogon);
    return;
  }
  const bool bDoNotLogOn = m_services.pSystem && m_services.pSystem->HasSwitch("donotlogon");
  if (!strPassword.IsEmpty() && !bDoNotLogOn && m_pKernel && m_pKernel->IsInitialised()) {
    LogLine("Logging on as %s", m_settings.m_strUserName.GetString());
    m_pKernel->Logon(m_settings.m_strUserName, strPassword);
  }
  WipeText(strPassword);
}

// The notices stay until they are clicked or hidden; all but the error
// notice have a close box.
void CPhonaroDlg::CreatePopups() {
  for (CTaskbarWnd* pPopup : {m_pMissedCallsPopup.get(), m_pMessagePopup.get(), m_pErrorPopup.get(), m_pHistoryPopup.get()}) {
    pPopup->Create(this);
    pPopup->DisableAutoClose();
    pPopup->SetShowCloseBox(pPopup != m_pErrorPopup.get());
    // The missed-call and history notices' clicks are taken before they
    // are dispatched (PreTranslateMessage), which marks the message read
    // once; a second mark here would skip the next message unseen.
    if (pPopup == m_pMessagePopup.get() || pPopup == m_pErrorPopup.get())
      pPopup->SetClickCallback([](void* pWindow) { static_cast<CPhonaroDlg*>(pWindow)->OnNoticeClicked(); }, this);
  }
  m_pLogonNoticePopup->Create(this, m_hWnd, kRelogonRequestMessage);
  m_pLogonNoticePopup->DisableAutoClose();
  m_pLogonNoticePopup->SetCentered(true);
  m_pLogonNoticePopup->SetShowCloseBox(true);
}
