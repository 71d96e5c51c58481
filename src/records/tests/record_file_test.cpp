/*
 * Tests reading and writing of a text format made of KEY=value lines, with records ended by a line
 * of ten dashes. Reading goes in steps: ReadLine or ReadRecordLine takes the next line, IsKey
 * matches its start and moves on to the value, and Text, Number or Date then reads that value. The
 * writer gathers its lines in memory, where Contents returns them. Dates pass through a clock
 * object, so a test controls how local time is converted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "records/record_file.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

using Zel::Calls::CFixedZoneClock;
using Zel::Calls::CMemoryFileSystem;
using Zel::Calls::CRecordFileReader;
using Zel::Calls::CRecordFileWriter;

namespace {

std::vector<std::string> Lines(const std::string& contents) {
  CFixedZoneClock clock;
  CRecordFileReader file(contents, clock);
  std::vector<std::string> lines;
  while (file.ReadLine()) {
    // An empty key matches any line, so Text returns the line whole.
    file.IsKey("");
    lines.push_back(file.Text().Std());
  }
  return lines;
}

TEST(RecordFile, LinesEndInCrLfOrLf) {
  EXPECT_EQ((std::vector<std::string>{"a", "b", "", "c\r", "d"}), Lines("a\r\nb\n\r\nc\r\r\nd"));
  EXPECT_EQ((std::vector<std::string>{"a", "b\rc"}), Lines("a\nb\rc\n"));
  // The length is given because the literal contains a NUL; the reader ends the line there, so "b"
  // is lost.
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), Lines(std::string("a\0b\r\nc", 6)));
  EXPECT_TRUE(Lines("").empty());
}

TEST(RecordFile, RecordsEndAtTheSeparator) {
  CFixedZoneClock clock;
  const std::string contents = "A=1\r\n----------\r\nB=2\r\n---------- \r\nC=3";
  CRecordFileReader file(contents, clock);
  int nLines = 0;
  while (file.ReadRecordLine()) ++nLines;
  // The separator itself has been consumed, so the next loop starts at "B=2".
  EXPECT_EQ(1, nLines);
  // A separator with a trailing blank is an ordinary line.
  nLines = 0;
  while (file.ReadRecordLine()) ++nLines;
  EXPECT_EQ(3, nLines);
}

TEST(RecordFile, KeysIgnoreLetterCase) {
  CFixedZoneClock clock;
  const std::string contents = "number=0123\r\nNUMBERX=1\r\nREAD=yes";
  CRecordFileReader file(contents, clock);
  ASSERT_TRUE(file.ReadLine());
  // A key that does not match leaves the line where it was, so another can be tried. The "="
  // belongs to the key and keeps "NUMBERX=" apart from "NUMBER=".
  EXPECT_FALSE(file.IsKey("NUMBER=X"));
  ASSERT_TRUE(file.IsKey("NUMBER="));
  EXPECT_EQ(CString("0123"), file.Text());
  ASSERT_TRUE(file.ReadLine());
  EXPECT_FALSE(file.IsKey("NUMBER="));
  ASSERT_TRUE(file.ReadLine());
  ASSERT_TRUE(file.IsKey("READ="));
  EXPECT_TRUE(file.ValueEqualsNoCase("YES"));
  EXPECT_FALSE(file.ValueEqualsNoCase("YE"));
}

// The value of "K=<text>" as the reader sees it.
template <class F>
auto WithValue(const std::string& value, F fnRead) {
  CFixedZoneClock clock;
  const std::string contents = "K=" + value;
  CRecordFileReader file(contents, clock);
  EXPECT_TRUE(file.ReadLine() && file.IsKey("K="));
  return fnRead(file);
}

TEST(RecordFile, NumbersReadAsAtoiReadsThem) {
  // Values too large keep their low 32 bits: 4294967295 is one less than 2 to the 32nd and reads
  // as -1.
  const struct {
    const char* pszValue;
    int32_t nValue;
  } aCases[] = {
      {"42", 42},          {"  -17x", -17},          {"+5", 5},          {"", 0},
      {"x1", 0},           {"-", 0},                 {"4294967295", -1}, {"2147483648", INT32_MIN},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszValue);
    EXPECT_EQ(c.nValue, WithValue(c.pszValue, [](CRecordFileReader& f) { return f.Number(); }));
  }
}

TEST(RecordFile, Dates) {
  CFixedZoneClock clock;
  // Fields are held to their ranges one by one, so month 13 and day 32 fail, but day 31 passes for
  // April and rolls over to 1 May. The year 1965 becomes 1970. The all-zero date, which the writer
  // puts for a time it can't convert, fails.
  const struct {
    const char* pszValue;
    bool bOk;
    int64_t nTime;
  } aCases[] = {
      {"2009-3-7 9:5:0", true, clock.Local(2009, 3, 7, 9, 5, 0)},
      {"2009-03-07 09:05:00", true, clock.Local(2009, 3, 7, 9, 5, 0)},
      {" 2009-3-7   9:5:0 and more", true, clock.Local(2009, 3, 7, 9, 5, 0)},
      {"1965-5-1 10:0:0", true, clock.Local(1970, 5, 1, 10, 0, 0)},
      {"2009-4-31 10:0:0", true, clock.Local(2009, 5, 1, 10, 0, 0)},
      {"2009-13-1 10:0:0", false, 0},
      {"2009-0-1 10:0:0", false, 0},
      {"2009-1-32 10:0:0", false, 0},
      {"2009-1-1 24:0:0", false, 0},
      {"2009-1-1 0:60:0", false, 0},
      {"2009-1-1 0:0:60", false, 0},
      {"2009-1-1 0:0", false, 0},
      {"2009 -1-1 0:0:0", false, 0},
      {"0-0-0 0:0:0", false, 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszValue);
    int64_t nTime = 77;
    EXPECT_EQ(c.bOk, WithValue(c.pszValue, [&](CRecordFileReader& f) { return f.Date(nTime); }));
    EXPECT_EQ(c.bOk ? c.nTime : 77, nTime);
  }
}

TEST(RecordFile, MessageBreaks) {
  // CR LF counts as one break, LF CR as two. Decoding gives a bare LF, so a CR LF does not survive
  // the round trip, and it leaves the lower-case tag alone.
  EXPECT_EQ(CString("a<BR>b<BR>c<BR>d<BR><BR>"), Zel::Calls::EncodeMessageBreaks("a\r\nb\nc\rd\n\r"));
  EXPECT_EQ(CString("a\nb\n<br>c"), Zel::Calls::DecodeMessageBreaks("a<BR>b\n<br>c"));
}

TEST(RecordFile, Writer) {
  // Local time is an hour ahead here, hence 1:0:0 for time 0.
  CFixedZoneClock clock(0, 3600);
  CMemoryFileSystem files;
  CRecordFileWriter file(clock, files);
  // Line breaks turn into blanks, CR LF into a single one, so the "TYPE=CALL" inside the name
  // can't begin a line and be read as a key.
  file.Text("NAME=", "a\r\nTYPE=CALL\rb\nc");
  file.Message("MESSAGE=", "x\r\ny");
  file.Number("N=", -5);
  file.Unsigned("U=", 4294967295u);
  file.Date("D=", clock.Local(2009, 3, 7, 9, 5, 0));
  file.Date("Z=", 0);
  file.PaddedDate("P=", clock.Local(2009, 3, 7, 9, 5, 0));
  file.Duration("T=", 3725);
  // Hours do not wrap at a day: 90000 seconds are written as 25 hours.
  file.Duration("L=", 90000);
  file.Flag("F=", true);
  file.Separator();
  EXPECT_EQ(
      "NAME=a TYPE=CALL b c\r\nMESSAGE=x<BR>y\r\nN=-5\r\nU=4294967295\r\nD=2009-3-7 9:5:0\r\nZ=1970-1-1 1:0:0\r\n"
      "P=2009-03-07 09:05:00\r\nT=1:2:5\r\nL=25:0:0\r\nF=YES\r\n----------\r\n",
      file.Contents());
}

// A clock whose local time does not exist for any value.
class CNoLocalTime final : public Zel::Calls::ICalendarClock {
 public:
  int64_t NowSeconds() override { return 0; }
  // The tm stays unfilled, so the writer may use it only after a true result.
  bool ToLocalTime(int64_t, tm&) override { return false; }
  bool FromLocalTime(const tm&, int64_t&) override { return false; }
};

TEST(RecordFile, UnconvertibleTimes) {
  CNoLocalTime clock;
  CMemoryFileSystem files;
  CRecordFileWriter file(clock, files);
  file.Date("D=", 1);
  file.PaddedDate("P=", 1);
  EXPECT_EQ("D=0-0-0 0:0:0\r\nP=0000-00-00 00:00:00\r\n", file.Contents());
  const std::string contents = "D=2009-3-7 9:5:0";
  CRecordFileReader reader(contents, clock);
  int64_t nTime = 5;
  ASSERT_TRUE(reader.ReadLine() && reader.IsKey("D="));
  // The text is well formed; it is the clock that refuses, and nTime must still be left alone.
  EXPECT_FALSE(reader.Date(nTime));
  EXPECT_EQ(5, nTime);
}

TEST(RecordFile, Version) {
  CFixedZoneClock clock;
  // No version line means 1 and an unreadable number 0. The line need not come first in the file;
  // of several the first wins, here 3 over 2.
  const struct {
    const char* pszContents;
    int32_t nVersion;
  } aCases[] = {
      {"", 1},
      {"NUMBER=1\r\n----------\r\n", 1},
      {"FILEVERSION=2\r\n", 2},
      {"a\r\nb\r\nc\r\nd\r\nfileversion= 3\r\nFILEVERSION=2\r\n", 3},
      {"FILEVERSION=x", 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszContents);
    const std::string contents = c.pszContents;
    CRecordFileReader file(contents, clock);
    EXPECT_EQ(c.nVersion, Zel::Calls::ReadHistoryFileVersion(file));
    // The reader is back at the start.
    if (!contents.empty()) {
      ASSERT_TRUE(file.ReadLine());
      // IsKey compares only the start of a line, so the first letter of the contents is enough to
      // recognize the first line.
      EXPECT_TRUE(file.IsKey(contents.substr(0, 1).c_str()));
    }
  }
}

}  // namespace
