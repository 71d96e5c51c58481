/*
 * Builds the path of a user's picture file and reads files whole, to sum their bytes or hand them
 * out; a failure on the way gives an empty path or false.
 */
#include "kernel/display_picture.h"

#include <string>

#include "kernel/user_file_names.h"

namespace Zel::Kernel {

CString GetDisplayPicturePath(const CString& strUserName, const Zel::Calls::TUserFileServices& services) {
  const CString strPart = SafeFileNamePart(strUserName);
  CString strDataFolder;
  // Tested left to right, so a data-folder function that is not set is never called.
  if (strPart.IsEmpty() || !services.fnDataFolder || !services.fnDataFolder(strDataFolder)) return CString();
  const CString strFolder = Zel::Calls::JoinPath(strDataFolder, "Display Pictures");
  if (!services.pFiles->EnsureFolder(strFolder)) return CString();
  return Zel::Calls::JoinPath(strFolder, strPart + ".png");
}

bool GetFileByteSum(Zel::Calls::IFileSystem& files, const CString& strPath, uint32_t& nSum) {
  nSum = 0;
  std::string contents;
  if (strPath.IsEmpty() || !files.ReadWholeFile(strPath, contents) || contents.empty()) return false;
  // Unsigned, so that bytes from 0x80 up add as positive values: 0x01 and 0xFF give 256, not 0.
  for (unsigned char ch : contents) nSum += ch;
  return true;
}

bool ReadDisplayPicture(const CString& strUserName, std::string& bytes, const Zel::Calls::TUserFileServices& services) {
  bytes.clear();
  const CString strPath = GetDisplayPicturePath(strUserName, services);
  return !strPath.IsEmpty() && services.pFiles->ReadWholeFile(strPath, bytes) && !bytes.empty();
}

}  // namespace Zel::Kernel
