/*
 * Builds the list of selectable languages by scanning a folder and reading the header of each
 * candidate, then answers lookups by position or by path. Load empties both containers and refills
 * them through Add, which keeps them in step: the map holds positions in the vector, so between
 * two loads entries may only be appended. The getters return false and leave the out value
 * untouched when nothing matches.
 */
#include "shell/language_list.h"

#include <filesystem>
#include <system_error>

#include "shell/langfile.h"

namespace {

std::string FoldedPath(const CString& path) {
  std::string folded = path.Std();
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

bool HasLangExtension(const std::string& name) {
  if (name.size() < 5) return false;
  CString extension(name.substr(name.size() - 5));
  return extension.CompareNoCase(".lang") == 0;
}

}  // namespace

bool CLanguageList::Add(LPCTSTR pszPath, bool bCustom) {
  CTranslationSet header;
  if (!header.ReadLanguageFileHeader(pszPath)) return false;
  TEntry entry;
  entry.strName = bCustom ? "Custom language file (" + header.GetLanguageName() + ")" : header.GetLanguageName();
  entry.strPath = pszPath;
  entry.nVersion = header.GetLanguageVersion();
  // Must come before push_back, since the current size is the position the new entry is about to
  // take. A path added twice keeps both entries, but the map then points to the later one.
  m_byPath[FoldedPath(entry.strPath)] = m_entries.size();
  m_entries.push_back(entry);
  return true;
}

void CLanguageList::Load(LPCTSTR pszProgramFolder, LPCTSTR pszCustomPath) {
  m_entries.clear();
  m_byPath.clear();
  std::error_code error;
  const CString folder(pszProgramFolder);
  if (!folder.IsEmpty()) {
    for (std::filesystem::directory_iterator it(folder.GetString(), error), end; !error && it != end;
         it.increment(error)) {
      // Counts accepted entries rather than files seen, so files that Add turns down use up no
      // place.
      if (GetCount() >= kMaxFolderEntries) break;
      const std::string name = it->path().filename().string();
      // A separate code, so that a failed type query does not end the loop, which stops on error.
      std::error_code kindError;
      if (!HasLangExtension(name) || it->is_directory(kindError)) continue;
      Add(folder + name.c_str(), false);
    }
  }
  const CString custom(pszCustomPath);
  if (!custom.IsEmpty()) Add(custom, true);
}

bool CLanguageList::GetName(int nIndex, CString& strName) const {
  if (nIndex < 0 || nIndex >= GetCount()) return false;
  strName = m_entries[size_t(nIndex)].strName;
  return true;
}

bool CLanguageList::GetPath(int nIndex, CString& strPath) const {
  if (nIndex < 0 || nIndex >= GetCount()) return false;
  strPath = m_entries[size_t(nIndex)].strPath;
  return true;
}

bool CLanguageList::GetVersionByPath(LPCTSTR pszPath, int& nVersion) const {
  auto it = m_byPath.find(FoldedPath(CString(pszPath)));
  if (it == m_byPath.end()) return false;
  nVersion = m_entries[it->second].nVersion;
  return true;
}
