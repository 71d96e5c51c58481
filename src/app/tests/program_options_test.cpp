// phonaro.exe logged on to the loopback operator: the options that belong
// to the logged-on user (the proxy's log-on and the size of the most-used
// list) are kept under that user's key, the proxy password enciphered, and
// the options sheet shows them again when it next opens; the connection
// page tells how the program is linked, and a hot key pressed into the
// hot keys page is the one the program holds after OK; "start with Windows"
// and the callto: link reach the registry and leave it when switched off; a
// fixed local port is the program's from its start, and a port changed in
// the sheet is taken with a new logon.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/identity.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

using programtest::CProgramUnderTest;
using programtest::WindowText;

constexpr WPARAM kOptionsCommand = 32774;
// The connection page's proxy log-on and the advanced page's list size.
constexpr int kProxyAuthenticationCheck = 1206;
constexpr int kProxyUserEdit = 1101;
constexpr int kProxyPasswordEdit = 1102;
constexpr int kMostUsedSizeEdit = 1542;
// The connection page's fixed local port.
constexpr int kOwnPortCheck = 1048;
constexpr int kOwnPortEdit = 1019;
// The advanced page's "start with Windows" and callto: link.
constexpr int kStartWithWindowsCheck = 1108;
constexpr int kCalltoCheck = 1073;
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string UserKey(const char* pszSection) { return programtest::UserSettingsKey("demo", pszSection); }

// The sheet's page that holds all these controls (the pages reuse ids).
HWND FindPage(HWND hSheet, std::vector<int> ids) {
  for (HWND hChild = GetWindow(hSheet, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    bool bAll = true;
    for (int nId : ids) bAll = bAll && GetDlgItem(hChild, nId);
    if (bAll) return hChild;
  }
  return nullptr;
}

// The controls this test sets, each on its own page.
struct TUserControls {
  explicit TUserControls(HWND hSheet) {
    const HWND hConnection = FindPage(hSheet, {kProxyAuthenticationCheck, kProxyUserEdit, kProxyPasswordEdit});
    const HWND hAdvanced = FindPage(hSheet, {kMostUsedSizeEdit});
    if (!hConnection || !hAdvanced) return;
    hCheck = GetDlgItem(hConnection, kProxyAuthenticationCheck);
    hUser = GetDlgItem(hConnection, kProxyUserEdit);
    hPassword = GetDlgItem(hConnection, kProxyPasswordEdit);
    hSize = GetDlgItem(hAdvanced, kMostUsedSizeEdit);
  }
  bool Found() const { return hCheck && hUser && hPassword && hSize; }

  HWND hCheck = nullptr, hUser = nullptr, hPassword = nullptr, hSize = nullptr;
};

class ProgramOptions : public ::testing::Test {
 protected:
  void SetUp() override { ForgetValues(); }
  void TearDown() override { ForgetValues(); }

  // The user's values and the hot keys go back to their defaults; the
  // program does not start with Windows (as every test's program).
  static void ForgetValues() {
    for (const char* pszName : {"ProxyAuthentication", "ProxyUsername", "ProxyPassword"})
      RegDeleteKeyValueA(HKEY_CURRENT_USER, UserKey("Connection").c_str(), pszName);
    RegDeleteKeyValueA(HKEY_CURRENT_USER, UserKey("Advanced").c_str(), "MaxMostUsedContactListItems");
    RegDeleteTreeA(HKEY_CURRENT_USER, programtest::SettingsKey("Hotkeys").c_str());
    for (const char* pszName : {"UsePortSetting", "UseOwnerPort"})
      RegDeleteKeyValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Connection").c_str(), pszName);
    SetAdvanced("StartupOnWindows", 0);
    RegDeleteKeyValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Advanced").c_str(), "OtherAssociate");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, GetBrandProductName());
  }

  static void SetAdvanced(const char* pszName, DWORD dwValue) { SetNumber("Advanced", pszName, dwValue); }
  static void SetNumber(const char* pszSection, const char* pszName, DWORD dwValue) {
    RegSetKeyValueA(HKEY_CURRENT_USER, programtest::SettingsKey(pszSection).c_str(), pszName, REG_DWORD, &dwValue,
                    sizeof dwValue);
  }

  HWND OpenOptions() {
    if (!PostMessageA(m_program.Window(), WM_COMMAND, kOptionsCommand, 0)) return nullptr;
    return testkit::WaitForProcessWindow(m_program.Process().Handle(), m_program.Process().Id(),
                                         PHONARO_PRODUCT_NAME " - Options", testkit::kDeadlineMs);
  }

  CProgramUnderTest m_program;
};

TEST_F(ProgramOptions, TheProxyLogOnAndTheMostUsedSizeAreKeptForTheUser) {
  std::string strError;
  ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;

  HWND hOptions = OpenOptions();
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  const TUserControls typed(hOptions);
  ASSERT_TRUE(typed.Found());
  EXPECT_EQ("10", WindowText(typed.hSize)) << "the list's default size";
  SendMessageA(typed.hCheck, BM_SETCHECK, BST_CHECKED, 0);
  SetWindowTextA(typed.hUser, "proxyuser");
  SetWindowTextA(typed.hPassword, "proxy secret");
  SetWindowTextA(typed.hSize, "7");
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));

  // Under the user's key once the window has taken the sheet's values; the
  // password not as typed.
  DWORD dwSize = 0, dwLength = sizeof(DWORD);
  ASSERT_TRUE(testkit::WaitUntil([&] {
    dwLength = sizeof(DWORD);
    return RegGetValueA(HKEY_CURRENT_USER, UserKey("Advanced").c_str(), "MaxMostUsedContactListItems",
                        RRF_RT_REG_DWORD, nullptr, &dwSize, &dwLength) == ERROR_SUCCESS;
  })) << "the user's settings were not saved";
  EXPECT_EQ(7u, dwSize);
  DWORD dwAuthentication = 0;
  dwLength = sizeof(DWORD);
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, UserKey("Connection").c_str(), "ProxyAuthentication",
                                        RRF_RT_REG_DWORD, nullptr, &dwAuthentication, &dwLength));
  EXPECT_EQ(1u, dwAuthentication);
  std::vector<char> cipher(256);
  DWORD dwCipher = DWORD(cipher.size());
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, UserKey("Connection").c_str(), "ProxyPassword",
                                        RRF_RT_REG_BINARY, nullptr, cipher.data(), &dwCipher));
  cipher.resize(dwCipher);
  EXPECT_GT(dwCipher, 0u);
  EXPECT_EQ(std::string::npos, std::string(cipher.begin(), cipher.end()).find("secret"));

  // The next opening reads them back, the password deciphered.
  hOptions = OpenOptions();
  ASSERT_NE(nullptr, hOptions) << "no options dialog the second time";
  const TUserControls shown(hOptions);
  ASSERT_TRUE(shown.Found());
  EXPECT_EQ(BST_CHECKED, SendMessageA(shown.hCheck, BM_GETCHECK, 0, 0));
  EXPECT_EQ("proxyuser", WindowText(shown.hUser));
  EXPECT_EQ("proxy secret", WindowText(shown.hPassword));
  EXPECT_EQ("7", WindowText(shown.hSize));
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDCANCEL, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));
}

// A text value of the registry; "<none>" when it is missing.
std::string RegistryText(HKEY hRoot, const char* pszKey, const char* pszName) {
  char szValue[1024] = {};
  DWORD dwSize = sizeof szValue;
  if (RegGetValueA(hRoot, pszKey, pszName, RRF_RT_REG_SZ, nullptr, szValue, &dwSize) != ERROR_SUCCESS)
    return "<none>";
  return szValue;
}

TEST_F(ProgramOptions, StartWithWindowsAndTheCalltoLinkReachTheRegistryAndLeaveItWhenSwitchedOff) {
  SetAdvanced("StartupOnWindows", 1);
  SetAdvanced("OtherAssociate", 1);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "callto");
  std::string strError;
  ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;

  const std::string strProgram = "\"" + testkit::ModuleDirectory() + "phonaro.exe\"";
  auto runValue = [] { return RegistryText(HKEY_CURRENT_USER, kRunKey, GetBrandProductName()); };
  auto calltoCommand = [] { return RegistryText(HKEY_CLASSES_ROOT, "callto\\Shell\\open\\command", nullptr); };
  EXPECT_EQ(0, lstrcmpiA((strProgram + " -nosplash -minimized").c_str(), runValue().c_str())) << runValue();
  EXPECT_EQ(0, lstrcmpiA((strProgram + " -callto:\"%1\"").c_str(), calltoCommand().c_str())) << calltoCommand();

  const HWND hOptions = OpenOptions();
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  const HWND hAdvanced = FindPage(hOptions, {kStartWithWindowsCheck, kCalltoCheck});
  ASSERT_NE(nullptr, hAdvanced);
  for (int nId : {kStartWithWindowsCheck, kCalltoCheck}) {
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(hAdvanced, nId, BM_GETCHECK, 0, 0)) << nId;
    SendDlgItemMessageA(hAdvanced, nId, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));

  EXPECT_TRUE(testkit::WaitUntil([&] { return runValue() == "<none>"; })) << runValue();
  EXPECT_TRUE(testkit::WaitUntil([&] { return calltoCommand() == "<none>"; })) << calltoCommand();
  HKEY hCallto = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "callto", 0, KEY_READ, &hCallto));
  if (hCallto) RegCloseKey(hCallto);
}

// A UDP port of the machine that nothing holds now.
uint16_t FreeUdpPort() {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  int nLength = sizeof address;
  uint16_t nPort = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
    nPort = ntohs(address.sin_port);
  closesocket(s);
  return nPort;
}

// Whether another socket holds the UDP port: this one cannot take it.
bool UdpPortTaken(uint16_t nPort) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(nPort);
  const bool bTaken = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                      WSAGetLastError() == WSAEADDRINUSE;
  closesocket(s);
  return bTaken;
}

TEST_F(ProgramOptions, AFixedLocalPortIsTheProgramsFromItsStartAndAfterTheSheetChangesIt) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  const uint16_t nPort = FreeUdpPort();
  ASSERT_NE(0, nPort);
  SetNumber("Connection", "UsePortSetting", 1);
  SetNumber("Connection", "UseOwnerPort", nPort);
  std::string strError;
  ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;
  EXPECT_TRUE(UdpPortTaken(nPort)) << "the program does not hold its fixed port " << nPort;

  uint16_t nNewPort = FreeUdpPort();
  while (nNewPort == nPort) nNewPort = FreeUdpPort();
  const HWND hOptions = OpenOptions();
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  const HWND hConnection = FindPage(hOptions, {kOwnPortCheck, kOwnPortEdit, kProxyAuthenticationCheck});
  ASSERT_NE(nullptr, hConnection);
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(hConnection, kOwnPortCheck, BM_GETCHECK, 0, 0));
  SetDlgItemTextA(hConnection, kOwnPortEdit, std::to_string(nNewPort).c_str());
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));

  // The program logs off and on again, from the new port.
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const auto& log = m_program.Operator().Log();
    return std::count_if(log.begin(), log.end(), [](const std::string& strLine) {
             return strLine.find("logon demo result 1") != std::string::npos;
           }) >= 2;
  })) << "no second logon";
  EXPECT_TRUE(UdpPortTaken(nNewPort)) << "the program does not hold its new port " << nNewPort;
  EXPECT_FALSE(UdpPortTaken(nPort)) << "the program still holds its old port " << nPort;
  WSACleanup();
}

// A thread's work and the desktop it runs on.
struct TDesktopWork {
  HDESK hDesktop;
  const std::function<void()>* pWork;
};

DWORD WINAPI RunDesktopWork(void* pParam) {
  auto* p = static_cast<TDesktopWork*>(pParam);
  SetThreadDesktop(p->hDesktop);
  (*p->pWork)();
  return 0;
}

// Runs the work on a thread of its own on the test's desktop, which ends
// with it: the test's thread itself takes no input state or message queue
// on the program's desktop, whose end would take the test's process with
// it.
void OnDesktopThread(const std::function<void()>& work) {
  TDesktopWork job = {GetThreadDesktop(GetCurrentThreadId()), &work};
  HANDLE hThread = CreateThread(nullptr, 0, RunDesktopWork, &job, 0, nullptr);
  if (!hThread) return;
  WaitForSingleObject(hThread, INFINITE);
  CloseHandle(hThread);
}

// Whether another program of the desktop holds the combination: the test
// cannot take it then.
bool HeldElsewhere(UINT nModifiers, UINT nKey) {
  bool bHeld = false;
  OnDesktopThread([&] {
    constexpr int kTrialId = 0x7A01;
    bHeld = !RegisterHotKey(nullptr, kTrialId, nModifiers, nKey);
    if (!bHeld) UnregisterHotKey(nullptr, kTrialId);
  });
  return bHeld;
}

TEST_F(ProgramOptions, TheConnectionPageTellsTheLinkAndAHotKeyPressedIntoItsPageIsHeld) {
  constexpr int kStatusText = 1594;
  constexpr int kChangeHotkeyButton = 1099;
  constexpr int kHotKeyControl = 1237;
  constexpr UINT kModifiers = MOD_CONTROL | MOD_SHIFT;
  constexpr UINT kKey = 'K';
  ASSERT_FALSE(HeldElsewhere(kModifiers, kKey)) << "the combination is taken before the test";
  std::string strError;
  ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;

  const HWND hOptions = OpenOptions();
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  const HWND hConnection = FindPage(hOptions, {kStatusText, kProxyAuthenticationCheck});
  ASSERT_NE(nullptr, hConnection);
  const std::string strStatus = WindowText(GetDlgItem(hConnection, kStatusText));
  EXPECT_EQ(0u, strStatus.find("You are directly connected to the " PHONARO_PRODUCT_NAME " service using "))
      << strStatus;

  // The hot keys are on and the first row is chosen when the page opens.
  const HWND hHotKeys = FindPage(hOptions, {kChangeHotkeyButton, 1140});
  ASSERT_NE(nullptr, hHotKeys);
  ASSERT_TRUE(PostMessageA(GetDlgItem(hHotKeys, kChangeHotkeyButton), BM_CLICK, 0, 0));
  const HWND hCapture = testkit::WaitForProcessWindow(m_program.Process().Handle(), m_program.Process().Id(),
                                                      "Set hotkey", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hCapture) << "no capture dialog";
  const HWND hControl = GetDlgItem(hCapture, kHotKeyControl);
  const WORD nPressed = MAKEWORD(kKey, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  // The keys go to the focused window; a press that came too early is made
  // again.
  ASSERT_TRUE(testkit::WaitUntil([&] {
    if (WORD(SendMessageA(hControl, HKM_GETHOTKEY, 0, 0)) == nPressed) return true;
    OnDesktopThread([&] {
      SetForegroundWindow(hCapture);
      for (WORD nKey : {WORD(VK_CONTROL), WORD(VK_SHIFT), WORD(kKey)}) testkit::SendKeyboardKey(nKey, true);
      for (WORD nKey : {WORD(kKey), WORD(VK_SHIFT), WORD(VK_CONTROL)}) testkit::SendKeyboardKey(nKey, false);
    });
    Sleep(200);
    return WORD(SendMessageA(hControl, HKM_GETHOTKEY, 0, 0)) == nPressed;
  })) << "the capture dialog never took the keys";
  ASSERT_TRUE(PostMessageA(hCapture, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hCapture); }));
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));

  EXPECT_TRUE(testkit::WaitUntil([&] { return HeldElsewhere(kModifiers, kKey); }))
      << "the program did not register the new hot key";
}

}  // namespace
