// When the timed, unasked read of the messenger's contacts happens: a count
// of the steps per user up to the web configuration's delay, then an
// interval (daily, weekly, monthly, or every time) from a stored date.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/profile.h"

// A calendar day of local time.
struct TLocalDate {
  int32_t nYear = 0;
  int32_t nMonth = 0;
  int32_t nDay = 0;
};

// The profile value's name for the user: "<name>_<user>", or the plain
// name with no user logged on.
CString MsnImportValueName(const char* pszName, const CString& strUserName);

class CMsnImportRules {
 public:
  CMsnImportRules(IProfile& profile, const CString& strUserName) : m_profile(profile), m_strUserName(strUserName) {}

  // 1: read now (the counter reached the delay); 2: not yet (counted);
  // 0: the counter stands and the interval decides.
  int32_t CountMsnImportStart(uint32_t nDelay);
  // True when the interval (1 day, 2 week, 3 month; any other: always) has
  // elapsed since the stored date; then the user's refusal is forgotten and
  // today becomes the stored date.
  bool IsMsnImportIntervalDue(int32_t nInterval, const TLocalDate& today);

 private:
  IProfile& m_profile;
  CString m_strUserName;
};
