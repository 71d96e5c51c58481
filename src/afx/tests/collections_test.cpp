#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "afx/afxcoll.h"
#include "afx/afxtempl.h"

namespace {

std::string Joined(const CStringArray& a) {
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) s += std::string(a[i]) + "|";
  return s;
}

template <class LIST>
std::string Joined(const LIST& list) {
  std::string s;
  for (POSITION pos = list.GetHeadPosition(); pos;) s += std::string(list.GetNext(pos)) + "|";
  return s;
}

TEST(CArray, GrowsInsertsAndRemoves) {
  CStringArray a;
  EXPECT_EQ(0, a.Add("a"));
  EXPECT_EQ(1, a.Add(CString("c")));
  a.InsertAt(1, "b");
  a.InsertAt(5, "f");  // past the end: the gap holds empty elements
  EXPECT_EQ("a|b|c|||f|", Joined(a));
  a.RemoveAt(3, 2);
  EXPECT_EQ("a|b|c|f|", Joined(a));
  a.SetAtGrow(5, "x");
  EXPECT_EQ(6, a.GetSize());
  EXPECT_EQ(5, a.GetUpperBound());
  a.SetSize(2);
  EXPECT_EQ("a|b|", Joined(a));

  CStringArray b;
  b.Add("z");
  EXPECT_EQ(2, a.Append(b));
  b.InsertAt(0, &a);
  EXPECT_EQ("a|b|z|z|", Joined(b));
  a.Copy(b);
  EXPECT_EQ(4, a.GetCount());
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(CArray, HoldsPlainValues) {
  CArray<int, int> a;
  for (int i = 0; i < 100; ++i) a.Add(i * i);
  EXPECT_EQ(81, a.GetAt(9));
  a.ElementAt(9) = 7;
  EXPECT_EQ(7, a.GetData()[9]);
  CDWordArray d;
  d.SetSize(3);
  EXPECT_EQ(0u, d[2]);
}

TEST(CList, AddsWalksAndRemovesAtPositions) {
  CStringList list;
  list.AddTail("b");
  list.AddHead("a");
  const POSITION posC = list.AddTail("c");
  list.InsertBefore(posC, "b2");
  list.InsertAfter(posC, "d");
  EXPECT_EQ("a|b|b2|c|d|", Joined(list));
  EXPECT_EQ(5, list.GetCount());

  // Removing the element just passed keeps the walk going.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const POSITION posThis = pos;
    if (list.GetNext(pos).GetLength() == 2) list.RemoveAt(posThis);
  }
  EXPECT_EQ("a|b|c|d|", Joined(list));

  EXPECT_STREQ("a", list.RemoveHead());
  EXPECT_STREQ("d", list.RemoveTail());
  EXPECT_STREQ("b", list.GetHead());
  EXPECT_STREQ("c", list.GetTail());
  std::string backwards;
  for (POSITION pos = list.GetTailPosition(); pos;) backwards += std::string(list.GetPrev(pos));
  EXPECT_EQ("cb", backwards);
}

TEST(CList, FindsValuesAndIndices) {
  CList<int, int> list;
  for (int n : {5, 7, 5, 9}) list.AddTail(n);
  const POSITION posFirst = list.Find(5);
  ASSERT_NE(nullptr, posFirst);
  const POSITION posSecond = list.Find(5, posFirst);
  ASSERT_NE(nullptr, posSecond);
  EXPECT_NE(posFirst, posSecond);
  EXPECT_EQ(nullptr, list.Find(5, posSecond));
  EXPECT_EQ(posSecond, list.FindIndex(2));
  EXPECT_EQ(nullptr, list.FindIndex(4));
  EXPECT_EQ(nullptr, list.FindIndex(-1));
  list.SetAt(posSecond, 6);
  EXPECT_EQ(6, list.GetAt(list.FindIndex(2)));

  CList<int, int> copy(list);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(4, copy.GetCount());
  EXPECT_EQ(9, copy.GetTail());
}

TEST(CMap, StoresLooksUpAndRemoves) {
  CMap<UINT, UINT, void*, void*> map;
  int aCells[200];
  for (UINT i = 0; i < 200; ++i) map.SetAt(i * 7, &aCells[i]);
  map[7] = &aCells[0];  // replaces
  EXPECT_EQ(200, map.GetCount());
  void* p = nullptr;
  EXPECT_TRUE(map.Lookup(14, p));
  EXPECT_EQ(&aCells[2], p);
  EXPECT_TRUE(map.Lookup(7, p));
  EXPECT_EQ(&aCells[0], p);
  p = &aCells[5];
  EXPECT_FALSE(map.Lookup(15, p));
  EXPECT_EQ(&aCells[5], p) << "a failed lookup leaves the value alone";
  EXPECT_TRUE(map.RemoveKey(14));
  EXPECT_FALSE(map.RemoveKey(14));
  EXPECT_FALSE(map.Lookup(14, p));
  EXPECT_EQ(199, map.GetCount());
}

TEST(CMap, WalksEveryPairOnceAndSurvivesRemovalOfThePassedKey) {
  CMapStringToString map;
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 50; ++i) {
    const std::string key = "k" + std::to_string(i);
    map.SetAt(key.c_str(), ("v" + std::to_string(i)).c_str());
    expected[key] = "v" + std::to_string(i);
  }
  std::map<std::string, std::string> seen;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(seen.emplace(std::string(key), std::string(value)).second) << key;
    if (key.Right(1) == "3") map.RemoveKey(key);
  }
  EXPECT_EQ(expected, seen);
  EXPECT_EQ(45, map.GetCount());
  CString value;
  EXPECT_FALSE(map.Lookup("k13", value));
  EXPECT_TRUE(map.Lookup("k14", value));
  EXPECT_STREQ("v14", value);

  map.RemoveAll();
  EXPECT_EQ(nullptr, map.GetStartPosition());
  EXPECT_TRUE(map.IsEmpty());
}

TEST(CMap, CopiesAreIndependent) {
  CMapStringToPtr a;
  int n = 0;
  a.SetAt("x", &n);
  CMapStringToPtr b(a);
  a.RemoveKey("x");
  void* p = nullptr;
  EXPECT_TRUE(b.Lookup("x", p));
  EXPECT_EQ(&n, p);
  EXPECT_FALSE(a.Lookup("x", p));
}

}  // namespace
