// Complex and real fast Fourier transforms of N = 2^order points.
//
// A specification record holds everything that depends only on the length
// and the normalisation: it is made once by its initialiser, only read by
// the transforms (several threads may share one, each with its own work
// buffer or none) and released by its free function. A record serves only
// the functions of its own kind (complex or real).
//
// Every function returns a status: 0 on success, or -8 (a null pointer),
// -6 (a length below 1), -9 (no memory), -15 (an order outside 0..30),
// -16 (an unknown normalisation flag), -17 (a record of another kind). A
// failing call writes nothing.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_types.h"

struct FFTSpec_C_32fc;
struct FFTSpec_R_32f;

// Normalisation flags of the initialisers.
enum EFftNorm : int {
  eFftDivFwdByN = 1,    // forward result divided by N
  eFftDivInvByN = 2,    // inverse result divided by N
  eFftDivBySqrtN = 4,   // both results divided by sqrt(N)
  eFftNoDivByAny = 8,   // no division
};

// Makes a record for complex (or real) transforms of 2^nOrder points. The
// hint is stored and has no effect. On success *ppSpec receives the record;
// on failure it is left unchanged and nothing stays allocated.
int ippsFFTInitAlloc_C_32fc(FFTSpec_C_32fc** ppSpec, int nOrder, int nFlag, int nHint);
int ippsFFTInitAlloc_R_32f(FFTSpec_R_32f** ppSpec, int nOrder, int nFlag, int nHint);

// Bytes of work buffer a transform of the record wants (0: none). Passing a
// buffer of that size, at any address, saves the transform an allocation.
int ippsFFTGetBufSize_C_32fc(const FFTSpec_C_32fc* pSpec, int* pSize);
int ippsFFTGetBufSize_R_32f(const FFTSpec_R_32f* pSpec, int* pSize);

int ippsFFTFree_C_32fc(FFTSpec_C_32fc* pSpec);
int ippsFFTFree_R_32f(FFTSpec_R_32f* pSpec);

// Forward transform of N reals into the CCS layout: the N/2 + 1 complex
// values X[0] .. X[N/2] as N + 2 floats (2 floats for N = 1), imaginary
// parts of X[0] and X[N/2] written as 0. pSrc may equal pDst (which then
// holds N + 2 floats); pBuffer may be null.
int ippsFFTFwd_RToCCS_32f(const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec,
                          uint8_t* pBuffer);

// Inverse of the forward real transform: the N reals
// x[j] = s * sum_{k<N} X[k] e^(+2 pi i jk/N) of the spectrum X given in the
// CCS layout (N + 2 floats, 2 for N = 1; bins above N/2 are the conjugates
// of those below), with s the record's inverse normalisation. The imaginary
// parts of X[0] and X[N/2] are not read. pSrc may equal pDst; pBuffer may
// be null.
int ippsFFTInv_CCSToR_32f(const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec,
                          uint8_t* pBuffer);

// Inverse transform of N complex values: y[j] = s * sum X[k] e^(+2 pi i jk/N)
// with s the record's inverse normalisation. pSrc may equal pDst.
int ippsFFTInv_CToC_32fc(const TComplex32f* pSrc, TComplex32f* pDst,
                         const FFTSpec_C_32fc* pSpec, uint8_t* pBuffer);

// Expands a CCS spectrum into nLen complex values by conjugate symmetry:
// dst[k] = src[k] for k <= nLen/2, dst[nLen - k] = conj(src[k]) above.
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);

// The real parts of nLen complex values, bit for bit.
int ippsReal_32fc(const TComplex32f* pSrc, float* pDst, int nLen);
