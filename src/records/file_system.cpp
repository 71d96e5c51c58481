#include "records/file_system.h"

#include "os/os.h"

namespace Zel::Calls {

bool WriteFileReplacing(IFileSystem& files, const CString& strPath, const std::string& contents) {
  const CString strTemporary = strPath + ".tmp";
  if (files.WriteWholeFile(strTemporary, contents) && files.RenameOver(strTemporary, strPath)) return true;
  files.RemoveFile(strTemporary);
  return false;
}

CString JoinPath(const CString& strFolder, const CString& strName) {
  CString strPath = strFolder;
  strPath += Zel::Os::PathSeparator();
  strPath += strName;
  return strPath;
}

}  // namespace Zel::Calls
