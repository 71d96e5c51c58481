// The key sets of the table benchmark, each with what the table and the
// standard containers need to hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "afx/afxstr.h"
#include "tables/memdbskey.h"
#include "tables/memdbstext.h"

namespace {

// 32-bit keys 0, 1, 2 ...
struct TBenchSequential {
  // Each key set offers the same names, so code templated on the set can use them interchangeably.
  // TKey is the type Make produces, and Arg turns it into TTableKey.
  typedef unsigned TKey;
  typedef CMemDbsUInt TKeyClass;
  typedef unsigned TTableKey;
  typedef std::less<unsigned> TLess;
  typedef std::hash<unsigned> THash;
  typedef std::equal_to<unsigned> TEqual;
  static std::string Name() { return "uint-seq"; }
  static unsigned Arg(unsigned nKey) { return nKey; }
  static std::vector<TKey> Make(size_t n) {
    std::vector<TKey> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = unsigned(i);
    return keys;
  }
};

// Distinct random 32-bit keys.
struct TBenchRandom : TBenchSequential {
  // This Name and Make hide those of the base, while the key types and Arg are inherited. They are
  // static, so the type named at the call decides which version runs.
  static std::string Name() { return "uint-rand"; }
  static std::vector<TKey> Make(size_t n) {
    // The fixed seed gives the same keys in every run, which keeps results comparable.
    std::mt19937 random(7);
    std::unordered_set<unsigned> seen;
    std::vector<TKey> keys;
    keys.reserve(n);
    // Duplicates are drawn again, so n must not exceed the 2^32 values there are. The vector keeps
    // the order of drawing, which the set would lose.
    while (keys.size() < n) {
      const unsigned nKey = random();
      if (seen.insert(nKey).second) keys.push_back(nKey);
    }
    return keys;
  }
};

// The SAR layer's packets: 16 connections with random 64-bit ids, each
// numbering its packets from 0, sent in turn.
struct TBenchSar {
  typedef std::pair<uint64_t, int64_t> TKey;
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TKeyClass;
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt64> TTableKey;
  typedef std::less<TKey> TLess;
  struct THash {
    size_t operator()(const TKey& key) const {
      // Multiplying spreads the id over the high bits before the packet number is mixed in. Within
      // one connection, different numbers always give different values at this step.
      return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ uint64_t(key.second));
    }
  };
  typedef std::equal_to<TKey> TEqual;
  static std::string Name() { return "sar-pair"; }
  static TTableKey Arg(const TKey& key) { return TTableKey{key.first, key.second}; }
  static std::vector<TKey> Make(size_t n) {
    std::mt19937_64 random(11);
    uint64_t anConnection[16];
    for (auto& nId : anConnection) nId = random();
    std::vector<TKey> keys(n);
    // Key 35, for example, is packet 2 of connection 3: neighbouring keys differ in connection,
    // and the number rises after each round of 16.
    for (size_t i = 0; i < n; ++i) keys[i] = TKey(anConnection[i % 16], int64_t(i / 16));
    return keys;
  }
};

// User names of 13 to 40 characters, distinct without regard to letter
// case, compared as the contact table compares them.
struct TBenchText {
  typedef CString TKey;
  typedef CMemDbsString<40, 0> TKeyClass;
  typedef CString TTableKey;
  struct TLess {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
  };
  struct THash {
    size_t operator()(const CString& text) const {
      uint64_t nHash = 0xCBF29CE484222325ull;
      // Letters are folded before mixing because names that TEqual holds equal must hash alike.
      // The uint8_t cast keeps a negative char from spreading its sign over the upper bits.
      for (const char* p = text.GetString(); *p; ++p) nHash = (nHash ^ uint8_t(AfxFoldLower(*p))) * 0x100000001B3ull;
      return size_t(nHash);
    }
  };
  struct TEqual {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) == 0; }
  };
  static std::string Name() { return "text40"; }
  // Returns the key by reference, without a copy, so the key has to outlive the use of the result.
  static const CString& Arg(const CString& key) { return key; }
  static std::vector<TKey> Make(size_t n) {
    // 26 + 26 + 10 + 2 characters make 64, so the remainder by 64 reaches each of them and not the
    // terminating zero.
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._";
    std::mt19937 random(13);
    std::unordered_set<std::string> seen;
    std::vector<TKey> keys;
    keys.reserve(n);
    while (keys.size() < n) {
      std::string name = "sip-user-";
      // The prefix has 9 characters and 4 to 31 follow, which gives 13 to 40 in total, the longest
      // matching the 40 in TKeyClass.
      const size_t nLength = 4 + random() % 28;
      for (size_t i = 0; i < nLength; ++i) name += kAlphabet[random() % 64];
      // The folded copy serves the duplicate test alone; the key keeps its mixed case. A name
      // ending in "Abcd" therefore rules out the same one ending in "aBCD".
      std::string folded = name;
      for (char& c : folded) c = AfxFoldLower(c);
      if (seen.insert(folded).second) keys.push_back(CString(name.c_str()));
    }
    return keys;
  }
};

}  // namespace
