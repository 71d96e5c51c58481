// Types and status numbers shared by every operation of the signal library.
//
// Every operation returns a signed 32-bit status: 0 is success, a negative
// number an error (nothing was written), a positive number a warning (the
// operation ran). The numbers are fixed: callers and stored results compare
// them by value.
#pragma once

#include <cstdint>

// One complex single-precision value: real part first, nothing in between.
struct TComplex32f {
  float re;
  float im;
};
static_assert(sizeof(TComplex32f) == 8, "complex vectors are interleaved float pairs");

enum EDspStatus : int {
  eDspOk = 0,
  eDspWarnDivByZero = 6,       // a division by zero produced +-inf or NaN
  eDspWarnOverflow = 12,       // a fixed-point intermediate overflowed
  eDspNoCpuid = 20,            // selection: no CPUID or another vendor
  eDspTypeRefused = 21,        // selection: processor type outside -1..9
  eDspErrLength = -6,          // a length below 1 (or below the minimum)
  eDspErrRange = -7,           // an argument outside its allowed range
  eDspErrNullPtr = -8,         // a required pointer is null
  eDspErrNoMemory = -9,        // the allocator returned no memory
  eDspErrDivisor = -10,        // a divisor is zero or not a number
  eDspErrIndex = -11,          // an index or delay in the data out of range
  eDspErrDomain = -12,         // an input value outside the domain
  eDspErrScale = -13,          // a scale factor outside its range
  eDspErrFftOrder = -15,       // a transform order outside 0..30
  eDspErrFlag = -16,           // a flag not among the allowed values
  eDspErrContext = -17,        // a state object of another kind
  eDspErrFilterOrder = -25,    // a filter order below 0, or no biquad section
  eDspErrTapCount = -26,       // a filter tap count below 1
  eDspErrRelFreq = -27,        // a relative frequency outside [0, 1)
  eDspErrSamplePhase = -30,    // a sampling phase outside [0, factor)
  eDspErrSampleFactor = -31,   // an up- or down-sampling factor below 1
  eDspErrShift = -32,          // a shift count below 0
  eDspErrPhase = -44,          // a phase outside [0, 2 pi)
  eDspErrRelFreqHalf = -45,    // a relative frequency outside [0, 0.5)
  eDspErrMagnitude = -46,      // a magnitude not greater than 0
};

// The name of a status number ("eDspErrNullPtr"), "unknown" for others.
const char* GetDspStatusName(int nStatus);
