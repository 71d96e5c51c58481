/*
 * Reads and writes KEY=value text held in memory. The reader walks the contents line by line:
 * ReadLine sets the current line, IsKey must then match before Text, Number, Numbers or Date take
 * the value, and line and value are pointers into the contents, not copies. The writer appends
 * finished lines to one string that the caller fetches with Contents. Dates pass through the
 * calendar clock in both directions, so files hold local time.
 */
#include "records/record_file.h"

#include <climits>
#include <cstring>

namespace Zel::Calls {

namespace {

char FoldUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch; }

bool EqualNoCase(const char* pText, const char* pszOther, size_t nLength) {
  for (size_t i = 0; i < nLength; ++i)
    if (FoldUpper(pText[i]) != FoldUpper(pszOther[i])) return false;
  return true;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; }

// Reads an optional sign and at least one digit from p, saturating far
// beyond 32 bits; false when no digit follows.
bool ReadInteger(const char*& p, const char* pEnd, int64_t& nValue) {
  // The caller's pointer moves only on success; a lone sign stays unread.
  const char* q = p;
  bool bNegative = false;
  if (q < pEnd && (*q == '+' || *q == '-')) bNegative = *q++ == '-';
  if (q == pEnd || *q < '0' || *q > '9') return false;
  int64_t n = 0;
  // Digits past the limit are still consumed but no longer added, which keeps n below about 1.1e13
  // and the multiplication from overflowing.
  for (; q < pEnd && *q >= '0' && *q <= '9'; ++q)
    if (n < (int64_t(1) << 40)) n = n * 10 + (*q - '0');
  nValue = bNegative ? -n : n;
  p = q;
  return true;
}

int32_t ClampToInt(int64_t n) { return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int32_t(n); }

// Appends the number in decimal, with leading zeros up to nWidth digits.
void AppendDecimal(std::string& out, int64_t nValue, int nWidth = 1) {
  char szDigits[24];
  char* p = szDigits + sizeof szDigits;
  // Negating as unsigned also works for the lowest int64_t, whose positive counterpart does not
  // fit the signed type.
  uint64_t n = nValue < 0 ? uint64_t(0) - uint64_t(nValue) : uint64_t(nValue);
  do {
    *--p = char('0' + n % 10);
    n /= 10;
  } while (n || szDigits + sizeof szDigits - p < nWidth);
  if (nValue < 0) *--p = '-';
  out.append(p, size_t(szDigits + sizeof szDigits - p));
}

// Appends the fields of a calendar time, each after its separator: year,
// then "-" month, "-" day, " " hour, ":" minute, ":" second.
void AppendCalendar(std::string& out, const tm& local, int nWidth) {
  AppendDecimal(out, int64_t(local.tm_year) + 1900, nWidth == 1 ? 1 : 4);
  const int anFields[] = {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  const char achSeparators[] = {'-', '-', ' ', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    out += achSeparators[i];
    AppendDecimal(out, anFields[i], nWidth);
  }
}

}  // namespace

bool CRecordFileReader::ReadLine() {
  if (m_nNext >= m_contents.size()) return false;
  const char* pStart = m_contents.data() + m_nNext;
  const size_t nRest = m_contents.size() - m_nNext;
  const char* pEnd = static_cast<const char*>(std::memchr(pStart, '\n', nRest));
  size_t nLength = pEnd ? size_t(pEnd - pStart) : nRest;
  // A last line without LF still counts as a line; the position then stands at the end and the
  // next call returns false.
  m_nNext += pEnd ? nLength + 1 : nLength;
  if (pEnd && nLength > 0 && pStart[nLength - 1] == '\r') --nLength;
  // A line is text: it ends at a zero byte, as a line read into a string
  // of the class layer does.
  if (const void* pZero = std::memchr(pStart, 0, nLength)) nLength = size_t(static_cast<const char*>(pZero) - pStart);
  m_pLine = pStart;
  m_nLine = nLength;
  // The old value belongs to the previous line and is forgotten until IsKey matches again.
  m_pValue = nullptr;
  m_nValue = 0;
  return true;
}

bool CRecordFileReader::LineEquals(const char* pszText) const {
  const size_t nLength = std::strlen(pszText);
  return m_nLine == nLength && std::memcmp(m_pLine, pszText, nLength) == 0;
}

bool CRecordFileReader::IsKey(const char* pszKey) {
  const size_t nKey = std::strlen(pszKey);
  // The length test comes first because EqualNoCase reads nKey characters without checking the end
  // of the line.
  if (m_nLine < nKey || !EqualNoCase(m_pLine, pszKey, nKey)) return false;
  m_pValue = m_pLine + nKey;
  m_nValue = m_nLine - nKey;
  return true;
}

bool CRecordFileReader::ValueEqualsNoCase(const char* pszText) const {
  return m_nValue == std::strlen(pszText) && EqualNoCase(m_pValue, pszText, m_nValue);
}

int32_t CRecordFileReader::Number() const {
  const char* p = m_pValue;
  const char* pEnd = m_pValue + m_nValue;
  while (p < pEnd && IsSpace(*p)) ++p;
  int64_t nValue = 0;
  if (!ReadInteger(p, pEnd, nValue)) return 0;
  // Cutting to 32 bits instead of clamping lets a value written by Unsigned survive: 4294967295
  // reads as -1, the same bits.
  return int32_t(uint32_t(uint64_t(nValue)));
}

int CRecordFileReader::Numbers(const char* pszPattern, int32_t* pnOut, int nCount) const {
  const char* p = m_pValue;
  const char* pEnd = m_pValue + m_nValue;
  int nRead = 0;
  for (const char* f = pszPattern; *f && nRead < nCount; ++f) {
    if (f[0] == '%' && f[1] == 'd') {
      ++f;
      while (p < pEnd && IsSpace(*p)) ++p;
      int64_t nValue = 0;
      if (!ReadInteger(p, pEnd, nValue)) break;
      // Unlike in Number, a field too large is clamped, so it cannot wrap round into a range that
      // Date accepts.
      pnOut[nRead++] = ClampToInt(nValue);
    } else if (*f == ' ') {
      while (p < pEnd && IsSpace(*p)) ++p;
    } else if (p < pEnd && *p == *f) {
      ++p;
    } else {
      break;
    }
  }
  return nRead;
}

bool CRecordFileReader::Date(int64_t& nTime) const {
  int32_t n[6];
  // The array is filled only as far as numbers were read, so nothing may use it before this test.
  if (Numbers("%d-%d-%d %d:%d:%d", n, 6) != 6) return false;
  if (n[0] < 1970) n[0] = 1970;
  // The day is not checked against the month, so 31 April passes on to the clock.
  if (n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > 31 || n[3] < 0 || n[3] > 23 || n[4] < 0 || n[4] > 59 || n[5] < 0 ||
      n[5] > 59)
    return false;
  tm local{};
  local.tm_year = n[0] - 1900;
  local.tm_mon = n[1] - 1;
  local.tm_mday = n[2];
  local.tm_hour = n[3];
  local.tm_min = n[4];
  local.tm_sec = n[5];
  // By the C library's convention a negative value means that it is not known whether daylight
  // saving time applies.
  local.tm_isdst = -1;
  return m_clock.FromLocalTime(local, nTime);
}

int32_t ReadHistoryFileVersion(CRecordFileReader& file) {
  int32_t nVersion = 1;
  file.Rewind();
  while (file.ReadLine()) {
    if (file.IsKey("FILEVERSION=")) {
      // A line without a number gives version 0, not the default 1.
      nVersion = file.Number();
      break;
    }
  }
  file.Rewind();
  return nVersion;
}

void CRecordFileWriter::Line(const char* pszText) {
  m_contents += pszText;
  EndLine();
}

void CRecordFileWriter::Value(const char* pszKey, const char* pszValue) {
  Key(pszKey);
  m_contents += pszValue;
  EndLine();
}

void CRecordFileWriter::Text(const char* pszKey, const CString& strValue) {
  Key(pszKey);
  const std::string& text = strValue.Std();
  size_t nDone = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    m_contents.append(text, nDone, i - nDone);
    m_contents += ' ';
    // Skips the LF of a CR LF pair, so the pair gives one blank.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    nDone = i + 1;
  }
  m_contents.append(text, nDone, std::string::npos);
  EndLine();
}

void CRecordFileWriter::Message(const char* pszKey, const CString& strValue) {
  Key(pszKey);
  m_contents += EncodeMessageBreaks(strValue).Std();
  EndLine();
}

void CRecordFileWriter::Number(const char* pszKey, int32_t nValue) {
  Key(pszKey);
  AppendDecimal(m_contents, nValue);
  EndLine();
}

void CRecordFileWriter::Unsigned(const char* pszKey, uint32_t nValue) {
  Key(pszKey);
  // The value widens to 64 bits without a sign, so numbers above 2147483647 are not written as
  // negative.
  AppendDecimal(m_contents, nValue);
  EndLine();
}

void CRecordFileWriter::Calendar(const char* pszKey, int64_t nTime, int nWidth) {
  tm local{};
  if (!m_clock.ToLocalTime(nTime, local)) {
    Value(pszKey, nWidth == 1 ? "0-0-0 0:0:0" : "0000-00-00 00:00:00");
    return;
  }
  Key(pszKey);
  AppendCalendar(m_contents, local, nWidth);
  EndLine();
}

void CRecordFileWriter::Duration(const char* pszKey, uint32_t nSeconds) {
  Key(pszKey);
  // 90061 seconds are written as 25:1:1.
  AppendDecimal(m_contents, nSeconds / 3600);
  m_contents += ':';
  AppendDecimal(m_contents, nSeconds % 3600 / 60);
  m_contents += ':';
  AppendDecimal(m_contents, nSeconds % 60);
  EndLine();
}

CString EncodeMessageBreaks(const CString& strText) {
  const std::string& text = strText.Std();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      // CR LF counts as one break, and DecodeMessageBreaks gives it back as a single LF.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<BR>";
    } else {
      out += ch;
    }
  }
  return CString(out);
}

CString DecodeMessageBreaks(const CString& strText) {
  const std::string& text = strText.Std();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // The comparison shortens its count at the end of the text, so a cut-off mark there is copied
    // as ordinary characters, as is one in small letters.
    if (text.compare(i, 4, "<BR>") == 0) {
      out += '\n';
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return CString(out);
}

}  // namespace Zel::Calls
