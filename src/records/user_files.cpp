#include "records/user_files.h"

#include <cstring>

namespace Zel::Calls {

namespace {

bool IsDeviceName(const CString& strName) {
  // The device names are reserved with any extension.
  CString strBase = strName;
  const int nDot = strBase.Find('.');
  if (nDot >= 0) strBase = strBase.Left(nDot);
  strBase.TrimRight(" ");
  for (const char* pszDevice : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (strBase.CompareNoCase(pszDevice) == 0) return true;
  if (strBase.GetLength() == 4 && strBase[3] >= '1' && strBase[3] <= '9') {
    const CString strStem = strBase.Left(3);
    if (strStem.CompareNoCase("COM") == 0 || strStem.CompareNoCase("LPT") == 0) return true;
  }
  return false;
}

}  // namespace

bool IsSafeFileNamePart(const CString& strName) {
  const int nLength = strName.GetLength();
  if (nLength == 0) return false;
  for (int i = 0; i < nLength; ++i) {
    const unsigned char ch = static_cast<unsigned char>(strName[i]);
    if (ch < 32 || ch == 127 || std::strchr("\\/:*?\"<>|", ch)) return false;
  }
  if (strName.Find("..") >= 0) return false;
  const char chLast = strName[nLength - 1];
  if (chLast == '.' || chLast == ' ') return false;
  return !IsDeviceName(strName);
}

}  // namespace Zel::Calls
