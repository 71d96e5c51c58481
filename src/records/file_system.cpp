/*
 * Saves go through a temporary name derived from the target's path, so a later load can work out
 * the same name and clear what a killed save left behind.
 */
#include "records/file_system.h"

#include "os/os.h"

namespace Zel::Calls {

namespace {

CString TemporaryPath(const CString& strPath) { return strPath + ".tmp"; }

}  // namespace

bool WriteFileReplacing(IFileSystem& files, const CString& strPath, const std::string& contents) {
  const CString strTemporary = TemporaryPath(strPath);
  // The rename runs only after a complete write, so a failed write never touches the target.
  if (files.WriteWholeFile(strTemporary, contents) && files.RenameOver(strTemporary, strPath)) return true;
  files.RemoveFile(strTemporary);
  return false;
}

void RemoveStaleTemporary(IFileSystem& files, const CString& strPath) {
  const CString strTemporary = TemporaryPath(strPath);
  if (files.IsFile(strTemporary)) files.RemoveFile(strTemporary);
}

CString JoinPath(const CString& strFolder, const CString& strName) {
  CString strPath = strFolder;
  // An empty folder still gets the separator.
  strPath += Zel::Os::PathSeparator();
  strPath += strName;
  return strPath;
}

}  // namespace Zel::Calls
