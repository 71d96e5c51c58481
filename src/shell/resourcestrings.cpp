/*
 * Reads string-table entries from the module's resources and hands them to the shared translation
 * set. Plain texts go through one fixed buffer, while format strings get a buffer that grows.
 */
#include "shell/resourcestrings.h"

#include <windows.h>

#include <cstdarg>
#include <vector>

#include "afx/afxmodule.h"
#include "shell/translationset.h"

namespace {

constexpr int kBufferStep = 512;

}  // namespace

CString LoadResourceStringUntranslated(UINT nID) {
  char szText[kBufferStep] = "";
  const int nLength = ::LoadStringA(AfxGetResourceHandle(), nID, szText, kBufferStep);
  return CString(szText, nLength > 0 ? nLength : 0);
}

CString LoadResourceString(UINT nID) {
  CString strText = LoadResourceStringUntranslated(nID);
  GetTranslationSet().TranslateString(strText);
  return strText;
}

CString FormatResourceString(UINT nID, ...) {
  // LoadString cuts the text to the buffer; grow until it fits.
  std::vector<char> buffer;
  int nLength = 0;
  // A result of size - 1 may be a cut text or an exact fit, so it costs another round: 511
  // characters fill the first 512 bytes, and the round with 1024 settles it.
  do {
    buffer.assign(buffer.size() + kBufferStep, '\0');
    nLength = ::LoadStringA(AfxGetResourceHandle(), nID, buffer.data(), int(buffer.size()));
  } while (nLength >= int(buffer.size()) - 1);
  CString strFormat(buffer.data(), nLength > 0 ? nLength : 0);
  // Translated before the arguments go in, because the lookup needs the stored text with its
  // placeholders.
  GetTranslationSet().TranslateString(strFormat);
  va_list args;
  va_start(args, nID);
  CString strText;
  strText.FormatV(strFormat, args);
  va_end(args);
  return strText;
}
