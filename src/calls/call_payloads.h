// What travels in the lparam of each code of the call message and of the
// click-to-call message, and its release: the main window frees every heap
// payload it receives (the kernel's table is kernel/kernel_payloads.h).
#pragma once

#include <cstdint>

enum class ECallPayload {
  eId,    // the call's or click-to-call's id
  eText,  // CString*
  eCall,  // CCall*: a finished call that never had an id
};

ECallPayload CallPayloadOf(int32_t nCode);
ECallPayload Click2CallPayloadOf(int32_t nCode);
// Delete the heap object of the code's payload; nothing for an id.
void DeleteCallPayload(int32_t nCode, intptr_t lParam);
void DeleteClick2CallPayload(int32_t nCode, intptr_t lParam);
