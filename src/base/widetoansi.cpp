/*
 * Converts through WideCharToMultiByte, measuring zero-terminated text first but giving counted
 * text a buffer of fixed size.
 */
#include "base/widetoansi.h"

#include <vector>

CString WideToAnsi(const wchar_t* pszWide, int nCount) {
  if (!pszWide || nCount == 0) return CString();
  if (nCount < 0) {
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, pszWide, -1, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return CString();
    std::vector<char> buffer(size_t(nBytes) + 1, 0);
    WideCharToMultiByte(CP_ACP, 0, pszWide, -1, buffer.data(), nBytes, nullptr, nullptr);
    return CString(buffer.data());
  }
  // With an explicit count the call adds no terminator of its own; the extra zeroed byte ends the
  // text.
  std::vector<char> buffer(size_t(nCount) + 1, 0);
  WideCharToMultiByte(CP_ACP, 0, pszWide, nCount, buffer.data(), nCount, nullptr, nullptr);
  return CString(buffer.data());
}
