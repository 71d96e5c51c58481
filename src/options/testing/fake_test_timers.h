// Test timers on a clock the test moves: Advance delivers every timer that
// falls due on the way, in due order, on the test's thread.
#pragma once

#include <cstdint>
#include <map>

#include "options/test_timers.h"

// Holds due times by timer number against a clock that only Advance moves. Setting a timer again
// replaces its entry, and of timers due together the lowest number goes first.
class CFakeTestTimers : public ITestTimers {
 public:
  void Start(ITestTimerHandler* pHandler) override {
    m_pHandler = pHandler;
    m_timers.clear();
    m_bStarted = true;
  }
  // The timers stay in the map; only delivery ends.
  void Stop() override { m_bStarted = false; }
  void SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) override {
    m_timers[nTimer] = TTimer{m_nNowMs + nDelayMs, nDelayMs, bPeriodic};
  }
  void KillTimer(uint32_t nTimer) override { m_timers.erase(nTimer); }
  void KillAllTimers() override { m_timers.clear(); }

  bool IsSet(uint32_t nTimer) const { return m_timers.count(nTimer) != 0; }
  bool IsStarted() const { return m_bStarted; }
  uint64_t Now() const { return m_nNowMs; }

  // From 0, a periodic 30 ms timer advanced by 100 fires at 30, 60 and 90, and the clock ends at
  // 100.
  void Advance(uint64_t nMs) {
    const uint64_t nEnd = m_nNowMs + nMs;
    for (;;) {
      auto due = m_timers.end();
      for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (it->second.nDueMs <= nEnd && (due == m_timers.end() || it->second.nDueMs < due->second.nDueMs)) due = it;
      if (due == m_timers.end() || !m_bStarted) break;
      m_nNowMs = due->second.nDueMs;
      // The number is copied and the entry moved on or erased before the call, since the handler
      // may change the map.
      const uint32_t nTimer = due->first;
      if (due->second.bPeriodic)
        due->second.nDueMs += due->second.nPeriodMs ? due->second.nPeriodMs : 1;
      else
        m_timers.erase(due);
      if (m_pHandler) m_pHandler->OnTestTimer(nTimer);
    }
    m_nNowMs = nEnd;
  }

 private:
  struct TTimer {
    uint64_t nDueMs;
    uint32_t nPeriodMs;
    bool bPeriodic;
  };
  ITestTimerHandler* m_pHandler = nullptr;
  std::map<uint32_t, TTimer> m_timers;
  uint64_t m_nNowMs = 0;
  bool m_bStarted = false;
};
