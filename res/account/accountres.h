// Resource ids of the account's windows: the logon dialog and its pages,
// the password change, the relogon countdown, the credit message, the
// caller-ID window, the caller-ID verification wizard and the getting-
// started wizard. Template and string numbers are the program's own table;
// control ids are per template.
#pragma once

#define PHONARO_ACCOUNT_RESOURCES 1

// The getting-started wizard's banner, shown when the skin has none.
#define IDB_GETTING_STARTED_BANNER 1074

// The caller-ID verification wizard's pictures.
#define IDB_VERIFY_ARROW_DIM 1083
#define IDB_VERIFY_FREE_TIME 1085
#define IDB_VERIFY_ARROW_BRIGHT 1086
#define IDB_VERIFY_CALL_BACK 1087
#define IDB_VERIFY_CALL_BACK_DONE 1088
#define IDB_VERIFY_CALL_BACK_1 1089
#define IDB_VERIFY_CALL_BACK_2 1090
#define IDB_VERIFY_SMS 1091
#define IDB_VERIFY_CODE_RECEIVED 1092
#define IDB_VERIFY_SMS_DONE 1093
#define IDB_VERIFY_WARNING 1094
#define IDB_VERIFY_CALL_BACK_FAILED 1095
#define IDB_VERIFY_FAILED 1100
#define IDB_VERIFY_HELP 1259
