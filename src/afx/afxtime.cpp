#include "afx/afxtime.h"

#include "os/os.h"

namespace {

CString FormatTm(const tm* ptm, LPCTSTR pszFormat) {
  CString result;
  if (!ptm || !pszFormat || !*pszFormat) return result;
  // strftime reports 0 both for no room and for an empty result; grow a few
  // times and then accept the empty text.
  for (size_t nRoom = 256; nRoom <= 65536; nRoom *= 4) {
    const size_t nLength = strftime(result.GetBuffer(int(nRoom)), nRoom, pszFormat, ptm);
    if (nLength > 0) {
      result.ReleaseBuffer(int(nLength));
      return result;
    }
  }
  result.Empty();
  return result;
}

}  // namespace

CString CTimeSpan::Format(LPCTSTR pszFormat) const {
  CString result;
  for (const char* p = pszFormat ? pszFormat : ""; *p; ++p) {
    if (*p != '%' || p[1] == '\0') {
      result += *p;
      continue;
    }
    switch (*++p) {
      case 'D': result.AppendFormat("%lld", static_cast<long long>(GetDays())); break;
      case 'H': result.AppendFormat("%02d", int(GetHours())); break;
      case 'M': result.AppendFormat("%02d", int(GetMinutes())); break;
      case 'S': result.AppendFormat("%02d", int(GetSeconds())); break;
      default: result += *p; break;
    }
  }
  return result;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  tm local = {};
  local.tm_year = nYear - 1900;
  local.tm_mon = nMonth - 1;
  local.tm_mday = nDay;
  local.tm_hour = nHour;
  local.tm_min = nMin;
  local.tm_sec = nSec;
  local.tm_isdst = nDST;
  m_nTime = Zel::Os::LocalCalendarSeconds(local);
}

CTime CTime::GetCurrentTime() { return CTime(Zel::Os::SystemTimeSeconds()); }

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  return (ptm && Zel::Os::LocalCalendarTime(m_nTime, *ptm)) ? ptm : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  return (ptm && Zel::Os::UtcCalendarTime(m_nTime, *ptm)) ? ptm : nullptr;
}

int CTime::LocalField(int tm::*pField) const {
  tm local = {};
  Zel::Os::LocalCalendarTime(m_nTime, local);
  return local.*pField;
}

int CTime::GetYear() const { return LocalField(&tm::tm_year) + 1900; }
int CTime::GetMonth() const { return LocalField(&tm::tm_mon) + 1; }
int CTime::GetDay() const { return LocalField(&tm::tm_mday); }
int CTime::GetHour() const { return LocalField(&tm::tm_hour); }
int CTime::GetMinute() const { return LocalField(&tm::tm_min); }
int CTime::GetSecond() const { return LocalField(&tm::tm_sec); }
int CTime::GetDayOfWeek() const { return LocalField(&tm::tm_wday) + 1; }

CString CTime::Format(LPCTSTR pszFormat) const {
  tm local;
  return FormatTm(GetLocalTm(&local), pszFormat);
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const {
  tm utc;
  return FormatTm(GetGmtTm(&utc), pszFormat);
}
