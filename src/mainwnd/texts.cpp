/*
 * Turns a string-table id plus printf arguments into finished text through ITexts.
 */
#include "mainwnd/texts.h"

CString FormatText(ITexts& texts, uint32_t nId, ...) {
  const CString strFormat = texts.Load(nId);
  CString strText;
  va_list args;
  va_start(args, nId);
  strText.FormatV(strFormat, args);
  va_end(args);
  return strText;
}
