#include "afx/afxstr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char kBlanks[] = " \t\r\n\v\f";

size_t Clamp(int n, size_t nMax) {
  if (n < 0) return 0;
  return std::min(size_t(n), nMax);
}

LPCTSTR OrEmpty(LPCTSTR psz) { return psz ? psz : ""; }

}  // namespace

CString::CString(LPCTSTR pch, int nLength) {
  if (pch && nLength > 0) m_str.assign(pch, size_t(nLength));
}

CString::CString(TCHAR ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(size_t(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz) {
  m_str = OrEmpty(psz);
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int nIndex) const {
  ASSERT(nIndex >= 0 && nIndex <= GetLength());
  return (nIndex >= 0 && size_t(nIndex) < m_str.size()) ? m_str[size_t(nIndex)] : '\0';
}

void CString::SetAt(int nIndex, TCHAR ch) {
  ASSERT(nIndex >= 0 && nIndex < GetLength());
  if (nIndex >= 0 && size_t(nIndex) < m_str.size()) m_str[size_t(nIndex)] = ch;
}

CString& CString::operator+=(const CString& str) {
  m_str += str.m_str;
  return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
  m_str += OrEmpty(psz);
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  m_str += ch;
  return *this;
}

void CString::Append(LPCTSTR psz) { m_str += OrEmpty(psz); }

void CString::Append(LPCTSTR pch, int nLength) {
  if (pch && nLength > 0) m_str.append(pch, size_t(nLength));
}

void CString::Format(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  m_str.clear();
  AppendFormatV(pszFormat, args);
}

void CString::AppendFormat(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}

void CString::AppendFormatV(LPCTSTR pszFormat, va_list args) {
  if (!pszFormat) return;
  char szSmall[256];
  va_list copy;
  va_copy(copy, args);
  const int nNeeded = vsnprintf(szSmall, sizeof szSmall, pszFormat, copy);
  va_end(copy);
  if (nNeeded <= 0) return;
  if (size_t(nNeeded) < sizeof szSmall) {
    m_str.append(szSmall, size_t(nNeeded));
    return;
  }
  const size_t nOld = m_str.size();
  m_str.resize(nOld + size_t(nNeeded));
  va_copy(copy, args);
  vsnprintf(&m_str[nOld], size_t(nNeeded) + 1, pszFormat, copy);
  va_end(copy);
}

int CString::Compare(LPCTSTR psz) const { return strcmp(m_str.c_str(), OrEmpty(psz)); }

int CString::CompareNoCase(LPCTSTR psz) const {
  const unsigned char* pA = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* pB = reinterpret_cast<const unsigned char*>(OrEmpty(psz));
  for (;; ++pA, ++pB) {
    const int a = static_cast<unsigned char>(AfxFoldLower(char(*pA)));
    const int b = static_cast<unsigned char>(AfxFoldLower(char(*pB)));
    if (a != b || a == 0) return a - b;
  }
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  const size_t nStart = Clamp(nFirst, m_str.size());
  const size_t nLength = Clamp(nCount, m_str.size() - nStart);
  return CString(m_str.substr(nStart, nLength));
}

CString CString::Left(int nCount) const { return CString(m_str.substr(0, Clamp(nCount, m_str.size()))); }

CString CString::Right(int nCount) const {
  const size_t nLength = Clamp(nCount, m_str.size());
  return CString(m_str.substr(m_str.size() - nLength));
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const {
  return Left(int(strspn(m_str.c_str(), OrEmpty(pszCharSet))));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const {
  return Left(int(strcspn(m_str.c_str(), OrEmpty(pszCharSet))));
}

CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const {
  if (iStart < 0 || size_t(iStart) > m_str.size()) {
    iStart = -1;
    return CString();
  }
  const char* pszDelims = OrEmpty(pszTokens);
  const size_t nBegin = m_str.find_first_not_of(pszDelims, size_t(iStart));
  if (nBegin == std::string::npos) {
    iStart = -1;
    return CString();
  }
  size_t nEnd = m_str.find_first_of(pszDelims, nBegin);
  if (nEnd == std::string::npos) nEnd = m_str.size();
  iStart = int(nEnd == m_str.size() ? nEnd : nEnd + 1);
  return CString(m_str.substr(nBegin, nEnd - nBegin));
}

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0 || size_t(nStart) >= m_str.size()) return -1;
  const size_t n = m_str.find(ch, size_t(nStart));
  return n == std::string::npos ? -1 : int(n);
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (!pszSub || nStart < 0 || size_t(nStart) > m_str.size()) return -1;
  const size_t n = m_str.find(pszSub, size_t(nStart));
  return n == std::string::npos ? -1 : int(n);
}

int CString::ReverseFind(TCHAR ch) const {
  const size_t n = m_str.rfind(ch);
  return n == std::string::npos ? -1 : int(n);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  const size_t n = m_str.find_first_of(OrEmpty(pszCharSet));
  return n == std::string::npos ? -1 : int(n);
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  int nCount = 0;
  for (char& ch : m_str) {
    if (ch == chOld) {
      ch = chNew;
      ++nCount;
    }
  }
  return nCount;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  const size_t nOldLength = pszOld ? strlen(pszOld) : 0;
  if (nOldLength == 0) return 0;
  const char* pszWith = OrEmpty(pszNew);
  std::string result;
  int nCount = 0;
  size_t nFrom = 0;
  for (size_t nAt; (nAt = m_str.find(pszOld, nFrom)) != std::string::npos; nFrom = nAt + nOldLength) {
    result.append(m_str, nFrom, nAt - nFrom).append(pszWith);
    ++nCount;
  }
  if (nCount) {
    result.append(m_str, nFrom, std::string::npos);
    m_str.swap(result);
  }
  return nCount;
}

int CString::Remove(TCHAR ch) {
  const size_t nBefore = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return int(nBefore - m_str.size());
}

int CString::Insert(int nIndex, TCHAR ch) {
  m_str.insert(Clamp(nIndex, m_str.size()), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
  m_str.insert(Clamp(nIndex, m_str.size()), OrEmpty(psz));
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  const size_t nAt = Clamp(nIndex, m_str.size());
  m_str.erase(nAt, Clamp(nCount, m_str.size() - nAt));
  return GetLength();
}

CString& CString::MakeUpper() {
  for (char& ch : m_str) ch = AfxFoldUpper(ch);
  return *this;
}

CString& CString::MakeLower() {
  for (char& ch : m_str) ch = AfxFoldLower(ch);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(TCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCTSTR pszChars) { return TrimRight(pszChars).TrimLeft(pszChars); }
CString& CString::TrimLeft() { return TrimLeft(kBlanks); }
CString& CString::TrimRight() { return TrimRight(kBlanks); }

CString& CString::TrimLeft(TCHAR ch) {
  const char sz[2] = {ch, '\0'};
  return ch ? TrimLeft(sz) : *this;
}

CString& CString::TrimRight(TCHAR ch) {
  const char sz[2] = {ch, '\0'};
  return ch ? TrimRight(sz) : *this;
}

CString& CString::TrimLeft(LPCTSTR pszChars) {
  const size_t n = m_str.find_first_not_of(OrEmpty(pszChars));
  m_str.erase(0, n == std::string::npos ? m_str.size() : n);
  return *this;
}

CString& CString::TrimRight(LPCTSTR pszChars) {
  const size_t n = m_str.find_last_not_of(OrEmpty(pszChars));
  m_str.erase(n == std::string::npos ? 0 : n + 1);
  return *this;
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  // The whole requested room becomes part of the string, so writing up to
  // nMinBufLength characters and a terminator stays inside it.
  if (nMinBufLength > GetLength()) m_str.resize(size_t(nMinBufLength));
  return &m_str[0];
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(size_t(nNewLength > 0 ? nNewLength : 0));
  return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0)
    m_str.resize(strlen(m_str.c_str()));
  else
    m_str.resize(std::min(size_t(nNewLength), m_str.size()));
}

void CString::Truncate(int nNewLength) {
  if (nNewLength >= 0 && size_t(nNewLength) < m_str.size()) m_str.resize(size_t(nNewLength));
}

namespace {

template <class A, class B>
CString Concatenated(const A& a, const B& b) {
  CString result(a);
  result += b;
  return result;
}

}  // namespace

CString operator+(const CString& a, const CString& b) { return Concatenated(a, b); }
CString operator+(const CString& a, LPCTSTR b) { return Concatenated(a, b); }
CString operator+(LPCTSTR a, const CString& b) { return Concatenated(a, b); }
CString operator+(const CString& a, TCHAR b) { return Concatenated(a, b); }
CString operator+(TCHAR a, const CString& b) { return Concatenated(a, b); }
