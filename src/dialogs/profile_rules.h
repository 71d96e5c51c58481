// The profile window's rules that need no window: which status line and
// icon a contact gets, the age shown beside a birth date, and the location
// line.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// The user name of the echo test contact, compared without case.
bool IsEchoTestUser(const CString& strUserName);

// The status line of a contact: a string-table id (0 for no text, with
// bUserNameIsVoipOut set for a contact that is not a user of the service)
// and the index of its icon in the status image list.
struct TProfileStatus {
  int nStringId = 0;
  int nIcon = 0;
  bool bTestCall = false;      // the echo test: "(Test call)"
  bool bVoipOutContact = false;
};

TProfileStatus ProfileStatusOf(bool bEchoTest, int32_t nKind, int32_t nStatus);

// True when the status hides the contact's phone numbers (approval pending).
bool IsApprovalPendingStatus(int32_t nStatus);

struct TCalendarDate {
  int nYear;
  int nMonth;  // 1 to 12
  int nDay;    // 1 to 31
};

// False for the date that stands for "no birth date", 1900-01-01.
bool IsBirthDateShown(const TCalendarDate& birth);

// Whole years from the birth date to the day.
int AgeInYears(const TCalendarDate& birth, const TCalendarDate& today);

// City, state or province and the country's name, the present ones joined
// with ", ". The country is named only for a code other than 0 and 65535.
CString ProfileLocation(const CString& strCity, const CString& strState, int32_t nCountry);
