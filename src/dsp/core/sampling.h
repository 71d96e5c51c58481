// Integer up-sampling by zero insertion and down-sampling by keeping every
// factor-th sample; neither filters.
//
// Checks in this order, nothing written on a failure: -8 for a null
// pointer (source, destination, destination length, phase), -6 for a
// source length below 1, -31 for a factor below 1, -30 for a phase outside
// [0, factor); for up-sampling also -7 when the output length
// nLen * nFactor does not fit 31 bits.
#pragma once

#include <cstdint>

// dst[k * factor + phase] = src[k], zeros elsewhere; *pDstLen = nLen *
// nFactor; the phase is only read.
int ippsSampleUp_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int* pDstLen, int nFactor, int* pPhase);
// dst = src[phase], src[phase + factor], ... below nLen; *pDstLen is their
// count (0 when phase >= nLen) and *pPhase becomes the position in the next
// block of the next sample to keep.
int ippsSampleDown_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int* pDstLen, int nFactor, int* pPhase);
