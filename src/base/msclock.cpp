#include "base/msclock.h"

#include "os/os.h"

CMsClock::CMsClock(ITickSource* pTicks) : m_ticks(pTicks ? *pTicks : MultimediaTickSource()) {
  // A raised resolution matters only to the real timer; when raising fails
  // the clock still counts, with the system's default resolution.
  if (!pTicks) m_bResolutionRaised = Zel::Os::BeginFineTimerResolution(m_nPeriodMs);
  m_nLastReading = m_ticks.GetTickMs();
}

CMsClock::~CMsClock() {
  if (m_bResolutionRaised) Zel::Os::EndFineTimerResolution(m_nPeriodMs);
}

uint64_t CMsClock::GetMilliseconds() {
  constexpr uint32_t kHalf = 0x80000000u;
  const uint32_t nReading = m_ticks.GetTickMs();
  // The timer wrapped when the last reading was in the upper half and the
  // new one is in the lower half, below it.
  if (m_nLastReading > kHalf && nReading < kHalf && nReading < m_nLastReading) m_nWrapBase += 0x100000000ull;
  m_nLastReading = nReading;
  return m_nWrapBase + nReading;
}
