// CMessageQueue<T>: the thread-safe first-in-first-out queue of plain-data
// items between any number of producers and one consumer that waits on an
// event.
//
// Init sizes a pool of N slots; items beyond N wait in an overflow list on
// the heap, so a put never fails for want of room. A closed queue refuses
// puts and hands out what it still holds, then reports closed. Items are
// copied in and out; the queue never owns what a pointer item points to.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "afx/afxmt.h"
#include "base/overflowlist.h"

// Results of the queue operations.
enum EMessageQueueResult {
  eQueueDone = 0,            // stored, or an item was taken
  eQueueNoItem = 1,          // empty, and the time-out ran out
  eQueueClosed = 2,          // put on a closed queue, or closed and empty
  eQueueLockFailed = 3,      // the lock failed, or woken with nothing while open
  eQueueNotInitialised = 4,  // Init has not succeeded
};

template <class T>
class CMessageQueue : public CCriticalSection {
  static_assert(std::is_trivially_copyable<T>::value, "queue items are plain data");

 public:
  CMessageQueue() = default;
  CMessageQueue(const CMessageQueue&) = delete;
  CMessageQueue& operator=(const CMessageQueue&) = delete;
  ~CMessageQueue() override {
    if (m_bInitialised) {
      m_bInitialised = false;
      FreeArrays();
    }
    m_overflow.RemoveAll();
  }

  // Allocates N slots (N >= 1) and opens the queue; false when memory is
  // short or N is 0. On an initialised queue it only reopens it, keeping its
  // contents and ignoring both arguments.
  bool Init(uint32_t nPoolSize, bool bNoLocking = false) {
    if (m_bInitialised) {
      if (Lock()) {
        m_bClosed = false;
        Unlock();
      }
      return true;
    }
    if (nPoolSize == 0) return false;
    m_nPoolSize = nPoolSize;
    m_bLocking = !bNoLocking;
    m_pPool = new (std::nothrow) T[nPoolSize];
    m_free.pSlots = new (std::nothrow) T*[nPoolSize];
    m_used.pSlots = new (std::nothrow) T*[nPoolSize];
    if (!m_pPool || !m_free.pSlots || !m_used.pSlots) {
      FreeArrays();
      return false;
    }
    memset(static_cast<void*>(m_pPool), 0, size_t(nPoolSize) * sizeof(T));
    m_bInitialised = true;
    Reset();
    return true;
  }

  // Stores a copy of the item: eQueueDone, eQueueClosed, eQueueLockFailed or
  // eQueueNotInitialised. A put that returns eQueueDone is taken by the
  // consumer: the closed flag is checked again under the lock, so a Close
  // that comes between the first check and the lock refuses the item rather
  // than leaving it behind a consumer that has already ended.
  int Put(const T& item) {
    if (!m_bInitialised) return eQueueNotInitialised;
    if (m_bClosed) return eQueueClosed;
    if (!Lock()) return eQueueLockFailed;
    if (m_bClosed) {
      Unlock();
      return eQueueClosed;
    }
    T* pSlot = nullptr;
    if (PopSlot(m_free, pSlot) == eQueueDone) {
      *pSlot = item;
      PushSlot(m_used, pSlot);
    } else {
      m_overflow.AddTail(item);
    }
    if (++m_nCount == 1 && m_bReaderWaiting) m_event.SetEvent();
    return Unlock() ? eQueueDone : eQueueLockFailed;
  }

  // Takes the oldest item, waiting up to nTimeoutMs for one (INFINITE waits
  // without limit, 0 not at all). The item is untouched unless the result is
  // eQueueDone.
  int Get(T& item, uint32_t nTimeoutMs) {
    if (!m_bInitialised) return eQueueNotInitialised;
    if (!Lock()) return eQueueLockFailed;
    if (TakeOldest(item)) {
      Unlock();
      return eQueueDone;
    }
    if (m_bClosed || nTimeoutMs == 0) {
      const int nResult = m_bClosed ? eQueueClosed : eQueueNoItem;
      Unlock();
      return nResult;
    }
    // Resetting under the lock drops a signal nobody waited for; a put after
    // the unlock below sets the event again, so no wake-up is lost.
    m_bReaderWaiting = true;
    m_event.ResetEvent();
    Unlock();
    const bool bSignalled = m_event.Lock(nTimeoutMs) != FALSE;
    if (!Lock()) return eQueueLockFailed;
    m_bReaderWaiting = false;
    int nResult;
    if (!bSignalled)
      nResult = eQueueNoItem;
    else if (TakeOldest(item))
      nResult = eQueueDone;
    else
      nResult = m_bClosed ? eQueueClosed : eQueueLockFailed;
    Unlock();
    return nResult;
  }

  // Refuses further puts and wakes the waiting consumer.
  int Close() {
    if (!m_bInitialised) return eQueueNotInitialised;
    if (!Lock()) return eQueueLockFailed;
    m_bClosed = true;
    m_event.SetEvent();
    Unlock();
    return eQueueDone;
  }

  // Drops every item and reopens the queue.
  int Reset() {
    if (!m_bInitialised) return eQueueNotInitialised;
    if (!Lock()) return eQueueLockFailed;
    m_bClosed = false;
    m_free.Clear();
    m_used.Clear();
    for (uint32_t i = 0; i < m_nPoolSize; ++i) PushSlot(m_free, &m_pPool[i]);
    m_overflow.RemoveAll();
    m_nCount = 0;
    Unlock();
    return eQueueDone;
  }

  uint32_t GetCount() {
    if (!m_bInitialised) return 0;
    if (!Lock()) return 0;
    const uint32_t nCount = m_nCount;
    Unlock();
    return nCount;
  }

  // The queue's own lock, taken only when the queue was initialised with
  // locking; without it these do nothing and report success.
  BOOL Lock(DWORD dwTimeout = INFINITE) override {
    return m_bLocking ? CCriticalSection::Lock(dwTimeout) : TRUE;
  }
  BOOL Unlock() override { return m_bLocking ? CCriticalSection::Unlock() : TRUE; }

 private:
  // A ring of slot references. Equal indices mean empty after a take and
  // full after a put.
  struct TRing {
    T** pSlots = nullptr;
    uint32_t nRead = 0;
    uint32_t nWrite = 0;
    bool bLastWasTake = true;

    void Clear() {
      nRead = nWrite = 0;
      bLastWasTake = true;
    }
    bool IsEmpty() const { return nRead == nWrite && bLastWasTake; }
    bool IsFull() const { return nRead == nWrite && !bLastWasTake; }
  };

  int PushSlot(TRing& ring, T* pSlot) {
    if (ring.IsFull()) return eQueueLockFailed;
    ring.bLastWasTake = false;
    ring.pSlots[ring.nWrite] = pSlot;
    if (++ring.nWrite == m_nPoolSize) ring.nWrite = 0;
    return eQueueDone;
  }

  int PopSlot(TRing& ring, T*& pSlot) {
    if (ring.IsEmpty()) return eQueueLockFailed;
    ring.bLastWasTake = true;
    pSlot = ring.pSlots[ring.nRead];
    if (++ring.nRead == m_nPoolSize) ring.nRead = 0;
    return eQueueDone;
  }

  // Under the lock: moves the oldest item out and, when items wait in the
  // overflow list, the oldest of them into the freed slot behind the others.
  bool TakeOldest(T& item) {
    T* pSlot = nullptr;
    if (PopSlot(m_used, pSlot) != eQueueDone) return false;
    item = *pSlot;
    PushSlot(m_free, pSlot);
    if (!m_overflow.IsEmpty()) {
      PopSlot(m_free, pSlot);
      *pSlot = m_overflow.GetHead();
      m_overflow.RemoveHead();
      PushSlot(m_used, pSlot);
    }
    --m_nCount;
    return true;
  }

  void FreeArrays() {
    delete[] m_pPool;
    delete[] m_free.pSlots;
    delete[] m_used.pSlots;
    m_pPool = nullptr;
    m_free.pSlots = m_used.pSlots = nullptr;
  }

  CEvent m_event;  // auto-reset, not signalled
  // Written under the lock; Put also reads it before the lock, as the fast
  // refusal of a closed queue.
  std::atomic<bool> m_bClosed{false};
  bool m_bLocking = false;
  bool m_bReaderWaiting = false;
  COverflowList<T> m_overflow;
  uint32_t m_nCount = 0;
  std::atomic<bool> m_bInitialised{false};
  T* m_pPool = nullptr;
  uint32_t m_nPoolSize = 0;
  TRing m_free;
  TRing m_used;
};
