// What the WAN quality test hands its owners: one result per WAN, ranked
// best first, and the interface through which an owner runs a test.
#pragma once

#include <cstdint>

class CZelBase;

struct TWanResult {
  uint32_t nWan = 0;
  uint32_t nLost = 0;         // probes of 50 without an echo
  uint32_t nLossPercent = 0;
  uint32_t nMinLatencyMs = 0;
  uint32_t nMaxLatencyMs = 0;
  uint32_t nAvgLatencyMs = 0;
};

// Codes of the WAN test's callback.
enum EWanTestEvent {
  evtWanTestError = 0,
  evtWanTestStopped = 1,
  evtWanTestProgress = 2,    // value 1: percent
  evtWanTestFinished = 3,    // value 1: the results (const TWanResult*), value 2: their count
  evtWanTestServerInfo = 4,  // value 1: the server index chosen, -1 before one was chosen
};

class IWanTest {
 public:
  typedef void (*TCallback)(void* pUser, int nCode, intptr_t nValue1, intptr_t nValue2);

  virtual ~IWanTest() = default;
  // Starts the test's thread.
  virtual void Start(CZelBase* pLog) = 0;
  // Runs one test when none runs; the callback comes on the test's thread.
  virtual void StartWanTest(TCallback pCallback, void* pUser) = 0;
  virtual void StopWanTest() = 0;
  // Ends the test's thread.
  virtual void Shutdown() = 0;
};
