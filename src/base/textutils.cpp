/*
 * Splits and joins string arrays, checks text for digits, draws random letters and hashes text.
 * SplitString only appends its text and leaves the cutting to SplitStringArray, so elements
 * already in the array are split as well. The other functions stand alone.
 */
#include "base/textutils.h"

#include <cstdlib>
#include <cstring>

void SplitStringArray(CStringArray& array, LPCTSTR pszSeparator) {
  const int nSeparator = pszSeparator ? int(strlen(pszSeparator)) : 0;
  if (nSeparator == 0) return;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    const int nAt = array[i].Find(pszSeparator);
    if (nAt < 0) continue;
    const CString rest = array[i].Mid(nAt + nSeparator);
    array[i].Truncate(nAt);
    // The rest goes in right behind its head, so the next pass of the loop cuts it in turn: "a,,b"
    // becomes "a" and ",b", then "a", "" and "b".
    array.InsertAt(i + 1, rest);
  }
}

void SplitString(LPCTSTR pszText, LPCTSTR pszSeparator, CStringArray& array) {
  array.Add(pszText);
  SplitStringArray(array, pszSeparator);
}

void JoinStringArray(const CStringArray& array, LPCTSTR pszSeparator, CString& out) {
  out.Empty();
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    if (i) out += pszSeparator;
    out += array[i];
  }
}

bool IsAllDigits(LPCTSTR pszText) {
  // A null text reads as empty and so counts as all digits.
  for (const char* p = pszText ? pszText : ""; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

CString RandomLetters(int nCount, LPCTSTR pszExcluded) {
  const char* pszOut = pszExcluded ? pszExcluded : "";
  CString text;
  for (int i = 0; i < nCount; ++i) {
    int c;
    do {
      // Gives 65 to 122, 'A' to 'z'; the six codes 91 to 96 between the two cases are drawn again,
      // as are excluded letters.
      c = 65 + rand() % 58;
    } while ((c >= 91 && c <= 96) || strchr(pszOut, c));
    text += char(c);
  }
  return text;
}

uint32_t ComputeStringHash(uint32_t nSelector, LPCTSTR pszText) {
  CString lower(pszText);
  lower.MakeLower();
  const char* p = lower;
  const int nLength = lower.GetLength();
  // Each character enters as a signed byte, sign-extended.
  const auto Char = [p](int i) { return uint32_t(int32_t(static_cast<signed char>(p[i]))); };
  uint32_t h = 0;
  switch (nSelector) {
    case 0:  // AP
      for (int i = 0; i < nLength; ++i) {
        if (i % 2 == 0)
          h ^= (h << 7) ^ Char(i) ^ (h >> 3);
        else
          h ^= ~((h << 11) ^ Char(i) ^ (h >> 5));
      }
      break;
    case 1:  // BKDR
      for (int i = 0; i < nLength; ++i) h = h * 131 + Char(i);
      break;
    case 2:  // DJB
      h = 5381;
      // A single 'a' gives 5381 * 33 + 97 = 177670.
      for (int i = 0; i < nLength; ++i) h = h * 33 + Char(i);
      break;
    case 3:    // ELF
    case 5: {  // PJW in its 32-bit form: the same steps, up to the first zero byte
      const int nEnd = nSelector == 5 ? int(strlen(p)) : nLength;
      for (int i = 0; i < nEnd; ++i) {
        h = (h << 4) + Char(i);
        // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28:
        // 0x12345678 becomes 0x02345668.
        const uint32_t x = h & 0xF0000000u;
        if (x) h ^= x >> 24;
        h &= ~x;
      }
      break;
    }
    case 4:  // JS
      h = 1315423911u;
      for (int i = 0; i < nLength; ++i) h ^= (h << 5) + Char(i) + (h >> 2);
      break;
    case 6: {  // RS
      uint32_t a = 63689;
      const uint32_t b = 378551;
      for (int i = 0; i < nLength; ++i) {
        h = h * a + Char(i);
        a *= b;
      }
      break;
    }
    case 7:  // SDBM
      for (int i = 0; i < nLength; ++i) h = h * 65599 + Char(i);
      break;
    default:
      return 0;
  }
  return h & 0x7FFFFFFFu;
}
