// The allocator and the dispatcher entries of the block operations.

#include "dsp/core/memory.h"

#include <cstdlib>
#include <cstring>

#include "dsp/core/dsp_internal.h"

namespace {

// A block is carved from a heap block big enough to reach the next 32-byte
// boundary with room for the heap block's address just below it.
constexpr size_t kAlign = 32;
// With 8-byte pointers this is 40 bytes: up to 39 are skipped to reach the boundary, so nLen
// elements still fit behind it.
constexpr size_t kExtra = kAlign + sizeof(void*);

// Gives null for a length below 1, a size that would overflow or a failed allocation. The memory
// is not cleared.
void* AllocateAligned(int nLen, size_t nElementSize) {
  if (nLen <= 0) return nullptr;
  // Dividing the limit avoids the overflow that multiplying first could cause.
  if (static_cast<size_t>(nLen) > (SIZE_MAX - kExtra) / nElementSize) return nullptr;
  void* pHeap = std::malloc(static_cast<size_t>(nLen) * nElementSize + kExtra);
  if (!pHeap) return nullptr;
  // With 8-byte pointers, a heap block at 0x1010 gives (0x1010 + 39) rounded down to 0x1020, and
  // one at 0x1019 gives 0x1040. At least 8 bytes always lie between the two addresses for the
  // stored pointer.
  uintptr_t nAligned =
      (reinterpret_cast<uintptr_t>(pHeap) + kExtra - 1) & ~static_cast<uintptr_t>(kAlign - 1);
  std::memcpy(reinterpret_cast<void*>(nAligned - sizeof(void*)), &pHeap, sizeof(void*));
  return reinterpret_cast<void*>(nAligned);
}

}  // namespace

// One body serves every form of the allocator.
uint8_t* ippsMalloc_8u(int nLen) { return static_cast<uint8_t*>(AllocateAligned(nLen, 1)); }
// Lengths count elements, not bytes; the second argument must stay equal to the element size, or
// the block comes out too short.
int16_t* ippsMalloc_16s(int nLen) { return static_cast<int16_t*>(AllocateAligned(nLen, 2)); }
float* ippsMalloc_32f(int nLen) { return static_cast<float*>(AllocateAligned(nLen, 4)); }
TComplex32f* ippsMalloc_32fc(int nLen) { return static_cast<TComplex32f*>(AllocateAligned(nLen, 8)); }
double* ippsMalloc_64f(int nLen) { return static_cast<double*>(AllocateAligned(nLen, 8)); }

// Accepts only null or a pointer from the ippsMalloc functions, since it reads the heap address
// stored just below the block. Such a block must not go to std::free directly, because its address
// is not the one malloc returned.
void ippsFree(void* p) {
  if (!p) return;
  void* pHeap;
  std::memcpy(&pHeap, static_cast<uint8_t*>(p) - sizeof(void*), sizeof(void*));
  std::free(pHeap);
}

namespace {
DSP_TABLE(ippsZero_8u);
DSP_TABLE(ippsZero_16s);
DSP_TABLE(ippsZero_32f);
DSP_TABLE(ippsZero_32fc);
DSP_TABLE(ippsSet_16s);
DSP_TABLE(ippsSet_32f);
DSP_TABLE(ippsCopy_8u);
DSP_TABLE(ippsCopy_16s);
DSP_TABLE(ippsCopy_32f);
DSP_TABLE(ippsMove_8u);
DSP_TABLE(ippsMove_16s);
DSP_TABLE(ippsMove_32f);
// Serves ippsMove_32fc as well, so a change to a form of this operation affects complex vectors
// too.
DSP_TABLE(ippsMove_64f);
}  // namespace

// This and the entries below only forward to the selected form and return its status.
int ippsZero_8u(uint8_t* pDst, int nLen) { return DSP_DISPATCH(ippsZero_8u)(pDst, nLen); }
int ippsZero_16s(int16_t* pDst, int nLen) { return DSP_DISPATCH(ippsZero_16s)(pDst, nLen); }
int ippsZero_32f(float* pDst, int nLen) { return DSP_DISPATCH(ippsZero_32f)(pDst, nLen); }
int ippsZero_32fc(TComplex32f* pDst, int nLen) { return DSP_DISPATCH(ippsZero_32fc)(pDst, nLen); }
int ippsSet_16s(int16_t nVal, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsSet_16s)(nVal, pDst, nLen);
}
int ippsSet_32f(float fVal, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsSet_32f)(fVal, pDst, nLen);
}
int ippsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsCopy_8u)(pSrc, pDst, nLen);
}
int ippsCopy_16s(const int16_t* pSrc, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsCopy_16s)(pSrc, pDst, nLen);
}
int ippsCopy_32f(const float* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsCopy_32f)(pSrc, pDst, nLen);
}
int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsMove_8u)(pSrc, pDst, nLen);
}
int ippsMove_16s(const int16_t* pSrc, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsMove_16s)(pSrc, pDst, nLen);
}
int ippsMove_32f(const float* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsMove_32f)(pSrc, pDst, nLen);
}
int ippsMove_64f(const double* pSrc, double* pDst, int nLen) {
  return DSP_DISPATCH(ippsMove_64f)(pSrc, pDst, nLen);
}
// Complex and double elements are both 8 bytes: one operation, two names.
int ippsMove_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  // nLen needs no conversion, because one complex element takes the place of one double.
  return DSP_DISPATCH(ippsMove_64f)(reinterpret_cast<const double*>(pSrc),
                                    reinterpret_cast<double*>(pDst), nLen);
}
