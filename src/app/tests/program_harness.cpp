/*
 * Runs phonaro.exe on a virtual desktop against a loopback operator and lets tests drive and watch
 * it from outside. Start prepares the operator, launches the program and waits for the logon; that
 * wait fills in m_hWnd, which window helpers such as ShowPage and OpenChat need. AttachApi opens a
 * second route: a client process relays text commands, and its output is parsed into numbered
 * answers and notifications for the waits to search. The test's thread and a keep-alive thread
 * share that client under m_sendLock. The free functions read the program's windows and prepare or
 * read its registry settings and picture files.
 */
#include "program_harness.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/identity.h"
#include "desktopapi/registry_permission_store.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace programtest {

namespace {

// The contacts page's tab, its contact list with the list's search box,
// and its Chat command; a chat window's input and send button.
constexpr int kShowContacts = 1051;
constexpr int kContactList = 1407;
constexpr int kContactSearchBox = 1001;
constexpr WPARAM kChatCommand = 32953;
constexpr int kChatInput = 1400;
constexpr int kChatSend = 1099;

std::string ProgramPath() { return testkit::ModuleDirectory() + "phonaro.exe"; }

// The key where the program keeps the programs the user always allows.
CString ApiPermissionKey() { return "Software\\" + GetBrandCompanyName() + "\\phonaro\\VoipApi"; }

// "RECV <n> <text>" as the test client prints what the program sent.
bool ParseApiLine(const std::string& strLine, TApiLine& line) {
  // "RECV 12 PONG" gives command 12 and text "PONG"; "RECV 12" gives an empty text. "RECV x" is
  // refused because strtoul consumed no digit. The 5 is the length of "RECV ".
  if (strLine.rfind("RECV ", 0) != 0) return false;
  char* pEnd = nullptr;
  line.nCommand = unsigned(std::strtoul(strLine.c_str() + 5, &pEnd, 10));
  if (pEnd == strLine.c_str() + 5) return false;
  line.strText = *pEnd == ' ' ? std::string(pEnd + 1) : std::string();
  return true;
}

// A block of memory in another process, for the messages whose lParam
// points at a structure there; freed with this object.
class CProcessMemory {
 public:
  // A window that no longer exists leaves the process id 0, OpenProcess then fails and m_pBlock
  // stays null, so IsValid() covers every way this can go wrong.
  CProcessMemory(HWND hWindowOfProcess, size_t nSize) {
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWindowOfProcess, &dwProcessId);
    m_hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (m_hProcess) m_pBlock = VirtualAllocEx(m_hProcess, nullptr, nSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  // The block is freed before the handle is closed, since freeing needs the handle. MEM_RELEASE
  // demands a size of 0 and gives back the whole block.
  ~CProcessMemory() {
    if (m_pBlock) VirtualFreeEx(m_hProcess, m_pBlock, 0, MEM_RELEASE);
    if (m_hProcess) CloseHandle(m_hProcess);
  }
  // A copy would free the same remote block and close the same handle a second time.
  CProcessMemory(const CProcessMemory&) = delete;
  CProcessMemory& operator=(const CProcessMemory&) = delete;

  // Check this before using the block: after a failed allocation At() would give bare offsets
  // instead of addresses.
  bool IsValid() const { return m_pBlock != nullptr; }
  // The address in the other process of the byte at the offset.
  uintptr_t At(size_t nOffset) const { return reinterpret_cast<uintptr_t>(m_pBlock) + nOffset; }
  // Offsets and sizes are not checked against the size given to the constructor; the caller keeps
  // within it. A partial copy counts as failure.
  bool Write(size_t nOffset, const void* pData, size_t nSize) {
    SIZE_T nDone = 0;
    return WriteProcessMemory(m_hProcess, reinterpret_cast<void*>(At(nOffset)), pData, nSize, &nDone) &&
           nDone == nSize;
  }
  bool Read(size_t nOffset, void* pData, size_t nSize) {
    SIZE_T nDone = 0;
    return ReadProcessMemory(m_hProcess, reinterpret_cast<const void*>(At(nOffset)), pData, nSize, &nDone) &&
           nDone == nSize;
  }

 private:
  HANDLE m_hProcess = nullptr;
  void* m_pBlock = nullptr;
};

// Counts characters including the terminator, not bytes: the list text takes 1024 bytes, the wide
// tooltip text 2048.
constexpr size_t kRemoteTextChars = 1024;

// A whole program's later steps follow from its earlier ones: once a step
// failed (the server link went down, a window never came), the steps after
// it would each wait out the deadline. After a test's first failure its
// waits give up at once, so it ends its programs within seconds and the
// next test starts clean.
class CAbandonWaitsAfterAFailure : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { testkit::g_bWaitsAbandoned = false; }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed()) testkit::g_bWaitsAbandoned = true;
  }
};

// Initialising this constant registers the listener before main runs, so a test program needs no
// call of its own. Append hands the listener to GoogleTest, which deletes it.
[[maybe_unused]] const bool g_bAbandonWaitsAfterAFailure = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new CAbandonWaitsAfterAFailure);
  return true;
}();

}  // namespace

// The system does not carry the structure of a list view message across processes, so the LVITEMA
// and its text buffer are laid out in the program's own memory, structure first and text right
// behind it. The structure is built with this process's layout, so both processes must have the
// same pointer size. An empty result can mean an empty item, a missing one or a failure.
std::string ListItemText(HWND hList, int nItem) {
  CProcessMemory memory(hList, sizeof(LVITEMA) + kRemoteTextChars);
  if (!memory.IsValid()) return std::string();
  LVITEMA item = {};
  item.iSubItem = 0;
  // This pointer is followed by the list's process, so it must be an address there; the address of
  // a local buffer would mean nothing to it.
  item.pszText = reinterpret_cast<LPSTR>(memory.At(sizeof(item)));
  item.cchTextMax = int(kRemoteTextChars);
  const char chEmpty = 0;
  if (!memory.Write(0, &item, sizeof(item)) || !memory.Write(sizeof(item), &chEmpty, 1)) return std::string();
  DWORD_PTR nLength = 0;
  SendMessageTimeoutA(hList, LVM_GETITEMTEXTA, WPARAM(nItem), LPARAM(memory.At(0)), SMTO_NORMAL,
                      testkit::CallDeadlineMs(), &nLength);
  // One byte less than the buffer is read, so the last zero remains and the string ends even if
  // the list filled all 1024 characters.
  char szText[kRemoteTextChars] = "";
  if (!memory.Read(sizeof(item), szText, sizeof(szText) - 1)) return std::string();
  return szText;
}

// Asks each tooltip control of the owner's process whether it knows the tool and returns the text
// of the first that does, even when that text is empty. The tool is identified by the pair of
// owner window and tool window, which is what TTF_IDISHWND states.
std::string ToolTipText(HWND hOwner, HWND hTool) {
  // The owner's tooltip control is one of the process's top-level windows.
  DWORD dwProcessId = 0;
  GetWindowThreadProcessId(hOwner, &dwProcessId);
  std::vector<HWND> tips;
  for (HWND hWnd : testkit::TopLevelWindows()) {
    DWORD dwOwner = 0;
    char szClass[64] = "";
    GetWindowThreadProcessId(hWnd, &dwOwner);
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (dwOwner == dwProcessId && lstrcmpiA(szClass, TOOLTIPS_CLASSA) == 0) tips.push_back(hWnd);
  }
  for (HWND hTip : tips) {
    CProcessMemory memory(hTip, sizeof(TTTOOLINFOW) + kRemoteTextChars * sizeof(WCHAR));
    if (!memory.IsValid()) continue;
    TTTOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND;
    info.hwnd = hOwner;
    info.uId = reinterpret_cast<UINT_PTR>(hTool);
    info.lpszText = reinterpret_cast<LPWSTR>(memory.At(sizeof(info)));
    const WCHAR chEmpty = 0;
    if (!memory.Write(0, &info, sizeof(info)) || !memory.Write(sizeof(info), &chEmpty, sizeof(chEmpty))) continue;
    // Only the control that has the tool answers it.
    DWORD_PTR nHasTool = 0;
    if (!SendMessageTimeoutW(hTip, TTM_GETTOOLINFOW, 0, LPARAM(memory.At(0)), SMTO_NORMAL, testkit::CallDeadlineMs(),
                             &nHasTool) ||
        !nHasTool)
      continue;
    // The control filled in the structure when it answered TTM_GETTOOLINFOW, so it is written
    // afresh to make lpszText point at the remote buffer again for TTM_GETTEXTW.
    if (!memory.Write(0, &info, sizeof(info))) continue;
    SendMessageTimeoutW(hTip, TTM_GETTEXTW, WPARAM(kRemoteTextChars), LPARAM(memory.At(0)), SMTO_NORMAL,
                        testkit::CallDeadlineMs(), nullptr);
    WCHAR szWide[kRemoteTextChars] = {};
    if (!memory.Read(sizeof(info), szWide, sizeof(szWide) - sizeof(WCHAR))) continue;
    char szText[kRemoteTextChars * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, szWide, -1, szText, int(sizeof(szText)), nullptr, nullptr);
    return szText;
  }
  return std::string();
}

// A null process handle means nothing was started. A program still running is ended with exit code
// 99, which sets it apart from one that ended by itself with another code.
CChildProcess::~CChildProcess() {
  if (!m_info.hProcess) return;
  if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
  CloseHandle(m_info.hProcess);
  CloseHandle(m_info.hThread);
}

// The path is quoted so that a folder name with spaces stays one argument. Desktop and command
// line are passed as writable copies, because the API takes both as non-const strings.
bool CChildProcess::Start(const std::string& strPath, const char* pszDesktop, const std::string& strArguments) {
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  std::string strDesktop = pszDesktop;
  si.lpDesktop = &strDesktop[0];
  std::string strCommandLine = "\"" + strPath + "\" " + strArguments;
  return CreateProcessA(strPath.c_str(), &strCommandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &m_info) != FALSE;
}

// False covers a process never started, one still running at the deadline and an unreadable exit
// code; dwExitCode means something only after true.
bool CChildProcess::WaitForExit(DWORD& dwExitCode) {
  if (!m_info.hProcess || WaitForSingleObject(m_info.hProcess, testkit::CallDeadlineMs()) != WAIT_OBJECT_0)
    return false;
  return GetExitCodeProcess(m_info.hProcess, &dwExitCode) != FALSE;
}

CProgramUnderTest::CProgramUnderTest() = default;

CProgramUnderTest::~CProgramUnderTest() {
  {
    // The flag is set under the lock so that the keep-alive thread cannot check it, miss the
    // notification and then sleep until its next ping. The block ends before the join, because the
    // thread needs the lock to wake and leave.
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_bStopKeepAlive = true;
  }
  m_keepAliveStop.notify_all();
  // The thread sends through m_pApi, so it must have ended before the client is destroyed.
  if (m_keepAlive.joinable()) m_keepAlive.join();
  // The client first, so that the program's end is not slowed by sends to it.
  m_pApi.reset();
}

bool CProgramUnderTest::Start(const std::string& strUser, const std::string& strPassword, std::string& strError,
                              const std::vector<std::string>& operatorSetup) {
  return StartOperator(strError, operatorSetup) && LogOn(strUser, strPassword, strError);
}

// Returns as soon as the process exists: no logon is awaited and m_hWnd is not set by this call.
bool CProgramUnderTest::StartWithoutAccount(std::string& strError) {
  return StartOperator(strError, {}) && Launch(std::string(), strError);
}

// Must be finished before Launch: the program inherits PHONARO_SITE_URL from this process's
// environment when it is created. The variable belongs to the whole test process, so the operator
// started last determines it for later launches.
bool CProgramUnderTest::StartOperator(std::string& strError, const std::vector<std::string>& operatorSetup) {
  if (!testkit::UseVirtualDesktop(kDesktop, 1024, 768)) {
    strError = "no virtual desktop";
    return false;
  }
  if (!m_operator.Start(loopoperator::TOperatorOptions(), strError)) return false;
  // The program takes its web configuration from the operator's web site,
  // where the WAN quality test stays off, so that a test's program asks no
  // name server and probes no server beyond the machine unless the test
  // turns it on (program_wan_test.cpp).
  SetEnvironmentVariableA("PHONARO_SITE_URL",
                          ("http://" + m_operator.ServerAddress() + ":" + std::to_string(m_operator.HttpPort())).c_str());
  if (!m_operator.Ok("config-line WANTESTINGENABLED=0")) {
    strError = "the operator refused the web configuration";
    return false;
  }
  // These follow the default configuration line above, and the first refused command stops the
  // start and is named in strError.
  for (const std::string& strCommand : operatorSetup) {
    if (m_operator.Ok(strCommand)) continue;
    strError = "the operator refused " + strCommand;
    return false;
  }
  // The test client may drive the program without being asked about.
  CRegistryPermissionStore store(HKEY_CURRENT_USER, ApiPermissionKey());
  store.SetAlwaysAllowed((testkit::ModuleDirectory() + "desktopapi_client.exe").c_str());
  return true;
}

// Takes over the first program's operator, so both log on to the same server and write to one log.
// The first must already have been started, since its operator supplies the address and ports;
// this object's own m_operator is left alone.
bool CProgramUnderTest::StartBeside(CProgramUnderTest& first, const std::string& strUser,
                                    const std::string& strPassword, std::string& strError) {
  m_pOperator = first.m_pOperator;
  return LogOn(strUser, strPassword, strError);
}

// strArguments and m_strSwitches are appended without a separator, so each must be empty or begin
// with a space, as in " -Username:demo -Password:demo" from LogOn.
bool CProgramUnderTest::Launch(const std::string& strArguments, std::string& strError) {
  const std::string strCommandLine = "-multistart -nosplash -server:" + m_pOperator->ServerAddress() +
                                     " -port:" + std::to_string(m_pOperator->UdpPort()) + strArguments +
                                     m_strSwitches;
  if (m_process.Start(ProgramPath(), kDesktop, strCommandLine)) return true;
  const DWORD dwError = GetLastError();
  strError = "phonaro.exe did not start, error " + std::to_string(dwError);
  return false;
}

bool CProgramUnderTest::LogOn(const std::string& strUser, const std::string& strPassword, std::string& strError) {
  return Launch(" -Username:" + strUser + " -Password:" + strPassword, strError) && WaitForLogOn(strUser, strError);
}

// Waits in two stages, first for the server to log the logon and then for the main window whose
// title ends in " - " and the user name. strError tells which stage failed.
bool CProgramUnderTest::WaitForLogOn(const std::string& strUser, std::string& strError) {
  if (!m_pOperator->WaitForLog({"logon " + strUser + " result 1"})) {
    strError = "the operator logged no logon of " + strUser;
    return false;
  }
  const std::string strTitle = std::string(PHONARO_PRODUCT_NAME) + " - " + strUser;
  m_hWnd = testkit::WaitForProcessWindow(m_process.Handle(), m_process.Id(), strTitle.c_str(), testkit::kDeadlineMs);
  if (!m_hWnd) {
    strError = "no window titled " + strTitle;
    return false;
  }
  return true;
}

// Success needs the whole path to work: the client runs, it reports ATTACHED, and a PING sent
// through it is answered with PONG. Only then does the keep-alive thread start.
bool CProgramUnderTest::AttachApi(std::string& strError) {
  m_pApi = std::make_unique<CApiClientProcess>();
  if (!m_pApi->Start("--process " + std::to_string(m_process.Id()))) {
    strError = "the API test client did not start";
    return false;
  }
  if (!m_pApi->WaitForLine("ATTACHED")) {
    strError = "the program's API did not answer the test client";
    return false;
  }
  std::string strAnswer;
  if (!WaitForAnswer(Send("PING"), strAnswer) || strAnswer != "PONG") {
    strError = "no PONG: " + strAnswer;
    return false;
  }
  // Assigning to a std::thread that is still joinable would end the test process, so a running
  // keep-alive thread is kept.
  if (!m_keepAlive.joinable()) m_keepAlive = std::thread([this] { KeepApiAttached(); });
  return true;
}

// Pings whenever nothing has been sent for kApiKeepAlive. The lock is held except while waiting,
// so it calls SendLocked; Send would lock the same mutex again. The pings use up command numbers
// and their PONGs appear among ApiLines(), so a test must not expect its own commands to be
// numbered consecutively.
void CProgramUnderTest::KeepApiAttached() {
  std::unique_lock<std::mutex> lock(m_sendLock);
  while (!m_bStopKeepAlive) {
    // Worked out anew on each round: a command the test sent meanwhile moves the next ping back,
    // and an early wake-up merely waits again.
    const auto due = m_lastSend + kApiKeepAlive;
    if (std::chrono::steady_clock::now() >= due)
      SendLocked("PING");
    else
      m_keepAliveStop.wait_until(lock, due);
  }
}

// Passes only the given arguments, without the server, port and switches Launch adds, and leaves
// m_process and m_hWnd as they are. The caller's object owns the new process.
bool CProgramUnderTest::StartAgain(const std::string& strArguments, CChildProcess& process) {
  return process.Start(ProgramPath(), kDesktop, strArguments);
}

unsigned CProgramUnderTest::Send(const std::string& strCommand) {
  std::lock_guard<std::mutex> lock(m_sendLock);
  return SendLocked(strCommand);
}

// The caller must hold m_sendLock. Returns the number by which the answer is found, or 0 when
// nothing was sent; the counter moves only for a command the client took.
unsigned CProgramUnderTest::SendLocked(const std::string& strCommand) {
  // Noted even when the send fails; otherwise the keep-alive loop would find its ping still due
  // and spin without waiting.
  m_lastSend = std::chrono::steady_clock::now();
  if (!m_pApi || !m_pApi->Send(strCommand)) return 0;
  return m_nNextCommand++;
}

// Parses the client's whole output on each call and drops lines that are not RECV lines, such as
// ATTACHED. The nFrom arguments below index this filtered list: pass an earlier ApiLines().size()
// to see only what came later.
std::vector<TApiLine> CProgramUnderTest::ApiLines() {
  std::vector<TApiLine> lines;
  if (!m_pApi) return lines;
  for (const std::string& strLine : m_pApi->Lines()) {
    TApiLine line;
    if (ParseApiLine(strLine, line)) lines.push_back(line);
  }
  return lines;
}

// Finds the earliest accepted line at or after nFrom, including lines that had already arrived
// before the call. pFound is left untouched when the wait fails.
bool CProgramUnderTest::WaitForApi(const std::function<bool(const TApiLine&)>& fnAccept, TApiLine* pFound,
                                   size_t nFrom) {
  return testkit::WaitUntil([&] {
    const std::vector<TApiLine> lines = ApiLines();
    for (size_t i = nFrom; i < lines.size(); ++i) {
      if (!fnAccept(lines[i])) continue;
      if (pFound) *pFound = lines[i];
      return true;
    }
    return false;
  });
}

// Number 0 is refused at once: it means the send failed, and it is also the number notifications
// carry, so a search for it would return an unrelated line.
bool CProgramUnderTest::WaitForAnswer(unsigned nCommand, std::string& strAnswer) {
  TApiLine found;
  if (nCommand == 0 || !WaitForApi([nCommand](const TApiLine& line) { return line.nCommand == nCommand; }, &found))
    return false;
  strAnswer = found.strText;
  return true;
}

// The text must match exactly, but the line may be an answer or a notification. Notified, in
// contrast, considers notifications only and does not wait.
bool CProgramUnderTest::WaitForApiText(const std::string& strText, size_t nFrom) {
  return WaitForApi([&strText](const TApiLine& line) { return line.strText == strText; }, nullptr, nFrom);
}

std::vector<std::string> CProgramUnderTest::Notifications(size_t nFrom) {
  std::vector<std::string> texts;
  const std::vector<TApiLine> lines = ApiLines();
  for (size_t i = nFrom; i < lines.size(); ++i)
    if (lines[i].nCommand == 0) texts.push_back(lines[i].strText);
  return texts;
}

bool CProgramUnderTest::Notified(const std::string& strText, size_t nFrom) {
  const std::vector<std::string> texts = Notifications(nFrom);
  return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

std::string CProgramUnderTest::NotificationLog(size_t nFrom) {
  std::string strLog;
  for (const std::string& strText : Notifications(nFrom)) strLog += strText + "\n";
  return strLog;
}

// A notification "CALL 7 STATUS RINGING" gives 7. The result is -1 when none arrives in time or
// the text does not begin with a call number.
long CProgramUnderTest::WaitForRingingCall(size_t nFrom) {
  TApiLine ringing;
  if (!WaitForApi(
          [](const TApiLine& line) {
            return line.nCommand == 0 && line.strText.find(" STATUS RINGING") != std::string::npos;
          },
          &ringing, nFrom))
    return -1;
  return CallIdOf(ringing.strText);
}

std::string CProgramUnderTest::ControlText(int nControlId) { return WindowText(GetDlgItem(m_hWnd, nControlId)); }

// WM_GETTEXT is a standard message whose buffer the system copies between processes, so no
// CProcessMemory is needed. A window that does not answer gives an empty string; longer texts are
// cut at 1023 characters.
std::string WindowText(HWND hWnd) {
  char szText[1024] = "";
  SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof(szText), LPARAM(szText), SMTO_NORMAL, testkit::CallDeadlineMs(),
                      nullptr);
  return szText;
}

// WM_NULL does nothing, so an answer shows only that the window's thread is handling messages
// again. Nothing reports a timeout, so callers still check for the effect they want.
void Settle(HWND hWnd) {
  DWORD_PTR nResult = 0;
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::CallDeadlineMs(), &nResult);
}

// Filters the contact list by the name, then moves down and gives the Chat command until "Chat -
// <contact>" appears. fnStepDown, when given, replaces the posted Down key. Null means the page,
// list or search box was not found or no chat opened.
HWND CProgramUnderTest::OpenChat(const std::string& strContact, const std::function<void()>& fnStepDown) {
  HWND hContacts = ShowPage(kShowContacts, kContactList);
  HWND hList = hContacts ? GetDlgItem(hContacts, kContactList) : nullptr;
  HWND hSearch = hList ? GetDlgItem(hList, kContactSearchBox) : nullptr;
  if (!hSearch) return nullptr;
  SendMessageTimeoutA(hSearch, WM_SETTEXT, 0, LPARAM(strContact.c_str()), SMTO_NORMAL, testkit::CallDeadlineMs(),
                      nullptr);
  // The filtered list may start with the contact's group; each step down
  // and the Chat command open the chat once the contact is chosen.
  const std::string strTitle = "Chat - " + strContact;
  HWND hChat = nullptr;
  for (int nStep = 0; nStep < 4 && !hChat; ++nStep) {
    if (fnStepDown)
      fnStepDown();
    else
      PostMessageA(hList, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(hContacts, WM_COMMAND, kChatCommand, 0);
    Settle(m_hWnd);
    // The wait is short because a miss is normal while a group heading is selected; four misses
    // cost about eight seconds.
    hChat = testkit::WaitForProcessWindow(m_process.Handle(), m_process.Id(), strTitle.c_str(), 2000);
  }
  return hChat;
}

// True means the click was queued on an enabled send button, not that the line has reached the
// contact.
bool SendChatLine(HWND hChat, const std::string& strLine) {
  HWND hInput = GetDlgItem(hChat, kChatInput);
  SendMessageTimeoutA(hInput, WM_SETTEXT, 0, LPARAM(strLine.c_str()), SMTO_NORMAL, testkit::CallDeadlineMs(), nullptr);
  // Setting the text sends no change notice; the window is told of it
  // until the button follows.
  HWND hSend = GetDlgItem(hChat, kChatSend);
  const bool bEnabled = testkit::WaitUntil([&] {
    SendMessageTimeoutA(hChat, WM_COMMAND, MAKEWPARAM(kChatInput, EN_CHANGE), LPARAM(hInput), SMTO_NORMAL,
                        testkit::CallDeadlineMs(), nullptr);
    return IsWindowEnabled(hSend) != FALSE;
  });
  return bEnabled && PostMessageA(hSend, BM_CLICK, 0, 0);
}

// Returns the page, not the control: the first visible direct child of the main window that itself
// has a child with nControlId. The visibility test passes over pages that exist but are hidden.
HWND CProgramUnderTest::ShowPage(int nTabButtonId, int nControlId) {
  if (!PostMessageA(m_hWnd, WM_COMMAND, WPARAM(nTabButtonId), 0)) return nullptr;
  HWND hFound = nullptr;
  testkit::WaitUntil([&] {
    Settle(m_hWnd);  // the page has been switched
    for (HWND hChild = GetWindow(m_hWnd, GW_CHILD); hChild && !hFound; hChild = GetWindow(hChild, GW_HWNDNEXT))
      if (IsWindowVisible(hChild) && GetDlgItem(hChild, nControlId)) hFound = hChild;
    return hFound != nullptr;
  });
  return hFound;
}

// Takes the main window unless hOther is given. A picture that cannot be taken or saved does not
// fail the test; strError is dropped.
void CProgramUnderTest::SaveScreenshot(const std::string& strName, HWND hOther) {
  HWND hWnd = hOther ? hOther : m_hWnd;
  // After a failure the window may not answer: it is taken as it stands.
  if (!testkit::g_bWaitsAbandoned) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  }
  testkit::TCapturedImage image;
  const std::string strFolder = testkit::ModuleDirectory() + "..\\screenshots";
  std::string strError;
  if (testkit::CaptureWindow(hWnd, image) && testkit::CreateDirectories(strFolder))
    testkit::SavePng(image, strFolder + "\\" + strName + ".png", strError);
}

// "CALL 12 STATUS RINGING" gives 12; "CALL x" and texts with another beginning give -1.
long CallIdOf(const std::string& strText) {
  if (strText.rfind("CALL ", 0) != 0) return -1;
  char* pEnd = nullptr;
  const long nId = std::strtol(strText.c_str() + 5, &pEnd, 10);
  return pEnd == strText.c_str() + 5 ? -1 : nId;
}

// Counts the lines present now, without waiting. A line counts once if it contains every text, in
// any order; these are substrings, so "bob" also matches "bobby". An empty list of texts counts
// every line.
size_t CountLogLines(loopoperator::COperatorProcess& server, const std::vector<std::string>& texts) {
  size_t nCount = 0;
  for (const std::string& strLine : server.Log()) {
    bool bAll = true;
    for (const std::string& strText : texts) bAll = bAll && strLine.find(strText) != std::string::npos;
    nCount += bAll ? 1 : 0;
  }
  return nCount;
}

HWND FindControl(HWND hWnd, int nId) {
  for (HWND hChild : testkit::ChildWindows(hWnd))
    if (GetDlgCtrlID(hChild) == nId) return hChild;
  return nullptr;
}

// Looks once at the direct children and, unlike ShowPage, neither waits nor asks whether the page
// is visible.
HWND FindPageWith(HWND hParent, int nControlId) {
  for (HWND hChild = GetWindow(hParent, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
    if (GetDlgItem(hChild, nControlId)) return hChild;
  return nullptr;
}

// The path is relative to HKEY_CURRENT_USER. UserSettingsKey puts the user in front of the
// section, so "demo" and "CallerId" end in "\phonaro\demo\CallerId".
std::string SettingsKey(const std::string& strSection) {
  return "Software\\" + GetBrandCompanyName().Std() + "\\phonaro\\" + strSection;
}

std::string UserSettingsKey(const std::string& strUser, const char* pszSection) {
  return SettingsKey(strUser + "\\" + pszSection);
}

std::string DataFolder() {
  char szAppData[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, szAppData);
  return std::string(szAppData) + "\\" + GetBrandProductName().Std();
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test can
// poll a path before the program has written it.
std::string ReadFileBytes(const std::string& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Builds a repeatable byte pattern, not a real image. Seed 5 gives 5, 18, 31 and so on, wrapping
// at 256, so byte 20 is 265 - 256 = 9. Another seed gives different content of the same size.
std::string MadeUpPicture(size_t nSize, unsigned nSeed) {
  std::string strBytes(nSize, '\0');
  for (size_t i = 0; i < nSize; ++i) strBytes[i] = char(i * 13 + nSeed);
  return strBytes;
}

// The cast makes byte 0xFF add 255 where a signed char would subtract 1. The bytes 5, 18 and 31
// give 54. The order of the bytes does not affect the sum.
uint32_t ByteSum(const std::string& strBytes) {
  uint32_t nSum = 0;
  for (char c : strBytes) nSum += uint8_t(c);
  return nSum;
}

std::string OwnPictureFolder(const std::string& strUser) {
  return DataFolder() + "\\" + strUser + "\\My Display Pictures";
}

// Creates the key if needed, so it works for a user who has never logged on. An empty name is
// stored as an empty value; the value is not deleted.
bool SetOwnPictureName(const std::string& strUser, const std::string& strName) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, UserSettingsKey(strUser, "DisplayPicture").c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, &hKey, nullptr) != ERROR_SUCCESS)
    return false;
  // The size of a REG_SZ value includes the terminating zero: "face" is stored as 5 bytes.
  const LONG nResult = RegSetValueExA(hKey, "MyDisplayPicture", 0, REG_SZ, reinterpret_cast<const BYTE*>(strName.c_str()),
                                      DWORD(strName.size() + 1));
  RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS;
}

bool ChooseOwnPicture(const std::string& strUser, const std::string& strName, const std::string& strBytes) {
  const std::string strFolder = OwnPictureFolder(strUser);
  // The result is not used because an existing folder is reported as an error too. If the folder
  // is really missing, the file does not open and file.good() makes the function return false.
  SHCreateDirectoryExA(nullptr, strFolder.c_str(), nullptr);
  std::ofstream file(strFolder + "\\" + strName + ".png", std::ios::binary | std::ios::trunc);
  file.write(strBytes.data(), std::streamsize(strBytes.size()));
  return SetOwnPictureName(strUser, strName) && file.good();
}

}  // namespace programtest
