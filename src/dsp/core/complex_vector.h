// Complex single-precision vectors: conjugation, products, magnitude and
// power, polar conversions, and the DFT of a vector at two frequencies.
//
// Statuses: 0, -8 for a null pointer (tested first), -6 for a length below
// 1; nothing is written on an error (but see ippsCartToPolar_32fc).
#pragma once

#include "dsp/core/dsp_types.h"

// dst[n] = conj(src[n]); the real part is copied bit for bit.
int ippsConj_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
int ippsConj_32fc_I(TComplex32f* pSrcDst, int nLen);
// dst[n] = conj(src[nLen - 1 - n]); the ranges must not overlap.
int ippsConjFlip_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);

// dst[n] = src1[n] * src2[n]; in place: srcDst[n] = src[n] * srcDst[n].
int ippsMul_32fc(const TComplex32f* pSrc1, const TComplex32f* pSrc2, TComplex32f* pDst, int nLen);
int ippsMul_32fc_I(const TComplex32f* pSrc, TComplex32f* pSrcDst, int nLen);

// |src[n]|, finite for every finite input; and re^2 + im^2.
int ippsMagnitude_32fc(const TComplex32f* pSrc, float* pDst, int nLen);
int ippsPowerSpectr_32fc(const TComplex32f* pSrc, float* pDst, int nLen);

// Magnitudes, then phases atan2(im, re) in [-pi, pi], each with its own
// checks: a null phase destination still leaves the magnitudes written
// (and the reverse); the magnitude's status wins when it is not 0.
int ippsCartToPolar_32fc(const TComplex32f* pSrc, float* pDstMagn, float* pDstPhase, int nLen);
// dst[n] = magn[n] * (cos phase[n], sin phase[n]) for phases within a few
// multiples of pi.
int ippsPolarToCart_32fc(const float* pSrcMagn, const float* pSrcPhase, TComplex32f* pDst, int nLen);

// dst[n] = (re[n], im[n]); a null part counts as zeros, both null is -8
// (the destination and the length are checked first).
int ippsRealToCplx_32f(const float* pSrcRe, const float* pSrcIm, TComplex32f* pDst, int nLen);

// aResult[j] = sum over n of src[n] * e^(-i 2 pi rFreq[j] n), j = 0, 1: the
// DFT at two relative frequencies (cycles per sample) in [0, 1), else -27.
int ippsGoertzTwo_32fc(const TComplex32f* pSrc, int nLen, TComplex32f aResult[2], const float rFreq[2]);
