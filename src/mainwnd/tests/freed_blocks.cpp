#include "freed_blocks.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr int kSlots = 16;
std::atomic<const void*> g_apWatched[kSlots];
std::atomic<int> g_anFrees[kSlots];
// Set once the watched block's place was handed out again: a later free
// there is another block's.
std::atomic<bool> g_abReused[kSlots];

void NoteFree(const void* pBlock) {
  if (pBlock == nullptr) return;
  for (int i = 0; i < kSlots; ++i)
    if (g_apWatched[i].load() == pBlock && !g_abReused[i].load()) g_anFrees[i].fetch_add(1);
}

void NoteAllocation(const void* pBlock) {
  for (int i = 0; i < kSlots; ++i)
    if (g_apWatched[i].load() == pBlock) g_abReused[i] = true;
}

}  // namespace

// The program is linked statically, so these replace the library's for
// every new and delete in it.
void* operator new(std::size_t nSize) {
  void* pBlock = std::malloc(nSize ? nSize : 1);
  if (pBlock == nullptr) throw std::bad_alloc();
  NoteAllocation(pBlock);
  return pBlock;
}
void operator delete(void* pBlock) noexcept {
  NoteFree(pBlock);
  std::free(pBlock);
}
void operator delete(void* pBlock, std::size_t) noexcept {
  NoteFree(pBlock);
  std::free(pBlock);
}

namespace mainwndtest {

void WatchFrees(const void* pBlock) {
  for (int i = 0; i < kSlots; ++i) {
    const void* pFree = nullptr;
    if (g_apWatched[i].compare_exchange_strong(pFree, pBlock)) {
      g_anFrees[i] = 0;
      g_abReused[i] = false;
      return;
    }
  }
  std::abort();  // more blocks watched at once than there are slots
}

int TakeFreeCount(const void* pBlock) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_apWatched[i].load() != pBlock) continue;
    const int nFrees = g_anFrees[i].load();
    g_apWatched[i] = nullptr;
    return nFrees;
  }
  return -1;
}

}  // namespace mainwndtest
