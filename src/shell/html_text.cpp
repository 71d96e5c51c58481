/*
 * Builds the escaped copy in one pass over the source, so the ampersand of an added entity is not
 * escaped again: "<" becomes "&lt;", not "&amp;lt;".
 */
#include "shell/html_text.h"

CString EscapeHtmlText(const CString& strText) {
  CString strResult;
  const int nLength = strText.GetLength();
  for (int i = 0; i < nLength; ++i) {
    const char ch = strText[i];
    switch (ch) {
      case '&':
        strResult += "&amp;";
        break;
      case '<':
        strResult += "&lt;";
        break;
      case '>':
        strResult += "&gt;";
        break;
      case '"':
        strResult += "&quot;";
        break;
      default:
        strResult += ch;
        break;
    }
  }
  return strResult;
}
