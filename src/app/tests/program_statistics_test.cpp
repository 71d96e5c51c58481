// phonaro.exe logged on to the loopback operator reports its usage counters
// once their period is a week old: at the window's hourly statistics tick
// the kernel sends the counters (the program's start and the connected
// call to a number counted among them) and a new period begins.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <ctime>
#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;

// The window's hourly statistics timer.
constexpr WPARAM kWeeklyStatsTimer = 13;

DWORD ReadCounter(const char* pszName) {
  DWORD dwValue = 0;
  DWORD dwSize = sizeof dwValue;
  RegGetValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Stats").c_str(), pszName, RRF_RT_REG_DWORD, nullptr,
               &dwValue, &dwSize);
  return dwValue;
}

ULONGLONG ReadPeriodStart() {
  ULONGLONG nValue = 0;
  DWORD dwSize = sizeof nValue;
  RegGetValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Stats").c_str(), "StatStartTime", RRF_RT_REG_QWORD,
               nullptr, &nValue, &dwSize);
  return nValue;
}

TEST(ProgramStatistics, AWeekOldPeriodIsReportedWithTheCountersAndBegunAgain) {
  programtest::CSettingsPutBack putBack;
  const std::string strStats = programtest::SettingsKey("Stats");
  putBack.Keep("Stats", "StatStartTime");
  const ULONGLONG nWeekAgo = ULONGLONG(time(nullptr)) - 8 * 86400;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetKeyValueA(HKEY_CURRENT_USER, strStats.c_str(), "StatStartTime", REG_QWORD, &nWeekAgo, sizeof nWeekAgo));
  ASSERT_TRUE(putBack.SetNumber("Stats", "Starts", 41));
  ASSERT_TRUE(putBack.SetNumber("Stats", "ConnPSTN", 5));
  for (const char* pszName : {"ManStops", "Crashes", "AutoStops", "LogonOk", "LogonFail", "StartPSTN", "StartP2P",
                              "ConnP2P"})
    ASSERT_TRUE(putBack.SetNumber("Stats", pszName, 0));

  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.AttachApi(strError)) << strError;
  // A call to a number that connects counts in the statistics.
  std::string strAnswer;
  ASSERT_TRUE(program.WaitForAnswer(program.Send("CALL +31201234567"), strAnswer));
  const long nCallId = CallIdOf(strAnswer);
  ASSERT_GE(nCallId, 0) << strAnswer;
  const std::string strCall = "CALL " + std::to_string(nCallId);
  ASSERT_TRUE(program.WaitForApiText(strCall + " STATUS INPROGRESS"));
  program.Send("SET " + strCall + " STATUS FINISHED");
  ASSERT_TRUE(program.WaitForApiText(strCall + " STATUS FINISHED"));
  EXPECT_TRUE(testkit::WaitUntil([] { return ReadCounter("ConnPSTN") == 6; })) << ReadCounter("ConnPSTN");

  // Starts, ManStops, Crashes, AutoStops, LogonOk, LogonFail, StartPSTN,
  // StartP2P, ConnPSTN, ConnP2P.
  ASSERT_TRUE(PostMessageA(program.Window(), WM_TIMER, kWeeklyStatsTimer, 0));
  EXPECT_TRUE(program.Operator().WaitForLog({"usage statistics demo 42 0 0 0 1 0 1 0 6 0"}));
  // The program writes the new period's start, then its zeroed counters:
  // the test waits for both.
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return ReadPeriodStart() > nWeekAgo + 7 * 86400 && ReadCounter("Starts") == 0 && ReadCounter("ConnPSTN") == 0;
  })) << ReadPeriodStart() << " " << ReadCounter("Starts") << " " << ReadCounter("ConnPSTN");
  // The next tick finds the new period young: nothing more is sent.
  ASSERT_TRUE(PostMessageA(program.Window(), WM_TIMER, kWeeklyStatsTimer, 0));
  programtest::Settle(program.Window());
  EXPECT_EQ(1u, programtest::CountLogLines(program.Operator(), {"usage statistics demo"}));
}

}  // namespace
