// The string-table texts that the kernel and the contact model show or
// send to the windows, by their string-table id.
//
// The program's string table belongs to the application shell; until it
// installs its loader, the English texts below answer. KernelString returns
// an empty text for an id without a text, as the string loader does.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

namespace Zel::Kernel {

enum EKernelStringId : uint32_t {
  eStrHome = 202,
  eStrMobile = 203,
  eStrOffice = 204,
  eStrVoip = 205,
  eStrFax = 206,
  eStrPhone = 207,
  eStrCheckConnection = 393,   // the reason of a server time-out while connecting
  eStrNoServerAddress = 466,   // the reason of a failed server lookup
  eStrContactNotModified = 643,
  eStrContactNameInvalid = 644,
  eStrContactNameExists = 645,
  eStrGroupNameInvalid = 666,
  eStrGroupNotModified = 667,
  eStrGroupTooDeep = 674,
  eStrGroupNotEmpty = 676,
};

// Looks a text up by id; empty when the table has none.
typedef CString (*TStringLoader)(uint32_t nId);

// The text of the id: the installed loader's, or the built-in English text.
CString KernelString(uint32_t nId);
// The text formatted with printf-style arguments.
CString FormatKernelString(uint32_t nId, ...);
// Installs the program's string loader (null restores the built-in texts).
void SetKernelStringLoader(TStringLoader pfnLoader);

}  // namespace Zel::Kernel
