/*
 * Checks string splitting and joining, random letters, string hashes, time conversion, CSV
 * reading, version numbers and the starting state of a usage record. Most tests run a table of
 * inputs through one function and compare exact results, with a trace naming the failing case. The
 * CSV tests write their text to a temporary file, let the reader deliver fields and rows to a
 * recorder, and compare the recorded events as one ordered list. That list fixes the order of the
 * callbacks as well as their contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/csvfile.h"
#include "base/mostusedentry.h"
#include "base/textutils.h"
#include "base/versionnumber.h"

namespace {

// The bar makes empty pieces visible: "a,,b" split at the comma comes back as "a||b".
std::string Joined(const CStringArray& array) {
  CString text;
  JoinStringArray(array, "|", text);
  return std::string(text);
}

TEST(TextUtils, SplitKeepsEmptyPiecesAndSplitsExistingElements) {
  const struct {
    const char* pszText;
    const char* pszSeparator;
    const char* pszJoined;
    // The count is checked apart from the joined text because an array holding one empty string
    // and an empty array both join to "". Splitting "" must give the former.
    INT_PTR nCount;
  } aCases[] = {
      {"1;2;3", ";", "1|2|3", 3},   {"1;2;3", ";;", "1;2;3", 1}, {"a,,b", ",", "a||b", 3},
      {"a,", ",", "a|", 2},         {",", ",", "|", 2},          {"", ",", "", 1},
      {"x--y--", "--", "x|y|", 3},  {"abc", "", "abc", 1},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::string(c.pszText) + " / " + c.pszSeparator);
    CStringArray array;
    SplitString(c.pszText, c.pszSeparator, array);
    EXPECT_EQ(c.nCount, array.GetSize());
    EXPECT_EQ(c.pszJoined, Joined(array));
  }
  CStringArray array;
  // The array is not cleared by a split: "p;q" becomes two elements, and the pieces of the new
  // text follow them.
  array.Add("p;q");
  SplitString("r;s", ";", array);  // the element already there is split too
  EXPECT_EQ("p|q|r|s", Joined(array));
}

TEST(TextUtils, JoinAndDigits) {
  CStringArray array;
  // The old content shows that joining replaces the output, even when there are no elements to
  // join.
  CString text = "stale";
  JoinStringArray(array, ",", text);
  EXPECT_STREQ("", text);
  array.Add("one");
  JoinStringArray(array, ",", text);
  EXPECT_STREQ("one", text);
  array.Add("");
  array.Add("three");
  JoinStringArray(array, ", ", text);
  EXPECT_STREQ("one, , three", text);

  // An empty string passes, so a caller that needs a number has to check the length as well.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits("-1"));
  EXPECT_FALSE(IsAllDigits(" 1"));
}

TEST(TextUtils, RandomLettersAvoidTheExcludedOnes) {
  srand(7);
  // Three letters are excluded in each case, which leaves 46. With 2000 evenly drawn letters, a
  // missing upper or lower case is practically impossible.
  const CString text = RandomLetters(2000, "oOlLiI");
  ASSERT_EQ(2000, text.GetLength());
  bool bUpper = false, bLower = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char ch = text[i];
    EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) << int(ch);
    // strchr also finds the terminating zero, so a zero character inside the text would fail here
    // too.
    EXPECT_EQ(nullptr, strchr("oOlLiI", ch));
    bUpper |= ch >= 'A' && ch <= 'Z';
    bLower |= ch >= 'a' && ch <= 'z';
  }
  EXPECT_TRUE(bUpper && bLower);
  EXPECT_STREQ("", RandomLetters(0, ""));
}

TEST(TextUtils, HashFamilyMatchesThePublishedFunctions) {
  // Values of the published functions, with the top bit cleared.
  const uint32_t anAlphabet[9] = {2062213678, 1006102968, 729241521, 126631744, 1651003062,
                                  126631744,  1950351854, 1302087688, 0};
  // Upper case is folded first; a byte above 127 enters as a negative number.
  const uint32_t anMixed[9] = {574590378, 219743059, 2090065414, 422074, 1083358624,
                               422074,    335072941, 1362821463, 0};
  // Numbers 3 and 5 agree on these inputs, and 8 already lies outside the family and gives 0. The
  // mixed value 422074 can be followed by hand as shift by four and add: 97, then 97*16+98=1650,
  // 1650*16-28=26372, 26372*16+122=422074. Taking the byte E4 as 228 instead of -28 would give
  // 426170.
  for (uint32_t n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(anAlphabet[n], ComputeStringHash(n, "abcdefghijklmnopqrstuvwxyz1234567890"));
    EXPECT_EQ(anAlphabet[n], ComputeStringHash(n, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"));
    // The hex escape ends at Z only because Z is no hex digit; a letter from A to F there would
    // become part of the escape.
    EXPECT_EQ(anMixed[n], ComputeStringHash(n, "Ab\xE4Z"));
  }
  // With no characters to mix in, function 2 returns its starting value.
  EXPECT_EQ(5381u, ComputeStringHash(2, ""));
  EXPECT_EQ(0u, ComputeStringHash(1000, "abc"));
}

TEST(Calendar, ConvertsAndLeavesTheOutputAloneOnFailure) {
  tm utc = {};
  ASSERT_TRUE(SafeGmTime(951782400, utc));  // 2000-02-29 00:00:00 UTC
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 1 mean February 2000.
  EXPECT_EQ(100, utc.tm_year);
  EXPECT_EQ(1, utc.tm_mon);
  EXPECT_EQ(29, utc.tm_mday);
  tm local = {};
  // Only success is checked, since the local fields depend on the time zone of the machine.
  EXPECT_TRUE(SafeLocalTime(951782400, local));
  tm untouched = {};
  untouched.tm_year = 77;
  // The year of this time does not fit into tm_year, so the conversion has to fail, and the 77 set
  // before must survive.
  EXPECT_FALSE(SafeGmTime(INT64_MAX, untouched));
  EXPECT_EQ(77, untouched.tm_year);
}

// Records what a CSV reader delivers as one text per field and row.
class CRecorder : public CsvFile::CCsvFileItf {
 public:
  void OnRow(int nRow, const CStringArray& fields) override {
    std::string row = "row" + std::to_string(nRow) + ":";
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) row += "[" + std::string(fields[i]) + "]";
    m_events.push_back(row);
  }
  void OnField(int nRow, int nColumn, const CString& field) override {
    m_events.push_back(std::to_string(nRow) + "," + std::to_string(nColumn) + "=" + std::string(field));
  }
  std::vector<std::string> m_events;
};

// tmpfile opens in binary mode, so CR and LF reach the reader unchanged. The rewind is needed both
// to start at the first byte and to switch the stream from writing to reading; fclose then removes
// the file.
std::vector<std::string> ParseCsv(const std::string& content, char chSeparator = ';') {
  FILE* pFile = tmpfile();
  // ASSERT_NE cannot be used in a function that returns a value, hence the check followed by an
  // explicit return.
  EXPECT_NE(nullptr, pFile);
  if (!pFile) return {};
  fwrite(content.data(), 1, content.size(), pFile);
  rewind(pFile);
  CRecorder recorder;
  CsvFile::CCsvFile reader;
  reader.Parse(pFile, chSeparator, &recorder);
  fclose(pFile);
  return recorder.m_events;
}

TEST(CsvFile, QuotedFieldsHoldSeparatorsQuotesAndLineEnds) {
  const std::vector<std::string> expected = {
      "0,0=a", "0,1=b\"c", "0,2=d\r\ne;f", "row0:[a][b\"c][d\r\ne;f]",
      "1,0=", "1,1=x", "row1:[][x]",
  };
  EXPECT_EQ(expected, ParseCsv("a;\"b\"\"c\";\"d\r\ne;f\"\r\n;x\r\n"));
}

TEST(CsvFile, OddInputs) {
  const struct {
    const char* pszName;
    std::string content;
    // Fields come before their row, and the end of the file closes a pending row. An empty file
    // delivers nothing, while a lone CR LF delivers a row with one empty field.
    std::vector<std::string> expected;
  } aCases[] = {
      {"quote inside an unquoted field restarts it", "x\"y\"\r\n", {"0,0=y", "row0:[y]"}},
      {"text after a closing quote is ignored", "\"a\"zz;b\r\n", {"0,0=a", "0,1=b", "row0:[a][b]"}},
      {"lone CR and LF stay in the field", "a\rb\nc\r\n", {"0,0=a\rb\nc", "row0:[a\rb\nc]"}},
      {"CR CR LF in quotes is one line end", "\"a\r\r\nb\"\r\n", {"0,0=a\r\nb", "row0:[a\r\nb]"}},
      {"last row without CR LF", "a;b\r\nc;d", {"0,0=a", "0,1=b", "row0:[a][b]", "1,0=c", "1,1=d", "row1:[c][d]"}},
      {"trailing separator at the end", "a;", {"0,0=a", "0,1=", "row0:[a][]"}},
      {"unterminated quoted field keeps its text", "\"ab", {"0,0=ab", "row0:[ab]"}},
      {"closing quote at the very end", "\"ab\"", {"0,0=ab", "row0:[ab]"}},
      {"empty file", "", {}},
      {"only CR LF", "\r\n", {"0,0=", "row0:[]"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.expected, ParseCsv(c.content));
  }
  EXPECT_EQ((std::vector<std::string>{"0,0=a", "0,1=b", "row0:[a][b]"}), ParseCsv("a,b\r\n", ','));
}

TEST(CsvFile, LineEndsAcrossChunkBoundaries) {
  // Place a CR LF, a doubled quote and a CR CR LF on every offset around
  // the 1024-byte boundaries.
  for (size_t nPad = 1015; nPad <= 1026; ++nPad) {
    SCOPED_TRACE(nPad);
    const std::string pad(nPad, 'p');
    // The CR stands at offset nPad, so a pad of 1023 puts CR and LF on different sides of the
    // boundary.
    const std::vector<std::string> plain = ParseCsv(pad + "\r\nz\r\n");
    ASSERT_EQ(4u, plain.size());
    EXPECT_EQ("row0:[" + pad + "]", plain[1]);
    EXPECT_EQ("1,0=z", plain[2]);
    // The opening quote shifts all by one: the doubled quote is at nPad+1 and nPad+2, and CR CR LF
    // at nPad+4 to nPad+6. A pad of 1022 splits the quotes; 1018 and 1019 split the line end at
    // its two places.
    const std::vector<std::string> quoted = ParseCsv("\"" + pad + "\"\"q\r\r\nw\"\r\n");
    ASSERT_EQ(2u, quoted.size());
    EXPECT_EQ("0,0=" + pad + "\"q\r\nw", quoted[0]);
  }
}

TEST(VersionNumber, ParsesPrintsAndCompares) {
  const struct {
    const char* pszText;
    bool bOk;
    // A failed parse keeps the parts read before the error: "4.2.x" leaves 4 and 2, and the rest
    // stay at -1, the mark for a missing part.
    int anParts[4];
    // A revision of -1 selects the "build" form; any other revision in the table prints as four
    // dotted numbers.
    const char* pszFormat;
  } aCases[] = {
      {"4.02 build 533", true, {4, 2, 533, -1}, "4.02 build 533"},
      {"4.02 Build 533", true, {4, 2, 533, -1}, "4.02 build 533"},
      {"4.2.533.0", true, {4, 2, 533, 0}, "4.2.533.0"},
      {"4.2.533.-1", true, {4, 2, 533, -1}, "4.02 build 533"},
      {"4, 2, 533, 0", false, {4, -1, -1, -1}, "4.-1 build -01"},
      {"4.2.x", false, {4, 2, -1, -1}, "4.02 build -01"},
      {"", false, {-1, -1, -1, -1}, "-1.-1 build -01"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    CVersionNumber version;
    EXPECT_EQ(c.bOk, version.Parse(c.pszText));
    EXPECT_EQ(CVersionNumber(c.anParts[0], c.anParts[1], c.anParts[2], c.anParts[3]), version);
    EXPECT_STREQ(c.pszFormat, version.Format());
  }
  // A three-part text leaves the revision as it was.
  CVersionNumber kept(1, 1, 1, 9);
  EXPECT_TRUE(kept.Parse("5.01 build 2"));
  EXPECT_EQ(CVersionNumber(5, 1, 2, 9), kept);

  // A missing revision counts as -1 and so sorts before revision 0.
  EXPECT_LT(CVersionNumber("4.2.533.-1"), CVersionNumber("4.2.533.0"));
  EXPECT_GT(CVersionNumber("5.0.0.0"), CVersionNumber("4.99.999.999"));
  EXPECT_LE(CVersionNumber(1, 2, 3, 4), CVersionNumber(1, 2, 3, 4));
  EXPECT_GE(CVersionNumber(1, 2, 3, 4), CVersionNumber(1, 2, 3, 4));
  EXPECT_FALSE(CVersionNumber(1, 2, 3, 4) < CVersionNumber(1, 2, 3, 4));
  EXPECT_NE(CVersionNumber(1, 2, 3, 4), CVersionNumber(1, 2, 4, 3));
}

}  // namespace

namespace {

TEST(MostUsedEntry, StartsEmptyAndUsedNow) {
  // The constructor's reading must lie between these two. Equality is allowed because the clock
  // counts whole seconds.
  const int64_t nBefore = Zel::Os::SystemTimeSeconds();
  const TMostUsedEntry entry;
  const int64_t nAfter = Zel::Os::SystemTimeSeconds();
  EXPECT_TRUE(entry.destination.IsEmpty());
  EXPECT_EQ(0, entry.nDestinationType);
  EXPECT_EQ(0, entry.nUseCount);
  EXPECT_EQ(0, entry.nSmsUseCount);
  for (int64_t nTime : {entry.nLastUse, entry.nLastSmsUse}) {
    EXPECT_GE(nTime, nBefore);
    EXPECT_LE(nTime, nAfter);
  }
}

}  // namespace
