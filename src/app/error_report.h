// Error reports: a subject and a text posted over HTTP to the operator's
// common web site ("MailTextV2.aspx"), with the facts of the client in the
// query and, when asked, the last log and trace lines after the text.
// Nothing waits for the outcome or shows it.
#pragma once

#include "afx/afxstr.h"
#include "app/report_urls.h"
#include "base/zelbase.h"

// Composes the text from the format and sends the report, on a worker
// thread of its own or on the caller's thread (the crash handler's).
void SendErrorReport(bool bOnThread, bool bWithLogs, LPCTSTR pszAddress, LPCTSTR pszSubject, LPCTSTR pszFormat, ...)
    ZEL_PRINTF(5);

// The report's query with the facts of the client, read now.
TErrorReportQuery GatherErrorReportFacts(LPCTSTR pszAddress, LPCTSTR pszSubject);

// The user name shown in reports (set at logon and registration) and the
// kernel's heartbeat interval, which the reports carry.
void SetReportUserName(LPCTSTR pszName);
void SetReportHeartbeatSource(int (*pfnHeartbeatMs)());
