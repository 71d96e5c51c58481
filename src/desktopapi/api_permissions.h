// CApiPermissions: what the user allowed, by the executable path of the
// program that sends commands. Paths are compared without regard to case,
// as Windows names files. "Always" answers are kept in a store across runs;
// the others last until the program ends.
#pragma once

#include <map>
#include <string>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "desktopapi/api_host.h"

class CApiPermissions {
 public:
  explicit CApiPermissions(IApiPermissionStore* pStore = nullptr) : m_pStore(pStore) {}
  void SetStore(IApiPermissionStore* pStore) { m_pStore = pStore; }

  // The state of the path; an empty path (a sender that could not be
  // identified) is never allowed.
  EApiPermission Get(const CString& strPath);
  bool IsAllowed(const CString& strPath) {
    const EApiPermission e = Get(strPath);
    return e == eApiPermissionOnce || e == eApiPermissionAlways;
  }
  // Marks the path as asked; true when it was not asked before (the caller
  // then asks the user).
  bool BeginAsking(const CString& strPath);
  // Records the user's answer; "always" also goes to the store.
  void SetAnswer(const CString& strPath, EApiPermission eAnswer);

 private:
  static std::string Key(const CString& strPath);

  IApiPermissionStore* m_pStore;
  CCriticalSection m_lock;
  std::map<std::string, EApiPermission> m_answers;
};
