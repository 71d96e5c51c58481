/*
 * Decides whether a name denotes a device by reducing it to its base and comparing that.
 */
#include "base/device_names.h"

namespace {

bool IsDeviceDigit(unsigned char ch) {
  // The superscripts one, two and three of the Latin-1 page.
  return (ch >= '1' && ch <= '9') || ch == 0xB9 || ch == 0xB2 || ch == 0xB3;
}

}  // namespace

bool IsWindowsDeviceName(const CString& strName) {
  CString strBase = strName;
  const int nEnd = strBase.FindOneOf(".:");
  if (nEnd >= 0) strBase = strBase.Left(nEnd);
  strBase.TrimRight(' ');
  for (const char* pszDevice : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (strBase.CompareNoCase(pszDevice) == 0) return true;
  // "COM10" fails here by its length and "COM0" by its digit, so neither counts as a device.
  if (strBase.GetLength() != 4 || !IsDeviceDigit(static_cast<unsigned char>(strBase[3]))) return false;
  const CString strStem = strBase.Left(3);
  return strStem.CompareNoCase("COM") == 0 || strStem.CompareNoCase("LPT") == 0;
}
