/*
 * Derives wall-clock time from a running counter plus an offset in whole seconds, with one lock
 * guarding the calibration values.
 */
#include "base/highrestime.h"

namespace {

// Built on first use, so a caller running during static construction finds a finished clock.
CHighResClock& ProcessClock() {
  static CHighResClock s_clock(
      THighResClockSources{Zel::Os::SystemTimeSeconds, Zel::Os::HighResCounter, Zel::Os::HighResFrequency});
  return s_clock;
}

// The process clock is calibrated while static objects are built.
const bool s_bCalibrated = (InitHighResClock(), true);

}  // namespace

CHighResClock::CHighResClock(const THighResClockSources& sources) : m_sources(sources) {}

void CHighResClock::Calibrate() {
  m_lock.Lock();
  CalibrateLocked();
  m_lock.Unlock();
}

// The caller must hold m_lock; Read relies on this to recalibrate within its own locked section.
void CHighResClock::CalibrateLocked() {
  Zel::Os::RefreshTimeZone();
  const uint64_t nFrequency = m_sources.pFrequency();
  m_nFrequency = nFrequency ? nFrequency : 1;
  const int64_t nSystemSeconds = m_sources.pSystemSeconds();
  const uint64_t nCounter = m_sources.pCounter();
  // With 10,000,000 counts per second, a counter of 25,000,000 and system second 1000, the offset
  // is 998. A later counter of 37,500,000 reads as second 1001 and 750 milliseconds.
  m_nOffset = nSystemSeconds - int64_t(nCounter / m_nFrequency);
  m_nLastCalibration = m_sources.pSystemSeconds();
}

void CHighResClock::Read(CHighResTime& time) {
  m_lock.Lock();
  if (m_sources.pSystemSeconds() - m_nLastCalibration > kRecalibrateAfterSeconds) CalibrateLocked();
  const uint64_t nCounter = m_sources.pCounter();
  const int64_t nSeconds = int64_t(nCounter / m_nFrequency) + m_nOffset;
  // The fraction of the counter's own second; multiplying only the
  // remainder keeps the product far from overflow at any uptime.
  const int nMillisecond = int((nCounter % m_nFrequency) * 1000 / m_nFrequency);
  m_lock.Unlock();

  time.m_nSeconds = nSeconds;
  time.m_nMillisecond = nMillisecond;
  time.m_calendar = tm{};
  Zel::Os::LocalCalendarTime(nSeconds, time.m_calendar);
}

void InitHighResClock() { ProcessClock().Calibrate(); }

void GetHighResTime(CHighResTime& time) { ProcessClock().Read(time); }
