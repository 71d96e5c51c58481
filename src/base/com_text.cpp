/*
 * Converts text between the ANSI code page and COM's UTF-16, calling the system twice each way:
 * once to measure, once to fill a buffer of that size.
 */
#include "base/com_text.h"

#include <vector>

CComText::CComText(const CString& strText) {
  const int nWide = MultiByteToWideChar(CP_ACP, 0, strText.GetString(), strText.GetLength(), nullptr, 0);
  m_bstr = SysAllocStringLen(nullptr, UINT(nWide));
  if (m_bstr && nWide > 0) MultiByteToWideChar(CP_ACP, 0, strText.GetString(), strText.GetLength(), m_bstr, nWide);
}

CString CComText::ToAnsi(BSTR bstr) {
  if (!bstr) return CString();
  // The length stored in the BSTR counts, so embedded zero characters survive.
  const int nWide = int(SysStringLen(bstr));
  const int nBytes = WideCharToMultiByte(CP_ACP, 0, bstr, nWide, nullptr, 0, nullptr, nullptr);
  if (nBytes <= 0) return CString();
  std::vector<char> text(static_cast<size_t>(nBytes));
  WideCharToMultiByte(CP_ACP, 0, bstr, nWide, text.data(), nBytes, nullptr, nullptr);
  return CString(text.data(), nBytes);
}
