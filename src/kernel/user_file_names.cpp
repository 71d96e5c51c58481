#include "kernel/user_file_names.h"

#include <cstring>

#include "base/device_names.h"
#include "records/user_files.h"

namespace Zel::Kernel {

namespace {

bool MustEscape(unsigned char ch) { return ch < 0x20 || ch == 0x7F || std::strchr("\\/:*?\"<>|%", ch) != nullptr; }

void AppendEscaped(CString& strOut, unsigned char ch) { strOut.AppendFormat("%%%02X", ch); }

}  // namespace

CString SafeFileNamePart(const CString& strName) {
  CString strPart;
  for (int i = 0; i < strName.GetLength(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(strName[i]);
    // A trailing dot or blank would be dropped by Windows, ".." names a
    // parent folder, and a device name would open the device.
    const bool bLast = i + 1 == strName.GetLength();
    const bool bDotBeforeDot = ch == '.' && !bLast && strName[i + 1] == '.';
    if (MustEscape(ch) || bDotBeforeDot || (bLast && (ch == '.' || ch == ' ')) || (i == 0 && IsWindowsDeviceName(strName)))
      AppendEscaped(strPart, ch);
    else
      strPart.AppendChar(char(ch));
  }
  ASSERT(strPart.IsEmpty() || Zel::Calls::IsSafeFileNamePart(strPart));
  return strPart;
}

}  // namespace Zel::Kernel
