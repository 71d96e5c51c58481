/*
 * Looks up and stores remembered permissions, opening the registry key anew for each call and
 * naming the value through ValueName on both sides, so letter case in a path makes no difference.
 */
#include "desktopapi/registry_permission_store.h"

#include "base/registry.h"

namespace {

CString ValueName(const CString& strPath) {
  CString strName = strPath;
  strName.MakeLower();
  return strName;
}

}  // namespace

bool CRegistryPermissionStore::IsAlwaysAllowed(const CString& strExecutablePath) {
  CRegistryKey key;
  if (strExecutablePath.IsEmpty() || !key.Open(m_hRoot, m_strKeyPath, false)) return false;
  DWORD dwValue = 0;
  // Just a stored 1 counts; a failed query or another number means no.
  return key.QueryDword(ValueName(strExecutablePath), dwValue) && dwValue == 1;
}

void CRegistryPermissionStore::SetAlwaysAllowed(const CString& strExecutablePath) {
  CRegistryKey key;
  // Without a path or an opened key nothing is stored, and the caller is not told.
  if (strExecutablePath.IsEmpty() || !key.Open(m_hRoot, m_strKeyPath, true)) return;
  key.SetDword(ValueName(strExecutablePath), 1);
}
