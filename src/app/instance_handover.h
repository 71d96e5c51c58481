// What a start of the program does before it takes any mutex: hand a
// number ("callto"/"call") or an SMS ("sms"/"smsnumber" with "smstext") to
// the instance that already runs. The request goes to string values under
// HKEY_CURRENT_USER\SOFTWARE\<company>\<product> (TempNumber, or
// TempSmsNumber and TempSmsMessage); then the registered message
// "phonaro protocol" is broadcast without waiting, and the start ends.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// The registered messages of a start: "phonaro protocol" (a request waits
// in the registry) and product name + "SecondApplicationStart" (a plain
// second start; the running instance comes to the front).
UINT GetProtocolMessage();
UINT GetSecondStartMessage();

// The key below HKEY_CURRENT_USER that carries the request.
CString GetHandOverKeyPath();

// Hands the request of the arguments over; true when it did, and the
// start must then end. A number or text of an SMS without the other is no
// request.
bool HandOverToRunningInstance(LPCTSTR pszArguments);
