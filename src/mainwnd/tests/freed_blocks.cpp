#include "freed_blocks.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr int kSlots = 16;
std::atomic<const void*> g_apWatched[kSlots];
std::atomic<int> g_anFrees[kSlots];

void NoteFree(const void* pBlock) {
  if (pBlock == nullptr) return;
  for (int i = 0; i < kSlots; ++i)
    if (g_apWatched[i].load() == pBlock) g_anFrees[i].fetch_add(1);
}

}  // namespace

// The program is linked statically, so these replace the library's for
// every delete in it; its operator new takes blocks from malloc.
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
