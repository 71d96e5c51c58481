// Texts the main window derives from what the server and the system tell
// it: a queued message's text for the history, the desktop API's word for
// an SMS's state, the message after an add-contact answer, and the log
// line of a power event.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/texts.h"

// The message's text with each "<BR>" (in any letter case) as CR LF;
// other tags stay.
CString QueuedMessageText(const CString& strText);

// "REQUESTING", "FAILED", "DELIVERED", "SCHEDULED" for SMS states 1, 3, 4
// and 5; null for any other state (no response is sent).
const char* SmsApiResponse(int32_t nState);

// The message box after the server's answer to an add-contact request:
// bTimedOut when no answer came; nResult the answer's result, strName the
// user it names.
CString AddContactResultText(ITexts& texts, bool bTimedOut, uint32_t nResult, const CString& strName);

// "POWEREVENT %s %d(%s)": the event's name, its number and
// "+PBTF_APMRESUMEFROMFAILURE " when the data is 1.
CString PowerEventLogLine(uint32_t nEvent, uintptr_t nData);
