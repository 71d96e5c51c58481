// The program as its user meets it: phonaro.exe logged on to the loopback
// operator, driven through its windows and its desktop control API, each
// journey checked through the operator's log, the API's notifications,
// window texts and the files the program writes. Screenshots go to
// build/win/screenshots for people to look at.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <commctrl.h>
#include <tlhelp32.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "journey_audio.h"
#include "mainwnd/ports/main_window_messages.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;
using programtest::FindPageWith;
using programtest::kOffHookButton;
using programtest::kOnHookButton;
using programtest::SettingsKey;
using programtest::CSettingsPutBack;
using programtest::Settle;
using programtest::WindowText;
using programtest::TApiLine;

// The main window's controls and commands.
constexpr int kDialBox = 1096;
constexpr int kShowStart = 1050;
constexpr WPARAM kLogonCommand = 32790;
// The start page's line that counts the contacts and those online.
constexpr int kContactCountLine = 1254;
// The getting-started wizard's choice of an existing user and its Next
// button, and the logon dialog's (and the wizard's) user name and password.
constexpr int kExistingUserRadio = 1696;
constexpr int kWizardNextButton = 1601;
constexpr int kUserNameBox = 1095;
constexpr int kPasswordBox = 1027;
constexpr int kShowContacts = 1051;
constexpr int kShowDialPad = 1052;
constexpr int kShowSms = 1054;
constexpr int kShowHistory = 1055;
// The history page's list, whose rows are 50 pixels high, newest on top.
constexpr int kHistoryList = 1479;
constexpr int kHistoryRowHeight = 50;
// The SMS page's recipients, text and send button.
constexpr int kSmsRecipients = 1498;
constexpr int kSmsText = 1020;
constexpr int kSmsSend = 1482;
// The contacts page's list.
constexpr int kContactList = 1407;
// Tools > Send Contacts, its dialog's recipients, lists and buttons, and
// the received-contacts wizard's list and Next button.
constexpr WPARAM kSendContactsCommand = 32930;
constexpr int kSendRecipients = 1363;
constexpr int kSendAllContacts = 1098;
constexpr int kSendChosenContacts = 1365;
constexpr int kSendAddButton = 1047;
constexpr int kSendButton = 1099;
constexpr int kReceivedList = 1098;
constexpr int kWizardNext = 1047;
// A chat window's transcript.
constexpr int kChatTranscript = 1020;
constexpr UINT kTrayIconMessage = MainWindowMessages::kTrayIcon;
constexpr UINT kExitCommand = 32772;
constexpr UINT kOptionsCommand = 32774;
constexpr UINT kSelectSkinCommand = 32771;
// Select Language: English, then the program folder's language files.
constexpr UINT kFirstListedLanguageCommand = 33001;
// The options' page list, and the sound devices page's input and output.
constexpr int kOptionsPageList = 1098;
constexpr int kSoundDevicesRow = 3;
constexpr int kInputDeviceBox = 1095;
constexpr int kOutputDeviceBox = 1096;
// The Select skin dialog's choice of a skin file and its path.
constexpr int kSkinFileRadio = 1017;
constexpr int kSkinPath = 1015;
// The program's built-in skin archive among its resources.
constexpr int kBuiltInSkinResource = 871;
// The dial pad's keys: 0 is 1003, 1 to 9 follow from 1004.
int DialPadKey(char cDigit) { return cDigit == '0' ? 1003 : 1003 + (cDigit - '0'); }

// The visible window of the process with the class (a menu is "#32768").
HWND FindProcessWindow(DWORD dwProcessId, const char* pszClass) {
  return testkit::FindProcessWindow(dwProcessId, [pszClass](HWND hWnd) {
    char szClass[32] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    return std::string(szClass) == pszClass;
  });
}

// The process's visible main window, known by its dial box.
HWND FindMainWindow(DWORD dwProcessId) {
  return testkit::FindProcessWindow(dwProcessId, [](HWND hWnd) { return GetDlgItem(hWnd, kDialBox) != nullptr; });
}

size_t CountLogLines(const std::vector<std::string>& log, const std::string& strText) {
  size_t nCount = 0;
  for (const std::string& strLine : log)
    if (strLine.find(strText) != std::string::npos) ++nCount;
  return nCount;
}

// The ids of the running phonaro.exe processes, in the order listed;
// false when the list cannot be read.
bool ListProgramProcesses(std::vector<DWORD>& ids) {
  ids.clear();
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL bMore = Process32First(hSnapshot, &entry); bMore; bMore = Process32Next(hSnapshot, &entry))
    if (lstrcmpiA(entry.szExeFile, "phonaro.exe") == 0) ids.push_back(entry.th32ProcessID);
  CloseHandle(hSnapshot);
  return true;
}

// True when every running phonaro.exe is one of those listed earlier: the
// display lane's Wine prefix is shared by the window tests that run on it
// one after another, and a program another test left ending is none of
// this test's.
bool OnlyEarlierProgramProcesses(const std::vector<DWORD>& earlier, std::vector<DWORD>& others) {
  std::vector<DWORD> ids;
  if (!ListProgramProcesses(ids)) return false;
  others.clear();
  for (DWORD id : ids)
    if (std::find(earlier.begin(), earlier.end(), id) == earlier.end()) others.push_back(id);
  return others.empty();
}

// The user's history file in the program's data folder.
std::string HistoryFile(const std::string& strUser) {
  return programtest::DataFolder() + "\\History_" + strUser + ".dat";
}

// Writes the program's built-in skin archive to the file, as a skin file
// of its own that the user can choose.
bool WriteBuiltInSkinTo(const std::string& strPath) {
  HMODULE hProgram = LoadLibraryExA((testkit::ModuleDirectory() + "phonaro.exe").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
  if (!hProgram) return false;
  bool bWritten = false;
  HRSRC hFound = FindResourceA(hProgram, MAKEINTRESOURCEA(kBuiltInSkinResource), "SKIN");
  HGLOBAL hLoaded = hFound ? LoadResource(hProgram, hFound) : nullptr;
  const void* pBytes = hLoaded ? LockResource(hLoaded) : nullptr;
  if (pBytes) {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(pBytes), SizeofResource(hProgram, hFound));
    bWritten = bool(file);
  }
  FreeLibrary(hProgram);
  return bWritten;
}

// The GUID that the operator logged for the program's SMS request to the
// number; empty when it logged none.
std::string LoggedSmsGuid(const std::vector<std::string>& log, const std::string& strNumber) {
  const std::string strRequest = "sms demo request 1 guid ";
  for (const std::string& strLine : log) {
    const size_t nAt = strLine.find(strRequest);
    if (nAt == std::string::npos || strLine.find(" to " + strNumber + " ") == std::string::npos) continue;
    const size_t nGuid = nAt + strRequest.size();
    return strLine.substr(nGuid, strLine.find(' ', nGuid) - nGuid);
  }
  return std::string();
}

// The record of the history file that holds the GUID, its lines each
// ended by a line feed; empty when the file has no such record.
std::string HistoryRecordWithGuid(const std::string& strFile, const std::string& strGuid) {
  std::string strBytes = programtest::ReadFileBytes(strFile);
  std::string strRecord;
  size_t nLine = 0;
  while (nLine < strBytes.size()) {
    size_t nEnd = strBytes.find("\r\n", nLine);
    if (nEnd == std::string::npos) nEnd = strBytes.size();
    const std::string strLine = strBytes.substr(nLine, nEnd - nLine);
    nLine = nEnd + 2;
    if (strLine.rfind("----------", 0) == 0) {
      if (strRecord.find("\nGUID=" + strGuid + "\n") != std::string::npos) return strRecord;
      strRecord.clear();
    } else {
      strRecord += (strRecord.empty() ? "\n" : "") + strLine + "\n";
    }
  }
  return std::string();
}

// The picture of the history list's top row; empty when the list cannot
// be captured.
testkit::TCapturedImage TopHistoryRow(HWND hHistoryPage) {
  testkit::TCapturedImage image;
  if (!testkit::CaptureWindow(GetDlgItem(hHistoryPage, kHistoryList), image) || image.nHeight < kHistoryRowHeight)
    return testkit::TCapturedImage();
  image.nHeight = kHistoryRowHeight;
  image.aPixels.resize(size_t(image.nWidth) * kHistoryRowHeight);
  return image;
}

// The chat history the user keeps with the partner.
std::string ChatHistoryFile(const std::string& strUser, const std::string& strPartner) {
  return programtest::DataFolder() + "\\" + strUser + "\\ChatHistory_" + strPartner + ".xml";
}

bool ReadSettingNumber(const char* pszSection, const char* pszName, DWORD& dwValue) {
  const std::string strKey = SettingsKey(pszSection);
  DWORD dwSize = sizeof(dwValue);
  return RegGetValueA(HKEY_CURRENT_USER, strKey.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dwValue, &dwSize) ==
         ERROR_SUCCESS;
}

class Journey : public testing::Test {
 protected:
  void StartAsDemo(const std::vector<std::string>& operatorSetup = {}) {
    std::string strError;
    ASSERT_TRUE(m_program.Start("demo", "demo", strError, operatorSetup)) << strError;
    ASSERT_TRUE(m_program.AttachApi(strError)) << strError;
  }

  // The call that a notification from the nFrom-th line on reports in the
  // status; -1 when none does by the deadline.
  long WaitForAnyCallStatus(const std::string& strStatus, size_t nFrom) {
    TApiLine found;
    if (!m_program.WaitForApi(
            [&](const TApiLine& line) {
              return line.nCommand == 0 && CallIdOf(line.strText) >= 0 &&
                     line.strText.find(" STATUS " + strStatus) != std::string::npos;
            },
            &found, nFrom))
      return -1;
    return CallIdOf(found.strText);
  }

  bool WaitForStatus(long nCallId, const std::string& strStatus, size_t nFrom = 0) {
    return m_program.WaitForApiText("CALL " + std::to_string(nCallId) + " STATUS " + strStatus, nFrom);
  }

  // The stream id of the only open gateway stream.
  std::string GatewayStream() {
    std::string strStreams;
    if (!m_program.Operator().Ok("stream list", &strStreams)) return std::string();
    const size_t nAt = strStreams.find_first_not_of(' ');
    if (nAt == std::string::npos) return std::string();
    return strStreams.substr(nAt, strStreams.find(' ', nAt) - nAt);
  }

  // What the gateway stream heard over the last second at fHz: its share.
  // The last answer is kept for a failure's message.
  double GatewayShare(const std::string& strStream, double fHz) {
    std::string& strHeard = m_strLastHeard;
    strHeard.clear();
    if (!m_program.Operator().Ok("stream heard " + strStream + " " + std::to_string(int(fHz)) + " 1000", &strHeard))
      return 0.0;
    const size_t nAt = strHeard.find("share=");
    return nAt == std::string::npos ? 0.0 : std::atof(strHeard.c_str() + nAt + 6);
  }

  // The microphone becomes the bench's feed, which plays the tone; the
  // speaker is recorded from now on.
  bool PlayIntoMicrophoneAndRecordSpeaker(programtest::CBenchTone& micTone, double fMicHz,
                                          programtest::CBenchRecorder& speaker) {
    std::string strAnswer;
    return m_program.WaitForAnswer(m_program.Send(std::string("SET AUDIO_IN ") + programtest::kMicFromFeed),
                                   strAnswer) &&
           micTone.Play(programtest::kMicFeed, fMicHz) && speaker.Start(programtest::kSpeakerMonitor);
  }

  // The gateway's tone at the speaker, the microphone's at the gateway,
  // each over half of the last second. A failure names the last
  // measurement.
  void ExpectHeardBothWays(programtest::CBenchRecorder& speaker, const std::string& strStream, double fGatewayHz,
                           double fMicHz) {
    double fSpeakerShare = 0.0;
    EXPECT_TRUE(testkit::WaitUntil([&] {
      fSpeakerShare =
          programtest::LastSecondToneShare(speaker.Samples(speaker.Count() - programtest::kBenchRate), fGatewayHz);
      return fSpeakerShare > 0.5;
    })) << "the gateway's tone is not heard at the speaker: last share " << fSpeakerShare;
    EXPECT_TRUE(testkit::WaitUntil([&] { return GatewayShare(strStream, fMicHz) > 0.5; }))
        << "the microphone's tone does not reach the gateway: last heard " << m_strLastHeard;
  }

  // Ends the program through its Exit command and its question.
  bool ExitThroughCommand() {
    PostMessageA(m_program.Window(), WM_COMMAND, kExitCommand, 0);
    return AnswerExitQuestion();
  }

  bool AnswerExitQuestion() { return AnswerQuestion(PHONARO_PRODUCT_NAME " - Exit application"); }

  // Waits for the program's box of that title and answers it with OK.
  bool AnswerQuestion(const char* pszTitle) {
    auto& process = m_program.Process();
    HWND hQuestion = testkit::WaitForProcessWindow(process.Handle(), process.Id(), pszTitle, testkit::kDeadlineMs);
    return hQuestion && PostMessageA(hQuestion, WM_COMMAND, IDOK, 0);
  }

  CProgramUnderTest m_program;
  std::string m_strLastHeard;
};

// The first start, with no account stored: the getting-started wizard
// opens; the user looks at its logon page and closes it, then logs on
// with the Logon command through the logon dialog. The main window
// shows the operator's contacts and counts those online, and a second
// user's presence, as the operator reports it, reaches the count, the
// contact list and the API.
TEST_F(Journey, AFirstStartOffersTheWizardThenTheLogonDialogAndShowsTheContacts) {
  const std::string strAccountsKey = SettingsKey("Accounts");
  RegDeleteTreeA(HKEY_CURRENT_USER, strAccountsKey.c_str());
  std::string strError;
  ASSERT_TRUE(m_program.StartWithoutAccount(strError)) << strError;
  auto& process = m_program.Process();
  HWND hWizard = testkit::WaitForProcessWindow(process.Handle(), process.Id(),
                                               "Getting started with " PHONARO_PRODUCT_NAME, testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWizard) << "no getting-started wizard at the first start";
  HWND hExistingUser = programtest::FindControl(hWizard, kExistingUserRadio);
  ASSERT_NE(nullptr, hExistingUser);
  PostMessageA(hExistingUser, BM_CLICK, 0, 0);
  PostMessageA(hWizard, WM_COMMAND, MAKEWPARAM(kWizardNextButton, BN_CLICKED), 0);
  ASSERT_TRUE(testkit::WaitUntil([&] {
    HWND hPassword = programtest::FindControl(hWizard, kPasswordBox);
    return hPassword && IsWindowVisible(hPassword);
  })) << "the wizard does not ask for the account";
  m_program.SaveScreenshot("journey-first-start-wizard", hWizard);
  PostMessageA(hWizard, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hWizard); })) << "the wizard stays open";

  // Not logged on: the Logon command (of the notification area's menu)
  // opens the logon dialog.
  HWND hMain = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] { return (hMain = FindMainWindow(process.Id())) != nullptr; }))
      << "no main window after the wizard";
  EXPECT_EQ(0u, CountLogLines(m_program.Operator().Log(), "logon ")) << "logged on without an account";
  PostMessageA(hMain, WM_COMMAND, kLogonCommand, 0);
  HWND hLogon = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - Logon",
                                              testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hLogon) << "no logon dialog";
  HWND hUserName = programtest::FindControl(hLogon, kUserNameBox);
  HWND hPassword = programtest::FindControl(hLogon, kPasswordBox);
  ASSERT_TRUE(hUserName && hPassword);
  SendMessageTimeoutA(hUserName, WM_SETTEXT, 0, LPARAM("demo"), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  SendMessageTimeoutA(hPassword, WM_SETTEXT, 0, LPARAM("demo"), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(hLogon, IDOK)) != FALSE; }))
      << "the logon dialog's OK stays disabled";
  m_program.SaveScreenshot("journey-first-start-logon", hLogon);
  ASSERT_TRUE(PostMessageA(hLogon, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(m_program.WaitForLogOn("demo", strError)) << strError;
  ASSERT_TRUE(m_program.AttachApi(strError)) << strError;

  // The operator's book: bob online, carol offline and a telephone number.
  ASSERT_TRUE(m_program.Operator().WaitForLog({"pushed the book to demo"}));
  HWND hStart = m_program.ShowPage(kShowStart, kContactCountLine);
  ASSERT_NE(nullptr, hStart) << "no start page";
  HWND hCount = GetDlgItem(hStart, kContactCountLine);
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hCount).find("3 contacts (1 online)") != std::string::npos; }))
      << WindowText(hCount);
  HWND hContacts = m_program.ShowPage(kShowContacts, kContactList);
  ASSERT_NE(nullptr, hContacts) << "no contacts page";
  testkit::TCapturedImage listBefore;
  ASSERT_TRUE(testkit::CaptureWindow(GetDlgItem(hContacts, kContactList), listBefore));
  m_program.SaveScreenshot("journey-first-start-contacts");

  // Carol comes online.
  const size_t nFrom = m_program.ApiLines().size();
  ASSERT_TRUE(m_program.Operator().Ok("presence carol 3"));
  EXPECT_TRUE(m_program.WaitForApiText("USER carol ONLINESTATUS ONLINE", nFrom));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    testkit::TCapturedImage list;
    return testkit::CaptureWindow(GetDlgItem(hContacts, kContactList), list) && list.aPixels != listBefore.aPixels;
  })) << "the contact list does not change";
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hCount).find("3 contacts (2 online)") != std::string::npos; }))
      << WindowText(hCount);
  m_program.SaveScreenshot("journey-first-start-presence");

  // The account typed into the dialog is kept for the next start.
  char szName[64] = "";
  DWORD dwSize = sizeof(szName);
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, strAccountsKey.c_str(), "Username", RRF_RT_REG_SZ, nullptr,
                                        szName, &dwSize));
  EXPECT_STREQ("demo", szName);
}

// A number typed on the dial pad is called at the operator's gateway: the
// ring-back plays while it rings, then the gateway's tone is heard at the
// speaker and the microphone's tone at the gateway; the call is held,
// resumed and hung up with the on-hook button, and it is in the history
// with its duration, the history page shows it on top and calls it again
// from there, and it is in the history file after the program ends.
TEST_F(Journey, ANumberTypedOnTheDialPadIsCalledHeardHeldAndKeptInTheHistory) {
  StartAsDemo();
  m_program.SaveScreenshot("journey-logged-on");
  constexpr double kGatewayHz = 1000.0, kMicHz = 600.0;
  ASSERT_TRUE(m_program.Operator().Ok("stream tone next 1000"));
  ASSERT_TRUE(m_program.Operator().Ok("pstn ring"));
  programtest::CBenchTone micTone;
  programtest::CBenchRecorder speaker;
  ASSERT_TRUE(PlayIntoMicrophoneAndRecordSpeaker(micTone, kMicHz, speaker));
  std::string strAnswer;

  HWND hWnd = m_program.Window();
  HWND hHistory = m_program.ShowPage(kShowHistory, kHistoryList);
  ASSERT_NE(nullptr, hHistory) << "no history page";
  const testkit::TCapturedImage topRowBefore = TopHistoryRow(hHistory);
  HWND hDialPad = m_program.ShowPage(kShowDialPad, DialPadKey('1'));
  ASSERT_NE(nullptr, hDialPad) << "no dial pad";
  const std::string strNumber = "0031201234567";
  for (char cDigit : strNumber) {
    ASSERT_TRUE(PostMessageA(GetDlgItem(hDialPad, DialPadKey(cDigit)), BM_CLICK, 0, 0));
    Settle(hWnd);
  }
  EXPECT_TRUE(testkit::WaitUntil([&] { return m_program.ControlText(kDialBox) == strNumber; }))
      << m_program.ControlText(kDialBox);
  const size_t nBeforeCall = m_program.ApiLines().size();
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOffHookButton), BM_CLICK, 0, 0));
  ASSERT_TRUE(m_program.Operator().WaitForLog({"pstn call demo to", "201234567"}));

  // While the number rings, the speaker plays the ring-back.
  const size_t nRingFrom = speaker.Count();
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const std::vector<int16_t> samples = speaker.Samples(nRingFrom);
    return programtest::LastSecondRms(samples) > 300.0;
  })) << "no ring-back at the speaker";
  m_program.SaveScreenshot("journey-call-ringing");
  ASSERT_TRUE(m_program.Operator().Ok("pstn-connect"));
  const long nCallId = WaitForAnyCallStatus("INPROGRESS", nBeforeCall);
  ASSERT_GE(nCallId, 0) << "the call was not connected";

  const std::string strStream = GatewayStream();
  ASSERT_FALSE(strStream.empty());
  ExpectHeardBothWays(speaker, strStream, kGatewayHz, kMicHz);
  m_program.SaveScreenshot("journey-call-connected");

  // Hold and resume through the API.
  size_t nFrom = m_program.ApiLines().size();
  m_program.Send("SET CALL " + std::to_string(nCallId) + " STATUS ONHOLD");
  EXPECT_TRUE(WaitForStatus(nCallId, "LOCALHOLD", nFrom));
  nFrom = m_program.ApiLines().size();
  m_program.Send("SET CALL " + std::to_string(nCallId) + " STATUS INPROGRESS");
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS", nFrom));

  // The on-hook button ends it, after a second and more of conversation
  // that the history's duration counts; the operator gets the call's
  // statistics.
  Sleep(1500);
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOnHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(WaitForStatus(nCallId, "FINISHED"));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"statistics demo"}));

  // The history the API reports holds it, with its duration.
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY"), strAnswer));
  ASSERT_EQ(0u, strAnswer.rfind("CALL_HISTORY ", 0)) << strAnswer;
  // The answer names the last entry's index; the newest is last.
  const long nLast = std::stol(strAnswer.substr(13));
  bool bFound = false;
  for (long nEntry = nLast; nEntry >= 0 && !bFound; --nEntry) {
    const std::string strEntry = std::to_string(nEntry);
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY_OTHERPARTY " + strEntry), strAnswer));
    if (strAnswer.find("201234567") == std::string::npos) continue;
    bFound = true;
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY_DURATION " + strEntry), strAnswer));
    // "hh:mm:ss" of a call that was connected for seconds.
    const std::string strDuration = strAnswer.substr(strAnswer.rfind(' ') + 1);
    EXPECT_EQ(8u, strDuration.size()) << strAnswer;
    EXPECT_NE("00:00:00", strDuration);
  }
  EXPECT_TRUE(bFound) << "the call is not in the history";

  // The history page shows it as its newest row; a double click on that
  // row calls the number again.
  ASSERT_EQ(hHistory, m_program.ShowPage(kShowHistory, kHistoryList));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const testkit::TCapturedImage top = TopHistoryRow(hHistory);
    return !top.aPixels.empty() && top.aPixels != topRowBefore.aPixels && testkit::CountColours(top) > 1;
  })) << "the history page's top row did not change";
  m_program.SaveScreenshot("journey-history");
  HWND hHistoryList = GetDlgItem(hHistory, kHistoryList);
  const LPARAM nOnTopRow = MAKELPARAM(120, 8);
  for (UINT nMessage : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    PostMessageA(hHistoryList, nMessage, nMessage == WM_LBUTTONUP ? 0 : MK_LBUTTON, nOnTopRow);
  ASSERT_TRUE(testkit::WaitUntil([&] { return CountLogLines(m_program.Operator().Log(), "pstn call demo to") >= 2; }))
      << "the history's row did not call the number again";
  EXPECT_EQ(2u, CountLogLines(m_program.Operator().Log(), "201234567 id"));
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOnHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return CountLogLines(m_program.Operator().Log(), "pstn end id") >= 2; }))
      << "the second call was not ended";

  // After the program ends, its history file holds the call.
  ASSERT_TRUE(ExitThroughCommand());
  DWORD dwExitCode = 99;
  ASSERT_TRUE(m_program.Process().WaitForExit(dwExitCode));
  EXPECT_EQ(0u, dwExitCode);
  EXPECT_NE(std::string::npos, programtest::ReadFileBytes(HistoryFile("demo")).find("201234567")) << HistoryFile("demo");
}

// Exit from the notification area's menu while a call goes on: the call is
// ended at the operator, the window's place is saved, and the program ends
// with code 0, leaving no process behind.
TEST_F(Journey, ExitFromTheTrayMenuDuringACallEndsTheCallAndTheProgram) {
  std::vector<DWORD> earlier;
  ASSERT_TRUE(ListProgramProcesses(earlier));
  StartAsDemo();
  // On the way: the options, opened from the window's menu and cancelled.
  ASSERT_TRUE(PostMessageA(m_program.Window(), WM_COMMAND, kOptionsCommand, 0));
  auto& process = m_program.Process();
  HWND hOptions = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - Options",
                                                testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  m_program.SaveScreenshot("journey-options", hOptions);
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDCANCEL, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));

  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL echo123"), strAnswer));
  const long nCallId = CallIdOf(strAnswer);
  ASSERT_GE(nCallId, 0) << strAnswer;
  ASSERT_TRUE(WaitForStatus(nCallId, "INPROGRESS"));
  // A place of the window's own, to find in the settings afterwards (the
  // whole window stays on the desktop, where screenshots can see it).
  HWND hWnd = m_program.Window();
  ASSERT_TRUE(SetWindowPos(hWnd, nullptr, 41, 17, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  Settle(hWnd);

  // A right click on the icon opens the menu; its Exit item is chosen
  // with the keyboard.
  ASSERT_TRUE(PostMessageA(hWnd, kTrayIconMessage, 0, WM_RBUTTONUP));
  HWND hMenu = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] { return (hMenu = FindProcessWindow(m_program.Process().Id(), "#32768")); }))
      << "no tray menu";
  m_program.SaveScreenshot("journey-tray-menu");
  // The menu ends with Exit and Show (the menus of the calls go first):
  // from no selection, up twice is Exit.
  for (int i = 0; i < 2; ++i) PostMessageA(hMenu, WM_KEYDOWN, VK_UP, 0);
  PostMessageA(hMenu, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(AnswerExitQuestion()) << "no exit question";

  DWORD dwExitCode = 99;
  ASSERT_TRUE(m_program.Process().WaitForExit(dwExitCode)) << "the program does not end";
  EXPECT_EQ(0u, dwExitCode);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo end id"})) << "the call was not ended at the operator";
  DWORD dwX = 0, dwY = 0;
  EXPECT_TRUE(ReadSettingNumber("WindowPositions", "MainWindowX", dwX) &&
              ReadSettingNumber("WindowPositions", "MainWindowY", dwY));
  EXPECT_EQ(41u, dwX);
  EXPECT_EQ(17u, dwY);
  // The next start opens in the middle again, as the other tests expect.
  RegDeleteKeyA(HKEY_CURRENT_USER, SettingsKey("WindowPositions").c_str());
  std::vector<DWORD> left;
  EXPECT_TRUE(testkit::WaitUntil([&] { return OnlyEarlierProgramProcesses(earlier, left); }))
      << "a phonaro.exe is left behind: " << testing::PrintToString(left) << " (the program was "
      << m_program.Process().Id() << ")";
}

// The operator goes silent mid-session: the program notices that its
// heartbeats go unanswered and says it is no longer logged on; once the
// operator answers again the program logs on by itself, and a call placed
// afterwards reaches the gateway.
TEST_F(Journey, TheOperatorGoesAwayAndComesBackAndTheProgramLogsOnAgain) {
  // Heartbeats every 2 s, so that the silence is noticed soon.
  StartAsDemo({"logon-interval 3 2"});
  HWND hWnd = m_program.Window();
  const std::string strLoggedOnTitle = WindowText(hWnd);

  ASSERT_TRUE(m_program.Operator().Ok("faults in loss=1"));
  ASSERT_TRUE(m_program.Operator().Ok("faults out loss=1"));
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hWnd) != strLoggedOnTitle; }))
      << "the window still says " << strLoggedOnTitle;
  m_program.SaveScreenshot("journey-operator-away");
  const std::string strAwayTitle = WindowText(hWnd);
  EXPECT_EQ(std::string::npos, strAwayTitle.find(" - demo")) << strAwayTitle;

  const size_t nLogonsBefore = CountLogLines(m_program.Operator().Log(), "logon demo result 1");
  ASSERT_TRUE(m_program.Operator().Ok("faults in loss=0"));
  ASSERT_TRUE(m_program.Operator().Ok("faults out loss=0"));
  EXPECT_TRUE(testkit::WaitUntil(
      [&] { return CountLogLines(m_program.Operator().Log(), "logon demo result 1") > nLogonsBefore; }))
      << "the program did not log on again";
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hWnd) == strLoggedOnTitle; })) << WindowText(hWnd);

  const size_t nFrom = m_program.ApiLines().size();
  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL +31201234567"), strAnswer));
  const long nCallId = CallIdOf(strAnswer);
  ASSERT_GE(nCallId, 0) << strAnswer;
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn call demo to", "201234567"}));
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS", nFrom));
  m_program.Send("SET CALL " + std::to_string(nCallId) + " STATUS FINISHED");
  EXPECT_TRUE(WaitForStatus(nCallId, "FINISHED", nFrom));
}

// A call from a number arrives while a call to the echo user goes on: it
// rings as a waiting call, the green button answers it and holds the
// first, and the red button ends both.
TEST_F(Journey, ACallArrivingDuringACallWaitsIsAnsweredAndBothEnd) {
  // The user allows a second call (the options' choice); it stays set only
  // for this journey.
  CSettingsPutBack putBack;
  ASSERT_TRUE(putBack.SetNumber("General", "AllowMultiCalls", 1));
  StartAsDemo();
  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL echo123"), strAnswer));
  const long nFirst = CallIdOf(strAnswer);
  ASSERT_GE(nFirst, 0) << strAnswer;
  ASSERT_TRUE(WaitForStatus(nFirst, "INPROGRESS"));

  // What the speaker plays: two seconds of the first call hold no beep.
  programtest::CBenchRecorder speaker;
  ASSERT_TRUE(speaker.Start(programtest::kSpeakerMonitor));
  ASSERT_TRUE(testkit::WaitUntil([&] { return speaker.Count() >= size_t(2 * programtest::kBenchRate); }));
  EXPECT_EQ(-1, programtest::FindToneBlock(speaker.Samples(), 440.0, 480.0)) << "a beep before the second call";
  const size_t nFrom = m_program.ApiLines().size();
  const size_t nOfferAt = speaker.Count();
  // The server's call id of a call from a number names one of the
  // program's 64 channels.
  ASSERT_TRUE(m_program.Operator().Ok("pstn-offer demo 7 +31207777777"));
  const long nSecond = WaitForAnyCallStatus("RINGING", nFrom);
  ASSERT_GE(nSecond, 0) << "the arriving call does not ring";
  EXPECT_NE(nFirst, nSecond);
  m_program.SaveScreenshot("journey-call-waiting");
  // It rings as the call-waiting beep (440 Hz alone, in short bursts over
  // the call's sound), not as the ring (440 Hz with 480 Hz). The beep comes
  // again every few seconds while the call waits; the search goes on from
  // where it stopped.
  size_t nSearchFrom = nOfferAt;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const std::vector<int16_t> samples = speaker.Samples(nSearchFrom);
    if (programtest::FindToneBlock(samples, 440.0, 480.0) >= 0) return true;
    // The last block's length is searched again with what follows it.
    if (samples.size() > programtest::kToneBlock) nSearchFrom += samples.size() - programtest::kToneBlock;
    return false;
  })) << "no call-waiting beep at the speaker";

  HWND hWnd = m_program.Window();
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOffHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(WaitForStatus(nSecond, "INPROGRESS", nFrom)) << "the arriving call was not answered";
  EXPECT_TRUE(WaitForStatus(nFirst, "LOCALHOLD", nFrom)) << "the first call was not held";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn inbound 304 id 7"}));
  m_program.SaveScreenshot("journey-two-calls");

  // With two calls and none chosen, the red button asks whether to end
  // them all; OK does.
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOnHookButton), BM_CLICK, 0, 0));
  ASSERT_TRUE(AnswerQuestion(PHONARO_PRODUCT_NAME)) << "no question about ending all calls";
  EXPECT_TRUE(WaitForStatus(nSecond, "FINISHED", nFrom));
  EXPECT_TRUE(WaitForStatus(nFirst, "FINISHED", nFrom));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn end id 7"}));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo end id"}));
}

// A call from a number rings at the speaker, the green button answers it,
// and both sides hear each other: the gateway's tone at the speaker, the
// microphone's at the gateway. The red button ends it.
TEST_F(Journey, ACallFromANumberRingsIsAnsweredFromTheWindowAndHeardBothWays) {
  StartAsDemo();
  constexpr double kGatewayHz = 1000.0, kMicHz = 600.0;
  programtest::CBenchTone micTone;
  programtest::CBenchRecorder speaker;
  ASSERT_TRUE(PlayIntoMicrophoneAndRecordSpeaker(micTone, kMicHz, speaker));

  const size_t nFrom = m_program.ApiLines().size();
  const size_t nOfferAt = speaker.Count();
  ASSERT_TRUE(m_program.Operator().Ok("pstn-offer demo 7 +31207777777"));
  const long nCallId = WaitForAnyCallStatus("RINGING", nFrom);
  ASSERT_GE(nCallId, 0) << "the call does not ring";
  EXPECT_TRUE(testkit::WaitUntil([&] { return programtest::LastSecondRms(speaker.Samples(nOfferAt)) > 300.0; }))
      << "no ring at the speaker";
  m_program.SaveScreenshot("journey-incoming-ringing");

  HWND hWnd = m_program.Window();
  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOffHookButton), BM_CLICK, 0, 0));
  ASSERT_TRUE(WaitForStatus(nCallId, "INPROGRESS", nFrom)) << "the green button did not answer the call";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn inbound 304 id 7"}));
  ASSERT_TRUE(m_program.Operator().WaitForLog({"media stream", "pstn udp"}));
  const std::string strStream = GatewayStream();
  ASSERT_FALSE(strStream.empty());
  ASSERT_TRUE(m_program.Operator().Ok("stream tone " + strStream + " " + std::to_string(int(kGatewayHz))));

  ExpectHeardBothWays(speaker, strStream, kGatewayHz, kMicHz);
  m_program.SaveScreenshot("journey-incoming-connected");

  ASSERT_TRUE(PostMessageA(GetDlgItem(hWnd, kOnHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(WaitForStatus(nCallId, "FINISHED", nFrom));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn end id 7"}));
}

// An SMS typed on the SMS page to two numbers goes to each of them; the
// delivery reports that follow are taken by the program, which keeps both
// messages as delivered in its history and tells the desktop API so.
TEST_F(Journey, AnSmsFromTheSmsPageGoesToTwoNumbersAndItsDeliveryIsReported) {
  // The operator takes each SMS without a verdict and reports it delivered
  // (status 8) afterwards, so that the report is what settles it.
  StartAsDemo({"sms accepted", "sms-notify 8"});
  const size_t nApiFrom = m_program.ApiLines().size();
  HWND hSms = m_program.ShowPage(kShowSms, kSmsSend);
  ASSERT_NE(nullptr, hSms) << "no SMS page";
  SendMessageTimeoutA(GetDlgItem(hSms, kSmsRecipients), WM_SETTEXT, 0, LPARAM("+31611111111,+31622222222"),
                      SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  SendMessageTimeoutA(GetDlgItem(hSms, kSmsText), WM_SETTEXT, 0, LPARAM("Dinner at eight"), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  m_program.SaveScreenshot("journey-sms");
  ASSERT_TRUE(PostMessageA(GetDlgItem(hSms, kSmsSend), BM_CLICK, 0, 0));
  // Without an own mobile number the page asks whether to send anyway.
  ASSERT_TRUE(AnswerQuestion(PHONARO_PRODUCT_NAME)) << "no question about the sender";

  for (const char* pszNumber : {"to +31611111111", "to +31622222222"})
    EXPECT_TRUE(m_program.Operator().WaitForLog({"sms demo request 1", pszNumber, "text Dinner at eight"})) << pszNumber;
  // Each send is followed by its delivery report, which the program
  // acknowledges.
  EXPECT_TRUE(testkit::WaitUntil([&] { return CountLogLines(m_program.Operator().Log(), "queued-ack demo") >= 2; }))
      << "the delivery reports were not taken";

  // The history keeps both messages as delivered by their reports
  // (state 4, end cause 1); it is saved after each report.
  for (const char* pszNumber : {"+31611111111", "+31622222222"}) {
    const std::string strGuid = LoggedSmsGuid(m_program.Operator().Log(), pszNumber);
    ASSERT_FALSE(strGuid.empty()) << "no request logged to " << pszNumber;
    std::string strRecord;
    EXPECT_TRUE(testkit::WaitUntil(
        [&] {
          strRecord = HistoryRecordWithGuid(HistoryFile("demo"), strGuid);
          return strRecord.find("\nSTATE=4\n") != std::string::npos &&
                 strRecord.find("\nENDCAUSE=1\n") != std::string::npos;
        },
        60000))
        << "the history does not keep the SMS to " << pszNumber << " as delivered:" << strRecord;
    EXPECT_NE(std::string::npos, strRecord.find("\nMESSAGE=Dinner at eight\n")) << strRecord;
  }
  // Programs on the desktop hear of each delivery too.
  EXPECT_TRUE(testkit::WaitUntil(
      [&] {
        const std::vector<std::string> texts = m_program.Notifications(nApiFrom);
        return std::count(texts.begin(), texts.end(), "SMS RESPONSE DELIVERED") >= 2;
      },
      60000))
      << m_program.NotificationLog(nApiFrom);
}

}  // namespace

// The texts of a list box's rows.
std::vector<std::string> ListBoxRows(HWND hList) {
  DWORD_PTR nCount = 0;
  SendMessageTimeoutA(hList, LB_GETCOUNT, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, &nCount);
  std::vector<std::string> rows;
  for (int i = 0; i < int(nCount); ++i) {
    // Asked as wide text: across processes the narrow form may come back
    // cut at its first character.
    wchar_t szText[256] = L"";
    SendMessageTimeoutW(hList, LB_GETTEXT, WPARAM(i), LPARAM(szText), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
    char szNarrow[256] = "";
    WideCharToMultiByte(CP_ACP, 0, szText, -1, szNarrow, sizeof szNarrow, nullptr, nullptr);
    rows.push_back(szNarrow);
  }
  return rows;
}

// The row of a list box whose text holds the part; -1 when none does.
int FindListBoxRow(HWND hList, const std::string& strPart) {
  const std::vector<std::string> rows = ListBoxRows(hList);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(strPart) != std::string::npos) return int(i);
  return -1;
}

// Whether the program's contacts, whatever their status, hold the user.
// The API answers a search repeated at once from its cache, so another
// search goes before each.
bool HasContact(CProgramUnderTest& program, const std::string& strUser) {
  std::string strAnswer;
  if (!program.WaitForAnswer(program.Send("SEARCH FRIENDS OFFLINE"), strAnswer) ||
      !program.WaitForAnswer(program.Send("SEARCH FRIENDS ALL"), strAnswer))
    return false;
  return (strAnswer + ",").find(" " + strUser + ",") != std::string::npos;
}

// Two programs logged on as two users who have each other as contacts:
// carol's logon and her status reach bob's program as her presence; bob
// calls carol, who answers with her green button, and bob hangs up; then
// bob opens a chat with carol from his contact list and sends her a line,
// which her program shows in a chat window of its own; both keep the chat
// in their histories. Bob sends carol a contact she has not got with
// Tools > Send Contacts; her program offers it in the received-contacts
// wizard, and going on through the wizard adds it to her contacts. Last, a
// file: bob's display picture, once the operator announces it, is fetched
// by carol's program from bob's and stored with the same bytes.
TEST_F(Journey, TwoUsersCallChatAndPassOnAContactAndAPicture) {
  CSettingsPutBack putBack;
  ASSERT_TRUE(putBack.SetNumber("Privacy", "KeepChatHistory", 1));
  for (const char* pszFile : {"bob", "carol"})
    DeleteFileA(ChatHistoryFile(pszFile, pszFile[0] == 'b' ? "carol" : "bob").c_str());
  putBack.Keep("bob\\DisplayPicture", "MyDisplayPicture");
  const std::string strPicture = programtest::MadeUpPicture(4000, 29);
  ASSERT_TRUE(programtest::ChooseOwnPicture("bob", "journey", strPicture));
  const std::string strStoredPicture = programtest::DataFolder() + "\\Display Pictures\\bob.png";
  DeleteFileA(strStoredPicture.c_str());
  std::string strError;
  ASSERT_TRUE(m_program.Start("bob", "bob", strError)) << strError;
  ASSERT_TRUE(m_program.AttachApi(strError)) << strError;
  CProgramUnderTest& bob = m_program;
  size_t nBobFrom = bob.ApiLines().size();
  CProgramUnderTest carol;
  ASSERT_TRUE(carol.StartBeside(m_program, "carol", "carol", strError)) << strError;
  ASSERT_TRUE(carol.AttachApi(strError)) << strError;
  // Side by side, so that each shows in its screenshots.
  for (const auto& place : {std::make_pair(bob.Window(), 40), std::make_pair(carol.Window(), 560)})
    SetWindowPos(place.first, nullptr, place.second, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Carol's presence at bob's: online with her logon, then away and back
  // as she sets it.
  EXPECT_TRUE(bob.WaitForApiText("USER carol ONLINESTATUS ONLINE", nBobFrom)) << "bob does not see carol online";
  for (const char* pszStatus : {"AWAY", "ONLINE"}) {
    nBobFrom = bob.ApiLines().size();
    carol.Send(std::string("SET USERSTATUS ") + pszStatus);
    EXPECT_TRUE(bob.WaitForApiText(std::string("USER carol ONLINESTATUS ") + pszStatus, nBobFrom))
        << "bob does not see carol's " << pszStatus;
    if (pszStatus[0] == 'A') bob.SaveScreenshot("journey-contact-away");
  }

  // The call: it rings at carol's, her green button answers it, and the
  // hang-up of bob's red button ends it at both.
  nBobFrom = bob.ApiLines().size();
  size_t nCarolFrom = carol.ApiLines().size();
  std::string strAnswer;
  ASSERT_TRUE(bob.WaitForAnswer(bob.Send("CALL carol"), strAnswer));
  const long nBobCall = CallIdOf(strAnswer);
  ASSERT_GE(nBobCall, 0) << strAnswer;
  const long nCarolCall = carol.WaitForRingingCall(nCarolFrom);
  ASSERT_GE(nCarolCall, 0) << "the call does not ring at carol's";
  EXPECT_TRUE(bob.Operator().WaitForLog({"relay type=301 from bob to carol"}));
  carol.SaveScreenshot("journey-user-call-ringing");
  ASSERT_TRUE(PostMessageA(GetDlgItem(carol.Window(), kOffHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(carol.WaitForApiText("CALL " + std::to_string(nCarolCall) + " STATUS INPROGRESS", nCarolFrom))
      << "carol's program did not answer";
  EXPECT_TRUE(bob.WaitForApiText("CALL " + std::to_string(nBobCall) + " STATUS INPROGRESS", nBobFrom))
      << "bob's program does not see the answer";
  bob.SaveScreenshot("journey-user-call");
  ASSERT_TRUE(PostMessageA(GetDlgItem(bob.Window(), kOnHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(bob.WaitForApiText("CALL " + std::to_string(nBobCall) + " STATUS FINISHED", nBobFrom));
  EXPECT_TRUE(carol.WaitForApiText("CALL " + std::to_string(nCarolCall) + " STATUS FINISHED", nCarolFrom))
      << "the call goes on at carol's";

  // The chat: carol is found through the contact list's search box, chosen
  // with the down key, and the Chat command opens bob's chat window.
  HWND hBobChat = bob.OpenChat("carol");
  ASSERT_NE(nullptr, hBobChat) << "no chat window with carol";
  const std::string strLine = "Shall we meet at noon?";
  ASSERT_TRUE(programtest::SendChatLine(hBobChat, strLine)) << "the chat cannot be sent";
  EXPECT_TRUE(bob.Operator().WaitForLog({"relay type=310 from bob to carol"}));

  // Carol's program opens a chat window of its own that shows the line.
  auto& carolProcess = carol.Process();
  HWND hCarolChat = testkit::WaitForProcessWindow(carolProcess.Handle(), carolProcess.Id(), "Chat - bob",
                                                  testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hCarolChat) << "no chat window at carol's";
  EXPECT_TRUE(testkit::WaitUntil(
      [&] { return WindowText(GetDlgItem(hCarolChat, kChatTranscript)).find(strLine) != std::string::npos; }))
      << "carol's chat window does not show the line";
  bob.SaveScreenshot("journey-chat", hBobChat);
  carol.SaveScreenshot("journey-chat-received", hCarolChat);

  // Both keep the line in their chat histories.
  for (const auto& side : {std::make_pair("bob", "carol"), std::make_pair("carol", "bob")}) {
    const std::string strFile = ChatHistoryFile(side.first, side.second);
    EXPECT_TRUE(
        testkit::WaitUntil([&] { return programtest::ReadFileBytes(strFile).find(strLine) != std::string::npos; }))
        << strFile;
  }

  // Dave is in bob's contacts alone.
  ASSERT_TRUE(bob.Operator().Ok("book-add bob dave"));
  ASSERT_TRUE(testkit::WaitUntil([&] { return HasContact(bob, "dave"); }))
      << "dave is not among bob's contacts";
  EXPECT_FALSE(HasContact(carol, "dave"));

  PostMessageA(bob.Window(), WM_COMMAND, kSendContactsCommand, 0);
  auto& bobProcess = bob.Process();
  HWND hSendDlg = testkit::WaitForProcessWindow(bobProcess.Handle(), bobProcess.Id(), "Send contacts to other users",
                                                testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hSendDlg) << "no Send Contacts dialog";
  SendMessageTimeoutA(GetDlgItem(hSendDlg, kSendRecipients), WM_SETTEXT, 0, LPARAM("carol"), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  HWND hAll = GetDlgItem(hSendDlg, kSendAllContacts);
  const int nDaveRow = FindListBoxRow(hAll, "(dave)");
  ASSERT_GE(nDaveRow, 0) << "dave is not offered to send: " << testing::PrintToString(ListBoxRows(hAll));
  SendMessageTimeoutA(hAll, LB_SETSEL, TRUE, LPARAM(nDaveRow), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  PostMessageA(GetDlgItem(hSendDlg, kSendAddButton), BM_CLICK, 0, 0);
  HWND hSendButton = GetDlgItem(hSendDlg, kSendButton);
  ASSERT_TRUE(testkit::WaitUntil([&] {
    Settle(hSendDlg);
    return FindListBoxRow(GetDlgItem(hSendDlg, kSendChosenContacts), "(dave)") >= 0 && IsWindowEnabled(hSendButton);
  })) << "dave cannot be sent";
  bob.SaveScreenshot("journey-send-contacts", hSendDlg);
  PostMessageA(hSendButton, BM_CLICK, 0, 0);

  // Carol is offered dave alone: herself and bob, whom she has, are left out.
  HWND hWizard = testkit::WaitForProcessWindow(carolProcess.Handle(), carolProcess.Id(), "You have received contacts",
                                               testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hWizard) << "no received-contacts wizard at carol's";
  HWND hReceived = programtest::FindControl(hWizard, kReceivedList);
  ASSERT_NE(nullptr, hReceived);
  EXPECT_TRUE(testkit::WaitUntil([&] {
    DWORD_PTR nRows = 0;
    SendMessageTimeoutA(hReceived, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, &nRows);
    return nRows == 1;
  })) << "the wizard does not offer dave alone";
  // The sending dialog goes once its contacts went out.
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hSendDlg); }));
  carol.SaveScreenshot("journey-received-contacts", hWizard);

  // Next shows the request's greeting, and Next again adds dave.
  HWND hNext = GetDlgItem(hWizard, kWizardNext);
  PostMessageA(hNext, BM_CLICK, 0, 0);
  Settle(hWizard);
  PostMessageA(hNext, BM_CLICK, 0, 0);
  EXPECT_TRUE(bob.Operator().WaitForLog({"in ", " type=5 ", "UsernameV1", "ApprovalTextV1"})) << "carol did not ask to add dave";
  EXPECT_TRUE(testkit::WaitUntil([&] { return HasContact(carol, "dave"); }))
      << "dave is not among carol's contacts";
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hWizard); }));

  // The picture goes from bob's program to carol's once the operator tells
  // her program that it changed.
  ASSERT_TRUE(bob.Operator().Ok("picture bob " + std::to_string(programtest::ByteSum(strPicture))));
  EXPECT_TRUE(testkit::WaitUntil([&] { return programtest::ReadFileBytes(strStoredPicture) == strPicture; }))
      << "bob's picture did not arrive at carol's program";
}

// The options changed by the user hold over a restart: a language chosen
// from Select Language, the microphone and the speaker chosen on the
// options' sound devices page, and a skin file chosen in the Select skin
// dialog (offered to users who edit skins, who start the program with
// -editskin).
TEST_F(Journey, OptionsChangedInTheDialogsHoldAfterARestart) {
  CSettingsPutBack putBack;
  for (const char* pszDevice : {"Input", "Output"}) putBack.Keep("AudioDevices", pszDevice);
  for (const char* pszSkin : {"sSkinSource", "iSkinSource", "iInternalSkin"}) putBack.Keep("ActiveSkin", pszSkin);
  const std::string strSkinFile = testkit::ModuleDirectory() + "journey-skin.zip";
  ASSERT_TRUE(WriteBuiltInSkinTo(strSkinFile));
  const std::string strMicrophone = programtest::kMicFromFeed, strSpeaker = "PhonaroEchoMic";
  // A language file in the program's folder, which Select Language lists
  // (the only one there); it goes when the journey ends.
  putBack.Keep("Settings", "SelectedLanguageFile");
  const std::string strLanguageFile = testkit::ModuleDirectory() + "German.lang";
  {
    std::ofstream file(strLanguageFile, std::ios::binary | std::ios::trunc);
    file << "FILEVERSION=2\r\nLANGUAGE=Deutsch\r\nLANGVERSION=1\r\n"
            "ORIGINAL=&Tools\r\nTRANSLATION=&Extras\r\nORIGINAL=Cancel\r\nTRANSLATION=Abbrechen\r\n";
    ASSERT_TRUE(file.good()) << strLanguageFile;
  }
  struct TRemoveFile {
    std::string strPath;
    ~TRemoveFile() { DeleteFileA(strPath.c_str()); }
  } removeLanguageFile{strLanguageFile};
  m_program.AddSwitches("-editskin");
  StartAsDemo();
  // Select Language, the German file: the window's texts change at once.
  ASSERT_TRUE(PostMessageA(m_program.Window(), WM_COMMAND, kFirstListedLanguageCommand, 0));
  Settle(m_program.Window());

  // Options, the sound devices page: another microphone and speaker, OK.
  auto openOptions = [](CProgramUnderTest& program) {
    PostMessageA(program.Window(), WM_COMMAND, kOptionsCommand, 0);
    auto& process = program.Process();
    HWND hOptions = testkit::WaitForProcessWindow(process.Handle(), process.Id(), PHONARO_PRODUCT_NAME " - Options",
                                                  testkit::kDeadlineMs);
    if (!hOptions) return std::make_pair(hOptions, HWND(nullptr));
    // The page list is walked down to the sound devices with the keyboard;
    // every page is made with the sheet, so its boxes are there at once.
    HWND hList = GetDlgItem(hOptions, kOptionsPageList);
    for (int i = 0; i < kSoundDevicesRow; ++i) PostMessageA(hList, WM_KEYDOWN, VK_DOWN, 0);
    Settle(hOptions);
    HWND hSound = FindPageWith(hOptions, kOutputDeviceBox);
    return std::make_pair(hOptions, hSound);
  };
  auto [hOptions, hSound] = openOptions(m_program);
  ASSERT_NE(nullptr, hOptions) << "no options dialog";
  ASSERT_NE(nullptr, hSound) << "no sound devices page";
  EXPECT_EQ("Abbrechen", WindowText(GetDlgItem(hOptions, IDCANCEL))) << "the options are not in the chosen language";
  for (const auto& choice : {std::make_pair(kInputDeviceBox, &strMicrophone),
                             std::make_pair(kOutputDeviceBox, &strSpeaker)}) {
    DWORD_PTR nIndex = DWORD_PTR(CB_ERR);
    SendMessageTimeoutA(GetDlgItem(hSound, choice.first), CB_SELECTSTRING, WPARAM(-1), LPARAM(choice.second->c_str()),
                        SMTO_NORMAL, testkit::kDeadlineMs, &nIndex);
    ASSERT_NE(DWORD_PTR(CB_ERR), nIndex) << "no device " << *choice.second;
  }
  m_program.SaveScreenshot("journey-options-sound", hOptions);
  ASSERT_TRUE(PostMessageA(hOptions, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));
  // The program takes the sheet's values on its window's thread once the
  // sheet is gone, and the API answers on its own: for a moment it may
  // still name the device before.
  std::string strAnswer;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return m_program.WaitForAnswer(m_program.Send("GET AUDIO_IN"), strAnswer) &&
           strAnswer == "AUDIO_IN " + strMicrophone;
  })) << "the chosen microphone is not in use: " << strAnswer;

  // Select skin: the skin file, OK.
  auto openSkinDialog = [](CProgramUnderTest& program) {
    PostMessageA(program.Window(), WM_COMMAND, kSelectSkinCommand, 0);
    auto& process = program.Process();
    return testkit::WaitForProcessWindow(process.Handle(), process.Id(), "Select skin", testkit::kDeadlineMs);
  };
  HWND hSkin = openSkinDialog(m_program);
  ASSERT_NE(nullptr, hSkin) << "no Select skin dialog";
  SendMessageTimeoutA(GetDlgItem(hSkin, kSkinFileRadio), BM_CLICK, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  SendMessageTimeoutA(GetDlgItem(hSkin, kSkinPath), WM_SETTEXT, 0, LPARAM(strSkinFile.c_str()), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  m_program.SaveScreenshot("journey-select-skin", hSkin);
  ASSERT_TRUE(PostMessageA(hSkin, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hSkin); }));

  ASSERT_TRUE(ExitThroughCommand());
  DWORD dwExitCode = 99;
  ASSERT_TRUE(m_program.Process().WaitForExit(dwExitCode));
  EXPECT_EQ(0u, dwExitCode);
  DWORD dwSkinSource = 0;
  EXPECT_TRUE(ReadSettingNumber("ActiveSkin", "iSkinSource", dwSkinSource));
  EXPECT_EQ(1u, dwSkinSource) << "the skin file was not stored as the choice";
  char szLanguage[MAX_PATH] = "";
  DWORD dwSize = sizeof(szLanguage);
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, SettingsKey("Settings").c_str(), "SelectedLanguageFile",
                                        RRF_RT_REG_SZ, nullptr, szLanguage, &dwSize));
  EXPECT_NE(std::string::npos, std::string(szLanguage).find("German.lang")) << szLanguage;

  // The next start has them: the API and the options name the devices, and
  // the Select skin dialog opens on the skin file.
  CProgramUnderTest restarted;
  restarted.AddSwitches("-editskin");
  std::string strError;
  ASSERT_TRUE(restarted.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(restarted.AttachApi(strError)) << strError;
  ASSERT_TRUE(restarted.WaitForAnswer(restarted.Send("GET AUDIO_IN"), strAnswer));
  EXPECT_EQ("AUDIO_IN " + strMicrophone, strAnswer);
  ASSERT_TRUE(restarted.WaitForAnswer(restarted.Send("GET AUDIO_OUT"), strAnswer));
  EXPECT_EQ("AUDIO_OUT " + strSpeaker, strAnswer);
  std::tie(hOptions, hSound) = openOptions(restarted);
  ASSERT_NE(nullptr, hSound) << "no sound devices page after the restart";
  EXPECT_EQ(strMicrophone, WindowText(GetDlgItem(hSound, kInputDeviceBox)));
  EXPECT_EQ(strSpeaker, WindowText(GetDlgItem(hSound, kOutputDeviceBox)));
  EXPECT_EQ("Abbrechen", WindowText(GetDlgItem(hOptions, IDCANCEL))) << "the language did not hold";
  PostMessageA(hOptions, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hOptions); }));
  restarted.SaveScreenshot("journey-restarted");
  hSkin = openSkinDialog(restarted);
  ASSERT_NE(nullptr, hSkin) << "no Select skin dialog after the restart";
  DWORD_PTR nChecked = 0;
  SendMessageTimeoutA(GetDlgItem(hSkin, kSkinFileRadio), BM_GETCHECK, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs,
                      &nChecked);
  EXPECT_EQ(DWORD_PTR(BST_CHECKED), nChecked) << "the skin file is not the chosen skin";
  EXPECT_EQ(strSkinFile, WindowText(GetDlgItem(hSkin, kSkinPath)));
  PostMessageA(hSkin, WM_COMMAND, IDCANCEL, 0);
}
