#include "tables/blockpool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os.h"
#include "os/poison.h"

// The header at the start of every segment. The in-link is the free block
// of another segment that stands on the free list right before this
// segment's run of free blocks; the out-link the one right after it. Both
// are null while the segment has no run, or where its run starts or ends
// the list.
struct CBlockPool::TSegment {
  unsigned char* m_pInLink;
  unsigned char* m_pOutLink;
  TSegment* m_pPrev;
  TSegment* m_pNext;
  uint16_t m_nUsed;  // blocks of this segment handed out
};

namespace {

constexpr uintptr_t kSegmentMask = ~uintptr_t(Zel::Os::kSegmentAlignment - 1);
constexpr uint32_t kPageBytes = 4096;
// Beyond this a block and its header no longer fit the 32-bit sizes.
constexpr uint32_t kLargestBlock = 0x7FFF0000;

uint32_t RoundUp(uint32_t n, uint32_t nMultiple) { return (n + nMultiple - 1) / nMultiple * nMultiple; }

// Under AddressSanitizer the blocks a pool does not hand out are poisoned,
// so a use after free inside the pool is reported like one on the heap.
void Poison(const void* p, size_t n) { Zel::Os::PoisonMemory(p, n); }
void Unpoison(const void* p, size_t n) { Zel::Os::UnpoisonMemory(p, n); }

void ReportToStandardError(uint32_t nSegmentBytes, uint64_t nCommittedBytes) {
  std::fprintf(stderr, "CBlockPool: the system refused a segment of %u bytes (%llu bytes held)\n",
               unsigned(nSegmentBytes), static_cast<unsigned long long>(nCommittedBytes));
}

std::atomic<CBlockPool::TExhaustedHandler> g_pExhaustedHandler{&ReportToStandardError};

// No user of a pool can go on without the block it asked for, and writing
// through a missing one would corrupt memory silently: the program ends
// here, loudly, once the handler has reported it.
[[noreturn]] void ReportPoolExhausted(uint32_t nSegmentBytes, uint64_t nCommittedBytes) {
  g_pExhaustedHandler.load()(nSegmentBytes, nCommittedBytes);
  std::abort();
}

}  // namespace

void CBlockPool::SetExhaustedHandler(TExhaustedHandler pHandler) {
  g_pExhaustedHandler = pHandler ? pHandler : &ReportToStandardError;
}

uint32_t CBlockPool::HeaderSize(bool bAlign8) {
  const uint32_t nHeader = uint32_t(sizeof(TSegment));
  return bAlign8 ? RoundUp(nHeader, 8) : nHeader;
}

bool CBlockPool::Init(uint32_t nBlockSize, bool bLockPages, bool bAlign8) {
  if (nBlockSize > kLargestBlock) return false;
  uint32_t nBlock = nBlockSize < sizeof(void*) ? uint32_t(sizeof(void*)) : nBlockSize;
  if (bAlign8) nBlock = RoundUp(nBlock, 8);
  const uint32_t nHeader = HeaderSize(bAlign8);
  const uint32_t nFit = uint32_t((Zel::Os::kSegmentAlignment - nHeader) / nBlock);

  m_nBlockSize = nBlock;
  m_nHeaderSize = nHeader;
  m_bLockPages = bLockPages;
  if (nFit >= 2) {
    m_nSegmentSize = RoundUp(nHeader + nFit * nBlock, kPageBytes);
    m_nBlocksPerSegment = nFit;
  } else {
    // One block a segment; such a segment may be larger than 64 KB, and its
    // block still starts within the first 64 KB.
    m_nSegmentSize = RoundUp(nHeader + nBlock, kPageBytes);
    m_nBlocksPerSegment = 1;
  }
  m_pSegments = nullptr;
  m_pFreeList = nullptr;
  m_pCarve = nullptr;
  m_nUncarved = m_nCommitted = m_nFreeBlocks = m_nUsedBlocks = 0;
  return true;
}

CBlockPool::TSegment* CBlockPool::SegmentOf(const void* pBlock) {
  return reinterpret_cast<TSegment*>(reinterpret_cast<uintptr_t>(pBlock) & kSegmentMask);
}

// Free blocks hold the next free block in their first bytes. Blocks need
// not be pointer-aligned, so the link is copied rather than dereferenced.
// The link of a free (poisoned) block is reached through a short opening.
unsigned char* CBlockPool::NextOf(const void* pBlock) {
  unsigned char* pNext;
  Unpoison(pBlock, sizeof pNext);
  std::memcpy(&pNext, pBlock, sizeof pNext);
  Poison(pBlock, sizeof pNext);
  return pNext;
}

void CBlockPool::SetNext(void* pBlock, const void* pNext) {
  Unpoison(pBlock, sizeof pNext);
  std::memcpy(pBlock, &pNext, sizeof pNext);
  Poison(pBlock, sizeof pNext);
}

CBlockPool::TSegment* CBlockPool::NewSegment() {
  void* pMemory = Zel::Os::AllocSegment(m_nSegmentSize);
  if (!pMemory) ReportPoolExhausted(m_nSegmentSize, m_nCommitted);
  if (m_bLockPages) Zel::Os::PinSegment(pMemory, m_nSegmentSize);  // residency only; a refusal is harmless
  m_nCommitted += m_nSegmentSize;

  // The fresh memory is zero-filled: no links, no neighbour before it. Its
  // blocks stay poisoned until they are carved.
  Poison(static_cast<unsigned char*>(pMemory) + m_nHeaderSize, m_nSegmentSize - m_nHeaderSize);
  TSegment* pSegment = static_cast<TSegment*>(pMemory);
  pSegment->m_pNext = m_pSegments;
  if (m_pSegments) m_pSegments->m_pPrev = pSegment;
  m_pSegments = pSegment;
  return pSegment;
}

void* CBlockPool::Alloc() {
  ++m_nUsedBlocks;

  if (m_pFreeList) {
    unsigned char* pBlock = m_pFreeList;
    TSegment* pSegment = SegmentOf(pBlock);
    ++pSegment->m_nUsed;
    // The run's last block leaves the list: the next segment's run now
    // starts the list.
    unsigned char* pOut = pSegment->m_pOutLink;
    if (pOut && SegmentOf(pOut)->m_pInLink == pBlock) {
      SegmentOf(pOut)->m_pInLink = nullptr;
      pSegment->m_pOutLink = nullptr;
    }
    m_pFreeList = NextOf(pBlock);
    --m_nFreeBlocks;
    Unpoison(pBlock, m_nBlockSize);
    return pBlock;
  }

  if (m_nUncarved > 0) {
    unsigned char* pBlock = m_pCarve;
    ++SegmentOf(pBlock)->m_nUsed;
    if (--m_nUncarved > 0) m_pCarve += m_nBlockSize;
    Unpoison(pBlock, m_nBlockSize);
    return pBlock;
  }

  TSegment* pSegment = NewSegment();
  pSegment->m_nUsed = 1;
  unsigned char* pBlock = reinterpret_cast<unsigned char*>(pSegment) + m_nHeaderSize;
  m_pCarve = pBlock + m_nBlockSize;
  m_nUncarved = m_nBlocksPerSegment - 1;
  Unpoison(pBlock, m_nBlockSize);
  return pBlock;
}

void CBlockPool::ReleaseSegment(TSegment* pSegment) {
  // Cut the segment's run out of the free list, joining its neighbours.
  unsigned char* pIn = pSegment->m_pInLink;
  unsigned char* pOut = pSegment->m_pOutLink;
  if (pIn) {
    SetNext(pIn, pOut);
    SegmentOf(pIn)->m_pOutLink = pOut;
  } else if (m_pFreeList && SegmentOf(m_pFreeList) == pSegment) {
    m_pFreeList = pOut;
  }
  if (pOut) SegmentOf(pOut)->m_pInLink = pIn;

  if (pSegment->m_pPrev)
    pSegment->m_pPrev->m_pNext = pSegment->m_pNext;
  else
    m_pSegments = pSegment->m_pNext;
  if (pSegment->m_pNext) pSegment->m_pNext->m_pPrev = pSegment->m_pPrev;

  // Every block but the one being freed was on the free list, except the
  // uncarved ones of the newest segment, which are forgotten with it.
  if (m_nUncarved > 0 && SegmentOf(m_pCarve) == pSegment) {
    m_nFreeBlocks -= m_nBlocksPerSegment - 1 - m_nUncarved;
    m_nUncarved = 0;
  } else {
    m_nFreeBlocks -= m_nBlocksPerSegment - 1;
  }

  Unpoison(pSegment, m_nSegmentSize);
  Zel::Os::FreeSegment(pSegment, m_nSegmentSize);
  m_nCommitted -= m_nSegmentSize;
}

void CBlockPool::Free(void* pBlock) {
  TSegment* pSegment = SegmentOf(pBlock);
  if (pSegment->m_nUsed == 1) {
    ReleaseSegment(pSegment);
  } else {
    --pSegment->m_nUsed;
    Poison(pBlock, m_nBlockSize);
    unsigned char* pNew = static_cast<unsigned char*>(pBlock);
    // The block becomes the first of its segment's run.
    if (unsigned char* pIn = pSegment->m_pInLink) {
      SetNext(pNew, NextOf(pIn));
      SetNext(pIn, pNew);
      SegmentOf(pIn)->m_pOutLink = pNew;
    } else {
      // The run starts the list, or the segment has no run yet: the block
      // goes to the front. A new run in front of another segment's run
      // links the two.
      if (!pSegment->m_pOutLink && m_pFreeList && SegmentOf(m_pFreeList) != pSegment) {
        SegmentOf(m_pFreeList)->m_pInLink = pNew;
        pSegment->m_pOutLink = m_pFreeList;
      }
      SetNext(pNew, m_pFreeList);
      m_pFreeList = pNew;
    }
    ++m_nFreeBlocks;
  }
  --m_nUsedBlocks;
}

void CBlockPool::FreeAll() {
  TSegment* pSegment = m_pSegments;
  while (pSegment) {
    TSegment* pNext = pSegment->m_pNext;
    Unpoison(pSegment, m_nSegmentSize);
    Zel::Os::FreeSegment(pSegment, m_nSegmentSize);
    pSegment = pNext;
  }
  m_pSegments = nullptr;
  m_pFreeList = nullptr;
  m_nUncarved = m_nCommitted = m_nFreeBlocks = m_nUsedBlocks = 0;
}

void CBlockPool::GetStats(TBlockPoolStats& stats) const {
  stats.m_nCommittedBytes = uint32_t(m_nCommitted);
  stats.m_nUncarvedBytes = uint32_t(m_nUncarved) * m_nBlockSize;
  stats.m_nFreeBytes = uint32_t(m_nFreeBlocks) * m_nBlockSize;
  stats.m_nUsedBytes = uint32_t(m_nUsedBlocks) * m_nBlockSize;
}
