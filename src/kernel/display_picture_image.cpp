// Loading a display picture into an image object (Windows builds). The file
// is read into memory first and the picture made from that copy, so the
// file is not held open.
#include <string>

#include "kernel/display_picture.h"
#include "ui/gdiimage.h"

bool LoadDisplayPicture(const CString& strUserName, CGdiImage& image, const Zel::Calls::TUserFileServices& services) {
  const CString strPath = Zel::Kernel::GetDisplayPicturePath(strUserName, services);
  std::string bytes;
  if (strPath.IsEmpty() || !services.pFiles->ReadWholeFile(strPath, bytes) || bytes.empty()) return false;
  return image.LoadFromMemory(bytes.data(), int(bytes.size()));
}
