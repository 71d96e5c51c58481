// CGroupStore: the user's contact groups by id, behind the kernel lock. The
// store owns its groups: one handed to AddGroup becomes the store's, and a
// replaced or removed one is destroyed. Readers get copies.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "kernel/contact_group.h"
#include "tables/tableinstances.h"

class CGroupStore {
 public:
  explicit CGroupStore(CSyncObject* pKernelLock) : m_pLock(pKernelLock), m_table(1) {}
  ~CGroupStore() { RemoveAll(); }
  CGroupStore(const CGroupStore&) = delete;
  CGroupStore& operator=(const CGroupStore&) = delete;

  // Takes the heap group over, replacing (destroying) a group of that id.
  void AddGroup(CContactGroup* pGroup);
  // Only when the id is the group's own and a group of that id is stored.
  void UpdateGroup(int32_t nId, const CContactGroup& group);
  bool GetGroup(int32_t nId, CContactGroup& group);
  bool GetGroupName(int32_t nId, CString& strName);
  void RemoveGroup(int32_t nId);
  void RemoveAll();

 private:
  CContactGroup* Lookup(int32_t nId);

  CSyncObject* m_pLock;
  Zel::Tables::CIntPtrTable m_table;  // id -> CContactGroup*
};
