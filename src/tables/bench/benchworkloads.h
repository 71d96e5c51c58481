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

#include "tables/memdbskey.h"

namespace {

// 32-bit keys 0, 1, 2 ...
struct TBenchSequential {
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
  static std::string Name() { return "uint-rand"; }
  static std::vector<TKey> Make(size_t n) {
    std::mt19937 random(7);
    std::unordered_set<unsigned> seen;
    std::vector<TKey> keys;
    keys.reserve(n);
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
    for (size_t i = 0; i < n; ++i) keys[i] = TKey(anConnection[i % 16], int64_t(i / 16));
    return keys;
  }
};

}  // namespace
