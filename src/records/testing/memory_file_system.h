// Files in memory behind the file operations of the stores, with failures
// on request: tests see what was written, and what a failed write, rename
// or removal leaves behind.
#pragma once

#include <map>
#include <set>
#include <string>

#include "records/file_system.h"

namespace Zel::Calls {

class CMemoryFileSystem final : public IFileSystem {
 public:
  bool ReadWholeFile(const CString& strPath, std::string& contents) override;
  bool WriteWholeFile(const CString& strPath, const std::string& contents) override;
  bool RenameOver(const CString& strSource, const CString& strTarget) override;
  bool RemoveFile(const CString& strPath) override;
  bool IsFile(const CString& strPath) override { return m_files.count(strPath.Std()) != 0; }
  bool EnsureFolder(const CString& strPath) override;

  // The file's contents, empty when there is none.
  std::string Contents(const std::string& path) const;
  bool Has(const std::string& path) const { return m_files.count(path) != 0; }

  std::map<std::string, std::string> m_files;
  std::set<std::string> m_folders;
  bool m_bFailWrites = false;
  bool m_bFailRenames = false;
  bool m_bFailRemovals = false;
  int m_nRenames = 0;  // renames that succeeded
};

}  // namespace Zel::Calls
