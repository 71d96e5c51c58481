// Sources of millisecond ticks that wrap at 2^32. Clocks and timer queues
// read time only through one, so tests can drive them with a fake.
#pragma once

#include <cstdint>

class ITickSource {
 public:
  virtual uint32_t GetTickMs() = 0;

 protected:
  ~ITickSource() = default;
};

// The system's tick count (coarse, cheap).
ITickSource& SystemTickSource();
// The multimedia timer (as fine as the timer resolution allows).
ITickSource& MultimediaTickSource();
