#include "p2p/file_names.h"

#include <cstring>

namespace {

constexpr int kMaxName = 200;

bool IsReservedDevice(const CString& strName) {
  static const char* const apszDevices[] = {"CON", "PRN", "AUX", "NUL"};
  CString strStem = strName;
  const int nDot = strStem.Find('.');
  if (nDot >= 0) strStem = strStem.Left(nDot);
  strStem.Trim();
  strStem.MakeUpper();
  for (const char* pszDevice : apszDevices)
    if (strStem == pszDevice) return true;
  return strStem.GetLength() == 4 && (strStem.Left(3) == "COM" || strStem.Left(3) == "LPT") && strStem[3] >= '1' &&
         strStem[3] <= '9';
}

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
  if (IsReservedDevice(strName)) strName.Insert(0, '_');
  return strName;
}
