/*
 * Answers from a map keyed by lower-cased path, asks the store only on a miss and caches its yes.
 * The lock covers the map alone and is released around store calls.
 */
#include "desktopapi/api_permissions.h"

std::string CApiPermissions::Key(const CString& strPath) {
  CString strKey = strPath;
  strKey.MakeLower();
  return strKey.Std();
}

EApiPermission CApiPermissions::Get(const CString& strPath) {
  if (strPath.IsEmpty()) return eApiPermissionDenied;
  {
    CSingleLock lock(&m_lock, TRUE);
    const auto it = m_answers.find(Key(strPath));
    if (it != m_answers.end()) return it->second;
  }
  if (m_pStore && m_pStore->IsAlwaysAllowed(strPath)) {
    CSingleLock lock(&m_lock, TRUE);
    m_answers[Key(strPath)] = eApiPermissionAlways;
    return eApiPermissionAlways;
  }
  return eApiPermissionUnknown;
}

bool CApiPermissions::BeginAsking(const CString& strPath) {
  if (Get(strPath) != eApiPermissionUnknown) return false;
  CSingleLock lock(&m_lock, TRUE);
  auto& eState = m_answers[Key(strPath)];
  // Another thread may have set a state between Get and this lock, so it is tested again; a new
  // map entry starts as 0, eApiPermissionUnknown.
  if (eState != eApiPermissionUnknown) return false;
  eState = eApiPermissionAsking;
  return true;
}

void CApiPermissions::SetAnswer(const CString& strPath, EApiPermission eAnswer) {
  if (strPath.IsEmpty()) return;
  // Any other value, eApiPermissionUnknown included, is recorded as a refusal.
  if (eAnswer != eApiPermissionOnce && eAnswer != eApiPermissionAlways) eAnswer = eApiPermissionDenied;
  {
    CSingleLock lock(&m_lock, TRUE);
    m_answers[Key(strPath)] = eAnswer;
  }
  if (eAnswer == eApiPermissionAlways && m_pStore) m_pStore->SetAlwaysAllowed(strPath);
}
