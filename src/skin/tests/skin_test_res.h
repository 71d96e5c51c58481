// Resource ids of the skin engine's Windows tests: a main window and its
// seven pages with the control ids the program's own templates use, and a
// small dialog for single controls.
#pragma once

#define IDD_TEST_MAIN 3100
#define IDD_TEST_CONTROLS 3101
#define IDD_PAGE_START 723
#define IDD_PAGE_NUMPAD 163
#define IDD_PAGE_DIRECTCALL 853
#define IDD_PAGE_SMS 854
#define IDD_PAGE_HISTORY 165
#define IDD_PAGE_CONTACTS 164
#define IDD_PAGE_ACTIVECALLS 724

// The controls dialog.
#define IDC_CTRL_BUTTON 3201
#define IDC_CTRL_EDIT 3202
#define IDC_CTRL_STATIC 3203
#define IDC_CTRL_STATICV2 3204
#define IDC_CTRL_SLIDER 3205
#define IDC_CTRL_PROGRESS 3206
#define IDC_CTRL_LIST 3207
#define IDC_CTRL_RADIO 3208
#define IDC_CTRL_COMBO 3209
#define IDC_CTRL_COMBOV2 3210
#define IDC_CTRL_DATE 3211
#define IDC_CTRL_LINK 3212
#define IDC_CTRL_BUTTON2 3213
