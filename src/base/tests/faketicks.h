// A tick source that tests set by hand.
#pragma once

#include <atomic>

#include "base/ticksource.h"

class CFakeTicks final : public ITickSource {
 public:
  explicit CFakeTicks(uint32_t nStart = 0) : m_nNow(nStart) {}
  uint32_t GetTickMs() override { return m_nNow.load(); }
  void Set(uint32_t nNow) { m_nNow = nNow; }
  void Advance(uint32_t nMs) { m_nNow += nMs; }

 private:
  std::atomic<uint32_t> m_nNow;
};
