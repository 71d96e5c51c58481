// TMostUsedEntry: one destination of the most-used list, as a new entry
// starts: no destination, type 0, both uses now and never counted.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "os/os.h"

struct TMostUsedEntry {
  CString destination;
  int32_t nDestinationType = 0;
  int64_t nLastUse = 0;  // seconds since 1970-01-01 UTC
  int32_t nUseCount = 0;
  int64_t nLastSmsUse = 0;
  int32_t nSmsUseCount = 0;

  TMostUsedEntry() : nLastUse(Zel::Os::SystemTimeSeconds()), nLastSmsUse(Zel::Os::SystemTimeSeconds()) {}
};
