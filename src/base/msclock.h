// CMsClock: a 64-bit millisecond count from the multimedia timer that counts
// the 32-bit timer's wraps; CStopwatch: elapsed time since a mark.
//
// Both read their ticks from a tick source (the multimedia timer unless one
// is given) and have no lock: one thread reads an object at a time.
#pragma once

#include <cstdint>

#include "base/ticksource.h"

class CMsClock {
 public:
  // With the multimedia timer, the system timer resolution is raised to its
  // finest period for the clock's life.
  explicit CMsClock(ITickSource* pTicks = nullptr);
  CMsClock(const CMsClock&) = delete;
  CMsClock& operator=(const CMsClock&) = delete;
  ~CMsClock();

  uint64_t GetMilliseconds();
  uint64_t GetMicroseconds() { return GetMilliseconds() * 1000; }
  uint64_t GetTime100ns() { return GetMilliseconds() * 10000; }
  uint64_t GetNanoseconds() { return GetMilliseconds() * 1000000; }
  // The tick source's finer time in 100 ns, from an arbitrary start of its
  // own: for differences only.
  uint64_t GetFineTime100ns() { return m_ticks.GetFineUs() * 10; }

 private:
  ITickSource& m_ticks;
  uint32_t m_nLastReading = 0;
  uint64_t m_nWrapBase = 0;
  bool m_bResolutionRaised = false;
  uint32_t m_nPeriodMs = 0;
};

class CStopwatch {
 public:
  explicit CStopwatch(ITickSource* pTicks = nullptr) : m_clock(pTicks) { m_nMark = m_clock.GetMilliseconds(); }

  // Sets the mark to now and returns it.
  uint64_t Restart() { return m_nMark = m_clock.GetMilliseconds(); }

  uint64_t GetElapsedMs() { return m_clock.GetMilliseconds() - m_nMark; }
  uint64_t GetElapsedUs() { return GetElapsedMs() * 1000; }
  uint64_t GetElapsedSeconds() { return GetElapsedMs() / 1000; }
  // The low 32 bits of the elapsed milliseconds, in seconds.
  uint32_t GetElapsedSeconds32() { return uint32_t(GetElapsedMs()) / 1000; }

  // Elapsed time since the old mark; the reading becomes the new mark.
  uint64_t GetElapsedMsAndRestart() {
    const uint64_t nNow = m_clock.GetMilliseconds();
    const uint64_t nElapsed = nNow - m_nMark;
    m_nMark = nNow;
    return nElapsed;
  }
  uint32_t GetElapsedMsAndRestart32() { return uint32_t(GetElapsedMsAndRestart()); }
  uint64_t GetElapsedUsAndRestart() { return GetElapsedMsAndRestart() * 1000; }
  uint32_t GetElapsedUsAndRestart32() { return uint32_t(GetElapsedUsAndRestart()); }

 private:
  uint64_t m_nMark = 0;
  CMsClock m_clock;
};
