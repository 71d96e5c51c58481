// The key classes the table fuzz target drives, each with the plain model
// of its keys: how a key is made from input bytes, how it is passed in and
// read back, and its order. Keys come from small sets of values that share
// long digit prefixes, so that splits, chains and duplicate groups are met
// often.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/memdbskey.h"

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
  static bool SameDigits(const TValue& a, const TValue& b) { return a == b; }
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
  static bool SameDigits(const TValue& a, const TValue& b) { return Compare(a, b) == 0; }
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
  static bool SameDigits(const TValue& a, const TValue& b) { return Compare(a, b) == 0; }
  static bool Storable(const TValue&) { return true; }
  static bool Identical(const TValue& a, const TValue& b) { return Compare(a, b) == 0; }
  static bool StoredEquals(const CMemDbsCombiStore<CMemDbsUInt64, CMemDbsInt64>& stored, const TValue& value) {
    return stored.m_A == value.m_A && stored.m_B == value.m_B;
  }
};

constexpr int kFuzzConfigs = 4;

}  // namespace
