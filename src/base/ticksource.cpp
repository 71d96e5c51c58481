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
