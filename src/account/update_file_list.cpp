/*
 * Holds the update's entries in a vector behind one lock, which each method takes for as long as
 * it touches the vector. Entries are appended and never removed singly, so an index stays good
 * until RemoveAll. The lock is not held between calls, so a count may be out of date by the next
 * call. GetEntry answers a bad index with false, whereas the single-field getters throw.
 */
#include "account/update_file_list.h"

int CUpdateFileList::Add(const CString& directory, const CString& name, const CString& localPath,
                         const CString& currentVersion, const CString& newVersion, int nSize, bool bZip, bool bSetup,
                         int nKind) {
  auto entry = std::make_unique<TEntry>();
  entry->directory = directory;
  entry->name = name;
  entry->localPath = localPath;
  entry->currentVersion = currentVersion;
  entry->newVersion = newVersion;
  entry->nSize = nSize;
  entry->bZip = bZip;
  entry->bSetup = bSetup;
  entry->nKind = nKind;
  entry->newPath = localPath + ".new";
  entry->oldPath = localPath + ".old";
  // The entry is filled in before the lock is taken, so other threads wait just for the append.
  // The index is then read under the same lock, so no other Add can shift it.
  CSingleLock lock(&m_lock, TRUE);
  m_entries.push_back(std::move(entry));
  return int(m_entries.size()) - 1;
}

int CUpdateFileList::GetCount() const {
  CSingleLock lock(&m_lock, TRUE);
  return int(m_entries.size());
}

bool CUpdateFileList::GetEntry(int nIndex, TEntry& entry) const {
  CSingleLock lock(&m_lock, TRUE);
  if (nIndex < 0 || nIndex >= int(m_entries.size())) return false;
  // The copy is made under the lock and stays usable after RemoveAll destroys the original.
  entry = *m_entries[size_t(nIndex)];
  return true;
}

CString CUpdateFileList::GetName(int nIndex) const {
  CSingleLock lock(&m_lock, TRUE);
  // A negative index becomes a huge size_t, so at() throws std::out_of_range for it as for one
  // past the end.
  return m_entries.at(size_t(nIndex))->name;
}

CString CUpdateFileList::GetCurrentVersion(int nIndex) const {
  CSingleLock lock(&m_lock, TRUE);
  return m_entries.at(size_t(nIndex))->currentVersion;
}

CString CUpdateFileList::GetNewVersion(int nIndex) const {
  CSingleLock lock(&m_lock, TRUE);
  return m_entries.at(size_t(nIndex))->newVersion;
}

int CUpdateFileList::GetSize(int nIndex) const {
  CSingleLock lock(&m_lock, TRUE);
  return m_entries.at(size_t(nIndex))->nSize;
}

int CUpdateFileList::GetKind(int nIndex) const {
  CSingleLock lock(&m_lock, TRUE);
  return m_entries.at(size_t(nIndex))->nKind;
}

void CUpdateFileList::RemoveAll() {
  CSingleLock lock(&m_lock, TRUE);
  m_entries.clear();
}
