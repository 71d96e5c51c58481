// The texts of the main window's update notice and update check.
#pragma once

#define IDS_NO_UPDATES 182
#define IDS_VERSION_SERVER_ERROR 269
#define IDS_UPDATE_BLOCKED_BY_CALLS 292
#define IDS_UPDATE_AFTER_CALLS 293
#define IDS_CHECKING_FOR_UPDATES 773
#define IDS_UPDATE_NOTICE_TITLE 787
#define IDS_UPDATE_NOTICE_TEXT 788
