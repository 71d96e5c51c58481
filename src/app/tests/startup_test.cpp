// phonaro.exe's start: the hand-over of a number or an SMS to a running
// instance through the registry and the registered message, and the single
// instance (a second start is refused, -multistart runs beside, -pid ends
// only the program's own old instance).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/registry.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

const char kHandOverKey[] = "SOFTWARE\\" PHONARO_COMPANY_NAME "\\" PHONARO_PRODUCT_NAME;
const char kDesktop[] = "phonaro-startup-test";
// The main window's title: the product and its version.
const char kTitle[] = PHONARO_PRODUCT_NAME " " PHONARO_PRODUCT_VERSION_TEXT;

// A hidden top-level window that counts the broadcasts a start sends.
class CBroadcastListener {
 public:
  CBroadcastListener() {
    s_nProtocol = RegisterWindowMessageA("phonaro protocol");
    s_nSecondStart = RegisterWindowMessageA(PHONARO_PRODUCT_NAME "SecondApplicationStart");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StartupTestListener";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    s_nProtocolCount = s_nSecondStartCount = 0;
  }
  ~CBroadcastListener() { DestroyWindow(m_hWnd); }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  static int s_nProtocolCount;
  static int s_nSecondStartCount;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (nMsg == s_nProtocol) ++s_nProtocolCount;
    if (nMsg == s_nSecondStart) ++s_nSecondStartCount;
    return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  }
  static UINT s_nProtocol;
  static UINT s_nSecondStart;
  HWND m_hWnd = nullptr;
};
int CBroadcastListener::s_nProtocolCount = 0;
int CBroadcastListener::s_nSecondStartCount = 0;
UINT CBroadcastListener::s_nProtocol = 0;
UINT CBroadcastListener::s_nSecondStart = 0;

class CProgram {
 public:
  ~CProgram() {
    if (m_info.hProcess) {
      if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
      WaitForSingleObject(m_info.hProcess, testkit::kDeadlineMs);
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
  }
  bool Start(const std::string& arguments) {
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::string desktop = kDesktop;
    si.lpDesktop = &desktop[0];
    const std::string path = testkit::ModuleDirectory() + "phonaro.exe";
    std::string commandLine = "\"" + path + "\" " + arguments;
    return CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &m_info) != FALSE;
  }
  // Waits for the end while the broadcasts are delivered; the exit code,
  // or -1 when the program did not end.
  int WaitForExit() {
    const bool bEnded = testkit::WaitUntil([&] {
      CBroadcastListener::Pump();
      return WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0;
    });
    DWORD nCode = 0;
    if (!bEnded || !GetExitCodeProcess(m_info.hProcess, &nCode)) return -1;
    CBroadcastListener::Pump();
    return int(nCode);
  }
  bool Running() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
  HWND WaitForWindow() const {
    return testkit::WaitForProcessWindow(m_info.hProcess, m_info.dwProcessId, kTitle, testkit::kDeadlineMs);
  }
  DWORD Id() const { return m_info.dwProcessId; }

 private:
  PROCESS_INFORMATION m_info = {};
};

class Startup : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testkit::UseVirtualDesktop(kDesktop, 800, 600)); }
  void SetUp() override {
    for (const char* pszName : {"TempNumber", "TempSmsNumber", "TempSmsMessage"})
      RegDeleteValue(HKEY_CURRENT_USER, kHandOverKey, pszName);
  }
  static CString Value(const char* pszName) { return RegGetString(HKEY_CURRENT_USER, kHandOverKey, pszName, "(none)"); }
};

TEST_F(Startup, CalltoHandsTheNumberOverAndEnds) {
  const struct {
    const char* pszArguments;
    const char* pszNumber;
  } cases[] = {
      {"-callto:\"//+49 30 1234/\"", "+49 30 1234"},
      {"/CALL=0800", "0800"},
      {"-callto:", ""},  // an empty number is handed over too
  };
  for (const auto& c : cases) {
    CBroadcastListener listener;
    CProgram program;
    ASSERT_TRUE(program.Start(c.pszArguments));
    EXPECT_EQ(0, program.WaitForExit()) << c.pszArguments;
    EXPECT_STREQ(c.pszNumber, Value("TempNumber")) << c.pszArguments;
    EXPECT_TRUE(testkit::WaitUntil([] {
      CBroadcastListener::Pump();
      return CBroadcastListener::s_nProtocolCount == 1;
    })) << c.pszArguments;
  }
}

TEST_F(Startup, SmsNeedsNumberAndText) {
  CBroadcastListener listener;
  {
    CProgram program;
    ASSERT_TRUE(program.Start("-sms:/0171/ -smstext:\"see you at 8\""));
    EXPECT_EQ(0, program.WaitForExit());
  }
  EXPECT_STREQ("0171", Value("TempSmsNumber"));
  EXPECT_STREQ("see you at 8", Value("TempSmsMessage"));
  EXPECT_STREQ("(none)", Value("TempNumber"));
  // A number without a text is no request: the program starts as usual.
  CProgram plain;
  ASSERT_TRUE(plain.Start("-smsnumber:0171 -multistart"));
  EXPECT_NE(nullptr, plain.WaitForWindow());
}

TEST_F(Startup, OneInstanceAndTheRestartsPid) {
  const char kStats[] = "Software\\" PHONARO_COMPANY_NAME "\\phonaro\\Stats";
  const int nStartsBefore = RegGetDword(HKEY_CURRENT_USER, kStats, "Starts", 0);
  CProgram first;
  ASSERT_TRUE(first.Start("-nosplash"));
  ASSERT_NE(nullptr, first.WaitForWindow());
  // The start is counted in the profile once the window exists.
  EXPECT_TRUE(testkit::WaitUntil(
      [&] { return RegGetDword(HKEY_CURRENT_USER, kStats, "Starts", 0) == nStartsBefore + 1; }));

  // A plain second start asks the first to come to the front, waits for
  // the instance mutex and gives up. -pid naming a process that is not this
  // program is left alone: that start gives up too, and this test (the
  // named process) is still here. Each waits out the instance mutex, so the
  // two run side by side (the later one waits out the start lock first).
  CBroadcastListener listener;
  CProgram second;
  ASSERT_TRUE(second.Start("-nosplash"));
  CProgram notOurs;
  ASSERT_TRUE(notOurs.Start("-pid:" + std::to_string(GetCurrentProcessId())));
  EXPECT_EQ(4, second.WaitForExit());
  EXPECT_EQ(4, notOurs.WaitForExit());
  EXPECT_EQ(2, CBroadcastListener::s_nSecondStartCount);
  EXPECT_TRUE(first.Running());

  // -multistart runs beside the first.
  CProgram beside;
  ASSERT_TRUE(beside.Start("-multistart -nosplash"));
  EXPECT_NE(nullptr, beside.WaitForWindow());

  // A restart names the old instance: it is ended and the new one runs.
  CProgram restarted;
  ASSERT_TRUE(restarted.Start("-nosplash -pid:" + std::to_string(first.Id())));
  EXPECT_EQ(0, first.WaitForExit());
  EXPECT_NE(nullptr, restarted.WaitForWindow());
}

}  // namespace
