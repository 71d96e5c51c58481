// The language files the user can choose: every *.lang file of the program
// folder with a complete header (at most 99), then the custom file the user
// loaded from elsewhere. Entry i is command 33001 + i of the language menu.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "afx/afxstr.h"

class CLanguageList {
 public:
  static constexpr int kMaxFolderEntries = 99;

  // Rebuilds the list from the folder (ends with a separator) and the
  // custom file (may be empty), listed as "Custom language file (<name>)".
  void Load(LPCTSTR pszProgramFolder, LPCTSTR pszCustomPath);

  int GetCount() const { return int(m_entries.size()); }
  bool GetName(int nIndex, CString& strName) const;
  bool GetPath(int nIndex, CString& strPath) const;
  // The version of the entry added last under that path (any letter case).
  bool GetVersionByPath(LPCTSTR pszPath, int& nVersion) const;

 private:
  struct TEntry {
    CString strName;
    CString strPath;
    int nVersion = 0;
  };
  bool Add(LPCTSTR pszPath, bool bCustom);

  std::vector<TEntry> m_entries;            // by entry number
  std::map<std::string, size_t> m_byPath;   // case-folded path -> entry number
};
