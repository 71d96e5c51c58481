// The key classes the table fuzz target drives, each with the plain model
// of its keys: how a key is made from input bytes, how it is passed in and
// read back, and its order. Keys come from small sets of values that share
// long digit prefixes, so that splits, chains and duplicate groups are met
// often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "tables/memdbskey.h"
#include "tables/memdbstext.h"

namespace {

struct TReader {
  const uint8_t* m_pData;
  size_t m_nLeft;

  bool Empty() const { return m_nLeft == 0; }
  uint8_t Byte() {
    if (m_nLeft == 0) return 0;
    --m_nLeft;
    return *m_pData++;
  }
  uint32_t Word() {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | Byte();
    return n;
  }
};

template <class T>
int Sign(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// 32-bit values near digit boundaries, or any value.
uint32_t MakeWord(TReader& reader) {
  static const uint32_t anBase[16] = {0,          4,          8,          1u << 30,   (1u << 30) + (1u << 28),
                                      0x7FFFFFFC, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFB, 0x10,
                                      0x100,      0x10000,    0x12345678, 0xC0000000, 0x3FFFFFFC,
                                      0x55555554};
  const uint8_t b = reader.Byte();
  if (b >= 240) return reader.Word();
  return anBase[b % 16] + (b / 16) % 4;
}

// An integer or address key: the value is its own model.
template <class TKeyClassT, class T>
struct TFuzzScalar {
  typedef TKeyClassT TKeyClass;
  typedef T TValue;
  typedef T TBuffer;

  static TValue Make(TReader& reader) { return T(MakeWord(reader)); }
  static T Arg(const TValue& value) { return value; }
  static void Set(TBuffer& buffer, const TValue& value) { buffer = value; }
  static T& Ref(TBuffer& buffer) { return buffer; }
  static TValue Get(const TBuffer& buffer) { return buffer; }
  static int Compare(const TValue& stored, const TValue& key) { return Sign(stored, key); }
  static bool Conflicts(const TValue&, const TValue&) { return false; }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return a == b; }
  static bool StoredEquals(const T& stored, const TValue& value) { return stored == value; }
};

typedef TFuzzScalar<CMemDbsUInt, unsigned> TFuzzUInt;
typedef TFuzzScalar<CMemDbsInt, int> TFuzzInt;

// Three words, each from a few values.
struct TFuzzWords {
  typedef CMemDbsMW<3> TKeyClass;
  typedef CMemDbsMWData<3> TValue;
  typedef CMemDbsMWData<3> TBuffer;

  static TValue Make(TReader& reader) {
    static const uint32_t anWord[4] = {0, 1, 0x80000000, 0xFFFFFFFF};
    const uint8_t b = reader.Byte();
    return TValue{{anWord[b & 3], anWord[(b >> 2) & 3], anWord[(b >> 4) & 3] + (b >> 6)}};
  }
  static const TValue& Arg(const TValue& value) { return value; }
  static void Set(TBuffer& buffer, const TValue& value) { buffer = value; }
  static TBuffer& Ref(TBuffer& buffer) { return buffer; }
  static TValue Get(const TBuffer& buffer) { return buffer; }
  static int Compare(const TValue& stored, const TValue& key) {
    for (int i = 0; i < 3; ++i)
      if (stored.m_anWord[i] != key.m_anWord[i]) return Sign(stored.m_anWord[i], key.m_anWord[i]);
    return 0;
  }
  static bool Conflicts(const TValue&, const TValue&) { return false; }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return Compare(a, b) == 0; }
  static bool StoredEquals(const TValue& stored, const TValue& value) { return Compare(stored, value) == 0; }
};

// A connection id and a signed packet number.
struct TFuzzPair {
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TKeyClass;
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt64> TValue;
  typedef TValue TBuffer;

  static TValue Make(TReader& reader) {
    static const uint64_t anId[4] = {0, 1, uint64_t(1) << 32, ~uint64_t(0)};
    static const int64_t anNumber[8] = {INT64_MIN, -2, -1, 0, 1, 2, int64_t(1) << 32, INT64_MAX};
    const uint8_t b = reader.Byte();
    return TValue{anId[b & 3] + ((b >> 2) & 1), int64_t(uint64_t(anNumber[(b >> 3) & 7]) + ((b >> 6) & 1))};
  }
  static const TValue& Arg(const TValue& value) { return value; }
  static void Set(TBuffer& buffer, const TValue& value) { buffer = value; }
  static TBuffer& Ref(TBuffer& buffer) { return buffer; }
  static TValue Get(const TBuffer& buffer) { return buffer; }
  static int Compare(const TValue& stored, const TValue& key) {
    const int n = Sign(stored.m_A, key.m_A);
    return n != 0 ? n : Sign(stored.m_B, key.m_B);
  }
  static bool Conflicts(const TValue&, const TValue&) { return false; }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return Compare(a, b) == 0; }
  static bool StoredEquals(const CMemDbsCombiStore<CMemDbsUInt64, CMemDbsInt64>& stored, const TValue& value) {
    return stored.m_A == value.m_A && stored.m_B == value.m_B;
  }
};

// Up to six characters from a few that share digits, fold to one another
// in one class or the other, or sort just above a terminator.
std::string MakeText(TReader& reader) {
  static const char acChar[8] = {'a', 'A', 'b', 'c', '\x01', '\xC4', '\xE4', '\x9F'};
  const uint8_t b = reader.Byte();
  std::string text;
  for (int i = 0; i < b % 7; ++i) text += acChar[(i == 0 ? b >> 3 : reader.Byte()) % 8];
  return text;
}

unsigned char FoldAZ(char c) {
  const unsigned char n = static_cast<unsigned char>(c);
  return n >= 'A' && n <= 'Z' ? static_cast<unsigned char>(n + 32) : n;
}

// Compares texts through a fold: the first differing folded code decides,
// a text that ends first is the smaller.
template <class TFold>
int CompareFolded(const std::string& a, const std::string& b, TFold fold) {
  for (size_t i = 0;; ++i) {
    if (i == a.size()) return i == b.size() ? 0 : -1;
    if (i == b.size()) return 1;
    const unsigned char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
}

// A CString key of four characters' digits, letters A to Z folded.
struct TFuzzText {
  typedef CMemDbsString<4, 0> TKeyClass;
  typedef std::string TValue;
  typedef CString TBuffer;

  static TValue Make(TReader& reader) { return MakeText(reader); }
  static CString Arg(const TValue& value) { return CString(value.c_str()); }
  static void Set(TBuffer& buffer, const TValue& value) { buffer = value.c_str(); }
  static CString& Ref(TBuffer& buffer) { return buffer; }
  static TValue Get(const TBuffer& buffer) { return TValue(buffer.GetString()); }
  static int Compare(const TValue& stored, const TValue& key) { return CompareFolded(stored, key, FoldAZ); }
  // Equal digits, different texts.
  static bool Conflicts(const TValue& a, const TValue& b) {
    return CompareFolded(a.substr(0, 4), b.substr(0, 4), FoldAZ) == 0 && Compare(a, b) != 0;
  }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return a == b; }
  static bool StoredEquals(const CString& stored, const TValue& value) { return value == stored.GetString(); }
};

// A zero-terminated text of at most four characters in five bytes.
struct TFuzzSZ {
  typedef CMemDbsSZ<5> TKeyClass;
  typedef std::string TValue;
  struct TBuffer {
    char m_sz[16];
  };

  static TValue Make(TReader& reader) { return MakeText(reader); }
  static const char* Arg(const TValue& value) { return value.c_str(); }
  static void Set(TBuffer& buffer, const TValue& value) { std::strcpy(buffer.m_sz, value.c_str()); }
  static char* Ref(TBuffer& buffer) { return buffer.m_sz; }
  static TValue Get(const TBuffer& buffer) { return TValue(buffer.m_sz); }
  static unsigned char Fold(char c) { return kMemDbsFold[static_cast<unsigned char>(c)]; }
  static int Compare(const TValue& stored, const TValue& key) { return CompareFolded(stored, key, Fold); }
  static bool Conflicts(const TValue&, const TValue&) { return false; }
  static bool Storable(const TValue& value) { return value.size() < 5; }
  static bool Identical(const TValue& a, const TValue& b) { return a == b; }
  static bool StoredEquals(const CMemDbsSZStore<5>& stored, const TValue& value) { return value == stored.m_szText; }
};

// A text of three characters' digits and a number: the contact key.
struct TFuzzContact {
  typedef CMemDbsCombi<CMemDbsString<3, 0>, CMemDbsUInt> TKeyClass;
  typedef std::pair<std::string, unsigned> TValue;
  typedef CMemDbsCombiData<CMemDbsString<3, 0>, CMemDbsUInt> TBuffer;

  static TValue Make(TReader& reader) {
    std::string text = MakeText(reader);
    return TValue(text, reader.Byte() % 3);
  }
  static TBuffer Arg(const TValue& value) { return TBuffer{CString(value.first.c_str()), value.second}; }
  static void Set(TBuffer& buffer, const TValue& value) { buffer = Arg(value); }
  static TBuffer& Ref(TBuffer& buffer) { return buffer; }
  static TValue Get(const TBuffer& buffer) { return TValue(buffer.m_A.GetString(), buffer.m_B); }
  static int Compare(const TValue& stored, const TValue& key) {
    const int n = CompareFolded(stored.first, key.first, FoldAZ);
    return n != 0 ? n : Sign(stored.second, key.second);
  }
  // The text parts: equal digits, different texts (whatever the numbers).
  static bool Conflicts(const TValue& a, const TValue& b) {
    return CompareFolded(a.first.substr(0, 3), b.first.substr(0, 3), FoldAZ) == 0 &&
           CompareFolded(a.first, b.first, FoldAZ) != 0;
  }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return a == b; }
  static bool StoredEquals(const CMemDbsCombiStore<CMemDbsString<3, 0>, CMemDbsUInt>& stored, const TValue& value) {
    return value.first == stored.m_A.GetString() && value.second == stored.m_B;
  }
};

constexpr int kFuzzConfigs = 7;

}  // namespace
