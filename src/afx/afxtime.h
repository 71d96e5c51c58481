// CTime: an absolute time in whole seconds since 1970-01-01 00:00:00 UTC,
// shown in local calendar time; CTimeSpan: a signed number of seconds.
#pragma once

#include <ctime>

#include "afx/afxstr.h"
#include "afx/afxtypes.h"

class CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(LONGLONG nSeconds) : m_nSpan(nSeconds) {}  // NOLINT: a span is a count of seconds
  CTimeSpan(LONG nDays, int nHours, int nMins, int nSecs)
      : m_nSpan(((LONGLONG(nDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

  LONGLONG GetDays() const { return m_nSpan / (24 * 3600); }
  LONGLONG GetTotalHours() const { return m_nSpan / 3600; }
  LONG GetHours() const { return LONG(GetTotalHours() - GetDays() * 24); }
  LONGLONG GetTotalMinutes() const { return m_nSpan / 60; }
  LONG GetMinutes() const { return LONG(GetTotalMinutes() - GetTotalHours() * 60); }
  LONGLONG GetTotalSeconds() const { return m_nSpan; }
  LONG GetSeconds() const { return LONG(m_nSpan - GetTotalMinutes() * 60); }
  LONGLONG GetTimeSpan() const { return m_nSpan; }

  // %D days, %H hours, %M minutes, %S seconds (two digits), %% a percent sign.
  CString Format(LPCTSTR pszFormat) const;

  CTimeSpan operator+(CTimeSpan other) const { return m_nSpan + other.m_nSpan; }
  CTimeSpan operator-(CTimeSpan other) const { return m_nSpan - other.m_nSpan; }
  CTimeSpan& operator+=(CTimeSpan other) {
    m_nSpan += other.m_nSpan;
    return *this;
  }
  CTimeSpan& operator-=(CTimeSpan other) {
    m_nSpan -= other.m_nSpan;
    return *this;
  }
  bool operator==(CTimeSpan other) const { return m_nSpan == other.m_nSpan; }
  bool operator!=(CTimeSpan other) const { return m_nSpan != other.m_nSpan; }
  bool operator<(CTimeSpan other) const { return m_nSpan < other.m_nSpan; }
  bool operator>(CTimeSpan other) const { return m_nSpan > other.m_nSpan; }
  bool operator<=(CTimeSpan other) const { return m_nSpan <= other.m_nSpan; }
  bool operator>=(CTimeSpan other) const { return m_nSpan >= other.m_nSpan; }

 private:
  LONGLONG m_nSpan = 0;
};

class CTime {
 public:
  CTime() = default;
  CTime(LONGLONG nTime) : m_nTime(nTime) {}  // NOLINT: seconds since 1970, as time_t converts
  // A local calendar time (month 1-12); nDST < 0 lets the system decide
  // whether daylight-saving time applies. Fields out of range are carried
  // over as mktime does; an unrepresentable time gives -1.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

  static CTime GetCurrentTime();

  LONGLONG GetTime() const { return m_nTime; }
  // The broken-down local (or UTC) time; null when it cannot be converted.
  struct tm* GetLocalTm(struct tm* ptm) const;
  struct tm* GetGmtTm(struct tm* ptm) const;

  int GetYear() const;
  int GetMonth() const;  // 1-12
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  // strftime formats of the local or UTC time; empty when the time cannot
  // be converted.
  CString Format(LPCTSTR pszFormat) const;
  CString FormatGmt(LPCTSTR pszFormat) const;

  CTimeSpan operator-(CTime other) const { return m_nTime - other.m_nTime; }
  CTime operator+(CTimeSpan span) const { return m_nTime + span.GetTimeSpan(); }
  CTime operator-(CTimeSpan span) const { return m_nTime - span.GetTimeSpan(); }
  CTime& operator+=(CTimeSpan span) {
    m_nTime += span.GetTimeSpan();
    return *this;
  }
  CTime& operator-=(CTimeSpan span) {
    m_nTime -= span.GetTimeSpan();
    return *this;
  }
  bool operator==(CTime other) const { return m_nTime == other.m_nTime; }
  bool operator!=(CTime other) const { return m_nTime != other.m_nTime; }
  bool operator<(CTime other) const { return m_nTime < other.m_nTime; }
  bool operator>(CTime other) const { return m_nTime > other.m_nTime; }
  bool operator<=(CTime other) const { return m_nTime <= other.m_nTime; }
  bool operator>=(CTime other) const { return m_nTime >= other.m_nTime; }

 private:
  int LocalField(int tm::*pField) const;

  LONGLONG m_nTime = 0;
};
