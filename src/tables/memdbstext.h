// The text key classes of the keyed tables (see memdbskey.h for the family).
//
// CMemDbsString<N,F>: a CString key, whose text ends at its first zero
// byte. Its digits are those of its first N characters, eight bits each, with A to Z folded to a to z when F is 0
// (other codes stay as they are); a missing character gives digits 0, so a
// text comes before every longer text that begins with it. Compare takes
// the whole texts, folding A to Z when F is 0. Two keys that agree in their
// first N characters have equal digits, and only Compare tells them apart:
// a table refuses to store the second of two such keys, also where the
// text is the first part of a pair.
//
// CMemDbsSZ<N>: a zero-terminated text held in N bytes inside the record,
// so at most N - 1 characters; a table refuses longer keys. Digits and
// Compare fold letters through the upper-to-lower-case map of Windows code
// page 1252.
#pragma once

#include <cstdint>
#include <cstring>

#include "afx/afxstr.h"
#include "tables/memdbskey.h"

template <int N, int F>
class CMemDbsString : public CMemDbsKey<CString, const CString&, CString&, const CString&> {
 public:
  typedef CString TStore;
  static constexpr bool kComparesBeyondDigits = true;
  static constexpr bool kDigitsInAnyOrder = false;

  void SetDefaultLayout() override { SetUniformLayout(N, 8); }
  void BeginSearch() override { m_nSearchEnd = 0; }
  // The index asks a searched key's digits level by level from level 0
  // within one descent, so the text's first zero is met before any
  // character behind it.
  uint32_t GetSearchDigit(const CString& key, int nLevel) override {
    if (m_nSearchEnd) return 0;
    const int nChar = m_pnPosition[nLevel];
    if (nChar >= key.GetLength()) return 0;
    const uint32_t nCode = static_cast<unsigned char>(key.GetString()[nChar]);
    if (nCode == 0) {
      m_nSearchEnd = 1;
      return 0;
    }
    return CodeDigit(nCode, nLevel);
  }
  // A stored key's digits may be asked from any level on.
  uint32_t GetStoredDigit(const CString& stored, int nLevel) override {
    const int nChar = m_pnPosition[nLevel];
    if (nChar >= stored.GetLength()) return 0;
    const char* pszText = stored.GetString();
    if (std::memchr(pszText, 0, size_t(nChar) + 1)) return 0;
    return CodeDigit(static_cast<unsigned char>(pszText[nChar]), nLevel);
  }
  int Compare(const CString& stored, const CString& key) override {
    return F == 0 ? stored.CompareNoCase(key) : stored.Compare(key);
  }
  void CopyKeyOut(CString& out, const CString& stored) override { AssignText(out, stored); }
  void LoadKey(CString& value, const CString& stored) override { AssignText(value, stored); }
  // True only where the two are certainly one key: the same characters, and
  // so the same text.
  bool IsSameKey(const CString& stored, const CString& key) const {
    return stored.GetLength() == key.GetLength() &&
           std::memcmp(stored.GetString(), key.GetString(), size_t(stored.GetLength())) == 0;
  }

 private:
  uint32_t CodeDigit(uint32_t nCode, int nLevel) const {
    if (F == 0 && nCode >= 'A' && nCode <= 'Z') nCode += 'a' - 'A';
    return WordDigit(nCode, nLevel);
  }
  // A CString may hold a zero byte; the key's text, like the class
  // library's comparisons, ends at the first one.
  static void AssignText(CString& out, const CString& stored) {
    const void* pZero = std::memchr(stored.GetString(), 0, size_t(stored.GetLength()));
    if (pZero) {
      out = CString(stored.GetString(), int(static_cast<const char*>(pZero) - stored.GetString()));
    } else {
      out = stored;
    }
  }

  uint32_t m_nSearchEnd = 0;  // the searched text's first zero has been read
};

// The upper-to-lower-case map of code page 1252: A-Z, the accented capitals
// 0xC0-0xDE (but 0xD7) and the four capitals of 0x8A-0x9F.
struct TMemDbsFoldMap {
  unsigned char m_anMap[256];

  constexpr TMemDbsFoldMap() : m_anMap() {
    for (int i = 0; i < 256; ++i) m_anMap[i] = static_cast<unsigned char>(i);
    for (int i = 0x41; i <= 0x5A; ++i) m_anMap[i] = static_cast<unsigned char>(i + 0x20);
    for (int i = 0xC0; i <= 0xDE; ++i)
      if (i != 0xD7) m_anMap[i] = static_cast<unsigned char>(i + 0x20);
    m_anMap[0x8A] = 0x9A;
    m_anMap[0x8C] = 0x9C;
    m_anMap[0x8E] = 0x9E;
    m_anMap[0x9F] = 0xFF;
  }
  unsigned char operator[](unsigned char nByte) const { return m_anMap[nByte]; }
};
inline constexpr TMemDbsFoldMap kMemDbsFold{};

// A zero-terminated text in N bytes. The bytes behind the terminator are
// zero, so every position of the store reads as its character or as 0.
template <int N>
struct CMemDbsSZStore {
  char m_szText[N];

  CMemDbsSZStore& operator=(const char* pszText) {
    size_t nLength = 0;
    while (nLength < N - 1 && pszText[nLength]) ++nLength;
    std::memcpy(m_szText, pszText, nLength);
    std::memset(m_szText + nLength, 0, N - nLength);
    return *this;
  }
};

template <int N>
class CMemDbsSZ : public CMemDbsKey<const char*, const char*, char*, const CMemDbsSZStore<N>&> {
 public:
  typedef CMemDbsSZStore<N> TStore;
  static constexpr bool kDigitsInAnyOrder = false;

  void SetDefaultLayout() override { this->SetUniformLayout(N - 1, 8); }
  void BeginSearch() override { m_nSearchEnd = 0; }
  // The searched text is read only up to its terminator: from there on
  // every digit is 0. The index asks a key's digits level by level from
  // level 0 within one descent.
  uint32_t GetSearchDigit(const char* pszKey, int nLevel) override {
    if (m_nSearchEnd) return 0;
    const unsigned char nByte = static_cast<unsigned char>(pszKey[this->m_pnPosition[nLevel]]);
    if (nByte == 0) {
      m_nSearchEnd = 1;
      return 0;
    }
    return this->WordDigit(kMemDbsFold[nByte], nLevel);
  }
  // A store reads as 0 behind its terminator at every position, so its
  // digits may be asked from any level on.
  uint32_t GetStoredDigit(const TStore& stored, int nLevel) override {
    return this->WordDigit(kMemDbsFold[static_cast<unsigned char>(stored.m_szText[this->m_pnPosition[nLevel]])],
                           nLevel);
  }
  int Compare(const TStore& stored, const char* pszKey) override {
    const unsigned char* pStored = reinterpret_cast<const unsigned char*>(stored.m_szText);
    const unsigned char* pKey = reinterpret_cast<const unsigned char*>(pszKey);
    for (;; ++pStored, ++pKey) {
      if (*pStored == 0) return *pKey ? -1 : 0;
      if (*pKey == 0) return 1;
      const unsigned char a = kMemDbsFold[*pStored], b = kMemDbsFold[*pKey];
      if (a != b) return a > b ? 1 : -1;
    }
  }
  // The caller's buffer has room for N bytes.
  void CopyKeyOut(char* pszOut, const TStore& stored) override { std::strcpy(pszOut, stored.m_szText); }
  // Points at the text inside the record; nothing is copied.
  void LoadKey(const char*& pszValue, const TStore& stored) override { pszValue = stored.m_szText; }
  bool IsStorable(const char* pszKey) const { return pszKey && std::memchr(pszKey, 0, N) != nullptr; }
  bool IsSameKey(const TStore& stored, const char* pszKey) const { return std::strcmp(stored.m_szText, pszKey) == 0; }

 private:
  uint32_t m_nSearchEnd = 0;  // the searched text's terminator has been read
};
