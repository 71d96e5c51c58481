/*
 * Turns second counts, start times and charges into display strings, and a time into a message's
 * date-time fields. The functions hold no state: words and money amounts come from the ICallTexts
 * argument, local time from the ICalendarClock argument. A time the clock cannot convert gives an
 * empty text or false, and a zero fee or price counts as absent.
 */
#include "calls/call_text_format.h"

#include <cstdio>

#include "calls/call_strings.h"

namespace Zel::Calls {

CString FormatCallDuration(uint32_t nSeconds) {
  CString strText;
  // Hours are not wrapped at 24: 3725 gives 01:02:05 and 360000 gives 100:00:00.
  strText.Format("%02u:%02u:%02u", nSeconds / 3600, (nSeconds / 60) % 60, nSeconds % 60);
  return strText;
}

CString FormatCallDate(ICallTexts& texts, ICalendarClock& clock, int64_t nStartTime, bool bTimeOnly) {
  tm start = {};
  if (!clock.ToLocalTime(nStartTime, start)) return CString();
  CString strText;
  if (bTimeOnly) {
    strText.Format("%02d:%02d:%02d", start.tm_hour, start.tm_min, start.tm_sec);
    return strText;
  }
  tm now = {};
  const bool bNow = clock.ToLocalTime(clock.NowSeconds(), now);
  // tm_wday counts from Sunday as 0, so the weekday ids must stay consecutive: Wednesday, 3, loads
  // 285.
  CString strDay = texts.LoadString(kStrSunday + uint32_t(start.tm_wday));
  // Without a current local time the weekday's name stays.
  if (bNow && now.tm_year == start.tm_year && now.tm_mon == start.tm_mon) {
    if (start.tm_mday == now.tm_mday)
      strDay = texts.LoadString(kStrToday);
    else if (start.tm_mday == now.tm_mday - 1)
      strDay = texts.LoadString(kStrYesterday);
  }
  // tm_mon counts from 0 and tm_year from 1900, so 4 and 124 print as 05 and 2024.
  strText.Format("%s, %02d-%02d-%04d %02d:%02d:%02d", strDay.GetString(), start.tm_mday, start.tm_mon + 1,
                 start.tm_year + 1900, start.tm_hour, start.tm_min, start.tm_sec);
  return strText;
}

CString FormatFeeAndPrice(ICallTexts& texts, int64_t nFee, int64_t nPrice, bool bFeeLabelFirst) {
  CString strFee;
  CString strPrice;
  if (nFee != 0) strFee = texts.FormatMoneyAmount(nFee);
  if (nPrice != 0)
    strPrice.Format("%s / %s", texts.FormatMoneyAmount(nPrice).GetString(), texts.LoadString(kStrMinute).GetString());
  const CString strFeeLabel = texts.LoadString(kStrConnectionFee);
  CString strText;
  if (nFee != 0 && nPrice != 0)
    strText.Format("%s (%s %s)", strPrice.GetString(), strFeeLabel.GetString(), strFee.GetString());
  else if (nPrice != 0)
    strText = strPrice;
  else if (nFee != 0 && bFeeLabelFirst)
    strText.Format("%s %s", strFeeLabel.GetString(), strFee.GetString());
  else if (nFee != 0)
    strText.Format("%s %s", strFee.GetString(), texts.LoadString(kStrPerCall).GetString());
  return strText;
}

bool ToMessageDateTime(ICalendarClock& clock, int64_t nSeconds, CVoipSignalingMessageV2::TDateTime& dateTime) {
  tm local = {};
  if (!clock.ToLocalTime(nSeconds, local)) return false;
  dateTime.date.nYear = uint16_t(local.tm_year + 1900);
  dateTime.date.nMonth = uint16_t(local.tm_mon + 1);
  dateTime.date.nDay = uint16_t(local.tm_mday);
  dateTime.time.nHour = uint16_t(local.tm_hour);
  dateTime.time.nMinute = uint16_t(local.tm_min);
  dateTime.time.nSecond = uint16_t(local.tm_sec);
  return true;
}

}  // namespace Zel::Calls
