// The usage counters of the current statistics period (about a week): how
// often the program started, stopped, crashed, logged on and started or
// connected calls. Every change is written to the profile at once, so a
// crash loses nothing counted before it. The calls count on the kernel's
// threads, the window on its own: every operation takes the object's lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "afx/afxstr.h"

// Where the counters live: the profile section "Stats" (a 64-bit period
// start in seconds since 1970, one 32-bit value per counter).
class IStatsStore {
 public:
  virtual bool ReadPeriodStart(int64_t& nSeconds) = 0;
  virtual void WritePeriodStart(int64_t nSeconds) = 0;
  virtual int ReadCounter(LPCTSTR pszName) = 0;  // 0 when absent
  virtual void WriteCounter(LPCTSTR pszName, int nValue) = 0;
  virtual void DeleteValue(LPCTSTR pszName) = 0;  // absent values are fine

 protected:
  ~IStatsStore() = default;
};

class CUsageStats {
 public:
  enum EStatCounter {
    Starts = 0,
    ManStops = 1,
    Crashes = 2,
    AutoStops = 3,
    LogonOk = 4,
    LogonFail = 5,
    StartPSTN = 6,
    StartP2P = 7,
    ConnPSTN = 8,
    ConnP2P = 9,
    // 10 names no counter
    StartClick2Call = 11,
    ConnClick2Call = 12,
  };
  static constexpr int kCounters = 12;

  // pfnNow gives the present time in seconds since 1970 (time() when null).
  explicit CUsageStats(int64_t (*pfnNow)() = nullptr) : m_pfnNow(pfnNow) {}

  void SetStore(IStatsStore* pStore) { m_pStore = pStore; }
  // Reads the period start (now when the profile has none) and the
  // counters, and deletes the obsolete values of the section.
  void Load();
  // Counts one event and writes it; an id without a counter only makes
  // sure the period start is stored.
  void Increment(int nCounter);
  // Begins a new period: start now, every counter 0, all written.
  void Reset();
  // True when the period started 7 or more whole days before now.
  bool IsReportDue() const;

  int64_t GetPeriodStart() const;
  // The value of a counter id; 0 for an id without a counter.
  int GetCount(int nCounter) const;
  // The counter's name (its registry value name); "Unknown" for 10 and
  // ids above 12.
  static CString GetCounterName(int nCounter);

 private:
  int64_t Now() const;
  static int SlotOf(int nCounter);  // -1 without a counter

  int64_t (*m_pfnNow)() = nullptr;
  mutable std::mutex m_lock;
  IStatsStore* m_pStore = nullptr;
  int64_t m_nPeriodStart = 0;
  int m_counts[kCounters] = {};
};
