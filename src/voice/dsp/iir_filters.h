// CIirFilter: a direct-form IIR filter of any order on floats.
// CBiquadFilter: a cascade of second-order sections on 16-bit samples.
// CIir16Filter: a direct-form IIR filter of any order on 16-bit samples,
// with a scale factor on its output.
// Both own the signal library's filter state and its memory; a filter that
// is not set up passes its samples through untouched.
#pragma once

#include <cstdint>

struct IIRState_32f;

class CIirFilter {
 public:
  CIirFilter() = default;
  CIirFilter(const CIirFilter&) = delete;
  CIirFilter& operator=(const CIirFilter&) = delete;
  ~CIirFilter() { Close(); }

  // Taps: 2 (order + 1) floats, b0 .. b_order then a0 .. a_order. The delay
  // line starts at zero.
  bool Init(const float* pTaps, int nOrder);
  void Close();
  bool IsInitialized() const { return m_pState != nullptr; }

  bool SetTaps(const float* pTaps);
  bool SetDelayLine(const float* pValues);
  bool GetDelayLine(float* pValues) const;
  void Filter(float* pSamples, int nCount);
  float FilterOne(float fSample);

 private:
  IIRState_32f* m_pState = nullptr;
  uint8_t* m_pMemory = nullptr;
};

class CBiquadFilter {
 public:
  CBiquadFilter() = default;
  CBiquadFilter(const CBiquadFilter&) = delete;
  CBiquadFilter& operator=(const CBiquadFilter&) = delete;
  ~CBiquadFilter() { Close(); }

  // Six taps per section: b0 b1 b2 a0 a1 a2.
  bool Init(const float* pTaps, int nSections);
  void Close();
  bool IsInitialized() const { return m_pState != nullptr; }

  // Filters in place with float arithmetic, rounding and saturating to 16 bits.
  void Filter(int16_t* pSamples, int nCount);

 private:
  IIRState_32f* m_pState = nullptr;
  uint8_t* m_pMemory = nullptr;
};

class CIir16Filter {
 public:
  CIir16Filter() = default;
  CIir16Filter(const CIir16Filter&) = delete;
  CIir16Filter& operator=(const CIir16Filter&) = delete;
  ~CIir16Filter() { Close(); }

  // Taps as CIirFilter's; the delay line starts at zero.
  bool Init(const float* pTaps, int nOrder);
  void Close();
  bool IsInitialized() const { return m_pState != nullptr; }

  // Filters in place with float arithmetic; each output is multiplied by
  // 2^-nScaleFactor, then rounded and saturated to 16 bits.
  void Filter(int16_t* pSamples, int nCount, int nScaleFactor);
  // The order's float delay values (unscaled).
  bool GetDelayLine(float* pValues) const;

 private:
  IIRState_32f* m_pState = nullptr;
  uint8_t* m_pMemory = nullptr;
};
