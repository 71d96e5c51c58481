/*
 * Backs the import memory with registry values of the current user; the constructor builds the key
 * path once and every operation works on that one key.
 */
#include "contacts/import_memory_registry.h"

#include <windows.h>

#include "base/identity.h"
#include "base/registry.h"

CImportMemoryRegistry::CImportMemoryRegistry(const char* pszSource) {
  m_strKey.Format("SOFTWARE\\%s\\%s\\Contacts\\%s", GetBrandCompanyName().GetString(),
                  GetBrandProductName().GetString(), pszSource);
}

// The empty default makes a missing value look empty, which Load takes as no date yet or as the
// end of the list.
CString CImportMemoryRegistry::Get(const CString& strName) { return RegGetString(HKEY_CURRENT_USER, m_strKey, strName, ""); }

void CImportMemoryRegistry::Set(const CString& strName, const CString& strValue) {
  RegSetString(HKEY_CURRENT_USER, m_strKey, strName, strValue);
}

void CImportMemoryRegistry::DeleteAll() { RegDeleteKeyTree(HKEY_CURRENT_USER, m_strKey); }
