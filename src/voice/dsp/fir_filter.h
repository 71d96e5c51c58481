// CFirFilter: an FIR filter on floats that owns the signal library's filter
// state. Blocks and single samples may be mixed; they filter as one
// continuous signal. A filter that is not set up passes its samples through
// and its get and set calls fail.
#pragma once

struct FIRState_32f;

class CFirFilter {
 public:
  CFirFilter() = default;
  CFirFilter(const CFirFilter&) = delete;
  CFirFilter& operator=(const CFirFilter&) = delete;
  ~CFirFilter() { Close(); }

  // nTaps taps in natural order (h[0] weighs the newest input); the delay
  // line starts at zero.
  bool Init(const float* pTaps, int nTaps);
  void Close();
  bool IsInitialized() const { return m_pState != nullptr; }
  int GetTapCount() const { return m_nTaps; }

  // Taps in natural order; setting them keeps the delay line.
  bool SetTaps(const float* pTaps);
  bool GetTaps(float* pTaps) const;
  // The last nTaps inputs, newest first; null clears the line.
  bool SetDelayLine(const float* pValues);
  bool GetDelayLine(float* pValues) const;

  // Source and destination must not overlap.
  void Filter(const float* pSrc, float* pDst, int nCount);
  float FilterOne(float fSample);

 private:
  FIRState_32f* m_pState = nullptr;
  int m_nTaps = 0;
};
