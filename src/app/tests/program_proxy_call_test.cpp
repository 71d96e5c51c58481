// Two users' programs whose direct media path leads nowhere: the caller's
// program ends the first attempt and starts the call again through the
// operator's P2P proxy. Each program's API reports its own calls only: the
// caller's call goes on until it is hung up, the callee's first attempt
// ends and the second rings, and the next call finds the callee free.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;
using programtest::kOffHookButton;
using programtest::kOnHookButton;

class ProgramProxyCall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    // The peers' addresses in the call set-ups lead nowhere; the proxy's
    // legs do not.
    ASSERT_TRUE(m_bob.Start("bob", "bob", strError, {"relay-blackhole 192.0.2.1"})) << strError;
    ASSERT_TRUE(m_carol.StartBeside(m_bob, "carol", "carol", strError)) << strError;
    ASSERT_TRUE(m_bob.AttachApi(strError)) << strError;
    ASSERT_TRUE(m_carol.AttachApi(strError)) << strError;
  }

  // Bob calls carol; carol's green button answers; bob's red button ends
  // the call at both. The ids of bob's and carol's calls.
  void CallAnswerAndHangUp(long& nBobCall, long& nCarolCall) {
    const size_t nBobFrom = m_bob.ApiLines().size();
    const size_t nCarolFrom = m_carol.ApiLines().size();
    std::string strAnswer;
    ASSERT_TRUE(m_bob.WaitForAnswer(m_bob.Send("CALL carol"), strAnswer));
    nBobCall = CallIdOf(strAnswer);
    ASSERT_GE(nBobCall, 0) << strAnswer;
    const std::string strBobCall = "CALL " + std::to_string(nBobCall) + " STATUS ";
    nCarolCall = m_carol.WaitForRingingCall(nCarolFrom);
    ASSERT_GE(nCarolCall, 0) << "the call does not ring at carol's:\n" << m_carol.NotificationLog(nCarolFrom);
    const std::string strCarolCall = "CALL " + std::to_string(nCarolCall) + " STATUS ";
    ASSERT_TRUE(PostMessageA(GetDlgItem(m_carol.Window(), kOffHookButton), BM_CLICK, 0, 0));
    ASSERT_TRUE(m_carol.WaitForApiText(strCarolCall + "INPROGRESS", nCarolFrom))
        << "carol's program did not answer:\n" << m_carol.NotificationLog(nCarolFrom);
    ASSERT_TRUE(m_bob.WaitForApiText(strBobCall + "INPROGRESS", nBobFrom))
        << "bob's program does not see the answer:\n" << m_bob.NotificationLog(nBobFrom);
    EXPECT_FALSE(m_bob.Notified(strBobCall + "FINISHED", nBobFrom) || m_bob.Notified(strBobCall + "FAILED", nBobFrom))
        << "bob's call was reported over while it went on:\n" << m_bob.NotificationLog(nBobFrom);
    const size_t nBobConnected = m_bob.ApiLines().size();
    const size_t nCarolConnected = m_carol.ApiLines().size();
    ASSERT_TRUE(PostMessageA(GetDlgItem(m_bob.Window(), kOnHookButton), BM_CLICK, 0, 0));
    EXPECT_TRUE(m_bob.WaitForApiText(strBobCall + "FINISHED", nBobConnected))
        << "bob's call goes on:\n" << m_bob.NotificationLog(nBobFrom);
    EXPECT_TRUE(m_carol.WaitForApiText(strCarolCall + "FINISHED", nCarolConnected))
        << "carol's call goes on:\n" << m_carol.NotificationLog(nCarolFrom);
  }

  CProgramUnderTest m_bob, m_carol;
};

TEST_F(ProgramProxyCall, TheCallStartedAgainThroughTheProxyIsReportedOnceAndTheNextCallFindsTheCalleeFree) {
  const size_t nCarolFrom = m_carol.ApiLines().size();
  long nBobCall = -1, nCarolCall = -1;
  ASSERT_NO_FATAL_FAILURE(CallAnswerAndHangUp(nBobCall, nCarolCall));
  // The first attempt went nowhere and ended at carol's before the call
  // through the proxy rang there.
  EXPECT_TRUE(m_bob.Operator().WaitForLog({"proxy open"}));
  EXPECT_NE(0, nCarolCall) << "the first attempt rang:\n" << m_carol.NotificationLog(nCarolFrom);
  EXPECT_TRUE(m_carol.Notified("CALL 0 STATUS FINISHED", nCarolFrom))
      << "carol's first attempt did not end:\n" << m_carol.NotificationLog(nCarolFrom);
  // Nothing of carol's calls reached bob's API.
  EXPECT_FALSE(m_bob.Notified("CALL " + std::to_string(nCarolCall) + " STATUS RINGING", 0));

  long nSecondBobCall = -1, nSecondCarolCall = -1;
  ASSERT_NO_FATAL_FAILURE(CallAnswerAndHangUp(nSecondBobCall, nSecondCarolCall));
}

}  // namespace
