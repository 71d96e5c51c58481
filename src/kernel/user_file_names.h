// User names become parts of file names (display pictures, the voicemail
// greeting). A user name comes from the server or another user, so it is
// turned into exactly one safe file-name component first: characters that
// could leave the folder or that Windows reserves are written as %XX, and
// so is "%" itself, which keeps two different names apart. An ordinary
// name stays as it is.
#pragma once

#include "afx/afxstr.h"

namespace Zel::Kernel {

// The component for the name; empty for an empty name.
CString SafeFileNamePart(const CString& strName);

}  // namespace Zel::Kernel
