// Block operations, form 1: plain integer code, 32-bit words once the
// destination is word aligned. Form 2's moves are the C run-time memmove.
// Everything works on bytes, so any element alignment is accepted.

#include <cstring>

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Form1 {
namespace {

// Repeats an element of kElem bytes (1, 2 or 4) over nBytes from p: bytes
// up to a word boundary, then 32 bytes per step in words, then the tail.
template <size_t kElem>
void FillBytes(uint8_t* p, size_t nBytes, const uint8_t* pElem) {
  // The index i counts bytes from p through all the loops, so i % kElem names the element byte due
  // at p + i at every stage.
  size_t i = 0;
  for (; i < nBytes && (reinterpret_cast<uintptr_t>(p + i) & 3); ++i) p[i] = pElem[i % kElem];
  // The word begins at whatever element byte the head loop stopped on. With a 2-byte element and p
  // one past a word boundary, i is 3 here and the word holds element bytes 1, 0, 1, 0. Since kElem
  // divides 4, the same word then fits every later word position.
  uint8_t aWord[4];
  for (size_t j = 0; j < 4; ++j) aWord[j] = pElem[(i + j) % kElem];
  uint32_t nWord;
  std::memcpy(&nWord, aWord, 4);
  for (; i + 32 <= nBytes; i += 32)
    for (size_t k = 0; k < 32; k += 4) std::memcpy(p + i + k, &nWord, 4);
  for (; i + 4 <= nBytes; i += 4) std::memcpy(p + i, &nWord, 4);
  // The word loops advance i by multiples of 4, which keeps its remainder modulo kElem, so the
  // last 0 to 3 bytes continue the pattern without a break.
  for (; i < nBytes; ++i) p[i] = pElem[i % kElem];
}

void CopyBytes(const uint8_t* pSrc, uint8_t* pDst, size_t nBytes) {
  size_t i = 0;
  // Only the destination is brought to a word boundary. The source may still be unaligned
  // afterwards, which is why the blocks below go through memcpy.
  for (; i < nBytes && (reinterpret_cast<uintptr_t>(pDst + i) & 3); ++i) pDst[i] = pSrc[i];
  for (; i + 32 <= nBytes; i += 32) {
    uint32_t aWords[8];
    std::memcpy(aWords, pSrc + i, 32);
    std::memcpy(pDst + i, aWords, 32);
  }
  // There is no single-word loop here, so up to 31 bytes can be left for this one.
  for (; i < nBytes; ++i) pDst[i] = pSrc[i];
}

// Word by word toward the far end of the overlap: each word is read before
// the store that could overwrite it.
void MoveBytes(const uint8_t* pSrc, uint8_t* pDst, size_t nBytes) {
  if (pDst == pSrc) return;
  // With the destination lower, copying upward works: a store at offset i reaches only source
  // bytes below i + 4, which have been read by then.
  if (reinterpret_cast<uintptr_t>(pDst) < reinterpret_cast<uintptr_t>(pSrc)) {
    size_t i = 0;
    for (; i + 4 <= nBytes; i += 4) {
      uint32_t nWord;
      std::memcpy(&nWord, pSrc + i, 4);
      std::memcpy(pDst + i, &nWord, 4);
    }
    for (; i < nBytes; ++i) pDst[i] = pSrc[i];
  } else {
    // With the destination higher, the copy runs downward and i is the number of bytes still to
    // move. Ten bytes go as offsets 6 to 9, then 2 to 5, then the single bytes 1 and 0; going
    // upward would overwrite source bytes not yet read.
    size_t i = nBytes;
    for (; i >= 4; i -= 4) {
      uint32_t nWord;
      std::memcpy(&nWord, pSrc + i - 4, 4);
      std::memcpy(pDst + i - 4, &nWord, 4);
    }
    while (i > 0) {
      --i;
      pDst[i] = pSrc[i];
    }
  }
}

template <size_t kElem>
int Fill(void* pDst, int nLen, const void* pElem) {
  if (int nStatus = CheckVector(pDst, nLen)) return nStatus;
  // The length is widened to size_t before the multiplication, because nLen * kElem in int could
  // overflow for long vectors.
  FillBytes<kElem>(static_cast<uint8_t*>(pDst), static_cast<size_t>(nLen) * kElem,
                   static_cast<const uint8_t*>(pElem));
  return eDspOk;
}

// Zero bytes look the same at any element size, so the one-byte fill serves here, including the
// 8-byte complex elements that FillBytes has no pattern size for.
int Zero(void* pDst, int nLen, size_t nElem) {
  static const uint8_t kZero = 0;
  if (int nStatus = CheckVector(pDst, nLen)) return nStatus;
  FillBytes<1>(static_cast<uint8_t*>(pDst), static_cast<size_t>(nLen) * nElem, &kZero);
  return eDspOk;
}

int Copy(const void* pSrc, void* pDst, int nLen, size_t nElem) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  CopyBytes(static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst),
            static_cast<size_t>(nLen) * nElem);
  return eDspOk;
}

int Move(const void* pSrc, void* pDst, int nLen, size_t nElem) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  MoveBytes(static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst),
            static_cast<size_t>(nLen) * nElem);
  return eDspOk;
}

}  // namespace

int ippsZero_8u(uint8_t* pDst, int nLen) { return Zero(pDst, nLen, 1); }
int ippsZero_16s(Any16s* pDst, int nLen) { return Zero(pDst, nLen, 2); }
int ippsZero_32f(Any32f* pDst, int nLen) { return Zero(pDst, nLen, 4); }
int ippsZero_32fc(Any32fc* pDst, int nLen) { return Zero(pDst, nLen, 8); }
int ippsSet_16s(int16_t nVal, Any16s* pDst, int nLen) { return Fill<2>(pDst, nLen, &nVal); }
// The value is handed over by address and its four bytes are repeated, so no arithmetic or
// conversion touches it.
int ippsSet_32f(float fVal, Any32f* pDst, int nLen) { return Fill<4>(pDst, nLen, &fVal); }
int ippsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 1); }
int ippsCopy_16s(const Any16s* pSrc, Any16s* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 2); }
int ippsCopy_32f(const Any32f* pSrc, Any32f* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 4); }
int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) { return Move(pSrc, pDst, nLen, 1); }
int ippsMove_16s(const Any16s* pSrc, Any16s* pDst, int nLen) { return Move(pSrc, pDst, nLen, 2); }
int ippsMove_32f(const Any32f* pSrc, Any32f* pDst, int nLen) { return Move(pSrc, pDst, nLen, 4); }
int ippsMove_64f(const Any64f* pSrc, Any64f* pDst, int nLen) { return Move(pSrc, pDst, nLen, 8); }

}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form2 {
namespace {
// Makes the same checks as form 1's Move and leaves the overlap to memmove; equal pointers skip
// the call, as there is nothing to change.
int MoveWithRuntime(const void* pSrc, void* pDst, int nLen, size_t nElem) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (pSrc != pDst) std::memmove(pDst, pSrc, static_cast<size_t>(nLen) * nElem);
  return eDspOk;
}
}  // namespace

int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) { return MoveWithRuntime(pSrc, pDst, nLen, 1); }
int ippsMove_16s(const Any16s* pSrc, Any16s* pDst, int nLen) { return MoveWithRuntime(pSrc, pDst, nLen, 2); }
int ippsMove_32f(const Any32f* pSrc, Any32f* pDst, int nLen) { return MoveWithRuntime(pSrc, pDst, nLen, 4); }
int ippsMove_64f(const Any64f* pSrc, Any64f* pDst, int nLen) { return MoveWithRuntime(pSrc, pDst, nLen, 8); }

}  // namespace Zel::Dsp::Form2
