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

// The translation editor: its window, menu, controls and texts.
#define IDD_TRANSLATE 747
#define IDR_TRANSLATE_MENU 747
#define IDC_TRANSLATE_LANGUAGES 1501
#define IDC_TRANSLATE_NAME 1502
#define IDC_TRANSLATE_REVISION 1503
#define IDC_TRANSLATE_LIST 1504
#define IDC_TRANSLATE_ORIGINAL 1505
#define IDC_TRANSLATE_TEXT 1506
#define IDC_TRANSLATE_HINTS 1507
#define ID_TRANSLATE_SAVE 32833
#define ID_TRANSLATE_SAVE_AS 32834
#define ID_TRANSLATE_OPEN 32835
#define ID_TRANSLATE_ACTIVATE 32836
#define ID_TRANSLATE_EXPORT_CSV 33188
#define ID_TRANSLATE_IMPORT_CSV 33189
#define IDS_TRANSLATE_ORIGINAL_COLUMN 278
#define IDS_TRANSLATE_TRANSLATED_COLUMN 279
#define IDS_TRANSLATE_NEW_LANGUAGE 410
