// CString: a growable text of 8-bit characters in the Windows code page,
// always zero-terminated, handed to C functions as LPCTSTR.
//
// Positions and counts are ints; out-of-range arguments are clamped the way
// callers expect (Mid past the end is empty, Left of more than the length is
// the whole text). A null LPCTSTR stands for the empty text. Case folding
// (CompareNoCase, MakeUpper, MakeLower) folds only A-Z, as the C locale does.
#pragma once

#include <cstdarg>
#include <string>

#include "afx/afxtypes.h"

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCTSTR psz) : m_str(psz ? psz : "") {}  // NOLINT: implicit like the class it stands for
  CString(LPCTSTR pch, int nLength);
  CString(const unsigned char* psz) : CString(reinterpret_cast<LPCTSTR>(psz)) {}
  CString(TCHAR ch, int nRepeat = 1);
  explicit CString(const std::string& str) : m_str(str) {}

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCTSTR psz);
  CString& operator=(TCHAR ch);

  int GetLength() const { return int(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  operator LPCTSTR() const { return m_str.c_str(); }  // NOLINT: the implicit conversion callers rely on
  LPCTSTR GetString() const { return m_str.c_str(); }
  const std::string& Std() const { return m_str; }

  TCHAR GetAt(int nIndex) const;
  void SetAt(int nIndex, TCHAR ch);
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
  TCHAR operator[](size_t nIndex) const { return GetAt(int(nIndex)); }

  // Appending.
  CString& operator+=(const CString& str);
  CString& operator+=(LPCTSTR psz);
  CString& operator+=(TCHAR ch);
  void Append(LPCTSTR psz);
  void Append(LPCTSTR pch, int nLength);
  void AppendChar(TCHAR ch) { m_str += ch; }

  // printf-style formatting; the text has no length limit.
  void Format(LPCTSTR pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void FormatV(LPCTSTR pszFormat, va_list args);
  void AppendFormat(LPCTSTR pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void AppendFormatV(LPCTSTR pszFormat, va_list args);

  // Comparison: <0, 0 or >0 by unsigned byte values.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;
  int Collate(LPCTSTR psz) const { return Compare(psz); }

  // Substrings.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR pszCharSet) const;
  CString SpanExcluding(LPCTSTR pszCharSet) const;
  // The next token after position iStart, skipping leading delimiters;
  // iStart becomes the position after the token, or -1 at the end (then the
  // result is empty).
  CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

  // Searching; -1 when not found.
  int Find(TCHAR ch, int nStart = 0) const;
  int Find(LPCTSTR pszSub, int nStart = 0) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR pszCharSet) const;

  // Changing in place; the counting forms return how many were changed.
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Remove(TCHAR ch);
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR psz);
  int Delete(int nIndex, int nCount = 1);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // Trimming: without arguments blanks, tabs and line ends.
  CString& Trim();
  CString& Trim(TCHAR ch);
  CString& Trim(LPCTSTR pszChars);
  CString& TrimLeft();
  CString& TrimLeft(TCHAR ch);
  CString& TrimLeft(LPCTSTR pszChars);
  CString& TrimRight();
  CString& TrimRight(TCHAR ch);
  CString& TrimRight(LPCTSTR pszChars);

  // Direct access to the characters: GetBuffer(n) returns room for at least
  // n characters and a terminator, holding the present text; ReleaseBuffer
  // takes the length from the terminator (-1) or from the argument.
  LPTSTR GetBuffer(int nMinBufLength = 0);
  LPTSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  void Preallocate(int nLength) { m_str.reserve(size_t(nLength > 0 ? nLength : 0)); }
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Truncate(int nNewLength);

 private:
  std::string m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }

// Case folding of the C locale: A-Z and a-z only, other bytes unchanged.
inline char AfxFoldLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; }
inline char AfxFoldUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch; }
