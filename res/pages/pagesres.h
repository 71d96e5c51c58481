// Resource ids of the main window's pages.
#pragma once

#define IDD_NUMPAD_PAGE 163

#define IDC_NUMPAD_0 1003
#define IDC_NUMPAD_1 1004
#define IDC_NUMPAD_2 1005
#define IDC_NUMPAD_3 1006
#define IDC_NUMPAD_4 1007
#define IDC_NUMPAD_5 1008
#define IDC_NUMPAD_6 1009
#define IDC_NUMPAD_7 1010
#define IDC_NUMPAD_8 1011
#define IDC_NUMPAD_9 1012
#define IDC_NUMPAD_ASTERISK 1013
#define IDC_NUMPAD_HASH 1014
#define IDC_NUMPAD_INFO 1382

#define IDS_NUMPAD_KEY_0 214
#define IDS_NUMPAD_KEY_1 257
