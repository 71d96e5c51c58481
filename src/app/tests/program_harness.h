// phonaro.exe as its user meets it, for the whole-program tests: the
// loopback operator, the program itself started in the tests' virtual
// desktop and logged on to the operator, and the project's desktop-API test
// client attached to it, with the user's permission for that client given
// beforehand. Tests drive the program through the API and its windows, and
// check what happened through the operator's log, the API's notifications
// and the window; screenshots go to build/win/screenshots for people to
// look at.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apiclient/api_client_process.h"
#include "operator/client/operator_process.h"

namespace programtest {

// The virtual desktop every whole-program test shares with the program.
constexpr const char* kDesktop = "phonaro-app-test";

// The main window's green (off-hook) and red (on-hook) call buttons.
constexpr int kOffHookButton = 1029;
constexpr int kOnHookButton = 1030;

// A started program, ended (if still running) when this object goes.
class CChildProcess {
 public:
  CChildProcess() = default;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  ~CChildProcess();

  // Starts the program on the named desktop.
  bool Start(const std::string& strPath, const char* pszDesktop, const std::string& strArguments = std::string());
  // Waits for its end (false: it still runs at the deadline) and gives its code.
  bool WaitForExit(DWORD& dwExitCode);
  HANDLE Handle() const { return m_info.hProcess; }
  DWORD Id() const { return m_info.dwProcessId; }

 private:
  PROCESS_INFORMATION m_info = {};
};

// One line the API sent: the number of the command it answers (0 for a
// notification) and its text.
struct TApiLine {
  unsigned nCommand = 0;
  std::string strText;
};

class CProgramUnderTest {
 public:
  CProgramUnderTest();
  ~CProgramUnderTest();

  // Starts the operator, then the program logged on as the user; true once
  // the operator has logged the user on and the window's title names the
  // user. The error says which step failed. The operator's commands run
  // before the program starts (how it answers the logon, ...). Every
  // program this test starts takes its web requests (configuration, error
  // reports) to the operator's web site.
  bool Start(const std::string& strUser, const std::string& strPassword, std::string& strError,
             const std::vector<std::string>& operatorSetup = {});
  // Starts the operator, then the program without a user or password on
  // its command line, as at a first start: the test logs on through the
  // program's own windows and then waits for it with WaitForLogOn.
  bool StartWithoutAccount(std::string& strError);
  // True once the operator has logged the user on and the window's title
  // names the user.
  bool WaitForLogOn(const std::string& strUser, std::string& strError);
  // Switches the next start adds to its command line ("-editskin", ...).
  void AddSwitches(const std::string& strSwitches) { m_strSwitches += " " + strSwitches; }
  // Starts a second program logged on as the user to the operator of the
  // program already started, which must outlive this one.
  bool StartBeside(CProgramUnderTest& first, const std::string& strUser, const std::string& strPassword,
                   std::string& strError);
  // Starts the test client and waits until the program's API answers it
  // (this program's, when another runs beside it).
  bool AttachApi(std::string& strError);

  // A further start of phonaro.exe with the arguments, next to the running
  // program (a second start hands its request over and ends).
  bool StartAgain(const std::string& strArguments, CChildProcess& process);

  loopoperator::COperatorProcess& Operator() { return *m_pOperator; }
  CChildProcess& Process() { return m_process; }
  HWND Window() const { return m_hWnd; }

  // Sends a command through the API; its number, for finding its answer.
  unsigned Send(const std::string& strCommand);
  // Waits for a line from the API that the predicate accepts, looking at
  // lines from the nFrom-th on; false at the deadline.
  bool WaitForApi(const std::function<bool(const TApiLine&)>& fnAccept, TApiLine* pFound = nullptr,
                  size_t nFrom = 0);
  // The answer to command nCommand.
  bool WaitForAnswer(unsigned nCommand, std::string& strAnswer);
  // A line with exactly this text, whatever it answers.
  bool WaitForApiText(const std::string& strText, size_t nFrom = 0);
  std::vector<TApiLine> ApiLines();
  // The texts of the API's notifications (the lines that answer no
  // command) from the nFrom-th line on; whether one of them is this text;
  // and all of them one a line, for failure messages.
  std::vector<std::string> Notifications(size_t nFrom = 0);
  bool Notified(const std::string& strText, size_t nFrom = 0);
  std::string NotificationLog(size_t nFrom = 0);
  // The id of the first call that rings at the program from the nFrom-th
  // line on; -1 at the deadline.
  long WaitForRingingCall(size_t nFrom);

  // The text of a control of the main window (the dial box, ...).
  std::string ControlText(int nControlId);
  // Shows the page of the tab button and gives the page that holds the
  // control once it shows; null at the deadline.
  HWND ShowPage(int nTabButtonId, int nControlId);
  // Opens the chat with the contact from the contacts page: the contact is
  // found through the contact list's search box and chosen with the down
  // key (posted to the list, or pressed by fnStepDown), and the Chat command
  // opens the chat window; null at the deadline.
  HWND OpenChat(const std::string& strContact, const std::function<void()>& fnStepDown = nullptr);
  // Saves what the window (or another of the program's, such as a dialog)
  // shows as screenshots\<strName>.png.
  void SaveScreenshot(const std::string& strName, HWND hOther = nullptr);

 private:
  // The virtual desktop, the operator with its set-up, and the test
  // client's permission.
  bool StartOperator(std::string& strError, const std::vector<std::string>& operatorSetup);
  // Starts phonaro.exe against the operator with the arguments after the
  // server's.
  bool Launch(const std::string& strArguments, std::string& strError);
  // Starts phonaro.exe against the operator and waits for the logon.
  bool LogOn(const std::string& strUser, const std::string& strPassword, std::string& strError);
  // Send with m_sendLock held.
  unsigned SendLocked(const std::string& strCommand);
  // The program forgets a client that has sent it nothing for a minute,
  // and its notifications then stop reaching the client without a word. A
  // test on a saturated machine may take that long between two commands
  // (a call set up, answered and held): while the client is attached, a
  // PING goes whenever nothing was sent for kApiKeepAlive.
  void KeepApiAttached();

  loopoperator::COperatorProcess m_operator;
  // The operator in use: this program's own or the first program's.
  loopoperator::COperatorProcess* m_pOperator = &m_operator;
  CChildProcess m_process;
  std::unique_ptr<CApiClientProcess> m_pApi;
  std::string m_strSwitches;
  static constexpr std::chrono::seconds kApiKeepAlive{20};
  // Guards what follows: the commands' count, the last send, and the
  // keep-alive's stop.
  std::mutex m_sendLock;
  unsigned m_nNextCommand = 1;
  std::chrono::steady_clock::time_point m_lastSend;
  bool m_bStopKeepAlive = false;
  std::condition_variable m_keepAliveStop;
  std::thread m_keepAlive;
  HWND m_hWnd = nullptr;
};

// The call id of a notification "CALL <id> ..." (-1 when it is none).
long CallIdOf(const std::string& strText);

// How many of the lines the operator has logged so far hold every one of
// the texts.
size_t CountLogLines(loopoperator::COperatorProcess& server, const std::vector<std::string>& texts);

// The key of a section of the program's settings under HKEY_CURRENT_USER
// (Software\<company>\phonaro\<section>), and of a user's settings.
std::string SettingsKey(const std::string& strSection);
std::string UserSettingsKey(const std::string& strUser, const char* pszSection);

// Settings a test changes, each put back as it was (or removed) when the
// test ends, so that the tests after it start as before.
class CSettingsPutBack {
 public:
  CSettingsPutBack() = default;
  CSettingsPutBack(const CSettingsPutBack&) = delete;
  CSettingsPutBack& operator=(const CSettingsPutBack&) = delete;
  ~CSettingsPutBack() {
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
      if (it->bHad)
        RegSetKeyValueA(HKEY_CURRENT_USER, it->strKey.c_str(), it->strName.c_str(), it->dwType, it->data.data(),
                        DWORD(it->data.size()));
      else
        RegDeleteKeyValueA(HKEY_CURRENT_USER, it->strKey.c_str(), it->strName.c_str());
    }
  }
  // Remembers the value as it is now.
  void Keep(const char* pszSection, const char* pszName) {
    TKept kept{SettingsKey(pszSection), pszName};
    DWORD dwSize = 0;
    kept.bHad = RegGetValueA(HKEY_CURRENT_USER, kept.strKey.c_str(), pszName, RRF_RT_ANY | RRF_NOEXPAND,
                             &kept.dwType, nullptr, &dwSize) == ERROR_SUCCESS;
    if (kept.bHad) {
      kept.data.resize(dwSize);
      kept.bHad = RegGetValueA(HKEY_CURRENT_USER, kept.strKey.c_str(), pszName, RRF_RT_ANY | RRF_NOEXPAND,
                               &kept.dwType, kept.data.data(), &dwSize) == ERROR_SUCCESS;
      kept.data.resize(dwSize);
    }
    m_kept.push_back(kept);
  }
  // Remembers the value and sets the number.
  bool SetNumber(const char* pszSection, const char* pszName, DWORD dwValue) {
    Keep(pszSection, pszName);
    return RegSetKeyValueA(HKEY_CURRENT_USER, m_kept.back().strKey.c_str(), pszName, REG_DWORD, &dwValue,
                           sizeof(dwValue)) == ERROR_SUCCESS;
  }

 private:
  struct TKept {
    std::string strKey, strName;
    bool bHad = false;
    DWORD dwType = 0;
    std::vector<BYTE> data;
  };
  std::vector<TKept> m_kept;
};

// The program's data folder, "<application data>\<product>".
std::string DataFolder();
// The bytes of the file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& strPath);
// Bytes of a made-up picture file, a different run of them for each seed.
std::string MadeUpPicture(size_t nSize, unsigned nSeed);
// The sum of the bytes: the checksum of a display picture.
uint32_t ByteSum(const std::string& strBytes);
// The folder of the user's own display pictures.
std::string OwnPictureFolder(const std::string& strUser);
// Names the user's own display picture in the user's settings.
bool SetOwnPictureName(const std::string& strUser, const std::string& strName);
// Chooses the user's own display picture as the picture dialog does: the
// name in the user's settings, the file in the user's picture folder.
bool ChooseOwnPicture(const std::string& strUser, const std::string& strName, const std::string& strBytes);
// A window's text (a control's, a message box's, a tooltip's) read
// through the window's own thread; empty at the deadline.
std::string WindowText(HWND hWnd);
// Waits until the window's thread has handled what was posted to it before.
void Settle(HWND hWnd);
// Types the line into a chat window and sends it once its send button is
// enabled (once the session to the partner is up); false when it never is.
bool SendChatLine(HWND hChat, const std::string& strLine);

// The control with the id among the window's descendants (the pages of a
// dialog included); null when there is none.
HWND FindControl(HWND hWnd, int nId);
// The child window (a page of the main window or of a dialog) that holds
// the control; null when none does.
HWND FindPageWith(HWND hParent, int nControlId);

// Texts a common control of the program gives only through a pointer into
// the program's own memory (another process's pointers are not carried
// over): the text of a list view's item (its first column), and the text
// a tooltip control gives for a tool, a window that the owner (a page or
// dialog) added to it as a whole-window tool. Empty when there is none.
std::string ListItemText(HWND hList, int nItem);
std::string ToolTipText(HWND hOwner, HWND hTool);

}  // namespace programtest
