/*
 * Hands out 32-byte-aligned blocks by storing the heap's own pointer just below each one, where
 * the free reads it back.
 */
#include "dsp/fft/core_standin.h"

#include <cstdlib>
#include <cstring>

int Zel::Dsp::ProcessorVariant = 1;

uint8_t* ippsMalloc_8u(int nLen) {
  if (nLen <= 0) return nullptr;
  uint8_t* pHeap = static_cast<uint8_t*>(std::malloc(size_t(nLen) + 64));
  if (!pHeap) return nullptr;
  // A heap address 24 past a 32-byte boundary moves up by 8, one on a boundary by 32, so the
  // pointer fits below.
  uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pHeap) + 8 + 31) & ~uintptr_t(31));
  std::memcpy(p - sizeof(void*), &pHeap, sizeof(void*));
  return p;
}

void ippsFree(void* p) {
  if (!p) return;
  void* pHeap;
  std::memcpy(&pHeap, static_cast<uint8_t*>(p) - sizeof(void*), sizeof(void*));
  std::free(pHeap);
}
