// The file operations through which the history and the most-used list
// reach their files. The program uses the system's (file_system_win32.cpp or
// file_system_posix.cpp, picked by the build); tests hand in their own to
// see a failure at any step.
#pragma once

#include <string>

#include "afx/afxstr.h"

namespace Zel::Calls {

class IFileSystem {
 public:
  // The whole file as bytes; false when it cannot be opened or read.
  virtual bool ReadWholeFile(const CString& strPath, std::string& contents) = 0;
  // Creates the file, or empties an existing one, and writes the bytes;
  // true only when all of them reached the disk.
  virtual bool WriteWholeFile(const CString& strPath, const std::string& contents) = 0;
  // Renames a file over the target in one step, replacing the target when
  // it exists.
  virtual bool RenameOver(const CString& strSource, const CString& strTarget) = 0;
  virtual bool RemoveFile(const CString& strPath) = 0;
  // True when a file (not a folder) stands at the path.
  virtual bool IsFile(const CString& strPath) = 0;
  // Creates the folder when it is missing; false when it cannot be created
  // or something other than a folder stands at the path.
  virtual bool EnsureFolder(const CString& strPath) = 0;

 protected:
  ~IFileSystem() = default;
};

IFileSystem& SystemFileSystem();

// Writes the bytes to a temporary file beside the target and renames it
// over the target, so that a crash at any moment leaves either the old file
// or the new one whole. On failure the temporary file is removed and the
// target is as it was.
bool WriteFileReplacing(IFileSystem& files, const CString& strPath, const std::string& contents);

// Removes the temporary file a save of the target killed midway left
// behind; a load calls it before reading the target.
void RemoveStaleTemporary(IFileSystem& files, const CString& strPath);

// The folder and the name with the system's separator between them.
CString JoinPath(const CString& strFolder, const CString& strName);

}  // namespace Zel::Calls
