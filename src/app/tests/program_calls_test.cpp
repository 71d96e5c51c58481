// phonaro.exe logged on to the loopback operator places calls and sends
// SMS: driven through its desktop control API (calls to the operator's echo
// user and to a number at the operator's gateway, an SMS), and from a
// second start's arguments (a callto: number, an SMS). Each is followed
// through the API's notifications and the operator's log; calls are ended.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "program_harness.h"

#include <commctrl.h>
#include <shlobj.h>

#include "base/identity.h"
#include "mainwnd/ports/main_window_messages.h"
#include "records/call_types.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CChildProcess;
using programtest::CProgramUnderTest;
using programtest::TApiLine;
using programtest::WindowText;

// The main window's dial box.
constexpr int kDialBoxId = 1096;
// The main window's call button.
constexpr int kCallButtonId = 1029;
// The skin's speaker-phone button.
constexpr WPARAM kSpeakerPhoneButtonId = 1004;
// The history page's tab button and its list, whose rows are 50 pixels high.
constexpr int kHistoryTab = 1055;
constexpr int kHistoryListId = 1479;
constexpr int kHistoryRowHeight = 50;
// The popup of a ringing call, its answer and end buttons; the
// active-calls page's list.
constexpr const char* kPopupClass = "PhonaroTaskbarWnd";
constexpr int kPopupAnswerButton = 1001;
constexpr int kPopupEndButton = 1002;
constexpr int kActiveCallsList = 1477;
// The volume sliders: the window's, and the active-calls page's.
constexpr int kVolumeSliderId = 1293;
constexpr int kActiveCallsVolumeSliderId = 1293;

// View > Dashboard..., the dashboard's command to its expert view, and the
// expert view's figure of the sound card's rate.
constexpr WPARAM kDashboardCommand = 32816;
constexpr WPARAM kDashboardExpertView = 33191;
constexpr int kDashboardDeviceRate = 1285;

class ProgramCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;
    ASSERT_TRUE(m_program.AttachApi(strError)) << strError;
  }

  // The call id the answer to a CALL command names; -1 when none started.
  long PlaceCall(const std::string& strTarget) {
    std::string strAnswer;
    if (!m_program.WaitForAnswer(m_program.Send("CALL " + strTarget), strAnswer)) return -1;
    EXPECT_EQ(std::string::npos, strAnswer.find("FAILED")) << strAnswer;
    return strAnswer.find("FAILED") == std::string::npos ? CallIdOf(strAnswer) : -1;
  }

  bool WaitForStatus(long nCallId, const char* pszStatus) {
    return m_program.WaitForApiText("CALL " + std::to_string(nCallId) + " STATUS " + pszStatus);
  }

  // Ends the call through the API and waits for its end to be reported.
  void HangUp(long nCallId) {
    m_program.Send("SET CALL " + std::to_string(nCallId) + " STATUS FINISHED");
    EXPECT_TRUE(WaitForStatus(nCallId, "FINISHED"));
  }

  // The number of calls in the history: the API answers the highest index,
  // -1 when there are none.
  long HistoryCount() {
    std::string strAnswer;
    if (!m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY"), strAnswer) ||
        strAnswer.rfind("CALL_HISTORY ", 0) != 0)
      return -1;
    return std::stol(strAnswer.substr(13)) + 1;
  }

  CProgramUnderTest m_program;
};

// The history page's list shows the newest entry on top: the top row's
// picture.
bool CaptureTopHistoryRow(HWND hHistoryPage, testkit::TCapturedImage& row) {
  testkit::TCapturedImage image;
  if (!testkit::CaptureWindow(GetDlgItem(hHistoryPage, kHistoryListId), image) ||
      image.nHeight < kHistoryRowHeight)
    return false;
  row.nWidth = image.nWidth;
  row.nHeight = kHistoryRowHeight;
  row.aPixels.assign(image.aPixels.begin(), image.aPixels.begin() + image.nWidth * kHistoryRowHeight);
  return true;
}

TEST_F(ProgramCalls, TheEchoUserAnswersAndHearsTheProgram) {
  const long nHistoryBefore = HistoryCount();
  ASSERT_GE(nHistoryBefore, 0) << "no answer to GET CALL_HISTORY";
  HWND hHistory = m_program.ShowPage(kHistoryTab, kHistoryListId);
  ASSERT_NE(nullptr, hHistory) << "no history page";
  testkit::TCapturedImage topBefore;
  ASSERT_TRUE(CaptureTopHistoryRow(hHistory, topBefore));
  const long nCallId = PlaceCall("echo123");
  ASSERT_GE(nCallId, 0);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo call demo id"}));
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS"));
  // The program's media reaches the echo user, which sends it back.
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo first frame"}));
  m_program.SaveScreenshot("program-echo-call");
  // View > Dashboard... shows the call's figures: its expert view names
  // the rate the sound card really plays at.
  ASSERT_TRUE(PostMessageA(m_program.Window(), WM_COMMAND, kDashboardCommand, 0));
  const HWND hDashboard = testkit::WaitForProcessWindow(m_program.Process().Handle(), m_program.Process().Id(),
                                                        "Audio delay", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hDashboard) << "no dashboard";
  ASSERT_TRUE(PostMessageA(hDashboard, WM_COMMAND, kDashboardExpertView, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return !WindowText(programtest::FindControl(hDashboard, kDashboardDeviceRate)).empty();
  })) << "the dashboard shows no figures";
  m_program.SaveScreenshot("program-dashboard", hDashboard);
  // A call shorter than a second keeps no duration: this one lasts longer.
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo hundredth frame"}));
  HangUp(nCallId);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo end id"}));
  // The finished call joins the history the API reports (the user's,
  // kept across starts), with its start.
  EXPECT_TRUE(testkit::WaitUntil([&] { return HistoryCount() == nHistoryBefore + 1; }));
  // The history page shows it as its newest row.
  hHistory = m_program.ShowPage(kHistoryTab, kHistoryListId);
  ASSERT_NE(nullptr, hHistory);
  EXPECT_TRUE(testkit::WaitUntil([&] {
    testkit::TCapturedImage top;
    return CaptureTopHistoryRow(hHistory, top) && top.aPixels != topBefore.aPixels && testkit::CountColours(top) > 1;
  })) << "the history page's top row did not change";
  m_program.SaveScreenshot("page-history");
  bool bFound = false;
  // The newest entry has the highest index.
  for (long nEntry = nHistoryBefore; nEntry >= 0 && !bFound; --nEntry) {
    const std::string strEntry = std::to_string(nEntry);
    std::string strAnswer;
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY_OTHERPARTY " + strEntry), strAnswer));
    if (strAnswer != "GET CALL_HISTORY_OTHERPARTY ECHO123") continue;
    bFound = true;
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY_STARTTIME " + strEntry), strAnswer));
    EXPECT_EQ(std::string::npos, strAnswer.find("INVALID")) << strAnswer;
    EXPECT_GT(strAnswer.size(), std::string("GET CALL_HISTORY_STARTTIME ").size()) << strAnswer;
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("GET CALL_HISTORY_DURATION " + strEntry), strAnswer));
    // The call's length, as the history page's row shows it after the date.
    EXPECT_EQ(std::string::npos, strAnswer.find("INVALID")) << strAnswer;
    EXPECT_EQ(8u, strAnswer.size() - std::string("GET CALL_HISTORY_DURATION ").size()) << strAnswer;
  }
  EXPECT_TRUE(bFound) << "no call to ECHO123 in the history";
}

// The user demo's speed-dial file holds slot 7 for the book's telephone
// number before the program starts; it goes at the end.
class ProgramSpeedDial : public ProgramCalls {
 protected:
  void SetUp() override {
    char szAppData[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, szAppData)));
    const std::string strFolder = std::string(szAppData) + "\\" + GetBrandProductName().Std();
    CreateDirectoryA(strFolder.c_str(), nullptr);
    m_strFile = strFolder + "\\SpeedDial_demo.dat";
    std::ofstream file(m_strFile, std::ios::binary | std::ios::trunc);
    file << "7=+31201234567;2\r\n";
    file.close();
    ASSERT_TRUE(file.good()) << m_strFile;
    ProgramCalls::SetUp();
  }
  void TearDown() override { DeleteFileA(m_strFile.c_str()); }

  std::string m_strFile;
};

// The list is read at log-on: 7 typed into the dial box calls the number.
TEST_F(ProgramSpeedDial, ASlotTypedIntoTheDialBoxCallsItsContact) {
  ASSERT_TRUE(m_program.Operator().WaitForLog({"pushed the book to demo"}));
  const size_t nBefore = m_program.ApiLines().size();
  HWND hDialBox = GetDlgItem(m_program.Window(), kDialBoxId);
  ASSERT_NE(nullptr, hDialBox);
  SendMessageTimeoutA(hDialBox, WM_SETTEXT, 0, LPARAM("7"), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  ASSERT_TRUE(PostMessageA(GetDlgItem(m_program.Window(), kCallButtonId), BM_CLICK, 0, 0));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn call demo to", "201234567"}));
  TApiLine connected;
  ASSERT_TRUE(m_program.WaitForApi(
      [](const TApiLine& line) { return line.strText.find(" STATUS INPROGRESS") != std::string::npos; }, &connected,
      nBefore));
  HangUp(CallIdOf(connected.strText));
}

TEST_F(ProgramCalls, ANumberRingsAtTheGatewayWhichHearsTheProgramAndPlaysItsTone) {
  // The route the last WAN test found best goes with the call.
  const std::string strMiscKey = programtest::UserSettingsKey("demo", "Misc");
  const DWORD dwWan = 5;
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strMiscKey.c_str(), "CashedBestWanNumber", REG_DWORD,
                                           &dwWan, sizeof dwWan));
  // So does the caller ID the user chose for calls.
  const std::string strCallerIdKey = programtest::UserSettingsKey("demo", "CallerId");
  const char szCallerId[] = "+31612345678";
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strCallerIdKey.c_str(), "CallerIdForCalls", REG_SZ,
                                           szCallerId, sizeof szCallerId));
  std::string strRest;
  ASSERT_TRUE(m_program.Operator().Ok("stream tone next 1000", &strRest)) << strRest;
  const long nCallId = PlaceCall("+31201234567");
  ASSERT_GE(nCallId, 0);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn call demo to", "201234567", "cli +31612345678"}));
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strCallerIdKey.c_str(), "CallerIdForCalls");
  // The number called heads the dial box's list, kept in the settings.
  char szFirst[64] = "";
  DWORD dwSize = sizeof szFirst;
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, programtest::SettingsKey("CallHistory\\demo").c_str(),
                                        "Call_00", RRF_RT_REG_SZ, nullptr, szFirst, &dwSize));
  EXPECT_STREQ("+31201234567", szFirst);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"in ", "WanSpecifierV2"})) << "the call went without the WAN route";
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strMiscKey.c_str(), "CashedBestWanNumber");
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS"));
  // The gateway's stream receives the program's frames.
  ASSERT_TRUE(m_program.Operator().WaitForLog({"media stream", "pstn udp"}));
  std::string strStreams;
  ASSERT_TRUE(m_program.Operator().Ok("stream list", &strStreams));
  const std::string strStream = strStreams.substr(strStreams.find_first_not_of(' '));
  ASSERT_FALSE(strStream.empty());
  const std::string strId = strStream.substr(0, strStream.find(' '));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    std::string strHeard;
    return m_program.Operator().Ok("stream heard " + strId + " 1000", &strHeard) &&
           strHeard.find("frames=0 ") == std::string::npos && strHeard.find("frames=") != std::string::npos;
  }));
  m_program.SaveScreenshot("program-gateway-call");
  HangUp(nCallId);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"statistics demo"}));
}

// The program's visible popup with the answer button of a ringing call;
// null while there is none.
HWND FindCallPopup(DWORD dwProcessId) {
  return testkit::FindProcessWindow(dwProcessId, [](HWND hWnd) {
    char szClass[32] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    return std::string(szClass) == kPopupClass && GetDlgItem(hWnd, kPopupAnswerButton) != nullptr;
  });
}

// A call from a number rings with a popup above the taskbar; its answer
// button answers the call, which then shows on the active-calls page.
TEST_F(ProgramCalls, ARingingCallsPopupAnswersIt) {
  const size_t nFrom = m_program.ApiLines().size();
  ASSERT_TRUE(m_program.Operator().Ok("pstn-offer demo 7 +31207777777"));
  TApiLine ringing;
  ASSERT_TRUE(m_program.WaitForApi(
      [](const TApiLine& line) { return line.nCommand == 0 && line.strText.find(" STATUS RINGING") != std::string::npos; },
      &ringing, nFrom));
  const long nCallId = CallIdOf(ringing.strText);
  ASSERT_GE(nCallId, 0) << ringing.strText;
  HWND hPopup = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] { return (hPopup = FindCallPopup(m_program.Process().Id())) != nullptr; }))
      << "no popup for the ringing call";
  EXPECT_NE(nullptr, GetDlgItem(hPopup, kPopupEndButton));
  // Once it has slid up above the taskbar, it is there to look at.
  RECT rcWorkArea = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWorkArea, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] {
    RECT rcPopup = {};
    return GetWindowRect(hPopup, &rcPopup) && rcPopup.bottom <= rcWorkArea.bottom;
  }));
  m_program.SaveScreenshot("program-call-popup", hPopup);
  ASSERT_TRUE(PostMessageA(GetDlgItem(hPopup, kPopupAnswerButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS")) << "the popup's button did not answer the call";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn inbound 304 id 7"}));
  // The call's row brought the active-calls page forward.
  const HWND hCallList = programtest::FindControl(m_program.Window(), kActiveCallsList);
  EXPECT_TRUE(hCallList && testkit::WaitUntil([&] { return IsWindowVisible(hCallList) != FALSE; }))
      << "the active-calls page does not show";
  HangUp(nCallId);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn end id 7"}));
}

// A second start with a callto: argument leaves the number to the running
// program, which calls it, and ends by itself.
TEST_F(ProgramCalls, ASecondStartsCalltoNumberIsCalledByTheRunningProgram) {
  const size_t nBefore = m_program.ApiLines().size();
  CChildProcess second;
  ASSERT_TRUE(m_program.StartAgain("-callto:+31207654321", second));
  DWORD dwExitCode = 99;
  ASSERT_TRUE(second.WaitForExit(dwExitCode)) << "the second start does not end";
  EXPECT_EQ(0u, dwExitCode);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn call demo to", "207654321"}));
  // The dial box shows the number without its link prefix.
  EXPECT_EQ("+31207654321", m_program.ControlText(kDialBoxId));
  TApiLine connected;
  ASSERT_TRUE(m_program.WaitForApi(
      [](const TApiLine& line) { return line.strText.find(" STATUS INPROGRESS") != std::string::npos; }, &connected,
      nBefore));
  HangUp(CallIdOf(connected.strText));
}

// The speaker-phone button switches the call to the other pair of devices
// and back; each press tells the API's programs the pair now in use, and
// the call goes on.
TEST_F(ProgramCalls, TheSpeakerPhoneButtonSwitchesTheDevicesDuringACall) {
  const long nCallId = PlaceCall("echo123");
  ASSERT_GE(nCallId, 0);
  ASSERT_TRUE(WaitForStatus(nCallId, "INPROGRESS"));
  const size_t nBefore = m_program.ApiLines().size();
  const auto countDeviceNotices = [&] {
    const std::vector<TApiLine> lines = m_program.ApiLines();
    size_t nCount = 0;
    for (size_t i = nBefore; i < lines.size(); ++i)
      if (lines[i].nCommand == 0 && lines[i].strText.rfind("AUDIO_OUT", 0) == 0) ++nCount;
    return nCount;
  };
  // The volume sliders of the window and of the active-calls page are
  // bound to the output device in use and show one volume.
  const HWND hWindowSlider = GetDlgItem(m_program.Window(), kVolumeSliderId);
  ASSERT_NE(nullptr, hWindowSlider);
  EXPECT_TRUE(IsWindowEnabled(hWindowSlider));
  HWND hPageSlider = nullptr;
  for (HWND hPage = GetWindow(m_program.Window(), GW_CHILD); hPage && !hPageSlider;
       hPage = GetWindow(hPage, GW_HWNDNEXT))
    hPageSlider = GetDlgItem(hPage, kActiveCallsVolumeSliderId);
  ASSERT_NE(nullptr, hPageSlider);
  EXPECT_TRUE(IsWindowEnabled(hPageSlider));
  EXPECT_EQ(SendMessageA(hWindowSlider, TBM_GETPOS, 0, 0), SendMessageA(hPageSlider, TBM_GETPOS, 0, 0));
  // The window's slider moved sets the device's volume.
  const LRESULT nVolume = SendMessageA(hWindowSlider, TBM_GETPOS, 0, 0) == 40 ? 60 : 40;
  SendMessageTimeoutA(hWindowSlider, TBM_SETPOS, TRUE, nVolume, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  SendMessageTimeoutA(m_program.Window(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(hWindowSlider), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);

  for (size_t nPress = 1; nPress <= 2; ++nPress) {
    ASSERT_TRUE(PostMessageA(m_program.Window(), WM_COMMAND, kSpeakerPhoneButtonId, 0));
    EXPECT_TRUE(testkit::WaitUntil([&] { return countDeviceNotices() == nPress; })) << "press " << nPress;
  }
  // Each press bound the sliders to the pair now in use anew; both show
  // the volume the slider set.
  EXPECT_TRUE(testkit::WaitUntil([&] { return SendMessageA(hPageSlider, TBM_GETPOS, 0, 0) == nVolume; }))
      << SendMessageA(hPageSlider, TBM_GETPOS, 0, 0);
  EXPECT_EQ(nVolume, SendMessageA(hWindowSlider, TBM_GETPOS, 0, 0));
  // The window answers a call's status with a notification.
  const size_t nAsked = m_program.ApiLines().size();
  m_program.Send("GET CALL " + std::to_string(nCallId) + " STATUS");
  EXPECT_TRUE(m_program.WaitForApiText("CALL " + std::to_string(nCallId) + " STATUS INPROGRESS", nAsked));
  HangUp(nCallId);
}

// The statuses the program announced unasked for the call, in the order
// they came, from the nFrom-th line on.
std::vector<std::string> AnnouncedStatuses(CProgramUnderTest& program, long nCallId, size_t nFrom) {
  const std::string strPrefix = "CALL " + std::to_string(nCallId) + " STATUS ";
  std::vector<std::string> statuses;
  const std::vector<TApiLine> lines = program.ApiLines();
  for (size_t i = nFrom; i < lines.size(); ++i)
    if (lines[i].nCommand == 0 && lines[i].strText.rfind(strPrefix, 0) == 0)
      statuses.push_back(lines[i].strText.substr(strPrefix.size()));
  return statuses;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string strJoined;
  for (const std::string& strItem : items) strJoined += (strJoined.empty() ? "" : " ") + strItem;
  return strJoined;
}

// A call to a number is routed, rings at the far end, is answered and ends:
// the program announces each step once, in that order, and answers what
// the call is and who it goes to.
TEST_F(ProgramCalls, ANumbersCallIsAnnouncedStepByStepWithItsTypeAndPartner) {
  ASSERT_TRUE(m_program.Operator().Ok("pstn ring"));
  const size_t nBefore = m_program.ApiLines().size();
  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL +31201234567"), strAnswer));
  const long nCallId = CallIdOf(strAnswer);
  ASSERT_GE(nCallId, 0) << strAnswer;
  const std::string strCall = "CALL " + std::to_string(nCallId);
  EXPECT_EQ(strCall + " STATUS ROUTING", strAnswer);
  ASSERT_TRUE(WaitForStatus(nCallId, "RINGING"));

  const struct {
    const char* pszAsk;
    std::string strExpected;
  } aQuestions[] = {
      {" TYPE", " TYPE OUTGOING_PSTN"},
      {" PARTNER_HANDLE", " PARTNER_HANDLE +31201234567"},
      {" PARTNER_DISPNAME", " PARTNER_DISPNAME +31201234567"},
  };
  for (const auto& question : aQuestions) {
    SCOPED_TRACE(question.pszAsk);
    const size_t nAsked = m_program.ApiLines().size();
    m_program.Send("GET " + strCall + question.pszAsk);
    TApiLine found;
    EXPECT_TRUE(m_program.WaitForApi(
        [&](const TApiLine& line) { return line.strText.rfind(strCall + question.pszAsk + " ", 0) == 0; }, &found,
        nAsked));
    EXPECT_EQ(strCall + question.strExpected, found.strText);
  }

  ASSERT_TRUE(m_program.Operator().Ok("pstn-connect"));
  EXPECT_TRUE(WaitForStatus(nCallId, "INPROGRESS"));
  HangUp(nCallId);
  EXPECT_EQ("RINGING INPROGRESS FINISHED", Joined(AnnouncedStatuses(m_program, nCallId, nBefore)));
}

// A call the operator refuses, or ends while it still rings, failed: the
// program announces the call's end and then its failure, once each, in
// the order the call reports them (the window takes the failure's notice
// while it still handles the end, and holds it until the end is told).
TEST_F(ProgramCalls, ACallTheOperatorRefusesIsAnnouncedAsFailed) {
  const struct {
    const char* pszName;
    const char* pszMode;
    const char* pszEnd;
    const char* pszBefore;
  } aCases[] = {
      {"refused at the start", "pstn busy 17", nullptr, ""},
      {"ended while ringing", "pstn ring", "pstn-end 17", "RINGING"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_TRUE(m_program.Operator().Ok(c.pszMode));
    const size_t nBefore = m_program.ApiLines().size();
    std::string strAnswer;
    ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL +31201234567"), strAnswer));
    const long nCallId = CallIdOf(strAnswer);
    ASSERT_GE(nCallId, 0) << strAnswer;
    EXPECT_EQ("CALL " + std::to_string(nCallId) + " STATUS ROUTING", strAnswer);
    if (c.pszEnd) {
      ASSERT_TRUE(WaitForStatus(nCallId, "RINGING"));
      ASSERT_TRUE(m_program.Operator().Ok(c.pszEnd));
    }
    EXPECT_TRUE(WaitForStatus(nCallId, "FAILED"));
    EXPECT_TRUE(WaitForStatus(nCallId, "FINISHED"));
    EXPECT_EQ(std::string(c.pszBefore) + (*c.pszBefore ? " " : "") + "FINISHED FAILED",
              Joined(AnnouncedStatuses(m_program, nCallId, nBefore)));
  }
}

// SMS through the API and from a second start reach the operator, with
// their text, each to its number.
TEST_F(ProgramCalls, SmsFromTheApiAndFromASecondStartAreSent) {
  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("SET SMS_MESSAGE See you at eight"), strAnswer));
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("SEND SMS_MESSAGE +31611111111"), strAnswer));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"sms demo request", "611111111", "text See you at eight"}));

  CChildProcess second;
  ASSERT_TRUE(m_program.StartAgain("-sms:+31622222222 -smstext:Hello", second));
  DWORD dwExitCode = 99;
  ASSERT_TRUE(second.WaitForExit(dwExitCode)) << "the second start does not end";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"sms demo request", "622222222", "text Hello"}));
}

// The user's list separator, at which the program splits a list of numbers.
std::string ListSeparator() {
  char szSeparator[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof(szSeparator)) <= 1 || !szSeparator[0])
    return ",";
  return std::string(1, szSeparator[0]);
}

// A voice mail left on a call: the call object tells the main window that
// the call left its connected state with a recording (code 25). No call of
// the operator's records one, so the test sends that notice in the call's
// place, for a call from a number that is up. While the user's voice-mail
// settings ask for no SMS nothing is sent; once they do, each number of
// the list gets an SMS naming the caller.
TEST_F(ProgramCalls, AVoiceMailIsAnnouncedBySmsToTheNumbersTheUserChose) {
  const std::string strVoiceMailKey = programtest::UserSettingsKey("demo", "VoiceMail");
  const std::string strNumbers = "+31611111111" + ListSeparator() + " +31622222222";
  const DWORD dwOff = 0, dwOn = 1;
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strVoiceMailKey.c_str(), "NotifyNumbers", REG_SZ,
                                           strNumbers.c_str(), DWORD(strNumbers.size() + 1)));
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strVoiceMailKey.c_str(), "NotifyBySms", REG_DWORD,
                                           &dwOff, sizeof dwOff));

  const size_t nFrom = m_program.ApiLines().size();
  ASSERT_TRUE(m_program.Operator().Ok("pstn-offer demo 7 +31207777777"));
  const long nCallId = m_program.WaitForRingingCall(nFrom);
  ASSERT_GE(nCallId, 0) << "the call from the number does not ring";
  // The green button answers it once it shows that it can.
  HWND hOffHook = GetDlgItem(m_program.Window(), programtest::kOffHookButton);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hOffHook) != FALSE; }));
  ASSERT_TRUE(PostMessageA(hOffHook, BM_CLICK, 0, 0));
  ASSERT_TRUE(WaitForStatus(nCallId, "INPROGRESS")) << "the call was not answered";

  // The notice is sent, not posted: the window has handled it when the
  // send returns, before the settings change.
  auto leaveVoiceMail = [&] {
    DWORD_PTR nResult = 0;
    return SendMessageTimeoutA(m_program.Window(), MainWindowMessages::kCall, eCallCodeRecordingLeft, LPARAM(nCallId),
                               SMTO_NORMAL, testkit::CallDeadlineMs(), &nResult) != 0;
  };
  ASSERT_TRUE(leaveVoiceMail());
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strVoiceMailKey.c_str(), "NotifyBySms", REG_DWORD,
                                           &dwOn, sizeof dwOn));
  ASSERT_TRUE(leaveVoiceMail());
  for (const char* pszNumber : {"to +31611111111 ", "to +31622222222 "})
    EXPECT_TRUE(m_program.Operator().WaitForLog({"sms demo request 1", pszNumber, "left you a VoiceMail"})) << pszNumber;
  // One SMS to each number: the notice while the settings asked for none
  // sent nothing (the two notices reached the operator in order).
  EXPECT_EQ(2u, programtest::CountLogLines(m_program.Operator(), {"sms demo request", "left you a VoiceMail"}));
  // The text names the caller as the window names the call.
  EXPECT_EQ(2u, programtest::CountLogLines(m_program.Operator(), {"text +31207777777 left you a VoiceMail mode"}))
      << "the SMS does not name the caller";
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strVoiceMailKey.c_str(), "NotifyBySms");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strVoiceMailKey.c_str(), "NotifyNumbers");
  HangUp(nCallId);
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn end id 7"}));
}

}  // namespace
