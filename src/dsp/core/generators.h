// Signal generators: a cosine tone with a carried phase, and a seeded
// uniform random generator.
#pragma once

#include <cstdint>

// dst[n] = magnitude * cos(2 pi rFreq n + phase), n = 0 .. nLen-1; the
// phase becomes that of sample nLen, reduced to [0, 2 pi) and kept below
// 2 pi after rounding to float. Checks in this order: -8 null phase, -46
// magnitude not above 0, -45 frequency outside [0, 0.5), -44 phase outside
// [0, 2 pi), -8 null destination, -6 length below 1 (nothing written,
// phase unchanged). The hint does not change the result.
int ippsTone_Direct_32f(float* pDst, int nLen, float fMagn, float rFreq, float* pPhase, int nHint);

// The state of a uniform random generator (a congruential and a
// subtract-with-borrow generator added together); allocated and released
// by the library.
struct RandUniformState_32f;

// -8 for a null out pointer, -9 when the allocation fails. The bounds are
// not checked: equal bounds give a constant, swapped ones still work.
int ippsRandUniformInitAlloc_32f(RandUniformState_32f** ppState, float fLow, float fHigh, unsigned int nSeed);
// The next nLen values in [low, high]; consecutive calls continue one
// sequence. -8 null pointer, -6 length below 1, -17 not a random state.
int ippsRandUniform_32f(float* pDst, int nLen, RandUniformState_32f* pState);
// -8 null, -17 not a random state.
int ippsRandUniformFree_32f(RandUniformState_32f* pState);
