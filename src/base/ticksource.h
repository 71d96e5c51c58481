// Sources of millisecond ticks that wrap at 2^32. Clocks and timer queues
// read time only through one, so tests can drive them with a fake.
#pragma once

#include <cstdint>

class ITickSource {
 public:
  virtual uint32_t GetTickMs() = 0;
  // Microseconds at the ticks' rate from an arbitrary start, for timing
  // finer than a tick. A source with nothing finer gives its ticks in
  // microseconds.
  virtual uint64_t GetFineUs() { return uint64_t(GetTickMs()) * 1000; }

 protected:
  ~ITickSource() = default;
};

// The system's tick count (coarse, cheap).
ITickSource& SystemTickSource();
// The multimedia timer (as fine as the timer resolution allows).
ITickSource& MultimediaTickSource();

// A 64-bit millisecond clock counting from its last reset: each reading
// adds the 32-bit difference of tick counts, which carries the clock across
// the tick count's wrap. No lock: its owner serialises the readings.
class CTickClock {
 public:
  explicit CTickClock(ITickSource& ticks) : m_ticks(ticks) {}

  void Reset() {
    m_nLastTick = m_ticks.GetTickMs();
    m_nClock = 0;
  }
  uint64_t Read() {
    const uint32_t nTick = m_ticks.GetTickMs();
    m_nClock += uint32_t(nTick - m_nLastTick);
    m_nLastTick = nTick;
    return m_nClock;
  }

 private:
  ITickSource& m_ticks;
  uint32_t m_nLastTick = 0;
  uint64_t m_nClock = 0;
};
