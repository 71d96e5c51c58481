#include "base/device_names.h"

#include <cstring>

bool IsReservedDeviceName(const CString& strName) {
  CString strStem = strName;
  const int nDot = strStem.Find('.');
  if (nDot >= 0) strStem = strStem.Left(nDot);
  strStem.TrimRight(' ');
  for (const char* pszDevice : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (strStem.CompareNoCase(pszDevice) == 0) return true;
  if (strStem.GetLength() != 4) return false;
  const CString strPort = strStem.Left(3);
  if (strPort.CompareNoCase("COM") != 0 && strPort.CompareNoCase("LPT") != 0) return false;
  const char ch = strStem[3];
  return (ch >= '1' && ch <= '9') || std::strchr("\xB9\xB2\xB3", ch) != nullptr;
}
