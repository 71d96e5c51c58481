/*
 * Keeps the period's counters in memory and mirrors them to a store under one lock. A table links
 * each counter id to its slot and its stored name. SetStore comes first, then Load; without a
 * store, Load and Increment do nothing, while Reset still clears the memory.
 */
#include "app/usage_stats.h"

#include <ctime>

namespace {

// Counter ids in order; the slot of a counter in memory follows the
// declaration order of the period's fields.
struct TCounterRow {
  int nId;
  const char* pszName;
};
// The row number is the slot in m_counts and differs from the id later on: StartClick2Call has id
// 11 but slot 8, ConnPSTN id 8 but slot 9. Go through SlotOf and never index by id. The names are
// also the keys in the store, so a renamed counter loses its saved value.
const TCounterRow kCounterRows[CUsageStats::kCounters] = {
    {CUsageStats::Starts, "Starts"},
    {CUsageStats::ManStops, "ManStops"},
    {CUsageStats::Crashes, "Crashes"},
    {CUsageStats::AutoStops, "AutoStops"},
    {CUsageStats::LogonOk, "LogonOk"},
    {CUsageStats::LogonFail, "LogonFail"},
    {CUsageStats::StartPSTN, "StartPSTN"},
    {CUsageStats::StartP2P, "StartP2P"},
    {CUsageStats::StartClick2Call, "StartClick2Call"},
    {CUsageStats::ConnPSTN, "ConnPSTN"},
    {CUsageStats::ConnP2P, "ConnP2P"},
    {CUsageStats::ConnClick2Call, "ConnClick2Call"},
};

const char* const kObsoleteValues[] = {
    "PingAvgWan0", "PingAvgWan1", "PingAvgWan2", "PingBestWan0", "PingBestWan1",
    "PingBestWan2", "PingMinWan0", "PingMinWan1", "PingMinWan2", "PingMaxWan0",
    "PingMaxWan1", "PingMaxWan2", "PingCountWan",
};

}  // namespace

// Takes no lock, because callers already hold m_lock and a std::mutex cannot be locked twice by
// one thread.
int64_t CUsageStats::Now() const { return m_pfnNow ? m_pfnNow() : int64_t(time(nullptr)); }

int CUsageStats::SlotOf(int nCounter) {
  for (int i = 0; i < kCounters; ++i)
    if (kCounterRows[i].nId == nCounter) return i;
  return -1;
}

CString CUsageStats::GetCounterName(int nCounter) {
  const int nSlot = SlotOf(nCounter);
  return nSlot < 0 ? CString("Unknown") : CString(kCounterRows[nSlot].pszName);
}

int CUsageStats::GetCount(int nCounter) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const int nSlot = SlotOf(nCounter);
  return nSlot < 0 ? 0 : m_counts[nSlot];
}

int64_t CUsageStats::GetPeriodStart() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nPeriodStart;
}

void CUsageStats::Load() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_pStore) return;
  int64_t nStart = 0;
  // A stored 0 counts as absent. The present time is then used in memory only; the next Increment
  // stores a start.
  m_nPeriodStart = m_pStore->ReadPeriodStart(nStart) && nStart != 0 ? nStart : Now();
  for (int i = 0; i < kCounters; ++i) m_counts[i] = m_pStore->ReadCounter(kCounterRows[i].pszName);
  for (const char* pszName : kObsoleteValues) m_pStore->DeleteValue(pszName);
}

void CUsageStats::Increment(int nCounter) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_pStore) return;
  int64_t nStart = 0;
  // The store is asked each time, so a start that has vanished from it is replaced; the counts go
  // on unchanged.
  if (!m_pStore->ReadPeriodStart(nStart) || nStart == 0) {
    m_nPeriodStart = Now();
    m_pStore->WritePeriodStart(m_nPeriodStart);
  }
  const int nSlot = SlotOf(nCounter);
  if (nSlot < 0) return;
  ++m_counts[nSlot];
  m_pStore->WriteCounter(kCounterRows[nSlot].pszName, m_counts[nSlot]);
}

void CUsageStats::Reset() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_nPeriodStart = Now();
  for (int& nCount : m_counts) nCount = 0;
  if (!m_pStore) return;
  m_pStore->WritePeriodStart(m_nPeriodStart);
  for (const TCounterRow& row : kCounterRows) m_pStore->WriteCounter(row.pszName, 0);
}

bool CUsageStats::IsReportDue() const {
  std::lock_guard<std::mutex> lock(m_lock);
  // The division drops part days: 604799 seconds give 6 and are not due, 604800 give 7 and are.
  return (Now() - m_nPeriodStart) / 86400 >= 7;
}
