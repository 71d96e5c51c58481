// The high-resolution wall clock: local calendar time with milliseconds,
// taken from the high-resolution counter and calibrated against the system
// clock once at start and then at most once a day. It stamps log lines.
#pragma once

#include <cstdint>
#include <ctime>

#include "os/os.h"

// One reading of the wall clock.
class CHighResTime {
 public:
  int GetYear() const { return m_calendar.tm_year + 1900; }
  int GetMonth() const { return m_calendar.tm_mon + 1; }  // 1-12
  int GetDay() const { return m_calendar.tm_mday; }
  int GetHour() const { return m_calendar.tm_hour; }
  int GetMinute() const { return m_calendar.tm_min; }
  int GetSecond() const { return m_calendar.tm_sec; }
  int GetMillisecond() const { return m_nMillisecond; }
  int64_t GetSeconds() const { return m_nSeconds; }  // since 1970, UTC
  const tm& GetCalendar() const { return m_calendar; }

 private:
  friend class CHighResClock;

  // All zero when the seconds cannot be converted to a local calendar time.
  tm m_calendar = {};
  int m_nMillisecond = 0;
  int64_t m_nSeconds = 0;
};

// Where a wall clock reads its time; the process's clock reads the system.
struct THighResClockSources {
  int64_t (*pSystemSeconds)();  // seconds since 1970
  uint64_t (*pCounter)();
  uint64_t (*pFrequency)();  // counts per second
};

// A calibrated wall clock over given sources. The offset is a whole number
// of seconds, so seconds and milliseconds of one reading belong together
// and readings never go backwards between calibrations.
class CHighResClock {
 public:
  static constexpr int64_t kRecalibrateAfterSeconds = 86400;

  explicit CHighResClock(const THighResClockSources& sources);

  // Calibrates now: the offset of the system clock's seconds against the
  // counter's whole seconds.
  void Calibrate();
  // The present time; recalibrates first when more than a day of system
  // time has passed since the last calibration (a clock set back never does).
  void Read(CHighResTime& time);

  int64_t GetLastCalibration() const { return m_nLastCalibration; }

 private:
  void CalibrateLocked();

  THighResClockSources m_sources;
  Zel::Os::CLock m_lock;
  uint64_t m_nFrequency = 1;
  int64_t m_nOffset = 0;
  int64_t m_nLastCalibration = 0;  // 0 until the first calibration
};

// The process's wall clock.
void InitHighResClock();
void GetHighResTime(CHighResTime& time);
