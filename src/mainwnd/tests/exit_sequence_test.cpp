// The exit sequence on fake steps: the order of its work, its two waits
// driven by the timers as a fake clock would fire them, and the requests it
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/exit_sequence.h"

namespace {

// Records the steps as text in the order they are called. No timer really runs: SetTimer only
// leaves a line, and the test plays the clock by calling OnTimer itself.
class CFakeSteps : public IExitSteps {
 public:
  // The comma operator records the question first and then returns bConfirm as the answer.
  bool ConfirmExit() override { return Record("confirm"), bConfirm; }
  void CountStop(bool bManual) override { Record(bManual ? "count manual" : "count auto"); }
  void StartWatchdog(uint32_t nMs) override { Record("watchdog " + std::to_string(nMs)); }
  void LogStep(int32_t nStep) override { Record("ExitApplication step " + std::to_string(nStep)); }
  void DisableUserInterface() override { Record("ui off"); }
  void StopWanTest() override { Record("wan stop"); }
  void StopModule() override { Record("module stop"); }
  bool UnloadModule(bool bForce) override {
    Record(bForce ? "unload forced" : "unload");
    // The counter is compared before it is lowered, so a value of 1 refuses one call and accepts
    // the next. A forced unload succeeds without using up a refusal, because || stops at bForce.
    return bForce || nUnloadRefusals-- <= 0;
  }
  void Logoff(int32_t nReason, const CString& strText) override {
    Record("logoff " + std::to_string(nReason) + " " + strText.GetString());
  }
  bool IsOffline() override { return bOffline; }
  void SaveAndResetUserSettings() override { Record("settings"); }
  void ShutdownEngines(int32_t nReason, const CString&) override { Record("shutdown " + std::to_string(nReason)); }
  void CloseWindows() override { Record("close"); }
  // Left out of the record, so the tests do not depend on when or how often the window is
  // repainted.
  void Repaint() override {}
  void SetTimer(uint32_t nId, uint32_t nMs) override {
    Record("set " + std::to_string(nId) + " " + std::to_string(nMs));
  }
  void KillTimer(uint32_t nId) override { Record("kill " + std::to_string(nId)); }

  void Record(const std::string& line) { lines.push_back(line); }

  std::vector<std::string> lines;
  bool bConfirm = true;
  bool bOffline = false;
  int nUnloadRefusals = 0;
};

using Lines = std::vector<std::string>;

TEST(ExitSequenceTest, ANormalExitRunsTheSevenStepsInOrderWaitingForTheLogoff) {
  CFakeSteps steps;
  CExitSequence exit(steps);
  // Steps 1 to 4 run inside this call. It then returns with timer 100 set, because the double
  // still reports the kernel as online.
  ASSERT_TRUE(exit.ExitApplication(8, "The user exited the client", true));
  EXPECT_EQ(steps.lines, (Lines{"confirm", "count manual", "watchdog 15000", "ExitApplication step 1", "ui off",
                                "ExitApplication step 2", "wan stop", "ExitApplication step 3", "module stop",
                                "unload", "ExitApplication step 4", "logoff 8 The user exited the client",
                                "set 100 1000"}));
  EXPECT_EQ(exit.GetExitStep(), 4);
  steps.lines.clear();
  // Timer 100 waits while the kernel is still online.
  EXPECT_TRUE(exit.OnTimer(100));
  EXPECT_TRUE(steps.lines.empty());
  // Once the kernel is offline, the next tick stops the timer and runs steps 5 to 7 in one go,
  // still with reason 8 from the original request.
  steps.bOffline = true;
  EXPECT_TRUE(exit.OnTimer(100));
  EXPECT_EQ(steps.lines, (Lines{"kill 100", "ExitApplication step 5", "settings", "ExitApplication step 6",
                                "shutdown 8", "ExitApplication step 7", "close"}));
  EXPECT_EQ(exit.GetExitStep(), 7);
  // The sequence does not claim a timer that is not its own.
  EXPECT_FALSE(exit.OnTimer(6));
}

// The first refusal is spent inside ExitApplication, which then sets timer 102. One refusal
// therefore means the first tick succeeds; with ten, three ticks fail and the third forces the
// unload at once.
TEST(ExitSequenceTest, AModuleThatRefusesToUnloadIsForcedAfterThreeFailedTicks) {
  const struct {
    int nRefusals;
    Lines timerLines;  // what the ticks of timer 102 do, tick by tick
  } aCases[] = {
      {1, {"unload", "kill 102", "ExitApplication step 4"}},
      {2, {"unload", "|", "unload", "kill 102", "ExitApplication step 4"}},
      {10, {"unload", "|", "unload", "|", "unload", "unload forced", "kill 102", "ExitApplication step 4"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nRefusals);
    CFakeSteps steps;
    steps.nUnloadRefusals = c.nRefusals;
    CExitSequence exit(steps);
    ASSERT_TRUE(exit.ExitApplication(6, "Client restart request by user", false));
    EXPECT_EQ(steps.lines.back(), "set 102 1000");
    steps.lines.clear();
    // Step 3 lasts as long as the module is loaded. The limit of five ticks ends the loop if the
    // sequence never moves on.
    for (int nTick = 0; exit.GetExitStep() == 3 && nTick < 5; ++nTick) {
      // The bar separates ticks, which shows that the forced unload belongs to the third tick and
      // not to a fourth.
      if (nTick) steps.Record("|");
      exit.OnTimer(102);
    }
    // The chain goes on with the logoff after the module is gone.
    Lines got(steps.lines.begin(), steps.lines.begin() + int(c.timerLines.size()));
    // Only the leading lines are compared, since the same tick also records the logoff and its
    // timer.
    EXPECT_EQ(got, c.timerLines);
    EXPECT_EQ(exit.GetExitStep(), 4);
  }
}

TEST(ExitSequenceTest, CancelledOrRepeatedRequestsChangeNothing) {
  CFakeSteps steps;
  CExitSequence exit(steps);
  steps.bConfirm = false;
  EXPECT_FALSE(exit.ExitApplication(8, "The user exited the client", true));
  EXPECT_EQ(steps.lines, Lines{"confirm"});
  // A declined exit leaves the sequence idle, so the same object can accept the restart below.
  EXPECT_FALSE(exit.IsRunning());

  // A restart asks nothing and counts an automatic stop; a second request
  // while it runs (the end of the Windows session) is ignored.
  steps.lines.clear();
  ASSERT_TRUE(exit.ExitApplication(6, "Client restart request by user", false));
  EXPECT_EQ(steps.lines[0], "count auto");
  const size_t nLines = steps.lines.size();
  EXPECT_FALSE(exit.ExitApplication(7, "The session for this windows user was ended", false));
  EXPECT_EQ(steps.lines.size(), nLines);
  // The ignored request must not replace the reason either: 6 from the restart stays, not 7.
  EXPECT_EQ(exit.GetExitReason(), 6);
}

}  // namespace
