// Starts phonaro.exe, finds its main window, keeps a screenshot of it,
// closes it to the notification area and ends the program through the Exit
// command and its question; a start that is not to log on writes its
// progress and, at the exit, the exit's steps to the program's log.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apiclient/api_client_process.h"
#include "base/identity.h"
#include "desktopapi/registry_permission_store.h"
#include "operator/client/operator_process.h"
#include "program_harness.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

using CProcess = programtest::CChildProcess;
using programtest::FindPageWith;

// The main window's title: the product and its version.
const char kTitle[] = PHONARO_PRODUCT_NAME " " PHONARO_PRODUCT_VERSION_TEXT;
// The dial box of the main window.
constexpr int kDialBoxId = 1096;
// The Exit command of the window menu.
constexpr WPARAM kExitCommand = 32772;
// The About command of the window menu.
constexpr WPARAM kAboutCommand = 32784;

// Starts the operator and, on the tests' desktop, the program logging on
// to it as demo.
testing::AssertionResult StartLoggingOnAsDemo(loopoperator::COperatorProcess& server, CProcess& process) {
  if (!testkit::UseVirtualDesktop(programtest::kDesktop, 1024, 768)) return testing::AssertionFailure() << "no desktop";
  std::string error;
  if (!server.Start(loopoperator::TOperatorOptions(), error)) return testing::AssertionFailure() << error;
  const std::string arguments = "-multistart -server:" + server.ServerAddress() +
                                " -port:" + std::to_string(server.UdpPort()) + " -Username:demo -Password:demo";
  if (!process.Start(testkit::ModuleDirectory() + "phonaro.exe", programtest::kDesktop, arguments))
    return testing::AssertionFailure() << "phonaro.exe did not start";
  return testing::AssertionSuccess();
}

// The visible caption-less dialog of the process: the about box.
HWND FindAboutBox(DWORD dwProcessId) {
  return testkit::FindProcessWindow(dwProcessId, [](HWND hWnd) {
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    return strcmp(szClass, "#32770") == 0 && GetWindowTextLengthA(hWnd) == 0 &&
           (GetWindowLongA(hWnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
  });
}

// Without a stored password the logon dialog opens at start, without any
// account the getting-started wizard; these tests go on without logging on.
bool CancelLogonDialog(const CProcess& process) {
  HWND hDialog = nullptr;
  testkit::WaitUntil([&] {
    for (const char* pszTitle : {PHONARO_PRODUCT_NAME " - Logon", "Getting started with " PHONARO_PRODUCT_NAME})
      if ((hDialog = testkit::WaitForProcessWindow(process.Handle(), process.Id(), pszTitle, 0)) != nullptr)
        return true;
    return false;
  });
  if (!hDialog) return false;
  PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
  return testkit::WaitUntil([&] { return !IsWindow(hDialog) || !IsWindowVisible(hDialog); });
}

// The text of a page's control, read without waiting on a busy window.
std::string PageControlText(HWND hPage, int nControlId) {
  char szText[256] = "";
  SendMessageTimeoutA(GetDlgItem(hPage, nControlId), WM_GETTEXT, sizeof(szText), LPARAM(szText), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  return szText;
}

TEST(MainWindow, OpensWithProductTitleHidesOnCloseAndEndsThroughExit) {
  // The program and this test share a virtual desktop, where Wine draws the
  // window's frame and this test's screen reads see what the program shows.
  const char* const pszDesktop = "phonaro-app-test";
  ASSERT_TRUE(testkit::UseVirtualDesktop(pszDesktop, 1024, 768));
  CProcess process;
  const std::string exePath = testkit::ModuleDirectory() + "phonaro.exe";
  ASSERT_TRUE(process.Start(exePath, pszDesktop)) << exePath << " error " << GetLastError();

  HWND hWnd = testkit::WaitForProcessWindow(process.Handle(), process.Id(), kTitle, testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWnd) << "no window titled " << kTitle;
  ASSERT_TRUE(CancelLogonDialog(process));

  // Let the first paint reach the screen before capturing it.
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);

  testkit::TCapturedImage image;
  ASSERT_TRUE(testkit::CaptureWindow(hWnd, image));
  EXPECT_GT(testkit::CountColours(image), 2u) << "the window shows nothing";
  const std::string folder = testkit::ModuleDirectory() + "..\\screenshots";
  ASSERT_TRUE(testkit::CreateDirectories(folder));
  std::string error;
  EXPECT_TRUE(testkit::SavePng(image, folder + "\\main-window.png", error)) << error;

  // The About command shows the about box over the window; a click ends it.
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, kAboutCommand, 0));
  HWND hAbout = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] { return (hAbout = FindAboutBox(process.Id())) != nullptr; })) << "no about box";
  ASSERT_TRUE(PostMessageA(hAbout, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20)));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hAbout) || !IsWindowVisible(hAbout); }));

  // Closing the window only hides it: the program runs on in the
  // notification area.
  ASSERT_TRUE(PostMessageA(hWnd, WM_CLOSE, 0, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hWnd); }));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process.Handle(), 0));

  // Exit asks first; its OK ends the program.
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, kExitCommand, 0));
  HWND hQuestion = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - Exit application",
                                                 testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hQuestion) << "no exit question";
  ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, IDOK, 0));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Handle(), testkit::kDeadlineMs));
  DWORD dwExitCode = 99;
  ASSERT_TRUE(GetExitCodeProcess(process.Handle(), &dwExitCode));
  EXPECT_EQ(0u, dwExitCode);
}

// The application log's lines written since the offset, without their time.
std::vector<std::string> LogLines(const std::string& strPath) {
  std::ifstream log(strPath, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string strLine; std::getline(log, strLine);) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    // "2026-12-15 00:08:31.883 text" or "2026-12-15 00:08:31 text".
    const size_t nText = strLine.find(' ', strLine.find(' ') + 1);
    lines.push_back(nText == std::string::npos ? strLine : strLine.substr(nText + 1));
  }
  return lines;
}

// The texts not found in the lines in their order (each after the one
// before); empty when all are.
std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
  std::string strMissing;
  size_t nNext = 0;
  for (const std::string& strText : texts) {
    size_t nAt = nNext;
    while (nAt < lines.size() && lines[nAt].rfind(strText, 0) != 0) ++nAt;
    if (nAt == lines.size()) {
      strMissing += "\"" + strText + "\" ";
      continue;
    }
    nNext = nAt + 1;
  }
  return strMissing;
}

// With -donotlogon the program does not log on, even with the account on
// its command line: the title stays the product's and its version, and
// the log holds the start's progress lines, then the exit's seven steps;
// the program ends with 0.
TEST(MainWindow, AStartWithoutLogonWritesItsProgressAndTheExitItsSteps) {
  ASSERT_TRUE(testkit::UseVirtualDesktop(programtest::kDesktop, 1024, 768));
  loopoperator::COperatorProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(loopoperator::TOperatorOptions(), error)) << error;
  // The program traces into a folder of this test's own: the trace beside
  // the executable is shared with the programs of window tests running on
  // another display lane at the same time.
  const std::string strTraceFolder = testkit::ModuleDirectory() + "trace-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(strTraceFolder.c_str(), nullptr);
  const std::string strLog = strTraceFolder + "\\phonaro.trc";
  DeleteFileA(strLog.c_str());
  CProcess process;
  const std::string arguments = "-multistart -nosplash -donotlogon -server:" + server.ServerAddress() +
                                " -port:" + std::to_string(server.UdpPort()) + " -Username:demo -Password:demo";
  SetEnvironmentVariableA("ZELTRACEPATH", strTraceFolder.c_str());
  const bool bStarted = process.Start(testkit::ModuleDirectory() + "phonaro.exe", programtest::kDesktop, arguments);
  SetEnvironmentVariableA("ZELTRACEPATH", nullptr);
  ASSERT_TRUE(bStarted);
  const HWND hWnd = testkit::WaitForProcessWindow(process.Handle(), process.Id(), kTitle, testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWnd) << "no window titled " << kTitle;
  // The translation is the start's last logged step before the window shows.
  ASSERT_TRUE(testkit::WaitUntil([&] {
    const std::vector<std::string> lines = LogLines(strLog);
    return MissingInOrder(lines, {"Translating - Done"}).empty();
  }));
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  testkit::TCapturedImage image;
  if (testkit::CaptureWindow(hWnd, image)) {
    EXPECT_TRUE(testkit::SavePng(image, testkit::ModuleDirectory() + "..\\screenshots\\main-window-not-logged-on.png",
                                 error))
        << error;
  }

  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, kExitCommand, 0));
  const HWND hQuestion = testkit::WaitForProcessWindow(process.Handle(), process.Id(),
                                                       PHONARO_PRODUCT_NAME " - Exit application", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hQuestion) << "no exit question";
  ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, IDOK, 0));
  DWORD dwExitCode = 99;
  ASSERT_TRUE(process.WaitForExit(dwExitCode));
  EXPECT_EQ(0u, dwExitCode);

  const std::vector<std::string> lines = LogLines(strLog);
  EXPECT_EQ("", MissingInOrder(lines, {PHONARO_PRODUCT_NAME " " PHONARO_PRODUCT_VERSION_TEXT " starts",
                                       "MUTE: ComputeChange OnInitDialog [counter = 0]",
                                       "Creating child windows - a",
                                       "Creating child windows - b",
                                       "Creating child windows - c",
                                       "Creating child windows - d",
                                       "Creating child windows - e",
                                       "Creating child windows - f",
                                       "Creating child windows - g",
                                       "Changing mixer - Start",
                                       "Changing mixer - Done",
                                       "== ENABELING VOIPAPI ==",
                                       "Initializing Kernel - Start",
                                       "Initializing Kernel - Done",
                                       "Adjusting firewall settings",
                                       "Finished adjusting firewall settings",
                                       "Detect TotalRecorder - Start",
                                       "Detect TotalRecorder - Done",
                                       "Translating - Start",
                                       "Translating - Done",
                                       "ExitApplication step 1",
                                       "ExitApplication step 2",
                                       "ExitApplication step 3",
                                       "ExitApplication step 4",
                                       "ExitApplication step 5",
                                       "ExitApplication step 6",
                                       "ExitApplication step 7",
                                       PHONARO_PRODUCT_NAME " ends"}));
  for (const std::string& strLine : lines) EXPECT_EQ(std::string::npos, strLine.find("Logging on")) << strLine;
  for (const std::string& strLine : server.Log())
    EXPECT_EQ(std::string::npos, strLine.find("logon demo")) << "the operator logged " << strLine;
  DeleteFileA(strLog.c_str());
  RemoveDirectoryA(strTraceFolder.c_str());
}

// With a user name and password the program logs on to the operator and
// the window's title names the user.
TEST(MainWindow, LogsOnToTheOperatorWithTheCommandLinesAccount) {
  loopoperator::COperatorProcess server;
  CProcess process;
  ASSERT_TRUE(StartLoggingOnAsDemo(server, process));
  EXPECT_TRUE(server.WaitForLog({"logon demo result 1"}));
  HWND hWnd = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - demo",
                                            testkit::kDeadlineMs);
  EXPECT_NE(nullptr, hWnd) << "no window titled with the user";
  if (hWnd) {
    // The logged-on screen, with its dial box, replaces the connecting one.
    EXPECT_TRUE(testkit::WaitUntil([&] {
      DWORD_PTR nResult = 0;
      SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, &nResult);
      return IsWindowVisible(GetDlgItem(hWnd, kDialBoxId)) != FALSE;
    }));
    // The logon shows the buy-credit button and the free-days line of the
    // skin, and the contact list's filter row.
    constexpr int kBuyCreditButton = 1048, kFreeDaysText = 1619, kContactList = 1407, kContactSearchBox = 1001;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(hWnd, kBuyCreditButton)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(hWnd, kFreeDaysText)));
    HWND hContacts = FindPageWith(hWnd, kContactList);
    ASSERT_NE(nullptr, hContacts);
    EXPECT_NE(0, GetWindowLongA(GetDlgItem(GetDlgItem(hContacts, kContactList), kContactSearchBox), GWL_STYLE) &
                     WS_VISIBLE);
    // The start page: this operator sends no account information, and the
    // contact count follows the book it pushed.
    constexpr int kCreditLine = 1249, kContactLine = 1254;
    HWND hStart = FindPageWith(hWnd, kCreditLine);
    ASSERT_NE(nullptr, hStart);
    EXPECT_TRUE(IsWindowVisible(hStart));
    EXPECT_EQ("No credit information available", PageControlText(hStart, kCreditLine));
    EXPECT_TRUE(server.WaitForLog({"pushed the book to demo"}));
    std::string strCount;
    EXPECT_TRUE(testkit::WaitUntil([&] {
      strCount = PageControlText(hStart, kContactLine);
      return strCount.rfind("You have a total of 3 contacts (", 0) == 0;
    })) << strCount;
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    testkit::TCapturedImage image;
    std::string saveError;
    if (testkit::CaptureWindow(hWnd, image)) {
      EXPECT_TRUE(testkit::SavePng(image, testkit::ModuleDirectory() + "..\\screenshots\\main-window-logged-on.png",
                                   saveError))
          << saveError;
    }
  }
}

// A program that wants the desktop control API is asked about once; after
// "Allow always" it drives the window: the dial text it sets reaches the
// dial box on the window's thread and is read back.
TEST(MainWindow, DesktopApiAsksOnceAboutAProgramAndThenDrivesTheDialBox) {
  const char* const pszDesktop = "phonaro-app-test";
  ASSERT_TRUE(testkit::UseVirtualDesktop(pszDesktop, 1024, 768));
  const CString strKey = "Software\\" + GetBrandCompanyName() + "\\phonaro\\VoipApi";
  RegDeleteKeyA(HKEY_CURRENT_USER, strKey);
  CProcess process;
  const std::string exePath = testkit::ModuleDirectory() + "phonaro.exe";
  ASSERT_TRUE(process.Start(exePath, pszDesktop)) << exePath << " error " << GetLastError();
  HWND hWnd = testkit::WaitForProcessWindow(process.Handle(), process.Id(), kTitle, testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWnd) << "no window titled " << kTitle;
  ASSERT_TRUE(CancelLogonDialog(process));

  CApiClientProcess client;
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitForLine("ATTACHED"));
  ASSERT_TRUE(client.Send("PING"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 PONG"));
  ASSERT_TRUE(client.Send("SET DIALTEXT 0800123"));
  EXPECT_TRUE(client.WaitForLine("RECV 2 ERROR 131 Not allowed by the user"));
  // The question, on the program's desktop; its first button allows always.
  const char kQuestionTitle[] = PHONARO_PRODUCT_NAME " - Desktop control API";
  HWND hQuestion = testkit::WaitForProcessWindow(process.Handle(), process.Id(), kQuestionTitle, testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hQuestion) << "no question about the program";
  constexpr WPARAM kAllowAlways = 23;
  ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, kAllowAlways, 0));
  CRegistryPermissionStore store(HKEY_CURRENT_USER, strKey);
  const CString strClientPath = (testkit::ModuleDirectory() + "desktopapi_client.exe").c_str();
  EXPECT_TRUE(testkit::WaitUntil([&] { return store.IsAlwaysAllowed(strClientPath); }));

  // The answer to a set carries no text; the dial box shows it.
  ASSERT_TRUE(client.Send("SET DIALTEXT 0800123"));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    for (const std::string& line : client.Lines())
      if (line.rfind("RECV 3 DIALTEXT", 0) == 0) return true;
    return false;
  }));
  char szDialBox[64] = "";
  GetDlgItemTextA(hWnd, kDialBoxId, szDialBox, sizeof(szDialBox));
  EXPECT_STREQ("0800123", szDialBox);
  ASSERT_TRUE(client.Send("GET DIALTEXT"));
  EXPECT_TRUE(client.WaitForLine("RECV 4 DIALTEXT 0800123"));
  // What the user types into the dial box reaches the client.
  const HWND hDialEdit = GetWindow(GetDlgItem(hWnd, kDialBoxId), GW_CHILD);
  ASSERT_NE(nullptr, hDialEdit);
  SendMessageTimeoutA(hDialEdit, EM_SETSEL, 0x7FFF, 0x7FFF, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  ASSERT_TRUE(PostMessageA(hDialEdit, WM_CHAR, '9', 1));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    for (const std::string& line : client.Lines())
      if (line.find(" DIALTEXT 08001239") != std::string::npos) return true;
    return false;
  })) << "the typed digit was not told";
  // The program was asked once only.
  EXPECT_EQ(nullptr, testkit::WaitForProcessWindow(process.Handle(), process.Id(), kQuestionTitle, 0));
}

void KeepScreenshot(HWND hWnd, const char* pszName) {
  RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  testkit::TCapturedImage image;
  std::string error;
  if (testkit::CaptureWindow(hWnd, image)) {
    EXPECT_TRUE(testkit::SavePng(image, testkit::ModuleDirectory() + "..\\screenshots\\" + pszName, error)) << error;
  }
}

// Logged on, the window's tabs show its pages; the contacts page lists the
// operator's contact book, and digits pressed on the dial pad go into the
// dial box and are called with the call button.
TEST(MainWindow, PagesShowTheContactsAndTheDialPadPlacesACall) {
  loopoperator::COperatorProcess server;
  CProcess process;
  ASSERT_TRUE(StartLoggingOnAsDemo(server, process));
  ASSERT_TRUE(server.WaitForLog({"pushed the book to demo"}));
  HWND hWnd = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - demo",
                                            testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWnd) << "no window titled with the user";
  auto settled = [hWnd] {
    DWORD_PTR nResult = 0;
    SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, &nResult);
  };

  // The contacts tab: the page with the contact list (1407) shows.
  constexpr int kContactList = 1407;
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, 1051, 0));
  HWND hContacts = nullptr;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    settled();
    hContacts = FindPageWith(hWnd, kContactList);
    return hContacts && IsWindowVisible(hContacts) && IsWindowVisible(GetDlgItem(hContacts, kContactList));
  }));
  KeepScreenshot(hWnd, "page-contacts.png");

  // Insert on the contacts page opens the add-contact dialog; Delete on its
  // list asks before the selected row goes, and No keeps it.
  const HWND hList = GetDlgItem(hContacts, kContactList);
  ASSERT_TRUE(PostMessageA(hList, WM_KEYDOWN, VK_INSERT, 0));
  const HWND hAdd =
      testkit::WaitForProcessWindow(process.Handle(), process.Id(), "Add a contact", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hAdd) << "Insert opened no add-contact dialog";
  ASSERT_TRUE(PostMessageA(hAdd, WM_COMMAND, IDCANCEL, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hAdd); }));
  // The rows above the contacts (the most-used group) cannot be deleted:
  // the selection goes down until Delete asks.
  HWND hAsk = nullptr;
  for (int nRow = 0; nRow < 4 && !hAsk; ++nRow) {
    ASSERT_TRUE(PostMessageA(hList, WM_KEYDOWN, VK_DOWN, 0));
    ASSERT_TRUE(PostMessageA(hList, WM_KEYDOWN, VK_DELETE, 0));
    hAsk = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME, 5000);
  }
  ASSERT_NE(nullptr, hAsk) << "Delete asked nothing";
  ASSERT_TRUE(PostMessageA(hAsk, WM_COMMAND, IDNO, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hAsk); }));

  // The dial pad: its keys 0 (1003) and 1 to 7 (1004 to 1010).
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, 1052, 0));
  HWND hDialPad = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    settled();
    hDialPad = FindPageWith(hWnd, 1004);
    return hDialPad && IsWindowVisible(hDialPad);
  }));
  EXPECT_FALSE(IsWindowVisible(hContacts));
  for (int nKey : {1003, 1003, 1006, 1004, 1005, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}) {
    ASSERT_TRUE(PostMessageA(GetDlgItem(hDialPad, nKey), BM_CLICK, 0, 0));
    settled();
  }
  constexpr int kDialBoxId = 1096;
  char szDialBox[64] = "";
  EXPECT_TRUE(testkit::WaitUntil([&] {
    settled();
    GetDlgItemTextA(hWnd, kDialBoxId, szDialBox, sizeof(szDialBox));
    return std::string(szDialBox) == "0031201234567";
  })) << szDialBox;
  KeepScreenshot(hWnd, "page-dialpad.png");

  // The call button calls the number at the operator.
  constexpr int kCallButton = 1029;
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kCallButton), BM_CLICK, 0, 0));
  if (!server.WaitForLog({"pstn call demo to", "201234567"})) {
    KeepScreenshot(hWnd, "page-dialpad-no-call.png");
    ADD_FAILURE() << "the call button's call did not reach the operator";
  }
  // The active calls page shows the call.
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, 1056, 0));
  settled();
  KeepScreenshot(hWnd, "page-activecalls.png");

  // The SMS page sends its text to the number typed as its recipient.
  ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, 1054, 0));
  constexpr int kSmsRecipients = 1498, kSmsText = 1020, kSmsSend = 1482;
  HWND hSms = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    settled();
    hSms = FindPageWith(hWnd, kSmsSend);
    return hSms && IsWindowVisible(hSms);
  }));
  SendMessageTimeoutA(GetDlgItem(hSms, kSmsRecipients), WM_SETTEXT, 0, LPARAM("+31201234567"), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  SendMessageTimeoutA(GetDlgItem(hSms, kSmsText), WM_SETTEXT, 0, LPARAM("Hello from the pages"), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  KeepScreenshot(hWnd, "page-sms.png");
  ASSERT_TRUE(PostMessageA(GetDlgItem(hSms, kSmsSend), BM_CLICK, 0, 0));
  // Without an own mobile number the page asks whether to send anyway.
  HWND hQuestion = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME,
                                                 testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hQuestion) << "no question about the sender";
  ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, IDOK, 0));
  EXPECT_TRUE(server.WaitForLog({"sms demo request 1", "to +31201234567", "text Hello from the pages"}));
}

}  // namespace
