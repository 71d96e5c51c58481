// The main window's WAN quality test and the route calls take from it. The
// test runs 30 seconds after a logon (timer 42) and again after every call,
// while the kernel is logged on and the web configuration enables it; when
// it is off at timer 42 the user's stored route is cleared to -1. A finished
// test's best WAN is stored as the user's route (on the UI thread: the test
// posts it there), and a call takes the best WAN of the last result, else
// the stored one, after stopping the test so that its probes do not disturb
// the call.
#pragma once

#include <atomic>
#include <cstdint>

#include "options/wan_result.h"

class CZelBase;

// What the WAN test needs of the main window and the logged-on user.
class IWanRouteHost {
 public:
  virtual bool IsLoggedOn() = 0;
  virtual bool IsWanTestingEnabled() = 0;
  virtual void KillWanTestTimer() = 0;
  // The user's stored route, -1 when none; storing it saves it at once.
  virtual int32_t GetStoredWanRoute() = 0;
  virtual void StoreWanRoute(int32_t nWan) = 0;
  // Hands a finished test's best WAN to the UI thread's OnTestFinished;
  // called on the test's thread.
  virtual void PostTestFinished(int32_t nWan) = 0;

 protected:
  ~IWanRouteHost() = default;
};

class CWanRoute {
 public:
  // The test may be none: then nothing runs and calls take the stored route.
  CWanRoute(IWanRouteHost& host, IWanTest* pTest) : m_host(host), m_pTest(pTest) {}

  // Starts the test's thread.
  void Start(CZelBase* pLog);
  // Timer 42 fired.
  void OnStartTimer();
  // Runs a test when the kernel is logged on and the test is enabled.
  void StartTest();
  // A call is about to start: the start timer is killed and a running test
  // stopped.
  void Stop();
  // Stops the test and gives the route for a new call.
  int32_t TakeBestRoute();
  // The best WAN of the last finished test; -1 when none finished.
  int32_t GetBestWan() const { return m_nLastBest; }
  // UI thread: a finished test's best WAN.
  void OnTestFinished(int32_t nWan);
  // Ends the test's thread; the program is ending.
  void Shutdown();
  // The program's exit: a running test is told to stop and the test's
  // thread is ended (waited for).
  void End();

 private:
  static void OnTestEvent(void* pUser, int nCode, intptr_t nValue1, intptr_t nValue2);

  IWanRouteHost& m_host;
  IWanTest* m_pTest;
  bool m_bStarted = false;
  std::atomic<int32_t> m_nLastBest{-1};
};
