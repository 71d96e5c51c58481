// Names of Windows error codes, for log lines and messages.
#pragma once

#include <cstdint>

// Stands for the calling thread's last system error.
constexpr uint32_t kLastError = 0xFFFFFFFF;

// The symbolic name of a Windows error code ("ERROR_FILE_NOT_FOUND" for 2),
// "Unspecified error" for a code without a name here; never null or empty.
// kLastError (-1) names the calling thread's last system error.
const char* GetWindowsErrorName(uint32_t nCode);
