// The files one live update replaces or deletes. The version check adds
// entries on the worker thread while the dialog reads them on the UI
// thread, so every operation takes the list's own lock.
#pragma once

#include <memory>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"

class CUpdateFileList {
 public:
  enum EKind { kReplace = 0, kDelete = 1 };

  struct TEntry {
    CString directory;  // on the server; empty for a delete entry
    CString name;       // on the server and in the list view
    CString localPath;  // in the program folder
    CString currentVersion;
    CString newVersion;
    int nSize = 0;
    bool bZip = false;    // served packed as the name followed by ".zip"
    bool bSetup = false;  // served as "setup" followed by the name
    int nKind = kReplace;
    // The download's and the replaced file's names beside the local file.
    // Each keeps the whole local name (a.exe.new), so files that differ
    // only in their extension never share them.
    CString newPath;
    CString oldPath;
  };

  // Appends an entry and returns its index.
  int Add(const CString& directory, const CString& name, const CString& localPath, const CString& currentVersion,
          const CString& newVersion, int nSize, bool bZip, bool bSetup, int nKind);
  int GetCount() const;
  // A copy of the entry; false (entry unchanged) when there is none.
  bool GetEntry(int nIndex, TEntry& entry) const;
  CString GetName(int nIndex) const;
  CString GetCurrentVersion(int nIndex) const;
  CString GetNewVersion(int nIndex) const;
  int GetSize(int nIndex) const;
  int GetKind(int nIndex) const;
  void RemoveAll();

 private:
  mutable CCriticalSection m_lock;
  std::vector<std::unique_ptr<TEntry>> m_entries;
};
