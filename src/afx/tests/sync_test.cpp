#include <gtest/gtest.h>

#include <atomic>

#include "afx/afxmt.h"
#include "afx/afxsingleton.h"
#include "os/os.h"
#include "testkit/wait.h"

namespace {

using Zel::Os::CThread;

// Runs pProc(pArg) on another thread and waits for it.
template <class ARGS>
unsigned RunOnOtherThread(unsigned (*pProc)(ARGS*), ARGS* pArgs) {
  struct TCall {
    unsigned (*pProc)(ARGS*);
    ARGS* pArgs;
    unsigned nResult;
  } call{pProc, pArgs, 0};
  CThread thread;
  EXPECT_TRUE(thread.Start(
      [](void* p) -> unsigned {
        auto* pCall = static_cast<TCall*>(p);
        pCall->nResult = pCall->pProc(pCall->pArgs);
        return 0;
      },
      &call));
  EXPECT_TRUE(thread.Join());
  return call.nResult;
}

TEST(CMutex, IsRecursiveAndTimesOutForOtherThreads) {
  CMutex mutex;
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.Lock(0));
  EXPECT_EQ(0u, RunOnOtherThread<CMutex>([](CMutex* p) -> unsigned { return p->Lock(30); }, &mutex));
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(0u, RunOnOtherThread<CMutex>([](CMutex* p) -> unsigned { return p->Lock(0); }, &mutex))
      << "still held once";
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(1u, RunOnOtherThread<CMutex>(
                    [](CMutex* p) -> unsigned { return p->Lock(0) && p->Unlock(); }, &mutex));
}

TEST(CMutex, WaiterTakesItWhenTheOwnerReleases) {
  struct TArgs {
    CMutex mutex;
    CEvent waiting;
    std::atomic<bool> bOwned{false};
  } args;
  ASSERT_TRUE(args.mutex.Lock());
  CThread waiter;
  ASSERT_TRUE(waiter.Start(
      [](void* p) -> unsigned {
        auto* pArgs = static_cast<TArgs*>(p);
        pArgs->waiting.SetEvent();
        if (!pArgs->mutex.Lock()) return 1;
        pArgs->bOwned = true;
        pArgs->mutex.Unlock();
        return 0;
      },
      &args));
  ASSERT_TRUE(args.waiting.Lock(testkit::kDeadlineMs));
  EXPECT_FALSE(args.bOwned);
  args.mutex.Unlock();
  ASSERT_TRUE(waiter.Join(testkit::kDeadlineMs));
  EXPECT_TRUE(args.bOwned);
}

TEST(CEvent, AutoAndManualReset) {
  CEvent autoReset;
  EXPECT_FALSE(autoReset.Lock(0));
  autoReset.SetEvent();
  EXPECT_TRUE(autoReset.Lock(0));
  EXPECT_FALSE(autoReset.Lock(0));

  CEvent manual(TRUE, TRUE);
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.Lock(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.Lock(10));
}

TEST(CSingleLock, ReleasesAtScopeEnd) {
  CCriticalSection section;
  {
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(0u, RunOnOtherThread<CCriticalSection>(
                      [](CCriticalSection* p) -> unsigned { return p->TryLock(); }, &section));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());
  }
  EXPECT_EQ(1u, RunOnOtherThread<CCriticalSection>(
                    [](CCriticalSection* p) -> unsigned {
                      const bool bTook = p->TryLock();
                      if (bTook) p->Unlock();
                      return bTook;
                    },
                    &section));
}

class CCountedSingleton : public CSingleton<CCountedSingleton> {
 public:
  static std::atomic<int> s_nConstructed;

 private:
  friend class CSingleton<CCountedSingleton>;
  CCountedSingleton() {
    ++s_nConstructed;
    Zel::Os::SleepMs(20);  // widens the window in which a second creation could start
  }
};
std::atomic<int> CCountedSingleton::s_nConstructed{0};

TEST(CSingleton, ThreadsShareOneInstanceCreatedOnce) {
  constexpr int kThreads = 8;
  CThread aThreads[kThreads];
  CCountedSingleton* apSeen[kThreads] = {};
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(aThreads[i].Start(
        [](void* p) -> unsigned {
          *static_cast<CCountedSingleton**>(p) = CCountedSingleton::GetInstance();
          return 0;
        },
        &apSeen[i]));
  }
  for (CThread& thread : aThreads) ASSERT_TRUE(thread.Join());
  EXPECT_EQ(1, CCountedSingleton::s_nConstructed);
  for (CCountedSingleton* p : apSeen) EXPECT_EQ(apSeen[0], p);
  EXPECT_TRUE(CCountedSingleton::HasInstance());
  CCountedSingleton::ReleaseInstance();
  EXPECT_FALSE(CCountedSingleton::HasInstance());
  CCountedSingleton::GetInstance();
  EXPECT_EQ(2, CCountedSingleton::s_nConstructed);
  CCountedSingleton::ReleaseInstance();
}

}  // namespace
