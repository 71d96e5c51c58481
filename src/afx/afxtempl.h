// Collection templates: CArray (a growable array), CList (a doubly linked
// list walked by POSITION) and CMap (a hash map walked by POSITION).
//
// TYPE is the stored type and ARG_TYPE the type of arguments that pass one
// in (usually const TYPE&). Indices are INT_PTR. A POSITION stays valid until
// its own element is removed; removing other elements does not disturb it,
// so a walk may remove the element it has just passed.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "afx/afxstr.h"
#include "afx/afxtypes.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;

  INT_PTR GetSize() const { return INT_PTR(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_items.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // Grows with default elements or shrinks; nGrowBy is accepted for
  // compatibility (the array grows geometrically).
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    (void)nGrowBy;
    m_items.resize(size_t(nNewSize > 0 ? nNewSize : 0));
  }
  void FreeExtra() { m_items.shrink_to_fit(); }
  void RemoveAll() { m_items.clear(); }

  const TYPE& GetAt(INT_PTR nIndex) const { return At(nIndex); }
  TYPE& GetAt(INT_PTR nIndex) { return At(nIndex); }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { At(nIndex) = newElement; }
  TYPE& ElementAt(INT_PTR nIndex) { return At(nIndex); }
  const TYPE& ElementAt(INT_PTR nIndex) const { return At(nIndex); }
  const TYPE& operator[](INT_PTR nIndex) const { return At(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return At(nIndex); }
  const TYPE* GetData() const { return m_items.data(); }
  TYPE* GetData() { return m_items.data(); }

  // Sets the element, growing the array first when the index is past its end.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    ASSERT(nIndex >= 0);
    if (nIndex >= GetSize()) SetSize(nIndex + 1);
    At(nIndex) = newElement;
  }
  INT_PTR Add(ARG_TYPE newElement) {
    m_items.push_back(newElement);
    return GetUpperBound();
  }
  // Appends the other array; returns the index of its first element here.
  INT_PTR Append(const CArray& src) {
    const INT_PTR nOld = GetSize();
    m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
    return nOld;
  }
  void Copy(const CArray& src) {
    if (this != &src) m_items = src.m_items;
  }
  // Inserts nCount copies at nIndex, growing the array when nIndex is past its end.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    ASSERT(nIndex >= 0 && nCount >= 0);
    if (nIndex >= GetSize()) SetSize(nIndex);
    m_items.insert(m_items.begin() + nIndex, size_t(nCount), newElement);
  }
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
    ASSERT(pNewArray && nStartIndex >= 0);
    if (nStartIndex >= GetSize()) SetSize(nStartIndex);
    m_items.insert(m_items.begin() + nStartIndex, pNewArray->m_items.begin(), pNewArray->m_items.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    ASSERT(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= GetSize());
    m_items.erase(m_items.begin() + nIndex, m_items.begin() + nIndex + nCount);
  }

 private:
  TYPE& At(INT_PTR nIndex) {
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    return m_items[size_t(nIndex)];
  }
  const TYPE& At(INT_PTR nIndex) const {
    ASSERT(nIndex >= 0 && nIndex < GetSize());
    return m_items[size_t(nIndex)];
  }

  std::vector<TYPE> m_items;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
 public:
  CList() = default;
  CList(const CList& other) { AddTail(&other); }
  CList& operator=(const CList& other) {
    if (this != &other) {
      RemoveAll();
      AddTail(&other);
    }
    return *this;
  }
  ~CList() { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return NonNull(m_pHead)->data; }
  const TYPE& GetHead() const { return NonNull(m_pHead)->data; }
  TYPE& GetTail() { return NonNull(m_pTail)->data; }
  const TYPE& GetTail() const { return NonNull(m_pTail)->data; }

  TYPE RemoveHead() {
    ASSERT(m_pHead);
    TYPE value = m_pHead->data;
    FreeNode(m_pHead);
    return value;
  }
  TYPE RemoveTail() {
    ASSERT(m_pTail);
    TYPE value = m_pTail->data;
    FreeNode(m_pTail);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return Pos(LinkBefore(m_pHead, newElement)); }
  POSITION AddTail(ARG_TYPE newElement) { return Pos(LinkAfter(m_pTail, newElement)); }
  void AddHead(const CList* pNewList) {
    for (TNode* p = pNewList->m_pTail; p; p = p->pPrev) AddHead(p->data);
  }
  void AddTail(const CList* pNewList) {
    for (TNode* p = pNewList->m_pHead; p; p = p->pNext) AddTail(p->data);
  }
  void RemoveAll() {
    while (m_pHead) FreeNode(m_pHead);
  }

  POSITION GetHeadPosition() const { return Pos(m_pHead); }
  POSITION GetTailPosition() const { return Pos(m_pTail); }
  // Return the element at rPosition and move rPosition on (null at the end).
  TYPE& GetNext(POSITION& rPosition) {
    TNode* p = Node(rPosition);
    rPosition = Pos(p->pNext);
    return p->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    TNode* p = Node(rPosition);
    rPosition = Pos(p->pNext);
    return p->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    TNode* p = Node(rPosition);
    rPosition = Pos(p->pPrev);
    return p->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    TNode* p = Node(rPosition);
    rPosition = Pos(p->pPrev);
    return p->data;
  }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION position, ARG_TYPE newElement) { Node(position)->data = newElement; }
  void RemoveAt(POSITION position) { FreeNode(Node(position)); }
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    return position ? Pos(LinkBefore(Node(position), newElement)) : AddHead(newElement);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    return position ? Pos(LinkAfter(Node(position), newElement)) : AddTail(newElement);
  }

  // The first element equal to searchValue after startAfter (from the head
  // without it); null when there is none.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    TNode* p = startAfter ? Node(startAfter)->pNext : m_pHead;
    for (; p; p = p->pNext) {
      if (p->data == searchValue) return Pos(p);
    }
    return nullptr;
  }
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    TNode* p = m_pHead;
    while (nIndex--) p = p->pNext;
    return Pos(p);
  }

 private:
  struct TNode {
    TNode* pPrev;
    TNode* pNext;
    TYPE data;
  };

  static POSITION Pos(TNode* p) { return reinterpret_cast<POSITION>(p); }
  static TNode* NonNull(TNode* p) {
    ASSERT(p);
    return p;
  }
  static TNode* Node(POSITION position) {
    ASSERT(position);
    return reinterpret_cast<TNode*>(position);
  }

  TNode* LinkAfter(TNode* pAfter, ARG_TYPE value) {
    TNode* p = new TNode{pAfter, pAfter ? pAfter->pNext : m_pHead, value};
    Link(p);
    return p;
  }
  TNode* LinkBefore(TNode* pBefore, ARG_TYPE value) {
    TNode* p = new TNode{pBefore ? pBefore->pPrev : m_pTail, pBefore, value};
    Link(p);
    return p;
  }
  void Link(TNode* p) {
    (p->pPrev ? p->pPrev->pNext : m_pHead) = p;
    (p->pNext ? p->pNext->pPrev : m_pTail) = p;
    ++m_nCount;
  }
  void FreeNode(TNode* p) {
    (p->pPrev ? p->pPrev->pNext : m_pHead) = p->pNext;
    (p->pNext ? p->pNext->pPrev : m_pTail) = p->pPrev;
    --m_nCount;
    delete p;
  }

  TNode* m_pHead = nullptr;
  TNode* m_pTail = nullptr;
  INT_PTR m_nCount = 0;
};

// Hash values of map keys. Integers and pointers hash by value, texts by
// their characters; a key type of its own supplies an overload.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  const ULONGLONG n = ULONGLONG(key);
  return UINT((n * 0x9E3779B97F4A7C15ull) >> 32);
}
template <class T>
inline UINT HashKey(T* key) {
  return HashKey<ULONGLONG>(ULONGLONG(reinterpret_cast<UINT_PTR>(key)));
}
inline UINT HashKey(LPCTSTR key) {
  UINT nHash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key ? key : ""); *p; ++p)
    nHash = (nHash ^ *p) * 16777619u;
  return nHash;
}
inline UINT HashKey(const CString& key) { return HashKey(key.GetString()); }

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
  CMap(const CMap& other) { CopyFrom(other); }
  CMap& operator=(const CMap& other) {
    if (this != &other) {
      RemoveAll();
      CopyFrom(other);
    }
    return *this;
  }
  ~CMap() { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  // Sizes the hash table; takes effect on an empty map only.
  void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
    (void)bAllocNow;
    if (m_nCount == 0 && nHashSize > 0) m_buckets.assign(nHashSize, nullptr);
  }
  UINT GetHashTableSize() const { return UINT(m_buckets.size()); }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    const TAssoc* p = FindAssoc(key);
    if (!p) return FALSE;
    rValue = p->value;
    return TRUE;
  }
  // The value of the key, inserted with a default value when missing.
  VALUE& operator[](ARG_KEY key) {
    if (TAssoc* p = FindAssoc(key)) return p->value;
    if (m_buckets.empty()) m_buckets.assign(kDefaultHashSize, nullptr);
    const UINT nBucket = Bucket(key);
    TAssoc* p = new TAssoc{m_buckets[nBucket], nBucket, KEY(key), VALUE()};
    m_buckets[nBucket] = p;
    ++m_nCount;
    return p->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_buckets.empty()) return FALSE;
    for (TAssoc** pp = &m_buckets[Bucket(key)]; *pp; pp = &(*pp)->pNext) {
      if ((*pp)->key == key) {
        TAssoc* p = *pp;
        *pp = p->pNext;
        delete p;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (TAssoc*& pBucket : m_buckets) {
      while (TAssoc* p = pBucket) {
        pBucket = p->pNext;
        delete p;
      }
    }
    m_nCount = 0;
  }

  // A walk over all pairs in no particular order.
  POSITION GetStartPosition() const { return m_nCount ? Pos(FirstFrom(0)) : nullptr; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    ASSERT(rNextPosition);
    const TAssoc* p = reinterpret_cast<const TAssoc*>(rNextPosition);
    rKey = p->key;
    rValue = p->value;
    rNextPosition = Pos(p->pNext ? p->pNext : FirstFrom(p->nBucket + 1));
  }

 private:
  static constexpr UINT kDefaultHashSize = 17;

  struct TAssoc {
    TAssoc* pNext;
    UINT nBucket;
    KEY key;
    VALUE value;
  };

  static POSITION Pos(const TAssoc* p) { return reinterpret_cast<POSITION>(const_cast<TAssoc*>(p)); }
  UINT Bucket(ARG_KEY key) const { return HashKey(key) % UINT(m_buckets.size()); }
  TAssoc* FindAssoc(ARG_KEY key) const {
    if (m_buckets.empty()) return nullptr;
    for (TAssoc* p = m_buckets[Bucket(key)]; p; p = p->pNext) {
      if (p->key == key) return p;
    }
    return nullptr;
  }
  TAssoc* FirstFrom(UINT nBucket) const {
    for (; nBucket < m_buckets.size(); ++nBucket) {
      if (m_buckets[nBucket]) return m_buckets[nBucket];
    }
    return nullptr;
  }
  void CopyFrom(const CMap& other) {
    m_buckets.assign(other.m_buckets.empty() ? kDefaultHashSize : other.m_buckets.size(), nullptr);
    POSITION pos = other.GetStartPosition();
    while (pos) {
      KEY key;
      VALUE value;
      other.GetNextAssoc(pos, key, value);
      SetAt(key, value);
    }
  }

  std::vector<TAssoc*> m_buckets;
  INT_PTR m_nCount = 0;
};
