// The name of a file a peer offers, made fit for the disk: whatever the
// offer, the name is one component of at most 200 characters, not empty,
// without the characters Windows reserves, a trailing dot or blank, or a
// device name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/device_names.h"
#include "p2p/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string offered(reinterpret_cast<const char*>(pData), nSize);
  const CString strName = SanitizedBaseName(CString(offered.c_str()));
  const int nLength = strName.GetLength();
  if (nLength == 0 || nLength > 200) abort();
  for (int i = 0; i < nLength; ++i) {
    const unsigned char ch = static_cast<unsigned char>(strName[i]);
    if (ch < 32 || ch == 127 || std::strchr("<>:\"/\\|?*", ch) != nullptr) abort();
  }
  if (strName[nLength - 1] == '.' || strName[nLength - 1] == ' ' || strName == "..") abort();
  if (IsWindowsDeviceName(strName)) abort();
  return 0;
}
