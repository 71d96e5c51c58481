// The KEY=value text files of the history and of the most-used list: one
// item per line, lines ending in CR LF (a bare LF reads the same), records
// closed by a line of ten hyphens, an optional "FILEVERSION=" line.
//
// A line ends at its first zero byte, as a line read into a string does.
// The reader walks a file held in memory and compares keys in place, so a
// record costs no allocation but for the text values it keeps. Keys match
// the front of a line regardless of letter case, and the value is the rest
// of the line, untrimmed. Numbers read as C's atoi reads them (leading
// blanks, a sign, digits up to the first other character, none gives 0);
// dates and durations are numbers separated as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "afx/afxstr.h"
#include "records/calendar_clock.h"
#include "records/file_system.h"

namespace Zel::Calls {

constexpr char kRecordSeparator[] = "----------";

class CRecordFileReader {
 public:
  // The reader keeps a reference to the contents: they must outlive it.
  CRecordFileReader(const std::string& contents, ICalendarClock& clock) : m_contents(contents), m_clock(clock) {}

  // Moves to the next line; false at the end of the file.
  bool ReadLine();
  // Moves to the next line of the current record; false at the end of the
  // file or at the separator, which is consumed.
  bool ReadRecordLine() { return ReadLine() && !LineEquals(kRecordSeparator); }
  void Rewind() { m_nNext = 0; }

  // The current line equals the text, letter case counted.
  bool LineEquals(const char* pszText) const;
  // The current line begins with the key (letter case ignored); the value
  // is then the rest of the line.
  bool IsKey(const char* pszKey);

  // The value of the key last matched.
  CString Text() const { return CString(m_pValue, int(m_nValue)); }
  bool ValueEqualsNoCase(const char* pszText) const;
  // As a signed 32-bit number; a number written unsigned reads back as
  // the same 32 bits.
  int32_t Number() const;
  // Six numbers "%d-%d-%d %d:%d:%d" of a local time, a year before 1970
  // taken as 1970; false, and the time left alone, when fewer than six are
  // there, a field lies outside its range (month 1-12, day 1-31, hour 0-23,
  // minute and second 0-59) or the time cannot be represented.
  bool Date(int64_t& nTime) const;
  // Reads up to nCount numbers separated as in the pattern (%d for a
  // number, a blank for any white space, other characters as themselves);
  // returns how many were read.
  int Numbers(const char* pszPattern, int32_t* pnOut, int nCount) const;

  ICalendarClock& Clock() { return m_clock; }

 private:
  const std::string& m_contents;
  ICalendarClock& m_clock;
  size_t m_nNext = 0;
  const char* m_pLine = nullptr;
  size_t m_nLine = 0;
  const char* m_pValue = nullptr;
  size_t m_nValue = 0;
};

// The first "FILEVERSION=" line of the file decides its version; 1 when
// there is none. The reader is rewound afterwards.
int32_t ReadHistoryFileVersion(CRecordFileReader& file);

class CRecordFileWriter {
 public:
  CRecordFileWriter(ICalendarClock& clock, IFileSystem& files) : m_clock(clock), m_files(files) {}

  void Line(const char* pszText);
  void Separator() { Line(kRecordSeparator); }
  // A text with each CR LF, CR or LF written as a blank, so that no value
  // can begin a line of its own.
  void Text(const char* pszKey, const CString& strValue);
  // A message text with its line breaks (CR LF, LF or CR) written as
  // "<BR>".
  void Message(const char* pszKey, const CString& strValue);
  void Number(const char* pszKey, int32_t nValue);
  void Unsigned(const char* pszKey, uint32_t nValue);
  // The local time as "%d-%d-%d %d:%d:%d"; 0-0-0 0:0:0 when it has none.
  void Date(const char* pszKey, int64_t nTime) { Calendar(pszKey, nTime, 1); }
  // The local time as "%04d-%02d-%02d %02d:%02d:%02d"; all fields 0 when
  // it has none.
  void PaddedDate(const char* pszKey, int64_t nTime) { Calendar(pszKey, nTime, 2); }
  // Hours, minutes and seconds "%u:%u:%u", the hours not limited to 24.
  void Duration(const char* pszKey, uint32_t nSeconds);
  void Flag(const char* pszKey, bool bValue) { Value(pszKey, bValue ? "YES" : "NO"); }
  // A key with the value as it is.
  void Value(const char* pszKey, const char* pszValue);

  ICalendarClock& Clock() { return m_clock; }
  // True when a file stands at the path (a record writes some values only
  // for files that exist).
  bool FileExists(const CString& strPath) { return m_files.IsFile(strPath); }

  const std::string& Contents() const { return m_contents; }
  void Reserve(size_t nBytes) { m_contents.reserve(nBytes); }

 private:
  void Key(const char* pszKey) { m_contents += pszKey; }
  // nWidth 1: fields as they are; 2: two digits at least, the year four.
  void Calendar(const char* pszKey, int64_t nTime, int nWidth);
  void EndLine() { m_contents += "\r\n"; }

  ICalendarClock& m_clock;
  IFileSystem& m_files;
  std::string m_contents;
};

// The line breaks of a message: written as "<BR>", read back as LF.
CString EncodeMessageBreaks(const CString& strText);
CString DecodeMessageBreaks(const CString& strText);

}  // namespace Zel::Calls
