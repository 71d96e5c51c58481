// The resource ids of the skin engine: the built-in skin archive, the skin
// selection dialog and its controls, and the skinned list's extra link.
#pragma once

// The built-in skin: resource type "SKIN", id 871.
#define IDR_BUILTIN_SKIN 871

// The skin selection dialog ("Select skin").
#define IDD_SELECT_SKIN 139
#define IDC_SKIN_PATH 1015
#define IDC_SKIN_BUILTIN 1016
#define IDC_SKIN_FILE 1017
#define IDC_SKIN_FOLDER 1018
#define IDC_SKIN_CHOOSE_FILE 1047
#define IDC_SKIN_CHOOSE_FOLDER 1048
#define IDC_SKIN_BUILTIN_LIST 1095
#define IDC_SKIN_APPLY 3

// The text of a skinned list's extra link.
#define IDS_SKIN_EXTRA_LINK 862
