// The resource ids of the program's start-up texts and of the status line
// the main window shows about the connection.
#pragma once

// The kernel could not start (the caption "Critical error %d,%d" names the
// kind and code).
#define IDS_CRITICAL_ERROR 291

#define IDS_STATUS_NOT_CONNECTED 2001
#define IDS_STATUS_CONNECTING 2002
#define IDS_STATUS_LOGGED_ON 2003
#define IDS_STATUS_LOGGING_OFF 2004
#define IDS_STATUS_LOGON_REFUSED 2005
#define IDS_STATUS_LOGGED_ON_ELSEWHERE 2006
