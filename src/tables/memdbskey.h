// The key classes of the keyed tables. A key object cuts a key into small
// digits (levels), most significant first, for the table's radix trie;
// compares a stored key with a searched one; and copies keys between the
// caller's variables and the key store inside a record. The digit order is
// the table's key order:
//
//   CMemDbsDWORD, CMemDbsUInt, CMemDbsPtr, CMemDbsUInt64   unsigned
//   CMemDbsInt, CMemDbsInt64                               signed
//   CMemDbsMW<N>                                           word by word
//   CMemDbsString<N,F>, CMemDbsSZ<N> (memdbstext.h)        case-folded text
//   CMemDbsCombi<A,B>                                      by A, then by B
//   CMemDbsDup<K>                                          by K, then by duplicate number
//
// Every level is a word's bits under a mask, shifted down; the masks,
// shifts and word positions are computed once from a layout descriptor:
// entry 0 the number of levels, then per word its position, its width in
// bits and the widths of its digits from the most significant down. The
// default layouts cut every word into two-bit digits, so every node of the
// trie has four slots; a layout may use one- or two-bit digits.
//
// A key object keeps the state of the search in progress (the duplicate
// numbers, the end flags of zero-terminated texts): it serves one table
// operation at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// The number of child slots of every trie node: digits are at most two bits.
constexpr int kMemDbsNodeSlots = 4;

// The 32-bit unsigned type of CMemDbsDWORD: the system's DWORD where
// `unsigned long` is 32 bits, uint32_t elsewhere.
typedef std::conditional_t<sizeof(unsigned long) == 4, unsigned long, uint32_t> TMemDbsDword;

// K: a key value as callers hold it. KArg: how a key value is passed in.
// KRef: the caller's variable a stored key is copied out into. KStore: how
// the key operations receive a key stored in a record.
template <class K, class KArg, class KRef, class KStore>
class CMemDbsKey {
 public:
  typedef K TKey;
  typedef KArg TKeyArg;
  typedef KRef TKeyRef;
  typedef KStore TKeyStore;

  CMemDbsKey() = default;
  CMemDbsKey(const CMemDbsKey&) = delete;
  CMemDbsKey& operator=(const CMemDbsKey&) = delete;
  virtual ~CMemDbsKey() { FreeLayout(); }

  virtual void SetDefaultLayout() = 0;
  // Reads a layout descriptor; returns the number of entries it consumed,
  // or 0, leaving the layout as it was, when the descriptor is malformed or
  // asks for digits wider than two bits.
  virtual int SetLayout(const int32_t* pnDescriptor);
  // Bytes a table reserves behind each record for the key: none.
  virtual uint32_t GetExtraStoreSize() { return 0; }
  // Called on a new record's key store before the key is assigned to it.
  virtual void InitStore(KStore /*store*/, void* /*pExtra*/) {}
  virtual int GetLevels() { return m_nLevels; }
  virtual uint32_t GetFanOut(int nLevel) { return m_pnFanOut[nLevel]; }
  // Starts a descent that reads the digits of a key value.
  virtual void BeginSearch() {}
  virtual uint32_t GetSearchDigit(KArg key, int nLevel) = 0;
  virtual uint32_t GetStoredDigit(KStore stored, int nLevel) = 0;
  // Negative when the stored key is the smaller, 0 when equal, positive
  // when the stored key is the greater; only the sign counts.
  virtual int Compare(KStore stored, KArg key) = 0;
  virtual void CopyKeyOut(KRef out, KStore stored) = 0;
  virtual void LoadKey(K& value, KStore stored) = 0;

  // nWords words of nBits bits, each cut into two-bit digits.
  void SetUniformLayout(int nWords, int nBits);

  // True when the table can store the key whole. Only the zero-terminated
  // text, whose store has a fixed size, refuses keys.
  bool IsStorable(KArg /*key*/) const { return true; }

  // True when the stored key is the key exactly (not only equal for
  // Compare): a cheap test that a key buffer still holds a record's key.
  bool IsSameKey(KStore stored, KArg key) { return Compare(stored, key) == 0; }

  // Text keys compare characters that their digits do not reach.
  static constexpr bool kComparesBeyondDigits = false;
  // A descent may ask the searched key's digits of any levels, skipping
  // others; text keys must be asked level by level from level 0.
  static constexpr bool kDigitsInAnyOrder = true;
  // A pair whose first part is such a text: the first part's levels, and
  // its Compare. 0 for every other key class.
  int GetPrefixLevels() const { return 0; }
  int ComparePrefix(KStore /*stored*/, KArg /*key*/) { return 0; }

 protected:
  uint32_t WordDigit(uint32_t nWord, int nLevel) const { return (nWord & m_pnMask[nLevel]) >> m_pnShift[nLevel]; }
  void FreeLayout();

  uint32_t* m_pnMask = nullptr;      // per level: the level's bits where they stand in their word
  uint32_t* m_pnShift = nullptr;     // per level: the shift that brings them down to bit 0
  int32_t* m_pnPosition = nullptr;   // per level: which word (or character) holds the level
  int32_t m_nLevels = 0;
  uint32_t* m_pnFanOut = nullptr;    // per level: 2 to the power of the digit's width
};

template <class K, class KArg, class KRef, class KStore>
void CMemDbsKey<K, KArg, KRef, KStore>::FreeLayout() {
  delete[] m_pnMask;
  delete[] m_pnShift;
  delete[] m_pnPosition;
  delete[] m_pnFanOut;
  m_pnMask = m_pnShift = m_pnFanOut = nullptr;
  m_pnPosition = nullptr;
  m_nLevels = 0;
}

template <class K, class KArg, class KRef, class KStore>
int CMemDbsKey<K, KArg, KRef, KStore>::SetLayout(const int32_t* pnDescriptor) {
  const int32_t nLevels = pnDescriptor[0];
  if (nLevels <= 0) return 0;
  std::vector<uint32_t> mask(nLevels), shift(nLevels), fanOut(nLevels);
  std::vector<int32_t> position(nLevels);
  int nNext = 1;
  int nLevel = 0;
  while (nLevel < nLevels) {
    const int32_t nPosition = pnDescriptor[nNext++];
    int32_t nWidth = pnDescriptor[nNext++];
    if (nPosition < 0 || nWidth < 1 || nWidth > 32) return 0;
    uint32_t nCursor = uint32_t(1) << (nWidth - 1);  // the word's top bit
    while (nCursor != 0) {
      const int32_t nDigitBits = pnDescriptor[nNext++];
      if (nLevel >= nLevels || nDigitBits < 1 || nDigitBits > 2 || nDigitBits > nWidth) return 0;
      uint32_t nMask = 0;
      for (int i = 0; i < nDigitBits; ++i, nCursor >>= 1) nMask |= nCursor;
      nWidth -= nDigitBits;
      mask[nLevel] = nMask;
      shift[nLevel] = uint32_t(nWidth);
      position[nLevel] = nPosition;
      fanOut[nLevel] = uint32_t(1) << nDigitBits;
      ++nLevel;
    }
  }
  FreeLayout();
  m_nLevels = nLevels;
  m_pnMask = new uint32_t[nLevels];
  m_pnShift = new uint32_t[nLevels];
  m_pnPosition = new int32_t[nLevels];
  m_pnFanOut = new uint32_t[nLevels];
  for (int i = 0; i < nLevels; ++i) {
    m_pnMask[i] = mask[i];
    m_pnShift[i] = shift[i];
    m_pnPosition[i] = position[i];
    m_pnFanOut[i] = fanOut[i];
  }
  return nNext;
}

template <class K, class KArg, class KRef, class KStore>
void CMemDbsKey<K, KArg, KRef, KStore>::SetUniformLayout(int nWords, int nBits) {
  const int nDigits = nBits / 2;
  std::vector<int32_t> descriptor;
  descriptor.reserve(size_t(1 + nWords * (2 + nDigits)));
  descriptor.push_back(nWords * nDigits);
  for (int i = 0; i < nWords; ++i) {
    descriptor.push_back(i);
    descriptor.push_back(nBits);
    descriptor.insert(descriptor.end(), size_t(nDigits), 2);
  }
  SetLayout(descriptor.data());
}

// Integers and addresses: the value's bits as 32-bit words, most
// significant first; signed values with their sign bit inverted, so that
// negative values get the smaller digits. Addresses take as many words as
// a pointer has.
template <class T>
class CMemDbsScalarKey : public CMemDbsKey<T, T, T&, T> {
 public:
  typedef T TStore;

  void SetDefaultLayout() override { this->SetUniformLayout(kWords, 32); }
  uint32_t GetSearchDigit(T key, int nLevel) override {
    return this->WordDigit(Word(key, this->m_pnPosition[nLevel]), nLevel);
  }
  uint32_t GetStoredDigit(T stored, int nLevel) override { return CMemDbsScalarKey::GetSearchDigit(stored, nLevel); }
  int Compare(T stored, T key) override {
    const TBits nStored = Bits(stored), nKey = Bits(key);
    return nStored > nKey ? 1 : nStored < nKey ? -1 : 0;
  }
  void CopyKeyOut(T& out, T stored) override { out = stored; }
  void LoadKey(T& value, T stored) override { value = stored; }
  bool IsSameKey(T stored, T key) const { return stored == key; }

 private:
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "keys of 32 or 64 bits");
  typedef std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> TBits;
  static constexpr int kWords = int(sizeof(T) / 4);

  // The value as an unsigned number in key order.
  static TBits Bits(T value) {
    if constexpr (std::is_pointer_v<T>) {
      return TBits(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (std::is_signed_v<T>) {
      return TBits(value) ^ (TBits(1) << (sizeof(T) * 8 - 1));
    } else {
      return TBits(value);
    }
  }
  static uint32_t Word(T value, int nPosition) {
    if constexpr (kWords == 1) {
      return uint32_t(Bits(value));
    } else {
      return uint32_t(Bits(value) >> (32 * (kWords - 1 - nPosition)));
    }
  }
};

class CMemDbsDWORD : public CMemDbsScalarKey<TMemDbsDword> {};
class CMemDbsUInt : public CMemDbsScalarKey<unsigned int> {};
class CMemDbsInt : public CMemDbsScalarKey<int> {};
// An address; on a system with 8-byte pointers it has 32 levels.
class CMemDbsPtr : public CMemDbsScalarKey<void*> {};
class CMemDbsUInt64 : public CMemDbsScalarKey<uint64_t> {};
class CMemDbsInt64 : public CMemDbsScalarKey<int64_t> {};

// N unsigned 32-bit words, word 0 first and most significant.
template <int N>
struct CMemDbsMWData {
  uint32_t m_anWord[N];
};

template <int N>
class CMemDbsMW
    : public CMemDbsKey<CMemDbsMWData<N>, const CMemDbsMWData<N>&, CMemDbsMWData<N>&, const CMemDbsMWData<N>&> {
 public:
  typedef CMemDbsMWData<N> TStore;

  void SetDefaultLayout() override { this->SetUniformLayout(N, 32); }
  uint32_t GetSearchDigit(const TStore& key, int nLevel) override {
    return this->WordDigit(key.m_anWord[this->m_pnPosition[nLevel]], nLevel);
  }
  uint32_t GetStoredDigit(const TStore& stored, int nLevel) override {
    return CMemDbsMW::GetSearchDigit(stored, nLevel);
  }
  int Compare(const TStore& stored, const TStore& key) override {
    for (int i = 0; i < N; ++i) {
      if (stored.m_anWord[i] != key.m_anWord[i]) return stored.m_anWord[i] > key.m_anWord[i] ? 1 : -1;
    }
    return 0;
  }
  void CopyKeyOut(TStore& out, const TStore& stored) override { out = stored; }
  void LoadKey(TStore& value, const TStore& stored) override { value = stored; }
  bool IsSameKey(const TStore& stored, const TStore& key) const {
    for (int i = 0; i < N; ++i)
      if (stored.m_anWord[i] != key.m_anWord[i]) return false;
    return true;
  }
};

// A pair of keys: A's value, then B's.
template <class A, class B>
struct CMemDbsCombiData {
  typename A::TKey m_A;
  typename B::TKey m_B;
};

// A pair as stored in a record: A's store, then B's.
template <class A, class B>
struct CMemDbsCombiStore {
  typename A::TStore m_A;
  typename B::TStore m_B;

  CMemDbsCombiStore& operator=(const CMemDbsCombiData<A, B>& value) {
    m_A = value.m_A;
    m_B = value.m_B;
    return *this;
  }
};

// A pair of key classes: A's levels first, then B's; ordered by A, equal A
// parts by B.
template <class A, class B>
class CMemDbsCombi : public CMemDbsKey<CMemDbsCombiData<A, B>, const CMemDbsCombiData<A, B>&,
                                       CMemDbsCombiData<A, B>&, const CMemDbsCombiStore<A, B>&> {
 public:
  typedef CMemDbsCombiData<A, B> TData;
  typedef CMemDbsCombiStore<A, B> TStore;
  static constexpr bool kDigitsInAnyOrder = A::kDigitsInAnyOrder && B::kDigitsInAnyOrder;

  void SetDefaultLayout() override {
    m_KeyA.SetDefaultLayout();
    m_KeyB.SetDefaultLayout();
    m_nSplit = m_KeyA.GetLevels();
    JoinLevels();
  }
  // A's descriptor followed by B's, each with its own total.
  int SetLayout(const int32_t* pnDescriptor) override {
    const int nA = m_KeyA.SetLayout(pnDescriptor);
    if (nA == 0) return 0;
    const int nB = m_KeyB.SetLayout(pnDescriptor + nA);
    if (nB == 0) return 0;
    m_nSplit = m_KeyA.GetLevels();
    JoinLevels();
    return nA + nB;
  }
  void BeginSearch() override {
    m_KeyA.A::BeginSearch();
    m_KeyB.B::BeginSearch();
  }
  uint32_t GetSearchDigit(const TData& key, int nLevel) override {
    return nLevel < m_nSplit ? m_KeyA.A::GetSearchDigit(key.m_A, nLevel)
                             : m_KeyB.B::GetSearchDigit(key.m_B, nLevel - m_nSplit);
  }
  uint32_t GetStoredDigit(const TStore& stored, int nLevel) override {
    return nLevel < m_nSplit ? m_KeyA.A::GetStoredDigit(stored.m_A, nLevel)
                             : m_KeyB.B::GetStoredDigit(stored.m_B, nLevel - m_nSplit);
  }
  int Compare(const TStore& stored, const TData& key) override {
    const int nResult = m_KeyA.A::Compare(stored.m_A, key.m_A);
    return nResult != 0 ? nResult : m_KeyB.B::Compare(stored.m_B, key.m_B);
  }
  void CopyKeyOut(TData& out, const TStore& stored) override {
    m_KeyA.A::CopyKeyOut(out.m_A, stored.m_A);
    m_KeyB.B::CopyKeyOut(out.m_B, stored.m_B);
  }
  void LoadKey(TData& value, const TStore& stored) override {
    m_KeyA.A::LoadKey(value.m_A, stored.m_A);
    m_KeyB.B::LoadKey(value.m_B, stored.m_B);
  }
  bool IsStorable(const TData& key) const { return m_KeyA.IsStorable(key.m_A) && m_KeyB.IsStorable(key.m_B); }
  bool IsSameKey(const TStore& stored, const TData& key) {
    return m_KeyA.IsSameKey(stored.m_A, key.m_A) && m_KeyB.IsSameKey(stored.m_B, key.m_B);
  }
  int GetPrefixLevels() const { return A::kComparesBeyondDigits ? m_nSplit : 0; }
  int ComparePrefix(const TStore& stored, const TData& key) { return m_KeyA.A::Compare(stored.m_A, key.m_A); }

  // The pair's level count and fan-outs from its parts'.
  void JoinLevels() {
    const int nA = m_KeyA.GetLevels(), nB = m_KeyB.GetLevels();
    this->FreeLayout();
    this->m_nLevels = nA + nB;
    this->m_pnFanOut = new uint32_t[size_t(nA + nB)];
    for (int i = 0; i < nA + nB; ++i)
      this->m_pnFanOut[i] = i < m_nSplit ? m_KeyA.GetFanOut(i) : m_KeyB.GetFanOut(i - m_nSplit);
  }

 private:
  A m_KeyA;
  B m_KeyB;
  int m_nSplit = 0;  // A's level count: the first level of B
};

// A key class with a 32-bit duplicate number appended: 16 more levels
// that hold the number, so that records with equal keys stay apart in the
// index and follow one another by number. The key itself is compared by
// K alone; CompareWithDup adds the numbers.
template <class K>
class CMemDbsDup : public K {
 public:
  typedef typename K::TKeyArg TKeyArg;
  typedef typename K::TKeyStore TKeyStore;

  CMemDbsDup() { m_Counter.SetDefaultLayout(); }

  int GetLevels() override { return this->m_nLevels + m_Counter.GetLevels(); }
  uint32_t GetFanOut(int nLevel) override {
    return nLevel < this->m_nLevels ? K::GetFanOut(nLevel) : m_Counter.GetFanOut(nLevel - this->m_nLevels);
  }
  uint32_t GetSearchDigit(TKeyArg key, int nLevel) override {
    return nLevel < this->m_nLevels ? K::GetSearchDigit(key, nLevel)
                                    : m_Counter.CMemDbsDWORD::GetSearchDigit(m_nSearchDup, nLevel - this->m_nLevels);
  }
  uint32_t GetStoredDigit(TKeyStore stored, int nLevel) override {
    return nLevel < this->m_nLevels ? K::GetStoredDigit(stored, nLevel)
                                    : m_Counter.CMemDbsDWORD::GetSearchDigit(m_nStoredDup, nLevel - this->m_nLevels);
  }
  // The keys first; equal keys by their numbers, as unsigned numbers.
  int CompareWithDup(TKeyStore stored, uint32_t nStoredDup, TKeyArg key) {
    const int nResult = K::Compare(stored, key);
    if (nResult != 0) return nResult;
    return nStoredDup > m_nSearchDup ? 1 : nStoredDup < m_nSearchDup ? -1 : 0;
  }

  // The number that goes with the searched key; all bits set lies above
  // every number of the key.
  uint32_t m_nSearchDup = 0;
  // The number of the stored record whose digits are being read.
  uint32_t m_nStoredDup = 0;

 private:
  CMemDbsDWORD m_Counter;
};
