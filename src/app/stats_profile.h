// The usage counters' place in the registry: the section "Stats" of the
// application's profile, HKEY_CURRENT_USER\Software\<company>\<program>.
#pragma once

#include "app/usage_stats.h"

class CRegistryStatsStore : public IStatsStore {
 public:
  CRegistryStatsStore();
  bool ReadPeriodStart(int64_t& nSeconds) override;
  void WritePeriodStart(int64_t nSeconds) override;
  int ReadCounter(LPCTSTR pszName) override;
  void WriteCounter(LPCTSTR pszName, int nValue) override;
  void DeleteValue(LPCTSTR pszName) override;

 private:
  CString m_strPath;
};

// The program's statistics over the registry, made on first use.
CUsageStats& GetUsageStats();
