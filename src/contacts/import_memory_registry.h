// The import memory's values in the registry: the source's key
// "SOFTWARE\<company>\<product>\Contacts\<source>" under HKEY_CURRENT_USER,
// with the company and product names of the version resource.
#pragma once

#include "contacts/import_memory.h"

class CImportMemoryRegistry : public IImportMemoryStore {
 public:
  explicit CImportMemoryRegistry(const char* pszSource);

  CString Get(const CString& strName) override;
  void Set(const CString& strName, const CString& strValue) override;
  void DeleteAll() override;

  const CString& GetKeyPath() const { return m_strKey; }

 private:
  CString m_strKey;
};
