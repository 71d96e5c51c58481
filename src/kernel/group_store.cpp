/*
 * Keeps heap groups as untyped pointers in a table keyed by id. The public methods take the kernel
 * lock before they touch the table; Lookup takes none and relies on them for it.
 */
#include "kernel/group_store.h"

CContactGroup* CGroupStore::Lookup(int32_t nId) {
  void* pData = nullptr;
  return m_table.Find(nId, pData) ? static_cast<CContactGroup*>(pData) : nullptr;
}

void CGroupStore::AddGroup(CContactGroup* pGroup) {
  if (pGroup == nullptr) return;
  CSingleLock lock(m_pLock, TRUE);
  void** ppData = nullptr;
  if (m_table.FindDataPtr(pGroup->m_nId, ppData)) {
    // Adding the object already stored must not delete it, or the table would keep a dangling
    // pointer.
    if (*ppData != pGroup) {
      delete static_cast<CContactGroup*>(*ppData);
      *ppData = pGroup;
    }
  } else if (!m_table.Insert(pGroup->m_nId, pGroup, 1)) {
    // The caller has given the group up even when the insert fails, so it is destroyed here.
    delete pGroup;
  }
}

void CGroupStore::UpdateGroup(int32_t nId, const CContactGroup& group) {
  CSingleLock lock(m_pLock, TRUE);
  if (nId != group.m_nId) return;
  if (CContactGroup* pStored = Lookup(nId)) pStored->Assign(group);
}

bool CGroupStore::GetGroup(int32_t nId, CContactGroup& group) {
  CSingleLock lock(m_pLock, TRUE);
  const CContactGroup* pStored = Lookup(nId);
  if (pStored) group.Assign(*pStored);
  return pStored != nullptr;
}

bool CGroupStore::GetGroupName(int32_t nId, CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  const CContactGroup* pStored = Lookup(nId);
  if (pStored) strName = pStored->m_strName;
  return pStored != nullptr;
}

void CGroupStore::RemoveGroup(int32_t nId) {
  CSingleLock lock(m_pLock, TRUE);
  if (CContactGroup* pStored = Lookup(nId)) {
    m_table.Delete(nId);
    delete pStored;
  }
}

void CGroupStore::RemoveAll() {
  CSingleLock lock(m_pLock, TRUE);
  int nId = 0;
  void* pData = nullptr;
  for (int bOk = m_table.GetFirst(nId, pData); bOk; bOk = m_table.GetNext(nId, pData))
    delete static_cast<CContactGroup*>(pData);
  // Emptied only after the loop, so that GetNext walks an intact table.
  m_table.RemoveAll();
}
