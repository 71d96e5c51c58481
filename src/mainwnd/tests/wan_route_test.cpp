/*
 * Drives CWanRoute between a fake WAN test and a fake host, with no network, timer or second
 * thread. A result travels in two steps: the finished event makes the route post the best WAN to
 * the host, and only OnTestFinished, which the test case calls itself, stores it. TakeBestRoute
 * prefers that result and otherwise falls back on the host's stored route. After End or Shutdown,
 * further calls on the route no longer reach the WAN test.
 */
#include "mainwnd/wan_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A WAN test that records what it is asked and raises what the test asks.
class CFakeWanTest final : public IWanTest {
 public:
  void Start(CZelBase*) override { m_calls.push_back("Start"); }
  void StartWanTest(TCallback pCallback, void* pUser) override {
    m_calls.push_back("StartWanTest");
    m_pCallback = pCallback;
    m_pUser = pUser;
  }
  void StopWanTest() override { m_calls.push_back("StopWanTest"); }
  void Shutdown() override { m_calls.push_back("Shutdown"); }
  // Calls straight into the route on the caller's thread. StartWanTest must have run first,
  // because m_pCallback is null until then.
  void Raise(int nCode, intptr_t nValue1 = 0, intptr_t nValue2 = 0) { m_pCallback(m_pUser, nCode, nValue1, nValue2); }

  std::vector<std::string> m_calls;
  TCallback m_pCallback = nullptr;
  void* m_pUser = nullptr;
};

// The stored route starts at 7, a value no raised result uses, so a test can tell the fallback
// from a result. m_nStores counts writes, which shows a store even if the value were the same.
class CWanHost final : public IWanRouteHost {
 public:
  bool IsLoggedOn() override { return m_bLoggedOn; }
  bool IsWanTestingEnabled() override { return m_bEnabled; }
  void KillWanTestTimer() override { ++m_nTimerKills; }
  int32_t GetStoredWanRoute() override { return m_nStored; }
  void StoreWanRoute(int32_t nWan) override {
    m_nStored = nWan;
    ++m_nStores;
  }
  void PostTestFinished(int32_t nWan) override { m_posted.push_back(nWan); }

  bool m_bLoggedOn = true;
  bool m_bEnabled = true;
  int m_nTimerKills = 0;
  int32_t m_nStored = 7;
  int m_nStores = 0;
  std::vector<int32_t> m_posted;
};

class WanRoute : public testing::Test {
 protected:
  WanRoute() { m_route.Start(nullptr); }

  // m_test and m_host come before m_route because the route is constructed with both and must be
  // destroyed before them.
  CFakeWanTest m_test;
  CWanHost m_host;
  CWanRoute m_route{m_host, &m_test};
};

// The start timer is killed in every case, so it fires once. If either condition is false the
// stored 7 becomes -1, which means no route.
TEST_F(WanRoute, TheStartTimerRunsATestOnlyWhileLoggedOnAndEnabledAndElseClearsTheStoredRoute) {
  const struct {
    bool bLoggedOn, bEnabled, bRuns;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bLoggedOn << c.bEnabled);
    m_test.m_calls.clear();
    // Assigned in place to reset the values and counters, since m_route keeps working with this
    // same object.
    m_host = CWanHost();
    m_host.m_bLoggedOn = c.bLoggedOn;
    m_host.m_bEnabled = c.bEnabled;
    m_route.OnStartTimer();
    EXPECT_EQ(1, m_host.m_nTimerKills);
    EXPECT_EQ(c.bRuns, m_test.m_calls == std::vector<std::string>{"StartWanTest"});
    EXPECT_EQ(c.bRuns ? 7 : -1, m_host.m_nStored);
  }
}

// Follows one result from the callback to the next call, including what a call gets before there
// is a result.
TEST_F(WanRoute, AFinishedTestsBestWanIsStoredOnTheUiThreadAndRoutesTheNextCall) {
  m_route.StartTest();
  EXPECT_EQ(-1, m_route.GetBestWan());
  // A call before any result takes the stored route, and stops the test.
  m_test.m_calls.clear();
  EXPECT_EQ(7, m_route.TakeBestRoute());
  EXPECT_EQ(std::vector<std::string>{"StopWanTest"}, m_test.m_calls);
  EXPECT_EQ(1, m_host.m_nTimerKills);

  // Progress, errors and a finish without results change nothing.
  TWanResult results[2];
  results[0].nWan = 4;
  results[1].nWan = 2;
  m_test.Raise(evtWanTestProgress, 50);
  m_test.Raise(evtWanTestError);
  // The second value is the number of results; with 0 the array is not used and nothing is posted.
  m_test.Raise(evtWanTestFinished, reinterpret_cast<intptr_t>(results), 0);
  EXPECT_TRUE(m_host.m_posted.empty());
  // Of the two entries, 4 and 2, the first one's WAN is posted.
  m_test.Raise(evtWanTestFinished, reinterpret_cast<intptr_t>(results), 2);
  ASSERT_EQ(std::vector<int32_t>{4}, m_host.m_posted);
  EXPECT_EQ(0, m_host.m_nStores) << "stored on the test's thread";

  m_route.OnTestFinished(m_host.m_posted[0]);
  EXPECT_EQ(4, m_host.m_nStored);
  EXPECT_EQ(4, m_route.GetBestWan());
  // The stored route is made different from the last result, so that the 4 below can only come
  // from the route's own memory.
  m_host.m_nStored = 9;
  EXPECT_EQ(4, m_route.TakeBestRoute()) << "the last result goes before the stored route";
}

// The order matters: the running test is stopped before its thread is shut down. A second End adds
// no calls, so the count stays at 2.
TEST_F(WanRoute, TheExitStopsARunningTestAndEndsItsThread) {
  m_route.StartTest();
  m_test.m_calls.clear();
  m_route.End();
  EXPECT_EQ((std::vector<std::string>{"StopWanTest", "Shutdown"}), m_test.m_calls);
  EXPECT_EQ(1, m_host.m_nTimerKills) << "the start timer is killed too";
  m_route.End();
  m_route.StartTest();
  EXPECT_EQ(2u, m_test.m_calls.size()) << "nothing reaches the ended test";
}

// Only the WAN test is cut off; the stored route can still be taken for a call.
TEST_F(WanRoute, AfterShutdownNothingReachesTheTest) {
  m_route.Shutdown();
  m_test.m_calls.clear();
  m_route.StartTest();
  m_route.Stop();
  m_route.Shutdown();
  EXPECT_TRUE(m_test.m_calls.empty());
  EXPECT_EQ(7, m_route.TakeBestRoute());
}

}  // namespace
