// A tick source that tests set by hand. It counts its readings, so that a
// test can wait until an engine's thread has looked at the time it set.
#pragma once

#include <atomic>

#include "base/ticksource.h"
#include "testkit/wait.h"

class CFakeTicks final : public ITickSource {
 public:
  explicit CFakeTicks(uint32_t nStart = 0) : m_nNow(nStart) {}
  uint32_t GetTickMs() override {
    ++m_nReads;
    return m_nNow.load();
  }
  // The time, without counting a reading.
  uint32_t Now() const { return m_nNow.load(); }
  void Set(uint32_t nNow) { m_nNow = nNow; }
  void Advance(uint32_t nMs) { m_nNow += nMs; }

  // Waits until the time has been read this many more times. A timer
  // engine's thread reads the time once or twice in a turn of its loop that
  // only recomputes its wait, and acts (fires, calls back) right after the
  // first reading of a turn that may act, never while it waits: five further
  // readings span a whole turn that began after the call, so what the thread
  // had to do at the time set before the call has begun.
  bool WaitForReadings(uint32_t nReadings = 5) {
    const uint64_t nTarget = m_nReads.load() + nReadings;
    return testkit::WaitUntil([&] { return m_nReads.load() >= nTarget; });
  }

 private:
  std::atomic<uint32_t> m_nNow;
  std::atomic<uint64_t> m_nReads{0};
};
