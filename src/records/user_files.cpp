/*
 * Decides whether a text can be one file or folder name, refusing it at the first rule it breaks.
 */
#include "records/user_files.h"

#include <cstring>

#include "base/device_names.h"

namespace Zel::Calls {

bool IsSafeFileNamePart(const CString& strName) {
  const int nLength = strName.GetLength();
  if (nLength == 0) return false;
  for (int i = 0; i < nLength; ++i) {
    // Unsigned, since a signed byte above 127 would be negative and pass for a control character.
    const unsigned char ch = static_cast<unsigned char>(strName[i]);
    if (ch < 32 || ch == 127 || std::strchr("\\/:*?\"<>|", ch)) return false;
  }
  if (strName.Find("..") >= 0) return false;
  const char chLast = strName[nLength - 1];
  if (chLast == '.' || chLast == ' ') return false;
  return !IsWindowsDeviceName(strName);
}

}  // namespace Zel::Calls
