/*
 * Feeds power broadcasts to the rules and compares the whole log of the fake host: the event
 * lines, the question about suspending, the logoff and the logon. The rules remember between a
 * suspend and a resume whether the client was logged on.
 */
#include "mainwnd/power_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CPowerHost final : public IPowerEventHost {
 public:
  void LogLine(const CString& strLine) override { m_lines.push_back(strLine.GetString()); }
  int32_t GetActiveCallCount() override { return m_nCalls; }
  bool AllowSuspendDuringCall() override {
    m_lines.push_back("Ask");
    return m_bAllow;
  }
  bool IsLoggedOn() override { return m_bLoggedOn; }
  void Logoff() override {
    m_lines.push_back("Logoff");
    // Logging off clears the state, so it has to be read before the logoff to be known at the
    // resume. Logon() does not set it again.
    m_bLoggedOn = false;
  }
  void Logon() override { m_lines.push_back("Logon"); }

  std::vector<std::string> m_lines;
  int32_t m_nCalls = 0;
  bool m_bAllow = true;
  bool m_bLoggedOn = true;
};

// Without an active call nobody is asked and the answer is 1. With a call the host's choice
// decides, after the event is logged.
TEST(PowerEvents, SuspendDuringACallAsksAndMayBeRefused) {
  CPowerHost host;
  CPowerEvents power(host);
  EXPECT_EQ(1u, power.OnPowerBroadcast(0, 0));
  host.m_nCalls = 1;
  EXPECT_EQ(1u, power.OnPowerBroadcast(0, 0));
  host.m_bAllow = false;
  EXPECT_EQ(CPowerEvents::kDenySuspend, power.OnPowerBroadcast(0, 0));
  EXPECT_EQ((std::vector<std::string>{"POWEREVENT PBT_APMQUERYSUSPEND 0()", "POWEREVENT PBT_APMQUERYSUSPEND 0()", "Ask",
                                      "POWEREVENT PBT_APMQUERYSUSPEND 0()", "Ask"}),
            host.m_lines);
}

TEST(PowerEvents, ResumeLogsOnOnlyWhenTheClientWasLoggedOnBeforeTheSuspend) {
  for (bool bLoggedOn : {true, false}) {
    SCOPED_TRACE(bLoggedOn);
    CPowerHost host;
    host.m_bLoggedOn = bLoggedOn;
    CPowerEvents power(host);
    EXPECT_EQ(1u, power.OnPowerBroadcast(4, 0));
    EXPECT_EQ(1u, power.OnPowerBroadcast(7, 0));
    // The fake still reports logged off here, so what prevents a second logon is the rules' own
    // memory, used up by event 7.
    EXPECT_EQ(1u, power.OnPowerBroadcast(18, 0));  // a second resume notice logs on no more
    // The logoff is expected in both rounds, even when the client was not logged on.
    std::vector<std::string> expected = {"POWEREVENT PBT_APMSUSPEND 4()", "Logoff",
                                         "POWEREVENT PBT_APMRESUMESUSPEND 7()"};
    if (bLoggedOn) expected.push_back("Logon");
    expected.push_back("POWEREVENT PBT_APMRESUMEAUTOMATIC 18()");
    EXPECT_EQ(expected, host.m_lines);
  }
}

}  // namespace
