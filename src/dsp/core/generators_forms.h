// The bodies of the signal generators in each form.
#pragma once

#include "dsp/core/dsp_internal.h"
#include "dsp/core/generators.h"

namespace Zel::Dsp::Form1 {
int ippsTone_Direct_32f(Any32f* pDst, int nLen, float fMagn, float rFreq, Any32f* pPhase, int nHint);
// One body serves every form of the random generator.
int ippsRandUniformInitAlloc_32f(RandUniformState_32f** ppState, float fLow, float fHigh, unsigned int nSeed);
int ippsRandUniform_32f(Any32f* pDst, int nLen, RandUniformState_32f* pState);
int ippsRandUniformFree_32f(RandUniformState_32f* pState);
}  // namespace Zel::Dsp::Form1
