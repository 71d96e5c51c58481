// The signal library's allocator and block operations.
//
// The allocator hands out 32-byte-aligned blocks; a block is released with
// ippsFree exactly once and never with free(). The block operations count
// elements, not bytes, accept any address, and return 0, -8 (a null
// pointer, tested first) or -6 (a length below 1), writing nothing on an
// error.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_types.h"

// A block of nLen elements, 32-byte aligned and not initialised; null when
// nLen < 1, when the byte count cannot be represented, or the heap is full.
uint8_t* ippsMalloc_8u(int nLen);
int16_t* ippsMalloc_16s(int nLen);
float* ippsMalloc_32f(int nLen);
TComplex32f* ippsMalloc_32fc(int nLen);
double* ippsMalloc_64f(int nLen);
// Releases a block of the allocator; null is ignored.
void ippsFree(void* p);

// All bits zero (+0.0 for floats).
int ippsZero_8u(uint8_t* pDst, int nLen);
int ippsZero_16s(int16_t* pDst, int nLen);
int ippsZero_32f(float* pDst, int nLen);
int ippsZero_32fc(TComplex32f* pDst, int nLen);

// Every element set to the value; a float value is stored bit for bit.
int ippsSet_16s(int16_t nVal, int16_t* pDst, int nLen);
int ippsSet_32f(float fVal, float* pDst, int nLen);

// Copies between ranges that do not overlap.
int ippsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen);
int ippsCopy_16s(const int16_t* pSrc, int16_t* pDst, int nLen);
int ippsCopy_32f(const float* pSrc, float* pDst, int nLen);

// Copies so that the destination holds what the source held before the
// call, whatever the overlap.
int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen);
int ippsMove_16s(const int16_t* pSrc, int16_t* pDst, int nLen);
int ippsMove_32f(const float* pSrc, float* pDst, int nLen);
int ippsMove_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
int ippsMove_64f(const double* pSrc, double* pDst, int nLen);
