// Calendar conversions that any thread may call: a count of seconds since
// 1970 into the local or UTC broken-down time. On failure the caller's
// structure is left as it was.
#pragma once

#include <cstdint>
#include <ctime>

bool SafeLocalTime(int64_t nSeconds, tm& out);
bool SafeGmTime(int64_t nSeconds, tm& out);
