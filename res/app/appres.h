// Resource ids of the application shell: its dialogs, their controls and
// its string-table entries.
#pragma once

// The hidden owner dialog.
#define IDD_OWNER_DIALOG 798
// The problem report after a crash.
#define IDD_PROBLEM_REPORT 751
#define IDC_PROBLEM_TEXT 1289
#define IDC_PROBLEM_INFO 1020
#define IDC_PROBLEM_RESTART 1048

// The about box and the picture it shares with the splash.
#define IDD_ABOUTBOX 189
#define IDC_ABOUT_CHECKSUM 1419
#define IDB_SPLASH 812

#define IDS_TOO_FEW_COLOURS 195
#define IDS_CRASH_EXPLANATION 296
