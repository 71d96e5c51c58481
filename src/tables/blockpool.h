// CBlockPool: blocks of one fixed size carved from segments of about 64 KB
// that start on 64 KB boundaries, so a block's segment is its address with
// the low 16 bits cleared and no block carries a header of its own.
//
// The free blocks of each segment lie together on the one free list, which
// lets a segment be cut out of the list in constant time: a segment goes
// back to the system the moment its last block in use is freed, so an
// emptied pool holds no memory.
//
// The pool takes no lock; its owner serialises every call. The constructor
// and destructor do nothing: the pool is usable after Init, and its owner
// frees every block (or calls FreeAll) before destroying it.
#pragma once

#include <cstddef>
#include <cstdint>

// The pool's four figures, in bytes, each cut to its low 32 bits.
struct TBlockPoolStats {
  uint32_t m_nCommittedBytes;  // total size of the segments held
  uint32_t m_nUncarvedBytes;   // blocks of the newest segment never handed out
  uint32_t m_nFreeBytes;       // blocks on the free list
  uint32_t m_nUsedBytes;       // blocks handed out and not freed
};

class CBlockPool {
 public:
  CBlockPool() = default;
  ~CBlockPool() = default;
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  // Sets the pool up empty. Blocks are at least one pointer wide (a free
  // block holds the link to the next one); with bAlign8 their size is a
  // multiple of 8 and they start on 8-byte boundaries. Every new segment is
  // pinned in physical memory when bLockPages is set (a refusal is ignored).
  // False, with nothing set, for a block that no segment can hold.
  bool Init(uint32_t nBlockSize, bool bLockPages, bool bAlign8);

  // A block of the pool: a freed one first, then the newest segment's next
  // uncarved one, else the first block of a new segment. Its contents are
  // what the block last held, or zeros in a fresh segment. When the system
  // refuses a segment the program ends: the exhaustion handler is called,
  // then the process aborts. There is no failure result, and no caller ever
  // writes through a missing block.
  void* Alloc();

  // Called, process-wide, when the system refuses a segment, just before the
  // program ends: it reports the refusal (the base library's logging
  // installs one that writes a CRITICAL line). Without one the report goes
  // to the standard error stream. A null handler restores that.
  typedef void (*TExhaustedHandler)(uint32_t nSegmentBytes, uint64_t nCommittedBytes);
  static void SetExhaustedHandler(TExhaustedHandler pHandler);

  // Returns a block of this pool; its segment goes back to the system when
  // the block was the segment's last one in use.
  void Free(void* pBlock);

  // Returns every segment to the system; the pool stays usable and empty.
  void FreeAll();

  void GetStats(TBlockPoolStats& stats) const;

  uint32_t GetBlockSize() const { return m_nBlockSize; }
  uint32_t GetHeaderSize() const { return m_nHeaderSize; }
  uint32_t GetSegmentSize() const { return m_nSegmentSize; }
  uint64_t GetBlocksPerSegment() const { return m_nBlocksPerSegment; }

  // Bytes at the start of each segment before its first block.
  static uint32_t HeaderSize(bool bAlign8);

 private:
  struct TSegment;

  static TSegment* SegmentOf(const void* pBlock);
  static unsigned char* NextOf(const void* pBlock);
  static void SetNext(void* pBlock, const void* pNext);
  TSegment* NewSegment();
  void ReleaseSegment(TSegment* pSegment);

  uint32_t m_nBlockSize = 0;
  uint32_t m_nHeaderSize = 0;
  uint32_t m_nSegmentSize = 0;
  bool m_bLockPages = false;
  TSegment* m_pSegments = nullptr;          // newest first, chained both ways
  unsigned char* m_pFreeList = nullptr;     // first free block
  unsigned char* m_pCarve = nullptr;        // newest segment's next uncarved block
  uint64_t m_nUncarved = 0;
  uint64_t m_nBlocksPerSegment = 0;
  uint64_t m_nCommitted = 0;
  uint64_t m_nFreeBlocks = 0;
  uint64_t m_nUsedBlocks = 0;
};
