// The "always" answers of the API's permission question, kept as DWORD
// values named by the lower-cased executable path under one registry key.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"
#include "desktopapi/api_host.h"

class CRegistryPermissionStore : public IApiPermissionStore {
 public:
  CRegistryPermissionStore(HKEY hRoot, const CString& strKeyPath) : m_hRoot(hRoot), m_strKeyPath(strKeyPath) {}
  bool IsAlwaysAllowed(const CString& strExecutablePath) override;
  void SetAlwaysAllowed(const CString& strExecutablePath) override;

 private:
  HKEY m_hRoot;
  CString m_strKeyPath;
};
