/*
 * Keeps files as contents stored by path, and folders as a set of paths, with switches that make
 * writes, renames or removals fail. Its methods refuse to make one path both a file and a folder.
 */
#include "records/testing/memory_file_system.h"

namespace Zel::Calls {

bool CMemoryFileSystem::ReadWholeFile(const CString& strPath, std::string& contents) {
  const auto it = m_files.find(strPath.Std());
  if (it == m_files.end()) return false;
  contents = it->second;
  return true;
}

bool CMemoryFileSystem::WriteWholeFile(const CString& strPath, const std::string& contents) {
  if (m_bFailWrites || m_folders.count(strPath.Std())) return false;
  m_files[strPath.Std()] = contents;
  return true;
}

bool CMemoryFileSystem::RenameOver(const CString& strSource, const CString& strTarget) {
  const auto it = m_files.find(strSource.Std());
  if (m_bFailRenames || it == m_files.end() || m_folders.count(strTarget.Std())) return false;
  // The contents are taken out before the entry is erased, so renaming a file onto itself keeps
  // it.
  std::string contents = std::move(it->second);
  m_files.erase(it);
  m_files[strTarget.Std()] = std::move(contents);
  ++m_nRenames;
  return true;
}

bool CMemoryFileSystem::RemoveFile(const CString& strPath) {
  return !m_bFailRemovals && m_files.erase(strPath.Std()) != 0;
}

bool CMemoryFileSystem::EnsureFolder(const CString& strPath) {
  if (m_files.count(strPath.Std())) return false;
  m_folders.insert(strPath.Std());
  return true;
}

std::string CMemoryFileSystem::Contents(const std::string& path) const {
  const auto it = m_files.find(path);
  // A missing file and an empty one look the same here.
  return it == m_files.end() ? std::string() : it->second;
}

}  // namespace Zel::Calls
