// User names from outside turned into file-name parts: whatever the name,
// the part is one safe component (or empty for an empty name), and two
// different names never give the same part.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/user_files.h"
#include "kernel/user_file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string text(reinterpret_cast<const char*>(pData), nSize);
  // A user name is text: it ends at a zero byte. The input holds two.
  const size_t nSplit = text.find('\0');
  const CString strFirst(text.substr(0, nSplit).c_str());
  const CString strSecond(nSplit == std::string::npos ? "" : text.substr(nSplit + 1).c_str());
  const CString strPart = Zel::Kernel::SafeFileNamePart(strFirst);
  if (strFirst.IsEmpty() != strPart.IsEmpty()) abort();
  if (!strPart.IsEmpty() && !Zel::Calls::IsSafeFileNamePart(strPart)) abort();
  if (strFirst != strSecond && strPart == Zel::Kernel::SafeFileNamePart(strSecond)) abort();
  return 0;
}
