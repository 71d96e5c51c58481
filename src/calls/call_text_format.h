// Texts that calls and click-to-calls show alike: the duration, the start
// date relative to today, and a connection fee with a per-minute price.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "records/calendar_clock.h"
#include "calls/call_services.h"
#include "signalling/message.h"

namespace Zel::Calls {

// "%02u:%02u:%02u" of hours, minutes and seconds.
CString FormatCallDuration(uint32_t nSeconds);

// The start time in local time: with bTimeOnly "%H:%M:%S"; otherwise a day
// word, ", " and "%d-%m-%Y %H:%M:%S", the day word being "Today" or
// "Yesterday" within the current month, else the weekday's name.
CString FormatCallDate(ICallTexts& texts, ICalendarClock& clock, int64_t nStartTime, bool bTimeOnly);

// A fee and a per-minute price as the charge texts show them: the price as
// "%s / Minute", a fee alone as "%s per call" (or, with bFeeLabelFirst,
// "connection fee: %s"), both as "<price> (connection fee: <fee>)"; empty
// when both are 0.
CString FormatFeeAndPrice(ICallTexts& texts, int64_t nFee, int64_t nPrice, bool bFeeLabelFirst);

// The local calendar time of the seconds as a message's date-time; false,
// the value untouched, when the time has none.
bool ToMessageDateTime(ICalendarClock& clock, int64_t nSeconds, CVoipSignalingMessageV2::TDateTime& dateTime);

}  // namespace Zel::Calls
