// CMicFrameTiming: the capture times the wave-in microphone hands on. The
// driver stamps each buffer when it comes back, which jitters; the handed
// time instead advances by the smoothed frame period (two second-order
// low-pass filters over the measured differences) and is pulled back to
// the measured time whenever the summed difference in whole milliseconds
// leaves +-50. The period and the first filter's state are the calibration
// the profile keeps from one use of a device to the next.
#pragma once

#include <cstdint>

#include "voice/dsp/iir_filters.h"

class CZelBase;

class CMicFrameTiming {
 public:
  static constexpr float kDefaultPeriod = 200000.0f;  // 20 ms in 100 ns units
  // The filters' steady state for a constant input of 200000.
  static constexpr float kSeedDelay1 = 199992.171875f;
  static constexpr float kSeedDelay2 = -196469.265625f;

  // Starts from a stored calibration (period, first filter's delay line):
  // delays of 0, or a first delay outside 100000 .. 300000, take the seeds;
  // a period outside 100000 .. 300000 becomes 20 ms. False when a filter
  // cannot be made.
  bool Init(float fPeriod, float fDelay1, float fDelay2);
  void Close();
  // The time to hand for a frame captured at nCapture (100 ns units).
  // Logs "Outlier detected ..." and returns true when the capture came
  // more than six periods after the previous one.
  bool Advance(uint64_t nCapture, uint64_t& nHanded, CZelBase* pLog);
  // The calibration to keep.
  void GetCalibration(float& fPeriod, float& fDelay1, float& fDelay2) const;
  float GetPeriod() const { return m_fPeriod; }

 private:
  CIirFilter m_filter1;
  CIirFilter m_filter2;
  float m_fPeriod = kDefaultPeriod;
  uint64_t m_nExpected = 0;
  uint64_t m_nPrevious = 0;
  int32_t m_nDriftMs = 0;
};
