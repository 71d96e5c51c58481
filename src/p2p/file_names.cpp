#include "p2p/file_names.h"

#include <cstring>

#include "base/device_names.h"

namespace {

constexpr int kMaxName = 200;

}  // namespace

CString SanitizedBaseName(const CString& strOffered) {
  const std::string& str = strOffered.Std();
  const size_t nSlash = str.find_last_of("/\\");
  const std::string strBase = nSlash == std::string::npos ? str : str.substr(nSlash + 1);
  CString strName;
  for (const char ch : strBase) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (uch < 32 || uch == 127 || std::strchr("<>:\"/\\|?*", ch) != nullptr) continue;
    strName.AppendChar(ch);
  }
  strName.TrimRight(". ");
  strName.TrimLeft(' ');
  if (strName.GetLength() > kMaxName) strName = strName.Left(kMaxName);
  strName.TrimRight(". ");
  if (strName.IsEmpty()) return "file";
  if (IsWindowsDeviceName(strName)) {
    // The mark keeps the name within its length too.
    strName.Insert(0, '_');
    if (strName.GetLength() > kMaxName) strName = strName.Left(kMaxName);
    strName.TrimRight(". ");
  }
  return strName;
}
