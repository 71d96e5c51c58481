/*
 * Keeps the usage counters as registry values under one path, which the constructor builds once
 * and the other methods share. GetUsageStats ties this store to the program's single CUsageStats.
 */
#include "app/stats_profile.h"

#include <windows.h>

#include "app/system_facts.h"
#include "base/identity.h"
#include "base/registry.h"

CRegistryStatsStore::CRegistryStatsStore() {
  CString program = GetModulePath(false);
  // "app.exe" gives "app"; a name whose only dot comes first stays whole.
  const int nDot = program.ReverseFind('.');
  if (nDot > 0) program = program.Left(nDot);
  m_strPath = "Software\\" + GetBrandCompanyName() + "\\" + program + "\\Stats";
}

bool CRegistryStatsStore::ReadPeriodStart(int64_t& nSeconds) {
  const ULONGLONG nValue = RegGetQword(HKEY_CURRENT_USER, m_strPath, "StatStartTime", 0);
  nSeconds = int64_t(nValue);
  // A missing value reads as 0, so 0 means that no period has started.
  return nValue != 0;
}

void CRegistryStatsStore::WritePeriodStart(int64_t nSeconds) {
  RegSetQword(HKEY_CURRENT_USER, m_strPath, "StatStartTime", ULONGLONG(nSeconds));
}

int CRegistryStatsStore::ReadCounter(LPCTSTR pszName) { return RegGetDword(HKEY_CURRENT_USER, m_strPath, pszName, 0); }

void CRegistryStatsStore::WriteCounter(LPCTSTR pszName, int nValue) {
  RegSetDword(HKEY_CURRENT_USER, m_strPath, pszName, nValue);
}

void CRegistryStatsStore::DeleteValue(LPCTSTR pszName) { RegDeleteValue(HKEY_CURRENT_USER, m_strPath, pszName); }

CUsageStats& GetUsageStats() {
  static CRegistryStatsStore store;
  static CUsageStats stats;
  // Runs SetStore once, on the first call. The store is declared before the statistics and so is
  // destroyed after them.
  static const bool bInit = (stats.SetStore(&store), true);
  (void)bInit;
  return stats;
}
