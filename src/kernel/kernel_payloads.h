// What travels in the lparam of each kernel message code, and its release:
// the main window deletes every heap payload it receives.
#pragma once

#include <cstdint>

enum class EKernelPayload {
  eNone,           // nothing, or a plain value
  eMessage,        // CVoipSignalingMessageV2*, or 0
  eText,           // CString*
  eCell,           // int32_t*
  ePresence,       // TPresenceChange*
  eContactChange,  // TContactChange*
  eContact,        // CContact*
  eGroup,          // CContactGroup*
};

EKernelPayload KernelPayloadOf(int32_t nCode);
// Deletes the heap object of the code's payload; nothing for plain values.
void DeleteKernelPayload(int32_t nCode, intptr_t lParam);
