#include <gtest/gtest.h>

#include <atomic>
#include <vector>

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

#ifdef _WIN32
// Whether another thread can take the mutex at once (and then gives it back).
bool FreeForOthers(CMutex& mutex) {
  return RunOnOtherThread<CMutex>([](CMutex* p) -> unsigned { return p->Lock(0) && p->Unlock(); }, &mutex) != 0;
}

// Holds taken through Lock and by waiting on the handle itself (as callers
// that wait for the mutex or a stop event do), released in either order:
// the mutex stays held until the last release, and is free after it.
TEST(CMutex, HoldsThroughLockAndTheHandleBalanceInAnyOrder) {
  enum EStep { eLock, eWaitHandle, eUnlock };
  const std::vector<std::vector<EStep>> aSequences = {
      {eLock, eWaitHandle, eLock, eUnlock, eUnlock, eUnlock},
      {eWaitHandle, eLock, eLock, eUnlock, eUnlock, eUnlock},
      {eLock, eLock, eWaitHandle, eUnlock, eUnlock, eLock, eUnlock, eUnlock},
      {eWaitHandle, eLock, eUnlock, eLock, eWaitHandle, eUnlock, eUnlock, eUnlock},
  };
  for (size_t nCase = 0; nCase < aSequences.size(); ++nCase) {
    CMutex mutex;
    int nHeld = 0;
    for (EStep eStep : aSequences[nCase]) {
      if (eStep == eLock) {
        ASSERT_TRUE(mutex.Lock(0)) << nCase;
        ++nHeld;
      } else if (eStep == eWaitHandle) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex.m_hObject, 0)) << nCase;
        ++nHeld;
      } else {
        ASSERT_TRUE(mutex.Unlock()) << nCase;
        --nHeld;
      }
      EXPECT_EQ(nHeld == 0, FreeForOthers(mutex)) << "case " << nCase << ", " << nHeld << " holds left";
    }
    EXPECT_FALSE(mutex.Unlock()) << "a release more than the holds, case " << nCase;
  }
}

// A thread that ends holding the mutex abandons it: the next thread owns it
// then, and a thread that never took it owns nothing.
TEST(CMutex, AThreadEndingWhileHoldingItLeavesItToTheNext) {
  CMutex mutex;
  ASSERT_EQ(1u, RunOnOtherThread<CMutex>([](CMutex* p) -> unsigned { return p->Lock(0) && p->Lock(0); }, &mutex));
  EXPECT_EQ(1u, RunOnOtherThread<CMutex>([](CMutex* p) -> unsigned { return p->Unlock() ? 0 : 1; }, &mutex))
      << "a thread that never took it released it";
  ASSERT_TRUE(mutex.Lock(0));
  EXPECT_FALSE(FreeForOthers(mutex));
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(FreeForOthers(mutex));
}
#endif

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
