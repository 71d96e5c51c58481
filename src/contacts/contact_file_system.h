// The Windows side of the contact file worker: its services over the
// system (the result message, the failure texts, the pause, the files) and
// the registration of the own contact list's file type.
#pragma once

#include "contacts/contact_file_worker.h"

// The worker's services over the system and the given kernel; the own user
// name and contact come from the caller.
TContactFileServices MakeSystemContactFileServices(IContactFileKernel& kernel,
                                                   std::function<CString()> fnOwnUserName,
                                                   std::function<CContact()> fnOwnContact);

// Registers ".pnc" as "pncfile" with the content type "text/x-voip" under
// HKEY_CLASSES_ROOT, unless ".pnc" has a type already; the icon is that of
// vCard files. Failures (no rights) are ignored.
void RegisterContactFileType();
