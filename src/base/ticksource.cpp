/*
 * Wraps two operating system clocks as tick sources, each a single object built on the first call
 * of its accessor and shared by every caller.
 */
#include "base/ticksource.h"

#include "os/os.h"

namespace {

class CSystemTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return Zel::Os::TickCountMs(); }
};

class CMultimediaTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return Zel::Os::MultimediaTimeMs(); }
  uint64_t GetFineUs() override {
    const uint64_t nCount = Zel::Os::HighResCounter(), nFrequency = Zel::Os::HighResFrequency();
    if (nFrequency == 0) return uint64_t(GetTickMs()) * 1000;
    // Whole seconds and remainder are scaled apart, since the full count times 1000000 could
    // overflow 64 bits: 25000000 at 10000000 per second gives 2000000 + 500000.
    return nCount / nFrequency * 1000000 + nCount % nFrequency * 1000000 / nFrequency;
  }
};

}  // namespace

ITickSource& SystemTickSource() {
  static CSystemTicks s_ticks;
  return s_ticks;
}

ITickSource& MultimediaTickSource() {
  static CMultimediaTicks s_ticks;
  return s_ticks;
}
