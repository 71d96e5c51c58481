// The FFT specification record and the internals that the transform forms
// (and the FFT form of the FIR filter) share.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_internal.h"
#include "dsp/core/memory.h"
#include "dsp/fft/fft.h"

// One layout for both kinds. Every table is its own block from the
// library's allocator (32-byte aligned) and belongs to the record.
struct TFftSpec {
  int32_t kindId;     // 4 complex, 6 real; 0 once released
  int32_t order;      // log2 N, 0..30
  int32_t scaleFwd;   // 1: the forward result is multiplied by scale
  int32_t scaleInv;   // 1: the inverse result is multiplied by scale
  float scale;        // 1/N or 1/sqrt(N); 0 when nothing is scaled
  int32_t hint;       // the caller's hint, unused
  int32_t bufSize;    // work-buffer bytes (with 16 bytes of alignment slack)
  int32_t* bitRevTable;     // permutation of the complex core order
  float* twiddles;          // factors of the direct passes (innermost rows)
  float* quarterTwiddles;   // merge factors of the blocked path (forms 1, 2)
  float* reservedTable;     // always null
  float* realTwiddlesA;     // real record: forward recombination
  float* realTwiddlesB;     // real record: inverse recombination
  float* levelTwiddles[3];       // column passes of each split depth (forms 1, 2)
  float* levelCrossTwiddles[3];  // cross factors of each split depth
};

struct FFTSpec_C_32fc : TFftSpec {};
struct FFTSpec_R_32f : TFftSpec {};

namespace Zel::Dsp::Fft {

constexpr int32_t kKindComplex = 4;
constexpr int32_t kKindReal = 6;

// The complex core order of a record: a real transform of N points runs a
// complex one of N/2.
inline int CoreOrder(const TFftSpec& spec) {
  return spec.kindId == kKindReal ? spec.order - 1 : spec.order;
}

}  // namespace Zel::Dsp::Fft
