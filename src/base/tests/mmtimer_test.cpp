#include <gtest/gtest.h>

#include <atomic>

#include "base/mmtimer.h"
#include "testkit/wait.h"

namespace {

class CCounting : public CMMTimer {
 public:
  std::atomic<int> nTicks{0};
  // The one-shot timer has ticked and is gone, the count has reached n.
  bool WaitForOneShot(int n) {
    return testkit::WaitUntil([&] { return nTicks >= n && !IsSet(); });
  }

 protected:
  void OnTimer() override { ++nTicks; }
};

TEST(MMTimer, OneShotSetAgainReplacesTheEarlierOne) {
  CCounting timer;
  ASSERT_TRUE(timer.SetOneShot(20));
  ASSERT_TRUE(timer.SetOneShot(40));
  EXPECT_TRUE(timer.IsSet());
  ASSERT_TRUE(timer.WaitForOneShot(1));
  // A further one-shot proves that no second tick of the killed one came
  // in between.
  ASSERT_TRUE(timer.SetOneShot(60));
  ASSERT_TRUE(timer.WaitForOneShot(2));
  EXPECT_EQ(2, timer.nTicks);
}

TEST(MMTimer, PeriodicTicksUntilKilled) {
  CCounting timer;
  ASSERT_TRUE(timer.SetPeriodic(5));
  ASSERT_TRUE(testkit::WaitUntil([&] { return timer.nTicks >= 3; }));
  EXPECT_TRUE(timer.IsSet()) << "a periodic timer stays set";
  timer.Kill();
  EXPECT_FALSE(timer.IsSet());
  const int nAtKill = timer.nTicks;
  ASSERT_TRUE(timer.SetOneShot(50));
  ASSERT_TRUE(timer.WaitForOneShot(nAtKill + 1));
  EXPECT_EQ(nAtKill + 1, timer.nTicks);
}

}  // namespace
