// Resource ids of the account's windows: the logon dialog and its pages,
// the password change, the relogon countdown, the credit message, the
// caller-ID window, the caller-ID verification wizard and the getting-
// started wizard. Template and string numbers are the program's own table;
// control ids are per template.
#pragma once

#define PHONARO_ACCOUNT_RESOURCES 1

// The getting-started wizard's banner, shown when the skin has none.
#define IDB_GETTING_STARTED_BANNER 1074
