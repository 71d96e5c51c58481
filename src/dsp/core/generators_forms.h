// The bodies of the signal generators in each form.
#pragma once

#include "dsp/core/dsp_internal.h"
#include "dsp/core/generators.h"

namespace Zel::Dsp::Form1 {
int ippsTone_Direct_32f(Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, int nHint);
// The checks of the tone; when they pass, the phase of its first sample
// goes to dPhase and the phase after its last sample, reduced to [0, 2 pi),
// to *pPhase.
int BeginTone(const Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, double& dPhase);
// One body serves every form of the random generator.
int ippsRandUniformInitAlloc_32f(RandUniformState_32f** ppState, float fLow, float fHigh, unsigned int nSeed);
int ippsRandUniform_32f(Any32f* pDst, int nLen, RandUniformState_32f* pState);
int ippsRandUniformFree_32f(RandUniformState_32f* pState);
}  // namespace Zel::Dsp::Form1

// Forms 2 to 4: with hint 1 the tone restarts from exact samples every 1024
// samples and runs eight samples a step in single precision in between;
// with any other hint, form 1.
namespace Zel::Dsp::Form2 {
int ippsTone_Direct_32f(Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, int nHint);
}  // namespace Zel::Dsp::Form2
