// The key classes: levels, digits and compare agree on one order.
#include "tables/memdbskey.h"
#include "tables/memdbstext.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr bool k64 = sizeof(void*) == 8;

template <class TKeyClass>
std::vector<uint32_t> SearchDigits(TKeyClass& key, typename TKeyClass::TKeyArg value) {
  std::vector<uint32_t> digits;
  key.BeginSearch();
  for (int nLevel = 0; nLevel < key.GetLevels(); ++nLevel) digits.push_back(key.GetSearchDigit(value, nLevel));
  return digits;
}

// Every pair of the values, given in ascending order, must compare and
// order by digits the same way; each value's stored digits equal its
// search digits.
template <class TKeyClass>
void ExpectAscending(const std::vector<typename TKeyClass::TKey>& values) {
  TKeyClass key;
  key.SetDefaultLayout();
  for (size_t i = 0; i < values.size(); ++i) {
    typename TKeyClass::TStore stored;
    stored = values[i];
    EXPECT_EQ(0, key.Compare(stored, values[i])) << i;
    std::vector<uint32_t> storedDigits;
    key.BeginSearch();
    for (int nLevel = 0; nLevel < key.GetLevels(); ++nLevel) storedDigits.push_back(key.GetStoredDigit(stored, nLevel));
    EXPECT_EQ(SearchDigits(key, values[i]), storedDigits) << i;
    for (size_t j = 0; j < values.size(); ++j) {
      if (i == j) continue;
      SCOPED_TRACE(testing::Message() << "values " << i << " and " << j);
      const int nCompare = key.Compare(stored, values[j]);
      EXPECT_EQ(i < j, nCompare < 0);
      EXPECT_EQ(i > j, nCompare > 0);
      EXPECT_EQ(i < j, SearchDigits(key, values[i]) < SearchDigits(key, values[j]));
    }
  }
}

template <class TKeyClass>
int LevelsOf() {
  TKeyClass key;
  key.SetDefaultLayout();
  EXPECT_EQ(0u, key.GetExtraStoreSize());
  for (int nLevel = 0; nLevel < key.GetLevels(); ++nLevel) EXPECT_EQ(4u, key.GetFanOut(nLevel));
  return key.GetLevels();
}

TEST(MemDbsKey, LevelCounts) {
  EXPECT_EQ(16, LevelsOf<CMemDbsDWORD>());
  EXPECT_EQ(16, LevelsOf<CMemDbsUInt>());
  EXPECT_EQ(16, LevelsOf<CMemDbsInt>());
  EXPECT_EQ(k64 ? 32 : 16, LevelsOf<CMemDbsPtr>());
  EXPECT_EQ(32, LevelsOf<CMemDbsUInt64>());
  EXPECT_EQ(32, LevelsOf<CMemDbsInt64>());
  EXPECT_EQ(48, LevelsOf<CMemDbsMW<3>>());
  EXPECT_EQ(64, LevelsOf<CMemDbsMW<4>>());
  EXPECT_EQ(64, (LevelsOf<CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64>>()));
  EXPECT_EQ(48, (LevelsOf<CMemDbsCombi<CMemDbsUInt64, CMemDbsInt>>()));
  EXPECT_EQ(k64 ? 48 : 32, (LevelsOf<CMemDbsCombi<CMemDbsPtr, CMemDbsUInt>>()));
  EXPECT_EQ(32, LevelsOf<CMemDbsDup<CMemDbsUInt>>());
  EXPECT_EQ(48, LevelsOf<CMemDbsDup<CMemDbsUInt64>>());
  EXPECT_EQ(64, LevelsOf<CMemDbsDup<CMemDbsMW<3>>>());
  EXPECT_EQ(80, (LevelsOf<CMemDbsDup<CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64>>>()));
  EXPECT_EQ(160, (LevelsOf<CMemDbsString<40, 0>>()));
  EXPECT_EQ(2048, (LevelsOf<CMemDbsString<512, 0>>()));
  EXPECT_EQ(2064, (LevelsOf<CMemDbsDup<CMemDbsString<512, 0>>>()));
  EXPECT_EQ(1016, LevelsOf<CMemDbsSZ<255>>());
  EXPECT_EQ(1032, LevelsOf<CMemDbsDup<CMemDbsSZ<255>>>());
  EXPECT_EQ(176, (LevelsOf<CMemDbsCombi<CMemDbsString<40, 0>, CMemDbsUInt>>()));
  EXPECT_EQ(192, (LevelsOf<CMemDbsDup<CMemDbsCombi<CMemDbsString<40, 0>, CMemDbsUInt>>>()));
  static_assert(sizeof(CMemDbsDWORD::TKey) == 4, "a 32-bit key on every build");
}

TEST(MemDbsKey, SignedDigitsPutNegativeValuesFirst) {
  CMemDbsInt key;
  key.SetDefaultLayout();
  EXPECT_EQ(1u, SearchDigits(key, -1)[0]);
  EXPECT_EQ(2u, SearchDigits(key, 0)[0]);
  EXPECT_EQ(std::vector<uint32_t>(16, 0), SearchDigits(key, INT_MIN));
  EXPECT_EQ(std::vector<uint32_t>(16, 3), SearchDigits(key, INT_MAX));
  // The default layout: level 0 takes bits 31-30, level 15 bits 1-0.
  CMemDbsUInt unsignedKey;
  unsignedKey.SetDefaultLayout();
  std::vector<uint32_t> expected(16, 0);
  expected[0] = 1;
  EXPECT_EQ(expected, SearchDigits(unsignedKey, 1u << 30));
}

TEST(MemDbsKey, OrdersOfTheIntegerWordAndPairClasses) {
  ExpectAscending<CMemDbsUInt>({0, 3, 0xFFFFFFFBu, 0xFFFFFFFFu});
  ExpectAscending<CMemDbsInt>({INT_MIN, -5, -1, 0, 3, INT_MAX});
  ExpectAscending<CMemDbsUInt64>({0, 4294967295ull, 4294967296ull, ~0ull});
  ExpectAscending<CMemDbsInt64>({INT64_MIN, -4294967296ll, -1, 0, 1, 4294967295ll, INT64_MAX});
  ExpectAscending<CMemDbsPtr>({nullptr, reinterpret_cast<void*>(uintptr_t(0x1000)),
                               reinterpret_cast<void*>(~uintptr_t(0) - 7)});
  ExpectAscending<CMemDbsMW<3>>({{{0, 0, 0}}, {{0, 0, 1}}, {{0, 0xFFFFFFFF, 0xFFFFFFFF}}, {{1, 0, 0}}});
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TSarKey;
  ExpectAscending<TSarKey>({{1, INT64_MIN}, {1, -1}, {1, 0}, {1, 7}, {2, -8}});
}

TEST(MemDbsKey, TextOrders) {
  // Only A to Z fold; a missing character sorts first.
  ExpectAscending<CMemDbsString<40, 0>>({"", "ab", "abc", "abd", "b", "z", "\xC4", "\xE4"});
  ExpectAscending<CMemDbsString<40, 1>>({"Ab", "B", "ab"});
  ExpectAscending<CMemDbsSZ<255>>({"", "a", "ab", "b", "\xD7", "\xE4", "\xF7", "\xFF"});
  typedef CMemDbsCombi<CMemDbsString<40, 0>, CMemDbsUInt> TContactKey;
  ExpectAscending<TContactKey>({{"bob", 2}, {"bob", 3}, {"bobby", 0}});
  typedef CMemDbsCombi<CMemDbsPtr, CMemDbsUInt> TWindowKey;
  ExpectAscending<TWindowKey>({{nullptr, 5}, {reinterpret_cast<void*>(uintptr_t(16)), 0}});
}

TEST(MemDbsKey, TextFoldsOfTheTwoClasses) {
  // CMemDbsString<N,0>: letter case of A to Z does not count, other codes stay.
  CMemDbsString<40, 0> text;
  text.SetDefaultLayout();
  EXPECT_EQ(SearchDigits(text, "Alice"), SearchDigits(text, "alice"));
  EXPECT_EQ(0, text.Compare("Alice", "aLICE"));
  EXPECT_NE(SearchDigits(text, "\xC4"), SearchDigits(text, "\xE4"));
  EXPECT_NE(0, text.Compare("\xC4", "\xE4"));
  // Characters from position N on reach Compare but no digit.
  const CString sLong = CString('x', 40) + "1", sOther = CString('x', 40) + "2";
  EXPECT_EQ(SearchDigits(text, sLong), SearchDigits(text, sOther));
  EXPECT_LT(text.Compare(sLong, sOther), 0);

  // Every letter from A to Z folds, in digits and in Compare, in both
  // classes: the capital has the small letter's digits, and it sorts after
  // every small letter before it ('Z' after 'y').
  CMemDbsSZ<255> szLetters;
  szLetters.SetDefaultLayout();
  for (char chUpper = 'A'; chUpper <= 'Z'; ++chUpper) {
    const char szUpper[] = {'k', chUpper, 0}, szLower[] = {'k', char(chUpper + 32), 0};
    SCOPED_TRACE(szUpper);
    EXPECT_EQ(SearchDigits(text, szUpper), SearchDigits(text, szLower));
    EXPECT_EQ(0, text.Compare(szUpper, szLower));
    EXPECT_EQ(SearchDigits(szLetters, szUpper), SearchDigits(szLetters, szLower));
    CMemDbsSZStore<255> stored;
    stored = szUpper;
    EXPECT_EQ(0, szLetters.Compare(stored, szLower));
    if (chUpper > 'A') {
      const char szBefore[] = {'k', char(chUpper + 31), 0};
      EXPECT_LT(SearchDigits(text, szBefore), SearchDigits(text, szUpper));
      EXPECT_LT(SearchDigits(szLetters, szBefore), SearchDigits(szLetters, szUpper));
      EXPECT_GT(text.Compare(szUpper, szBefore), 0);
      EXPECT_GT(szLetters.Compare(stored, szBefore), 0);
    }
  }

  // CMemDbsSZ<N>: the code page's capitals fold too.
  CMemDbsSZ<255> sz;
  sz.SetDefaultLayout();
  const struct {
    const char* pszA;
    const char* pszB;
    bool bSame;
  } aCases[] = {{"\xC4", "\xE4", true}, {"\x9F", "\xFF", true},  {"\x8A", "\x9A", true},
                {"\xD7", "\xF7", false}, {"\xDF", "\xFF", false}, {"ABC", "abc", true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszA);
    CMemDbsSZStore<255> stored;
    stored = c.pszA;
    EXPECT_EQ(c.bSame, sz.Compare(stored, c.pszB) == 0);
    EXPECT_EQ(c.bSame, SearchDigits(sz, c.pszA) == SearchDigits(sz, c.pszB));
  }
  EXPECT_EQ(std::vector<uint32_t>(1016, 0), SearchDigits(sz, ""));
  // 254 characters fill every level: the last character's low bits are the last digit.
  const std::string s254 = std::string(253, 'a') + "c";
  EXPECT_EQ(3u, SearchDigits(sz, s254.c_str())[1015]);
  EXPECT_TRUE(sz.IsStorable(s254.c_str()));
  EXPECT_FALSE(sz.IsStorable((s254 + "x").c_str()));
}

TEST(MemDbsKey, DuplicateNumbersFollowTheKey) {
  CMemDbsDup<CMemDbsUInt> key;
  key.SetDefaultLayout();
  EXPECT_EQ(32, key.GetLevels());
  key.m_nSearchDup = 2;
  EXPECT_EQ(1, key.CompareWithDup(7, 3, 7));
  EXPECT_EQ(0, key.CompareWithDup(7, 2, 7));
  EXPECT_EQ(-1, key.CompareWithDup(7, 1, 7));
  EXPECT_EQ(-1, key.CompareWithDup(6, 9, 7));  // the key decides first
  EXPECT_EQ(0, key.Compare(7, 7));             // Compare looks at the keys alone

  // Digits: the key's, then the search number's; stored digits take the
  // stored number. All bits set lies above every stored number.
  key.m_nSearchDup = 0xFFFFFFFF;
  const std::vector<uint32_t> top = SearchDigits(key, 7);
  const std::vector<uint32_t> dupDigits(top.begin() + 16, top.end());
  EXPECT_EQ(std::vector<uint32_t>(16, 3), dupDigits);
  key.m_nSearchDup = 0;
  key.m_nStoredDup = 0;
  for (int nLevel = 0; nLevel < 32; ++nLevel)
    EXPECT_EQ(key.GetSearchDigit(7, nLevel), key.GetStoredDigit(7, nLevel)) << nLevel;
  key.m_nStoredDup = 1;
  EXPECT_EQ(1u, key.GetStoredDigit(7, 31));
}

TEST(MemDbsKey, LayoutDescriptors) {
  // One-bit digits: 32 levels of fan-out 2.
  std::vector<int32_t> bits = {32, 0, 32};
  bits.insert(bits.end(), 32, 1);
  CMemDbsUInt key;
  EXPECT_EQ(35, key.SetLayout(bits.data()));
  EXPECT_EQ(32, key.GetLevels());
  EXPECT_EQ(2u, key.GetFanOut(0));
  EXPECT_EQ(1u, key.GetSearchDigit(0x80000001u, 0));
  EXPECT_EQ(1u, key.GetSearchDigit(0x80000001u, 31));
  EXPECT_EQ(0u, key.GetSearchDigit(0x80000001u, 30));

  // Digits of three bits would need nodes of eight slots: refused, and
  // the layout stays.
  const int32_t wide[] = {11, 0, 32, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2};
  EXPECT_EQ(0, key.SetLayout(wide));
  EXPECT_EQ(32, key.GetLevels());

  // A pair reads A's descriptor, then B's from the first entry after it.
  CMemDbsCombi<CMemDbsUInt, CMemDbsUInt> pair;
  std::vector<int32_t> twice = {16, 0, 32};
  twice.insert(twice.end(), 16, 2);
  twice.insert(twice.end(), bits.begin(), bits.end());
  EXPECT_EQ(19 + 35, pair.SetLayout(twice.data()));
  EXPECT_EQ(48, pair.GetLevels());
  EXPECT_EQ(4u, pair.GetFanOut(15));
  EXPECT_EQ(2u, pair.GetFanOut(16));
}

}  // namespace
