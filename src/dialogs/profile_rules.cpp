/*
 * Turns a contact's raw fields into what the profile window shows: a status text and icon, an age
 * and a location line. The functions keep nothing between calls, so a caller may use them in any
 * order.
 */
#include "dialogs/profile_rules.h"

#include "records/country_table.h"

namespace {

// String-table ids of the status texts.
constexpr int kIdsOffline = 401;
constexpr int kIdsOnline = 402;
constexpr int kIdsAway = 403;
constexpr int kIdsNotAvailable = 404;
constexpr int kIdsBusy = 405;
constexpr int kIdsUnknown = 461;
constexpr int kIdsOnlineSip = 534;
constexpr int kIdsNotInContactList = 335;

constexpr int32_t kKindUser = 1;

}  // namespace

bool IsEchoTestUser(const CString& strUserName) { return strUserName.CompareNoCase("echo123") == 0; }

bool IsApprovalPendingStatus(int32_t nStatus) { return nStatus == 100 || nStatus == 101; }

// The order of the tests matters: the echo test and contacts of another kind return before nStatus
// is read, with string id 0 and one flag set, so the caller must supply their text.
TProfileStatus ProfileStatusOf(bool bEchoTest, int32_t nKind, int32_t nStatus) {
  TProfileStatus result;
  if (bEchoTest) {
    result.bTestCall = true;
    return result;
  }
  if (nKind != kKindUser) {
    result.bVoipOutContact = true;
    return result;
  }
  switch (nStatus) {
    case 2:
    case 7:
      result = {kIdsOffline, 1};
      break;
    case 3:
      result = {kIdsOnline, 2};
      break;
    case 8:
      result = {kIdsOnlineSip, 2};
      break;
    case 4:
      result = {kIdsAway, 4};
      break;
    case 5:
      result = {kIdsNotAvailable, 5};
      break;
    case 6:
      result = {kIdsBusy, 6};
      break;
    default:
      result = {IsApprovalPendingStatus(nStatus) ? kIdsUnknown : kIdsNotInContactList, 7};
      break;
  }
  return result;
}

bool IsBirthDateShown(const TCalendarDate& birth) {
  return !(birth.nYear == 1900 && birth.nMonth == 1 && birth.nDay == 1);
}

int AgeInYears(const TCalendarDate& birth, const TCalendarDate& today) {
  int nAge = today.nYear - birth.nYear;
  // A birthday still to come this year takes one off: born 1990-05-20, the age on 2010-05-19 is 20
  // - 1 = 19, a day later 20.
  if (today.nMonth < birth.nMonth || (today.nMonth == birth.nMonth && today.nDay < birth.nDay)) --nAge;
  return nAge;
}

CString ProfileLocation(const CString& strCity, const CString& strState, int32_t nCountry) {
  CString strLocation;
  auto append = [&strLocation](const CString& strPart) {
    // An absent part adds no separator either: city "Oslo", no state and country 0 give just
    // "Oslo".
    if (strPart.IsEmpty()) return;
    if (!strLocation.IsEmpty()) strLocation += ", ";
    strLocation += strPart;
  };
  append(strCity);
  append(strState);
  if (nCountry != 0 && nCountry != 65535) append(CountryNameFromCode(nCountry, "Unknown"));
  return strLocation;
}
