#include "account/account_services.h"

#include <cstdarg>

CString FormatText(const TAccountServices& services, UINT nId, ...) {
  const CString strFormat = services.fnText(nId);
  va_list args;
  va_start(args, nId);
  CString strText;
  strText.FormatV(strFormat, args);
  va_end(args);
  return strText;
}
