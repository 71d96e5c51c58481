// COverflowList<T>: a first-in-first-out list of heap copies of items, the
// unbounded tail behind a queue's fixed pool of slots.
#pragma once

#include <cstdint>

#include "afx/afxtypes.h"

template <class T>
class COverflowList {
 public:
  COverflowList() = default;
  COverflowList(const COverflowList&) = delete;
  COverflowList& operator=(const COverflowList&) = delete;
  ~COverflowList() { RemoveAll(); }

  void AddTail(const T& item) {
    TNode* pNode = new TNode{m_pTail, item, nullptr};
    pNode->pNext = pNode;  // the tail's next link points at the node itself
    if (m_pTail) {
      m_pTail->pNext = pNode;
    } else {
      pNode->pPrev = pNode;  // and so does the head's previous link
      m_pHead = pNode;
    }
    m_pTail = pNode;
    ++m_nCount;
  }

  // The oldest item; only on a list that is not empty.
  const T& GetHead() const {
    ASSERT(m_pHead);
    return m_pHead->item;
  }

  void RemoveHead() {
    TNode* pNode = m_pHead;
    if (!pNode) return;
    if (pNode == m_pTail) {
      m_pHead = m_pTail = nullptr;
    } else {
      m_pHead = pNode->pNext;
      m_pHead->pPrev = m_pHead;
    }
    delete pNode;
    --m_nCount;
  }

  void RemoveAll() {
    while (m_pHead) RemoveHead();
  }

  bool IsEmpty() const { return m_nCount == 0; }
  uint32_t GetCount() const { return m_nCount; }

 private:
  // The item's copy lives in its node: one allocation per item.
  struct TNode {
    TNode* pPrev;
    T item;
    TNode* pNext;
  };

  uint32_t m_nCount = 0;
  TNode* m_pHead = nullptr;
  TNode* m_pTail = nullptr;
};
