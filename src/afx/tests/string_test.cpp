#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "afx/afxstr.h"

namespace {

TEST(CString, ConstructsFromNullCharactersAndCounts) {
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  EXPECT_STREQ("xxx", CString('x', 3));
  EXPECT_STREQ("", CString('x', 0));
  EXPECT_STREQ("ab", CString("abcdef", 2));
  EXPECT_STREQ("", CString("abc", -1));
  CString s;
  s = static_cast<LPCTSTR>(nullptr);
  EXPECT_EQ(0, s.GetLength());
}

TEST(CString, SubstringsClampOutOfRangeArguments) {
  const CString s("Hello");
  const struct {
    CString got;
    const char* pszWant;
  } aCases[] = {
      {s.Mid(1), "ello"},        {s.Mid(1, 3), "ell"},    {s.Mid(-2, 2), "He"},
      {s.Mid(4, 10), "o"},       {s.Mid(5), ""},          {s.Mid(9), ""},
      {s.Mid(1, -1), ""},        {s.Left(2), "He"},       {s.Left(-1), ""},
      {s.Left(99), "Hello"},     {s.Right(3), "llo"},     {s.Right(99), "Hello"},
      {s.Right(-3), ""},         {s.SpanIncluding("leH"), "Hell"},
      {s.SpanExcluding("lo"), "He"},
  };
  for (size_t i = 0; i < sizeof aCases / sizeof aCases[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(aCases[i].pszWant, aCases[i].got);
  }
}

TEST(CString, FindsCharactersAndTexts) {
  const CString s("a,b,,c");
  EXPECT_EQ(1, s.Find(','));
  EXPECT_EQ(3, s.Find(',', 2));
  EXPECT_EQ(-1, s.Find(',', 6));
  EXPECT_EQ(-1, s.Find('x'));
  EXPECT_EQ(3, s.Find(",,"));
  EXPECT_EQ(-1, s.Find(",,", 4));
  EXPECT_EQ(0, s.Find(""));
  EXPECT_EQ(4, s.ReverseFind(','));
  EXPECT_EQ(-1, s.ReverseFind('x'));
  EXPECT_EQ(1, s.FindOneOf(",c"));
  EXPECT_EQ(-1, s.FindOneOf("xyz"));
}

TEST(CString, ReplacesRemovesInsertsAndDeletes) {
  CString s("one two one two");
  EXPECT_EQ(2, s.Replace("one", "1"));
  EXPECT_STREQ("1 two 1 two", s);
  EXPECT_EQ(0, s.Replace("", "x"));
  EXPECT_EQ(2, s.Replace("two", ""));
  EXPECT_STREQ("1  1 ", s);
  CString overlapping("aaaa");
  EXPECT_EQ(2, overlapping.Replace("aa", "b"));
  EXPECT_STREQ("bb", overlapping);
  EXPECT_EQ(2, overlapping.Replace('b', 'c'));
  EXPECT_EQ(2, overlapping.Remove('c'));
  EXPECT_TRUE(overlapping.IsEmpty());

  CString t("ac");
  EXPECT_EQ(3, t.Insert(1, 'b'));
  EXPECT_EQ(5, t.Insert(99, "de"));
  EXPECT_STREQ("abcde", t);
  EXPECT_EQ(3, t.Delete(1, 2));
  EXPECT_STREQ("ade", t);
  EXPECT_EQ(3, t.Delete(5));
  EXPECT_EQ(1, t.Delete(1, 99));
  EXPECT_STREQ("a", t);
}

TEST(CString, TrimsBlanksCharactersAndSets) {
  CString s(" \t x y \r\n");
  EXPECT_STREQ("x y", s.Trim());
  CString t("--x--");
  EXPECT_STREQ("x--", CString(t).TrimLeft('-'));
  EXPECT_STREQ("--x", CString(t).TrimRight('-'));
  EXPECT_STREQ("x", CString("+-x-+").Trim("+-"));
  EXPECT_STREQ("", CString("   ").Trim());
  EXPECT_STREQ("", CString("").TrimLeft());
}

TEST(CString, FoldsOnlyAsciiLetters) {
  // Bytes above 127 stay as they are, as in the C locale.
  CString s("aZ\xE4\xC4-1");
  EXPECT_STREQ("AZ\xE4\xC4-1", CString(s).MakeUpper());
  EXPECT_STREQ("az\xE4\xC4-1", CString(s).MakeLower());
  EXPECT_STREQ("cba", CString("abc").MakeReverse());
}

TEST(CString, ComparesByUnsignedBytesAndFoldsCase) {
  const struct {
    const char* a;
    const char* b;
    int nCompare;  // sign only
    int nNoCase;
  } aCases[] = {
      {"abc", "abc", 0, 0},   {"abc", "ABC", 1, 0},    {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},  {"", "", 0, 0},          {"\xE4", "a", 1, 1},
      {"_", "A", 1, -1},      {"\xC4", "\xE4", -1, -1},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    EXPECT_EQ(c.nCompare, sign(CString(c.a).Compare(c.b)));
    EXPECT_EQ(c.nNoCase, sign(CString(c.a).CompareNoCase(c.b)));
  }
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("a" == CString("a"));
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString("a") != static_cast<LPCTSTR>(nullptr));
  EXPECT_TRUE(CString() == static_cast<LPCTSTR>(nullptr));
}

TEST(CString, FormatsTextsOfAnyLength) {
  CString s;
  s.Format("%d-%s-%c-%05.1f", 42, "x", 'y', 3.14159);
  EXPECT_STREQ("42-x-y-003.1", s);
  const std::string big(5000, 'q');
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(5002, s.GetLength());
  EXPECT_EQ('>', s[s.GetLength() - 1]);
  s.AppendFormat("%lld", 1234567890123LL);
  EXPECT_EQ(0, strcmp(s.Right(13), "1234567890123"));
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());

  // Around the size of the first formatting buffer: every character stays,
  // the last one included, and appending keeps what was there.
  for (size_t nLength : {254u, 255u, 256u, 257u, 511u, 512u}) {
    SCOPED_TRACE(nLength);
    std::string text(nLength - 1, 'a');
    text += 'z';
    s.Format("%s", text.c_str());
    EXPECT_EQ(text, std::string(s.GetString()));
    s.AppendFormat("%s", text.c_str());
    EXPECT_EQ(text + text, std::string(s.GetString()));
  }
}

TEST(CString, ConcatenatesAllOperandKinds) {
  const CString a("a");
  EXPECT_STREQ("ab", a + "b");
  EXPECT_STREQ("ba", "b" + a);
  EXPECT_STREQ("aa", a + a);
  EXPECT_STREQ("ac", a + 'c');
  EXPECT_STREQ("ca", 'c' + a);
  CString s;
  s += a;
  s += "b";
  s += 'c';
  s.Append("de", 1);
  EXPECT_STREQ("abcd", s);
}

TEST(CString, BufferAccessKeepsTextAndTakesNewLength) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  EXPECT_STREQ("abc", p);
  strcpy(p, "0123456789");
  s.ReleaseBuffer();
  EXPECT_EQ(10, s.GetLength());
  p = s.GetBuffer(0);
  p[2] = '\0';
  s.ReleaseBuffer();
  EXPECT_STREQ("01", s);
  p = s.GetBufferSetLength(4);
  memcpy(p, "wxyz", 4);
  s.ReleaseBuffer(3);
  EXPECT_STREQ("wxy", s);
  s.Truncate(1);
  EXPECT_STREQ("w", s);
}

TEST(CString, TokenizesSkippingEmptyTokens) {
  const CString s(";a;;bc;");
  int nPos = 0;
  EXPECT_STREQ("a", s.Tokenize(";", nPos));
  EXPECT_STREQ("bc", s.Tokenize(";", nPos));
  EXPECT_STREQ("", s.Tokenize(";", nPos));
  EXPECT_EQ(-1, nPos);
  nPos = 0;
  EXPECT_STREQ("", CString(";;").Tokenize(";", nPos));
  EXPECT_EQ(-1, nPos);
}

}  // namespace
