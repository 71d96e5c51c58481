#include <gtest/gtest.h>

#include <atomic>

#include "base/mmtimer.h"

namespace {

class CCounting : public CMMTimer {
 public:
  std::atomic<int> nTicks{0};
  CEvent ticked;

 protected:
  void OnTimer() override {
    ++nTicks;
    ticked.SetEvent();
  }
};

TEST(MMTimer, OneShotSetAgainReplacesTheEarlierOne) {
  CCounting timer;
  ASSERT_TRUE(timer.SetOneShot(20));
  ASSERT_TRUE(timer.SetOneShot(40));
  EXPECT_TRUE(timer.IsSet());
  ASSERT_TRUE(timer.ticked.Lock(10000));
  EXPECT_FALSE(timer.IsSet());
  // A further one-shot proves that no second tick of the killed one came
  // in between.
  ASSERT_TRUE(timer.SetOneShot(60));
  ASSERT_TRUE(timer.ticked.Lock(10000));
  EXPECT_EQ(2, timer.nTicks);
}

TEST(MMTimer, PeriodicTicksUntilKilled) {
  CCounting timer;
  ASSERT_TRUE(timer.SetPeriodic(5));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(timer.ticked.Lock(10000));
  EXPECT_TRUE(timer.IsSet()) << "a periodic timer stays set";
  timer.Kill();
  EXPECT_FALSE(timer.IsSet());
  const int nAtKill = timer.nTicks;
  timer.ticked.ResetEvent();
  ASSERT_TRUE(timer.SetOneShot(50));
  ASSERT_TRUE(timer.ticked.Lock(10000));
  EXPECT_EQ(nAtKill + 1, timer.nTicks);
}

}  // namespace
