// The main window in process, in a Wine virtual desktop, without a kernel:
// it opens skinned with its menus and icon, Enter and Esc do not close it,
// its settings round-trip through the real registry as the golden export
// says, a second start's number reaches the dial box, and the exit runs
// its seven steps to the end of the window. Screenshots go to
// screenshots/mainwnd in the build tree.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/registry.h"
#include "base/identity.h"
#include "contacts/contact_file_reader.h"
#include "kernel/system_services.h"
#include "mainwnd/app_profile.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "kernel/kernel_types.h"
#include "net/zel_async_socket.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/taskbar_wnd.h"
#include "skin/skin_browser.h"
#include "signalling/message.h"
#include "mainwndres.h"
#include "version.h"
#include "testkit/desktop.h"
#include "testkit/screen.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"
#include "window_test_support.h"

namespace {

using mainwndtest::App;
using mainwndtest::CFixedDevicesHost;
using mainwndtest::CRecordingSystem;
using mainwndtest::kProfilePath;
using mainwndtest::ReadAndCloseMessageBox;

class CMainWindowEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(testkit::UseVirtualDesktop("phonaro-mainwnd-tests", 1024, 768));
    CoInitialize(nullptr);
    App();
  }
};
testing::Environment* const g_pEnvironment = testing::AddGlobalTestEnvironment(new CMainWindowEnvironment);

// The logon dialog: it records how it was opened and answers as told.
class CAnsweringLogonDialog : public ILogonDialogPort {
 public:
  bool RunLogonDialog(void*, EPage ePage, bool, CString& strUserName, CString& strPassword) override {
    pages.push_back(int(ePage));
    shownNames.push_back(strUserName.GetString());
    if (!bAnswerOk) return false;
    strUserName = "anna";
    strPassword = "pw1234";
    return true;
  }
  bool bAnswerOk = false;
  std::vector<int> pages;
  std::vector<std::string> shownNames;
};

// The application shell: a version request answers at once from a thread of
// its own with the code and text it is given; live updates are recorded.
class CAnsweringShell : public IShellPort {
 public:
  void ShowAbout(void*) override {}
  void AddFirewallException() override {}
  void StartUpdateCheck(void*, unsigned) override {}
  void StopUpdateCheck() override {}
  void* StartVersionRequest(void* hWnd, unsigned nMessage, unsigned nMode) override {
    requestModes.push_back(nMode);
    auto* pJob = new TJob{static_cast<HWND>(hWnd), nMessage, nAnswerCode, strAnswerText};
    return CreateThread(nullptr, 0, Answer, pJob, 0, nullptr);
  }
  ELiveUpdate RunLiveUpdate(void*, unsigned nMode, const char*) override {
    liveUpdateModes.push_back(nMode);
    return ELiveUpdate::eNotRun;
  }
  // The language editor: its showing is a flag, its owner is kept.
  void ToggleTranslationEditor(ITranslationEditorOwner& owner) override {
    pEditorOwner = &owner;
    bEditorShown = !bEditorShown;
  }
  bool IsTranslationEditorShown() override { return bEditorShown; }
  void RetranslateTranslationEditor() override { ++nEditorRetranslations; }

  int32_t nAnswerCode = 0;
  CString strAnswerText;
  std::vector<unsigned> requestModes;
  std::vector<unsigned> liveUpdateModes;
  ITranslationEditorOwner* pEditorOwner = nullptr;
  bool bEditorShown = false;
  int nEditorRetranslations = 0;

 private:
  struct TJob {
    HWND hWnd;
    UINT nMessage;
    int32_t nCode;
    CString strText;
  };
  static DWORD WINAPI Answer(void* pParameter) {
    std::unique_ptr<TJob> pJob(static_cast<TJob*>(pParameter));
    auto* pAnswer = new TCodeText;
    pAnswer->nCode = pJob->nCode;
    pAnswer->strText = pJob->strText;
    if (!SendNotifyMessageA(pJob->hWnd, pJob->nMessage, 0, reinterpret_cast<LPARAM>(pAnswer))) delete pAnswer;
    return 0;
  }
};

// Closes a message box over the window (a window it owns with an OK
// button) and gives its text (its one static with a text); false while none
// shows.
bool CloseMessageBoxOver(HWND hOwner, std::string& text) {
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    if (!IsWindowVisible(hWnd) || GetWindow(hWnd, GW_OWNER) != hOwner || !GetDlgItem(hWnd, IDOK)) continue;
    for (HWND hChild : testkit::ChildWindows(hWnd)) {
      char szClass[16] = {}, szText[512] = {};
      GetClassNameA(hChild, szClass, sizeof(szClass));
      if (lstrcmpiA(szClass, "Static") != 0 || !GetWindowTextA(hChild, szText, sizeof(szText))) continue;
      text = szText;
      break;
    }
    PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
    return true;
  }
  return false;
}

// The profile key as a registry export, in the golden files' form.
void ExportKey(HKEY hKey, const std::string& path, std::map<std::string, std::string>& sections) {
  char szName[256];
  BYTE data[2048];
  std::string& text = sections[path];
  std::map<std::string, std::string> values;
  for (DWORD i = 0;; ++i) {
    DWORD dwName = sizeof(szName), dwType = 0, dwData = sizeof(data);
    if (RegEnumValueA(hKey, i, szName, &dwName, nullptr, &dwType, data, &dwData) != ERROR_SUCCESS) break;
    std::string value;
    char szBuffer[16];
    if (dwType == REG_DWORD) {
      snprintf(szBuffer, sizeof(szBuffer), "dword:%08lx", static_cast<unsigned long>(*reinterpret_cast<DWORD*>(data)));
      value = szBuffer;
    } else if (dwType == REG_BINARY) {
      value = "hex:";
      for (DWORD j = 0; j < dwData; ++j) {
        snprintf(szBuffer, sizeof(szBuffer), j ? ",%02x" : "%02x", unsigned(data[j]));
        value += szBuffer;
      }
    } else {
      value = "\"";
      for (const char* p = reinterpret_cast<const char*>(data); *p; ++p) {
        if (*p == '\\' || *p == '"') value += '\\';
        value += *p;
      }
      value += "\"";
    }
    values["\"" + std::string(szName) + "\"=" + value] = "";
  }
  for (const auto& line : values) text += line.first + "\n";
  for (DWORD i = 0;; ++i) {
    DWORD dwName = sizeof(szName);
    if (RegEnumKeyExA(hKey, i, szName, &dwName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY hSub = nullptr;
    if (RegOpenKeyExA(hKey, szName, 0, KEY_READ, &hSub) != ERROR_SUCCESS) continue;
    ExportKey(hSub, path + "\\" + szName, sections);
    RegCloseKey(hSub);
  }
}

std::string ExportProfile(const std::vector<std::string>& sectionNames) {
  std::string out = "REGEDIT4\n";
  for (const std::string& name : sectionNames) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProfilePath) + "\\" + name).c_str(), 0, KEY_READ, &hKey) !=
        ERROR_SUCCESS)
      continue;
    std::map<std::string, std::string> sections;
    ExportKey(hKey, name, sections);
    RegCloseKey(hKey);
    out += "\n[HKEY_CURRENT_USER\\" + std::string(kProfilePath) + "\\" + name + "]\n" + sections[name];
  }
  return out;
}

std::string ReadGolden(const char* pszName) {
  std::ifstream in(std::string(MAINWND_TEST_DATA) + "/" + pszName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Watchdog timers: a window that a test's script missed is closed, so the
// test fails instead of hanging.
VOID CALLBACK CancelOptionsSheet(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND hOpen = testkit::FindOwnWindow("Options")) PostMessageA(hOpen, WM_COMMAND, IDCANCEL, 0);
}
// A script step: true once the options sheet shows, kept in hSheet.
std::function<bool()> OptionsSheetShows(HWND& hSheet) {
  return [&hSheet] {
    hSheet = testkit::FindOwnWindow("Options");
    return hSheet != nullptr;
  };
}
VOID CALLBACK CloseAudioWizard(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND hOpen = testkit::FindOwnWindow("Audio Wizard")) PostMessageA(hOpen, WM_CLOSE, 0, 0);
}

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    m_services.pLogonDialog = &m_logonDialog;
    m_services.pShell = &m_shell;
    m_pWindow = mainwndtest::OpenTestWindow(m_services, m_profile, m_host, m_system);
    ASSERT_NE(m_pWindow, nullptr);
  }
  void TearDown() override { mainwndtest::CloseTestWindow(m_pWindow); }

  // Opens the window's options sheet while the script drives it. A sheet
  // that stays open past the script's minute is cancelled, so a fault fails
  // the test instead of hanging it.
  void RunOptionsSheet(testkit::CUiScript& script) {
    script.Start();
    const UINT_PTR nWatchdog = SetTimer(nullptr, 0, 90000, CancelOptionsSheet);
    m_pWindow->ShowOptions(-1);
    KillTimer(nullptr, nWatchdog);
  }

  CAppProfile m_profile{App()};
  CFixedDevicesHost m_host;
  CRecordingSystem m_system;
  CAnsweringLogonDialog m_logonDialog;
  CAnsweringShell m_shell;
  TMainWindowServices m_services;
  std::unique_ptr<CPhonaroDlg> m_pWindow;
};

TEST_F(MainWindowTest, OpensSkinnedWithItsMenuAndStaysOpenOnEnterAndEscape) {
  CPhonaroDlg& window = *m_pWindow;
  window.ShowMainWindow();
  testkit::PumpPending();
  CString strTitle;
  window.GetWindowText(strTitle);
  EXPECT_EQ(strTitle.Find("Phonaro"), 0) << strTitle.GetString();
  EXPECT_EQ(window.GetSourceKind(), int(CSkinDialog::eSourceResource));
  // The window menu without its test popup and the items of other builds.
  HMENU hMenu = ::GetMenu(window.m_hWnd);
  ASSERT_NE(hMenu, nullptr);
  EXPECT_EQ(GetMenuItemCount(hMenu), 4);
  EXPECT_EQ(GetMenuState(hMenu, ID_IMPORT_MSN, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(hMenu, ID_SEARCH_CONTACT, MF_BYCOMMAND), UINT(-1));
  // Not logged on: the offline screen with its text.
  EXPECT_FALSE(window.IsOnline());
  window.SendMessage(WM_COMMAND, IDOK);
  window.SendMessage(WM_COMMAND, IDCANCEL);
  testkit::PumpPending();
  EXPECT_TRUE(::IsWindow(window.m_hWnd));
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(window.m_hWnd, "mainwnd", "offline", error)) << error;
  window.LeaveOfflineMode();
  window.ShowPage(1051);
  EXPECT_EQ(window.GetCurrentPage(), 1051);
  window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  testkit::PumpPending();
  EXPECT_TRUE(testkit::SaveScreenshot(window.m_hWnd, "mainwnd", "skinned", error)) << error;
  // Counted once for this version, without the minimized switch only.
  uint32_t nCount = 0;
  EXPECT_FALSE(m_profile.ReadNumber("VersionInfo", PHONARO_PRODUCT_VERSION_TEXT, nCount));
}

// A menu about to open is updated item by item: logged off, the own
// profile is greyed, and a submenu entry whose first item nothing handles
// is disabled.
TEST_F(MainWindowTest, MenusAboutToOpenTakeTheStateTheirHandlersGive) {
  HMENU hMenu = ::GetMenu(m_pWindow->m_hWnd);
  ASSERT_NE(hMenu, nullptr);
  auto stateAt = [](HMENU hPopup, UINT nPosition) { return GetMenuState(hPopup, nPosition, MF_BYPOSITION); };
  HMENU hFile = GetSubMenu(hMenu, 0);
  HMENU hView = GetSubMenu(hMenu, 1);
  ASSERT_TRUE(hFile && hView);
  ASSERT_EQ(0u, GetMenuState(hFile, ID_PERSONAL_PROFILE, MF_BYCOMMAND) & MF_GRAYED);
  m_pWindow->SendMessage(WM_INITMENUPOPUP, WPARAM(hFile), MAKELPARAM(0, FALSE));
  EXPECT_NE(0u, GetMenuState(hFile, ID_PERSONAL_PROFILE, MF_BYCOMMAND) & MF_GRAYED);

  // Sort Contacts: its items have no handlers yet.
  UINT nSort = 0;
  while (nSort < UINT(GetMenuItemCount(hView)) && !GetSubMenu(hView, int(nSort))) ++nSort;
  ASSERT_LT(nSort, UINT(GetMenuItemCount(hView)));
  m_pWindow->SendMessage(WM_INITMENUPOPUP, WPARAM(hView), MAKELPARAM(1, FALSE));
  EXPECT_NE(0u, stateAt(hView, nSort) & MF_GRAYED);
}

TEST_F(MainWindowTest, SettingsRoundTripThroughTheRegistryAsTheGoldenExportSays) {
  // The empty profile's defaults, saved.
  m_pWindow->SaveSettings();
  const std::vector<std::string> sections = {"Advanced",      "AudioDevices", "Connection",   "General",
                                             "Hotkeys",       "Notifications", "Privacy",     "Settings",
                                             "SoundAlerts",   "SoundDevices",  "View"};
  EXPECT_EQ(ExportProfile(sections), ReadGolden("default_settings.reg"));
  // A changed value survives a load and a save.
  m_profile.WriteNumber("General", "AwayMinutes", 9);
  m_pWindow->LoadSettings();
  EXPECT_EQ(m_pWindow->Settings().m_nAwayMinutes, 9);
  m_pWindow->SaveSettings();
  uint32_t nValue = 0;
  EXPECT_TRUE(m_profile.ReadNumber("General", "AwayMinutes", nValue));
  EXPECT_EQ(nValue, 9u);
  // The password is kept enciphered and read back.
  CString strPassword = "s3cret";
  m_pWindow->SetAccountPassword(strPassword);
  EXPECT_TRUE(strPassword.IsEmpty());
  EXPECT_EQ(m_pWindow->GetAccountPassword(), "s3cret");
  EXPECT_NE(m_pWindow->Settings().m_passwordData.size(), 0u);
}

TEST_F(MainWindowTest, LogonWithoutStoredPasswordAsksTheLogonDialogAndKeepsItsAnswer) {
  CPhonaroDlg& window = *m_pWindow;
  window.Settings().m_strUserName = "bert";
  // Cancelled: nothing changes.
  window.SendMessage(WM_COMMAND, ID_STATUS_ONLINE);
  EXPECT_EQ(m_logonDialog.pages, std::vector<int>{ILogonDialogPort::eExistingAccount});
  EXPECT_EQ(m_logonDialog.shownNames, std::vector<std::string>{"bert"});
  EXPECT_EQ(window.Settings().m_strUserName, "bert");
  EXPECT_TRUE(window.GetAccountPassword().IsEmpty());
  // OK: the user name and the password the user gave are kept.
  m_logonDialog.bAnswerOk = true;
  window.SendMessage(WM_COMMAND, ID_LOGON);
  EXPECT_EQ(window.Settings().m_strUserName, "anna");
  EXPECT_EQ(window.GetAccountPassword(), "pw1234");
  // With both stored the next logon asks nothing.
  window.SendMessage(WM_COMMAND, ID_LOGON);
  EXPECT_EQ(m_logonDialog.pages.size(), 2u);
  // Logging off without automatic logon forgets the password.
  window.SendMessage(WM_COMMAND, ID_STATUS_OFFLINE);
  EXPECT_TRUE(window.GetAccountPassword().IsEmpty());
}

// The controls' tooltips come from the window: a button's text, and for
// the volume slider nothing from Vista on, where the slider sets the
// session's volume (Wine reports a later Windows here; the mixer names of
// the slider before Vista are checked on the mixer's own test).
TEST_F(MainWindowTest, TooltipsNameTheButtonsAndTheVolumeSliderHasNoneFromVistaOn) {
  auto tip = [this](int nControlId) {
    NMTTDISPINFOA info = {};
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(::GetDlgItem(m_pWindow->m_hWnd, nControlId));
    info.hdr.code = TTN_NEEDTEXTA;
    info.uFlags = TTF_IDISHWND;
    m_pWindow->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "(none)");
  };
  EXPECT_EQ("Change your profile", tip(IDC_PROFILE_BUTTON));
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  ASSERT_GE(version.dwMajorVersion, 6u);
  EXPECT_EQ("", tip(IDC_VOLUME_SLIDER));
}

TEST_F(MainWindowTest, HotKeysAreRegisteredOnlyWhileTheMasterSwitchIsOn) {
  // A hot key another window holds cannot be registered again.
  auto isTaken = [](UINT nModifiers, UINT nKey) {
    if (!RegisterHotKey(nullptr, 0x7000, nModifiers, nKey)) return true;
    UnregisterHotKey(nullptr, 0x7000);
    return false;
  };
  // The defaults: F12 for the clipboard, the others off.
  EXPECT_TRUE(isTaken(0, VK_F12));
  EXPECT_FALSE(isTaken(MOD_CONTROL | MOD_SHIFT, 'D'));
  m_pWindow->Settings().m_HotKeys[eHotKeyDial].Enabled = true;
  m_pWindow->RegisterHotKeys();
  EXPECT_TRUE(isTaken(MOD_CONTROL | MOD_SHIFT, 'D'));
  m_pWindow->Settings().m_bHotKeysEnabled = false;
  m_pWindow->RegisterHotKeys();
  EXPECT_FALSE(isTaken(0, VK_F12));
  EXPECT_FALSE(isTaken(MOD_CONTROL | MOD_SHIFT, 'D'));
}

TEST_F(MainWindowTest, ASecondStartsNumberIsDialledFromTheDialBoxAndCleared) {
  const CString strKey = "SOFTWARE\\" + GetBrandCompanyName() + "\\" + GetBrandProductName();
  ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, strKey, "TempNumber", "callto://+442079460958"));
  // Without a kernel the call cannot start: the window says so in a box,
  // which this script closes.
  HWND hBox = nullptr;
  testkit::CUiScript script;
  script.Then([&] {
    hBox = FindWindowA("#32770", PHONARO_PRODUCT_NAME);
    if (hBox) PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    return hBox != nullptr;
  });
  script.Start();
  m_pWindow->SendMessage(RegisterWindowMessageA("phonaro protocol"));
  EXPECT_TRUE(script.Finished()) << "no report of the call that did not start";
  EXPECT_EQ(m_pWindow->GetDialText(), "+442079460958");
  EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, strKey, "TempNumber", "missing"), "");
}

// At the logon the window shows the credit elements its skin gives (the
// web configuration allows all three by default); the credit is written in
// the locale's currency form with the account's currency; the built-in
// skin has no banner to send anywhere.
TEST_F(MainWindowTest, TheLogonShowsTheAccountsElementsAndTheCreditIsInTheAccountsCurrency) {
  CPhonaroDlg& window = *m_pWindow;
  ASSERT_NE(nullptr, window.CallParts());
  CMainWndCallParts& parts = *window.CallParts();
  auto shown = [&window](int nId) {
    return (::GetWindowLongA(::GetDlgItem(window.m_hWnd, nId), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  // Before any logon the window is offline and the elements are hidden
  // with the skin's controls; so are they when it goes offline, and coming
  // back they stay hidden until the logon shows them.
  ASSERT_FALSE(window.IsOnline());
  for (int nId : {IDC_CREDITS_TEXT, IDC_FREEDAYS_TEXT, IDC_BUYCREDIT_BUTTON}) EXPECT_FALSE(shown(nId)) << nId;
  window.LeaveOfflineMode();
  window.EnterOfflineMode();
  window.LeaveOfflineMode();
  for (int nId : {IDC_CREDITS_TEXT, IDC_FREEDAYS_TEXT, IDC_BUYCREDIT_BUTTON}) EXPECT_FALSE(shown(nId)) << nId;
  parts.ShowAccountElements();
  for (int nId : {IDC_CREDITS_TEXT, IDC_FREEDAYS_TEXT, IDC_BUYCREDIT_BUTTON}) EXPECT_TRUE(shown(nId)) << nId;
  EXPECT_TRUE(parts.IsCreditsElementVisible());

  parts.SetAccountCurrency("EUR");
  const CString strEuro = parts.FormatCurrencyAmount("", "1234.50");
  EXPECT_NE(-1, strEuro.Find('\x80')) << strEuro.GetString();
  EXPECT_NE(-1, strEuro.Find("234")) << strEuro.GetString();
  const CString strDollar = parts.FormatCurrencyAmount("USD", "-5.00");
  EXPECT_NE(-1, strDollar.Find('$')) << strDollar.GetString();
  EXPECT_EQ(-1, strDollar.Find('\x80')) << strDollar.GetString();
  EXPECT_EQ("not a number", parts.FormatCurrencyAmount("USD", "not a number"));
  parts.SetAccountCurrency("");

  EXPECT_EQ(GetClientUrl(), parts.GetClientUrl());
  EXPECT_FALSE(parts.NavigateBanner(GetClientUrl() + "/banner/banner.aspx?username=anna"));
}

TEST_F(MainWindowTest, TheExitRunsItsStepsToTheEndOfTheWindow) {
  CPhonaroDlg& window = *m_pWindow;
  HWND hWnd = window.m_hWnd;
  // The program's socket engine runs from the window's start: the tests'
  // connections can listen through it.
  CZelAsyncSocket* pSocket = window.Diagnostics().SocketEngine();
  ASSERT_NE(nullptr, pSocket);
  TConnectionHandle hListen = 0;
  const uint32_t nLoopback = htonl(INADDR_LOOPBACK);
  uint16_t nPort = 0;
  int32_t nError = 0, nSysError = 0;
  EXPECT_TRUE(pSocket->Listen(0, nullptr, 0, &hListen, 0, &nLoopback, &nPort, &nError, &nSysError)) << nError;
  EXPECT_NE(0, nPort);
  ASSERT_TRUE(window.ExitApplication(6, "Client restart request by user", false));
  EXPECT_EQ(m_system.counters, std::vector<std::string>{"AutoStops"});
  EXPECT_EQ(m_system.watchdogs, std::vector<uint32_t>{15000});
  // A second request while the exit runs is ignored.
  EXPECT_FALSE(window.ExitApplication(8, "The user exited the client", false));
  // Without a kernel the logoff wait ends at the first tick of its timer.
  EXPECT_TRUE(testkit::PumpUntil([&] { return !::IsWindow(hWnd); }));
  EXPECT_EQ(window.GetExitSequence().GetExitStep(), 7);
  // The engine stopped with the kernel's step.
  EXPECT_FALSE(pSocket->Listen(0, nullptr, 0, &hListen, 0, &nLoopback, &nPort, &nError, &nSysError));
  // The window's place was saved on the way.
  uint32_t nValue = 0;
  EXPECT_TRUE(m_profile.ReadNumber("WindowPositions", "MainWindowWidth", nValue));
}

// The visible page's control of the options sheet.
HWND FindVisiblePageControl(HWND hSheet, int nId) {
  for (HWND hChild : testkit::ChildWindows(hSheet)) {
    if (GetDlgCtrlID(hChild) == nId && IsWindowVisible(GetParent(hChild))) return hChild;
  }
  return nullptr;
}

TEST_F(MainWindowTest, TheOptionsSheetEditsTheSettingsOnOkAndLeavesThemOnCancel) {
  App().WriteProfileInt("Settings", "LastOptionPage", 0);
  TMainSettings& settings = m_pWindow->Settings();
  settings.m_nAwayMinutes = 5;
  settings.m_nNotAvailableMinutes = 25;
  for (const bool bOk : {false, true}) {
    SCOPED_TRACE(bOk ? "OK" : "Cancel");
    HWND hSheet = nullptr;
    testkit::CUiScript script;
    script.Then(OptionsSheetShows(hSheet))
        .Then([&] {
          HWND hAway = FindVisiblePageControl(hSheet, 1019);
          if (!hAway) return false;
          SetWindowTextA(hAway, "17");
          return true;
        })
        .Then([&] {
          PostMessageA(hSheet, WM_COMMAND, bOk ? IDOK : IDCANCEL, 0);
          return true;
        });
    RunOptionsSheet(script);
    ASSERT_TRUE(script.Finished()) << "step " << script.FailedStep();
    EXPECT_EQ(settings.m_nAwayMinutes, bOk ? 17 : 5);
    EXPECT_EQ(settings.m_nNotAvailableMinutes, 25);
  }
  // OK saved the profile.
  uint32_t nValue = 0;
  EXPECT_TRUE(m_profile.ReadNumber("General", "AwayMinutes", nValue));
  EXPECT_EQ(nValue, 17u);
}

// The call settings page edits the account's own profile, the one the
// server sent at the logon.
TEST_F(MainWindowTest, TheCallSettingsPageShowsTheAccountsOwnProfile) {
  // Row 7 is the call settings page; its area code field is 1429, the
  // forwarding's destination 1374.
  App().WriteProfileInt("Settings", "LastOptionPage", 7);
  ASSERT_NE(nullptr, m_pWindow->CallParts());
  CContact& own = m_pWindow->CallParts()->Account().ownProfile;
  own.m_strAreaCode = "20";
  own.m_astrForwardNumbers[0] = "+31612345678";
  std::string strAreaCode, strForward;
  HWND hSheet = nullptr;
  testkit::CUiScript script;
  script.Then(OptionsSheetShows(hSheet))
      .Then([&] {
        HWND hAreaCode = FindVisiblePageControl(hSheet, 1429);
        if (!hAreaCode) return false;
        char szText[64] = {};
        GetWindowTextA(hAreaCode, szText, sizeof szText);
        strAreaCode = szText;
        GetWindowTextA(FindVisiblePageControl(hSheet, 1374), szText, sizeof szText);
        strForward = szText;
        PostMessageA(hSheet, WM_COMMAND, IDCANCEL, 0);
        return true;
      });
  RunOptionsSheet(script);
  own = CContact();
  ASSERT_TRUE(script.Finished()) << "step " << script.FailedStep();
  EXPECT_EQ("20", strAreaCode);
  EXPECT_EQ("+31612345678", strForward);
}

TEST_F(MainWindowTest, ThePrivacyPageOffersClearingOnlyTheAccountsOwnChatHistories) {
  // Row 1 is the privacy page.
  App().WriteProfileInt("Settings", "LastOptionPage", 1);
  TMainSettings& settings = m_pWindow->Settings();
  settings.m_strUserName = "privacyuser";
  CString strData;
  ASSERT_TRUE(GetKernelDataFolder(strData));
  const std::string strFolder = std::string(strData.GetString()) + "\\privacyuser";
  CreateDirectoryA(strFolder.c_str(), nullptr);
  const std::string strHistory = strFolder + "\\ChatHistory_bob.xml";
  DeleteFileA(strHistory.c_str());
  for (const bool bHistory : {false, true}) {
    SCOPED_TRACE(bHistory ? "a history kept" : "no history");
    if (bHistory) std::ofstream(strHistory) << "<history/>";
    bool bEnabled = !bHistory;
    testkit::CUiScript script;
    script.Then([&] {
      HWND hSheet = testkit::FindOwnWindow("Options");
      HWND hClear = hSheet ? FindVisiblePageControl(hSheet, 1172) : nullptr;
      if (!hClear) return false;
      bEnabled = IsWindowEnabled(hClear) != FALSE;
      PostMessageA(hSheet, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    RunOptionsSheet(script);
    ASSERT_TRUE(script.Finished()) << "step " << script.FailedStep();
    EXPECT_EQ(bEnabled, bHistory);
  }
  DeleteFileA(strHistory.c_str());
}

TEST_F(MainWindowTest, TheOutlookCommandOpensItsWizardAndAFailedReadIsReportedOverIt) {
  m_pWindow->SendMessage(WM_COMMAND, ID_IMPORT_OUTLOOK);
  testkit::PumpPending();
  const HWND hWizard = testkit::FindOwnWindow("Outlook contacts import");
  ASSERT_NE(hWizard, nullptr);
  EXPECT_TRUE(IsWindowVisible(hWizard));

  // The reader found no mail program: the wizard stays, the user is told.
  std::string shown;
  testkit::CUiScript script;
  script.Then([&] {
    // The message box: a dialog of this thread besides the window and the wizard.
    return ReadAndCloseMessageBox({m_pWindow->m_hWnd, hWizard}, shown);
  });
  script.Start();
  m_pWindow->SendMessage(MainWindowMessages::kOutlookContacts, 0, 0);
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(shown, "Outlook is currently not running, please first start outlook before use this option.");
  EXPECT_TRUE(IsWindowVisible(hWizard));
}

// A changed web configuration puts the import commands back into Tools,
// each after Send Contacts... and the sources before it, and the
// verification item into Help; a second change adds nothing twice. With
// the defaults nothing is asked (the other two wait for their first time).
TEST_F(MainWindowTest, AChangedWebConfigurationPutsTheImportCommandsBackInOrder) {
  HMENU hMenu = ::GetMenu(m_pWindow->m_hWnd);
  HMENU hTools = GetSubMenu(hMenu, 2);
  HMENU hHelp = GetSubMenu(hMenu, 3);
  ASSERT_TRUE(hTools && hHelp);
  const int nToolsItems = GetMenuItemCount(hTools);
  auto commandsAt = [](HMENU hPopup, int nFirst, int nCount) {
    std::vector<UINT> ids;
    for (int i = nFirst; i < nFirst + nCount; ++i) ids.push_back(GetMenuItemID(hPopup, i));
    return ids;
  };
  for (int nChange = 0; nChange < 2; ++nChange) {
    m_pWindow->SendMessage(MainWindowMessages::kWebConfigChanged, 0, 0);
    EXPECT_EQ((std::vector<UINT>{ID_SEND_CONTACTS, ID_IMPORT_MSN, ID_IMPORT_SKYPE, ID_IMPORT_OUTLOOK}),
              commandsAt(hTools, 2, 4));
    EXPECT_EQ(nToolsItems + 3, GetMenuItemCount(hTools));
    // Report a problem... is not in this build: it follows Forgot Password....
    EXPECT_EQ((std::vector<UINT>{ID_FORGOT_PASSWORD, ID_VERIFICATION_CODE}), commandsAt(hHelp, 3, 2));
  }
  char szText[64] = "";
  GetMenuStringA(hTools, ID_IMPORT_SKYPE, szText, sizeof szText, MF_BYCOMMAND);
  EXPECT_STREQ("Import Skype Contacts...", szText);
}

// Tools > Send Contacts needs a connection: logged off, its item is greyed
// and the command only says so.
TEST_F(MainWindowTest, SendContactsFromTheToolsMenuNeedsALogon) {
  HMENU hMenu = ::GetMenu(m_pWindow->m_hWnd);
  HMENU hTools = nullptr;
  for (int i = 0; i < GetMenuItemCount(hMenu) && !hTools; ++i)
    if (GetMenuState(GetSubMenu(hMenu, i), ID_SEND_CONTACTS, MF_BYCOMMAND) != UINT(-1)) hTools = GetSubMenu(hMenu, i);
  ASSERT_NE(hTools, nullptr);
  m_pWindow->SendMessage(WM_INITMENUPOPUP, WPARAM(hTools), 0);
  EXPECT_NE(0u, GetMenuState(hTools, ID_SEND_CONTACTS, MF_BYCOMMAND) & MF_GRAYED);

  std::string shown;
  testkit::CUiScript script;
  script.Then([&] { return ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown); });
  script.Start();
  m_pWindow->SendMessage(WM_COMMAND, ID_SEND_CONTACTS);
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(shown, "The client is not logged on");
}

TEST_F(MainWindowTest, ContactFileCommandsAreOfferedAndAFailedFileIsReportedByName) {
  for (const UINT nCommand : {ID_BACKUP_CONTACTS, ID_RESTORE_CONTACTS})
    EXPECT_NE(GetMenuState(::GetMenu(m_pWindow->m_hWnd), nCommand, MF_BYCOMMAND), UINT(-1)) << nCommand;

  // A file that cannot be read or written is reported with the worker's
  // text; the text is the window's to free.
  for (const WPARAM nCode : {WPARAM(eFileOpenFailed), WPARAM(eFileCreateFailed)}) {
    std::string shown, caption;
    testkit::CUiScript script;
    script.Then([&] { return ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown, &caption); });
    script.Start();
    m_pWindow->SendMessage(MainWindowMessages::kContactFile, nCode,
                           LPARAM(new CString("Failed opening file, error:File corrupt")));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(shown, "Failed opening file, error:File corrupt");
    EXPECT_EQ(caption, "File open error");
  }

  // The worker's own list of found addresses is read, not freed. An empty
  // one opens no wizard; otherwise the contact-file wizard takes the
  // addresses to search them, which here, with no logon, it tells the user
  // it cannot.
  CStringArray addresses;
  m_pWindow->SendMessage(MainWindowMessages::kContactFile, eFileEmailsFound, LPARAM(&addresses));
  addresses.Add("ann@example.org");
  std::string shown;
  testkit::CUiScript script;
  script.Then([&] { return ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown); });
  script.Start();
  m_pWindow->SendMessage(MainWindowMessages::kContactFile, eFileEmailsFound, LPARAM(&addresses));
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(shown, "You are not logged on, please (re)logon.");
  EXPECT_EQ(addresses.GetSize(), 1);
}

// The server's answer to an add-contact request is told to the user: the
// added user by name, a refusal by its reason, an unknown result by its
// code, and a request that timed out; the reply is the window's to free.
TEST_F(MainWindowTest, AddContactAnswersAreToldToTheUser) {
  const struct {
    WPARAM wParam;
    uint32_t nResult;
    const char* pszShown;
  } kCases[] = {
      {MAKEWPARAM(0, 7), 1, "User bob was successfully added to your contactlist."},
      {MAKEWPARAM(0, 7), 3, "This username could not be found."},
      {MAKEWPARAM(0, 7), 9, "Unable to add contact due to an unknown reason [code:9]"},
      {MAKEWPARAM(1, 7), 0, "Unable to add contact"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszShown);
    auto* pReply = new CVoipSignalingMessageV2;
    pReply->m_ieResultV1.nCode = c.nResult;
    pReply->m_ieUsernameV1.strText = "bob";
    std::string shown;
    testkit::CUiScript script;
    script.Then([&] { return ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown); });
    script.Start();
    m_pWindow->SendMessage(MainWindowMessages::kAddContactResult, c.wParam, LPARAM(pReply));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(shown, c.pszShown);
  }
}

TEST_F(MainWindowTest, TheHelpMenusAudioWizardOpensOnTheWindowsDevicesAndClosingItKeepsThem) {
  TMainSettings& settings = m_pWindow->Settings();
  settings.m_strInputDevice = "Mic";
  settings.m_strOutputDevice = "Speaker";
  settings.m_strRingDevice = "Ring";
  EXPECT_NE(GetMenuState(::GetMenu(m_pWindow->m_hWnd), ID_START_AUDIO_WIZARD, MF_BYCOMMAND), UINT(-1));
  testkit::CUiScript script;
  script.Then([&] {
    HWND hWizard = testkit::FindOwnWindow("Audio Wizard");
    if (!hWizard) return false;
    PostMessageA(hWizard, WM_CLOSE, 0, 0);
    return true;
  });
  script.Start();
  // A wizard the script missed is closed, so a fault fails the test instead of hanging it.
  const UINT_PTR nWatchdog = SetTimer(nullptr, 0, 90000, CloseAudioWizard);
  m_pWindow->SendMessage(WM_COMMAND, ID_START_AUDIO_WIZARD);
  KillTimer(nullptr, nWatchdog);
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(settings.m_strInputDevice, "Mic");
  EXPECT_EQ(settings.m_strOutputDevice, "Speaker");
  EXPECT_EQ(settings.m_strRingDevice, "Ring");
}

// The user's update check: the request goes out in the user's mode while
// the busy box shows; its answer closes the box and says there is nothing
// new, tells the server's error, or starts the live update. The request's
// thread is then let go, so the next check starts a new one.
// Started again for a live update, the window logs on to nothing and runs
// the update in the mode the switch gives; a switch without a number runs
// none.
TEST_F(MainWindowTest, TheLiveUpdateSwitchRunsTheUpdateInsteadOfALogon) {
  for (const auto& [strValue, expected] :
       std::vector<std::pair<std::string, std::vector<unsigned>>>{{"3", {3}}, {"", {}}, {"x", {}}}) {
    SCOPED_TRACE(strValue);
    m_pWindow.reset();
    m_system.switchValues["DoLiveUpdate"] = strValue;
    m_shell.liveUpdateModes.clear();
    m_logonDialog.pages.clear();
    m_pWindow = std::make_unique<CPhonaroDlg>(m_services);
    ASSERT_TRUE(m_pWindow->CreateMainWindow());
    testkit::PumpPending();
    EXPECT_EQ(m_shell.liveUpdateModes, expected);
    EXPECT_TRUE(m_logonDialog.pages.empty());
  }
}

TEST_F(MainWindowTest, TheUsersUpdateCheckShowsTheAnswerOrStartsTheLiveUpdate) {
  struct TCase {
    int32_t nCode;
    const char* pszError;
    const char* pszMessage;  // the message box's text; null: none, a live update
  } const cases[] = {
      {IShellPort::kVersionAnswerSucceeded, "", "No updates available"},
      {0, "The server did not answer", "Error connecting to the versionserver\r\nError: The server did not answer"},
      {IShellPort::kVersionAnswerSucceeded | IShellPort::kVersionAnswerNewer, "", nullptr},
      {IShellPort::kVersionAnswerNewer, "refused", "Error connecting to the versionserver\r\nError: refused"},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(i);
    m_shell.nAnswerCode = c.nCode;
    m_shell.strAnswerText = c.pszError;
    m_shell.liveUpdateModes.clear();
    std::string shown;
    testkit::CUiScript script;
    if (c.pszMessage) {
      script.Then([&shown, this] { return CloseMessageBoxOver(m_pWindow->m_hWnd, shown); });
      script.Start();
    }
    m_pWindow->SendMessage(WM_COMMAND, ID_CHECK_FOR_UPDATE);
    testkit::PumpPending();
    EXPECT_EQ(m_shell.requestModes.size(), i + 1);
    EXPECT_EQ(m_shell.requestModes.back(), IShellPort::kUpdateModeUser);
    if (c.pszMessage) {
      EXPECT_FALSE(script.TimedOut());
      EXPECT_EQ(shown, c.pszMessage);
      EXPECT_TRUE(m_shell.liveUpdateModes.empty());
    } else {
      EXPECT_EQ(m_shell.liveUpdateModes, std::vector<unsigned>{IShellPort::kUpdateModeUser});
    }
  }
}

// The Select Language popup of the window menu and its items' texts.
HMENU LanguagePopup(HWND hWnd) {
  HMENU hTools = GetSubMenu(GetMenu(hWnd), 2);
  for (int i = 0; hTools && i < GetMenuItemCount(hTools); ++i)
    if (HMENU hPopup = GetSubMenu(hTools, i); hPopup && GetMenuItemID(hPopup, 0) == ID_LANGUAGE_ENGLISH) return hPopup;
  return nullptr;
}

std::vector<std::string> MenuTexts(HMENU hMenu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
    char szText[128] = {};
    GetMenuStringA(hMenu, UINT(i), szText, sizeof(szText), MF_BYPOSITION);
    texts.push_back(szText);
  }
  return texts;
}

// Which of the popup's items carry a mark after the window's menu update.
std::vector<UINT> CheckedItems(CWnd& window, HMENU hPopup) {
  window.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), 0);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(hPopup); ++i)
    if (GetMenuState(hPopup, UINT(i), MF_BYPOSITION) & MF_CHECKED) ids.push_back(GetMenuItemID(hPopup, i));
  return ids;
}

std::string ToolsTitle(HWND hWnd) {
  char szText[64] = {};
  GetMenuStringA(GetMenu(hWnd), 2, szText, sizeof(szText), MF_BYPOSITION);
  return szText;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The language menu lists the program folder's language files; choosing
// one shows the window in it, choosing English shows the English texts
// again, and the choice is saved. A custom file joins the list, one that
// cannot be read is refused with a message. The open windows that keep
// their own texts, the language editor among them, follow every change.
TEST_F(MainWindowTest, TheLanguageMenuSwitchesTheWindowsTextsAndBack) {
  char szTemp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, szTemp);
  const std::string folder = std::string(szTemp) + "phonaro-languages\\";
  const std::string elsewhere = std::string(szTemp) + "phonaro-custom-language.lang";
  CreateDirectoryA(folder.c_str(), nullptr);
  WriteFile(folder + "German.lang",
            "FILEVERSION=2\r\nLANGUAGE=Deutsch\r\nLANGVERSION=3\r\n"
            "ORIGINAL=&Tools\r\nTRANSLATION=&Extras\r\nORIGINAL=English\r\nTRANSLATION=Englisch\r\n");
  WriteFile(folder + "Broken.lang", "FILEVERSION=2\r\nLANGUAGE=Kaputt\r\n");
  WriteFile(elsewhere, "FILEVERSION=2\r\nLANGUAGE=Eigen\r\nLANGVERSION=1\r\nORIGINAL=&Tools\r\nTRANSLATION=&Werkzeug\r\n");
  m_host.strProgramFolder = folder.c_str();
  // The list is read as the window opens.
  m_pWindow.reset();
  m_pWindow = std::make_unique<CPhonaroDlg>(m_services);
  ASSERT_TRUE(m_pWindow->CreateMainWindow());
  const HWND hWnd = m_pWindow->m_hWnd;
  HMENU hLanguages = LanguagePopup(hWnd);
  ASSERT_TRUE(hLanguages);
  EXPECT_EQ(MenuTexts(hLanguages), (std::vector<std::string>{"English", "Deutsch", "", "Load custom language file..."}));
  EXPECT_EQ(CheckedItems(*m_pWindow, hLanguages), std::vector<UINT>{ID_LANGUAGE_ENGLISH});

  const int nEditorRetranslations = m_shell.nEditorRetranslations;
  m_pWindow->SendMessage(WM_COMMAND, ID_LANGUAGE_ENGLISH + 1);
  EXPECT_EQ(ToolsTitle(hWnd), "&Extras");
  EXPECT_EQ(MenuTexts(hLanguages)[0], "Englisch");
  EXPECT_EQ(CheckedItems(*m_pWindow, hLanguages), std::vector<UINT>{ID_LANGUAGE_ENGLISH + 1});
  CString strSaved;
  EXPECT_TRUE(m_profile.ReadText("Settings", "SelectedLanguageFile", strSaved));
  EXPECT_EQ(std::string(strSaved), folder + "German.lang");
  EXPECT_EQ(m_shell.nEditorRetranslations, nEditorRetranslations + 1);

  m_pWindow->SendMessage(WM_COMMAND, ID_LANGUAGE_ENGLISH);
  EXPECT_EQ(ToolsTitle(hWnd), "&Tools");
  EXPECT_EQ(MenuTexts(hLanguages)[0], "English");
  EXPECT_EQ(CheckedItems(*m_pWindow, hLanguages), std::vector<UINT>{ID_LANGUAGE_ENGLISH});
  EXPECT_TRUE(m_profile.ReadText("Settings", "SelectedLanguageFile", strSaved));
  EXPECT_EQ(std::string(strSaved), "english");

  // A file that cannot be read changes nothing.
  std::string shown;
  testkit::CUiScript script;
  script.Then([&shown, hWnd] { return CloseMessageBoxOver(hWnd, shown); });
  script.Start();
  EXPECT_FALSE(m_pWindow->LoadCustomLanguage((folder + "Missing.lang").c_str()));
  EXPECT_FALSE(script.TimedOut());
  EXPECT_EQ(shown, "Sorry, this language file could not be loaded");
  EXPECT_EQ(MenuTexts(hLanguages).size(), 4u);

  EXPECT_TRUE(m_pWindow->LoadCustomLanguage(elsewhere.c_str()));
  EXPECT_EQ(ToolsTitle(hWnd), "&Werkzeug");
  EXPECT_EQ(MenuTexts(hLanguages), (std::vector<std::string>{"English", "Deutsch", "Custom language file (Eigen)", "",
                                                             "Load custom language file..."}));
  EXPECT_EQ(CheckedItems(*m_pWindow, hLanguages), std::vector<UINT>{ID_LANGUAGE_ENGLISH + 2});
  EXPECT_TRUE(m_profile.ReadText("Settings", "CustomLanguageFile", strSaved));
  EXPECT_EQ(std::string(strSaved), elsewhere);

  // The editor's command opens and closes it, and the menu marks it while
  // it shows; it offers the listed languages.
  m_pWindow->SendMessage(WM_COMMAND, ID_EDIT_LANGUAGE_FILE);
  ASSERT_TRUE(m_shell.pEditorOwner);
  EXPECT_TRUE(m_shell.bEditorShown);
  const HMENU hTools = GetSubMenu(GetMenu(hWnd), 2);
  EXPECT_EQ(CheckedItems(*m_pWindow, hTools), std::vector<UINT>{ID_EDIT_LANGUAGE_FILE});
  const auto languages = m_shell.pEditorOwner->Languages();
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(std::string(languages[0].first), "Deutsch");
  EXPECT_EQ(std::string(languages[1].second), elsewhere);
  m_pWindow->SendMessage(WM_COMMAND, ID_EDIT_LANGUAGE_FILE);
  EXPECT_TRUE(CheckedItems(*m_pWindow, hTools).empty());

  m_pWindow->SendMessage(WM_COMMAND, ID_LANGUAGE_ENGLISH);
  DeleteFileA((folder + "German.lang").c_str());
  DeleteFileA((folder + "Broken.lang").c_str());
  RemoveDirectoryA(folder.c_str());
  DeleteFileA(elsewhere.c_str());
}

// A skin of the user's that keeps the active-calls tab hidden while no
// call is on (autohide) and has a banner: the tab shows for a call and
// goes again, also through going offline and back; the banner is sent to
// the address given (when Wine can make the browser at all).
TEST_F(MainWindowTest, AUsersSkinHidesTheActiveCallsTabWithoutCallsAndSendsItsBanner) {
  std::string text = ReadGolden("../../../../res/skin/skin.xml");
  const size_t nTab = text.find("id=\"show.activecalls\"");
  ASSERT_NE(std::string::npos, nTab);
  const size_t nAutoHide = text.find("autohide=\"false\"", nTab);
  ASSERT_NE(std::string::npos, nAutoHide);
  text.replace(nAutoHide, strlen("autohide=\"false\""), "autohide=\"true\"");
  const size_t nView = text.find('>', text.find("<View id=\"MainView\""));
  ASSERT_NE(std::string::npos, nView);
  text.insert(nView + 1, "\n    <browser id=\"banner\" left=\"10\" top=\"B-130\" width=\"380\" height=\"50\"/>");
  char szTemp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, szTemp);
  const std::string folder = std::string(szTemp) + "phonaro-user-skin";
  CreateDirectoryA(folder.c_str(), nullptr);
  WriteFile(folder + "\\skin.xml", text);
  // The window reads the user's skin as it opens, with the skin switch.
  m_pWindow.reset();
  m_system.switchValues["editskin"] = "";
  m_profile.WriteNumber("Skins", "Version", 2);
  m_profile.WriteText("ActiveSkin", "sSkinSource", folder.c_str());
  m_profile.WriteNumber("ActiveSkin", "iSkinSource", 2);
  m_pWindow = std::make_unique<CPhonaroDlg>(m_services);
  ASSERT_TRUE(m_pWindow->CreateMainWindow());
  testkit::PumpPending();
  m_system.switchValues.erase("editskin");
  CPhonaroDlg& window = *m_pWindow;
  ASSERT_EQ(int(CSkinDialog::eSourceFolder), window.GetSourceKind());
  CMainWndCallParts& parts = *window.CallParts();

  const HWND hTab = ::GetDlgItem(window.m_hWnd, IDC_SHOW_ACTIVECALLS);
  auto shown = [hTab] { return (::GetWindowLongA(hTab, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(parts.IsActiveCallsTabAutoHidden());
  window.LeaveOfflineMode();
  EXPECT_FALSE(shown());
  parts.ShowActiveCallsTab(true);
  EXPECT_TRUE(shown());
  window.EnterOfflineMode();
  window.LeaveOfflineMode();
  EXPECT_TRUE(shown()) << "with a call on, the tab comes back with the skin's controls";
  parts.ShowActiveCallsTab(false);
  EXPECT_FALSE(shown());
  window.EnterOfflineMode();
  window.LeaveOfflineMode();
  EXPECT_FALSE(shown());

  const CString strUrl = GetClientUrl() + "/banner/banner.aspx?username=anna&language=25966";
  CSkinDialog::TSkinElement* pRecord = nullptr;
  if (window.FindSkinElement("banner", pRecord) && pRecord && pRecord->pWnd) {
    EXPECT_TRUE(parts.NavigateBanner(strUrl));
    EXPECT_EQ(strUrl, static_cast<CSkinBrowser*>(pRecord->pWnd)->GetAddress());
  } else {
    EXPECT_FALSE(parts.NavigateBanner(strUrl));
  }
  testkit::PumpPending();
}

TEST(TaskbarPopupTest, PopupsShownTogetherStackAndAFreedSlotIsTakenAgain) {
  CTaskbarWnd first, second, third;
  ASSERT_TRUE(first.Create(nullptr));
  ASSERT_TRUE(second.Create(nullptr));
  ASSERT_TRUE(third.Create(nullptr));
  first.DisableAutoClose();
  second.DisableAutoClose();
  first.ShowText("Missed call from <b>Anna</b>");
  second.ShowMessage("Message from Ben", "See you at <a href=\"https://example.org\">the station</a>");
  EXPECT_EQ(first.GetSlot(), 0);
  EXPECT_EQ(second.GetSlot(), 1);
  // Both slide up to their places, one popup height apart.
  const int nHeight = first.GetPath().rcEnd.nBottom - first.GetPath().rcEnd.nTop;
  EXPECT_EQ(second.GetPath().rcEnd.nTop, first.GetPath().rcEnd.nTop - nHeight);
  auto arrived = [](CTaskbarWnd& popup) {
    CRect rc;
    popup.GetWindowRect(&rc);
    return rc.top == popup.GetPath().rcEnd.nTop;
  };
  EXPECT_TRUE(testkit::PumpUntil([&] { return arrived(first) && arrived(second); }));
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(GetDesktopWindow(), "mainwnd", "popups", error)) << error;
  // Without auto-close they stay; hiding one frees its slot for the next.
  EXPECT_FALSE(first.HidePopup());
  EXPECT_FALSE(first.IsWindowVisible());
  third.ShowText("An error");
  EXPECT_EQ(third.GetSlot(), 0);
  second.HidePopup();
  third.HidePopup();
}

}  // namespace
