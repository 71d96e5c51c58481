// The FFT form of the block FIR filter (not yet built: states carry no
// transform and every block takes the direct form).

#include "dsp/filters/fir_fft.h"

namespace Zel::Dsp::Filters {

int FirTransformCreate(int, int, TFirTransform& fft) {
  fft = TFirTransform{};
  return eDspOk;
}

void FirTransformRelease(FFTSpec_R_32f*) {}

int FirTapsSpectrum(int, const float*, FIRState_32f&) { return eDspOk; }

int FirFftBlock(int, const float*, float*, int, FIRState_32f&) { return eDspErrContext; }

}  // namespace Zel::Dsp::Filters
