// Heap payloads of the kernel's window message as the kernel sends them,
// for tests of their receivers.
#pragma once

#include <cstdint>

namespace Zel::Kernel::Testing {

// A payload of the code's form (KernelPayloadOf), which the receiver frees;
// for the codes without one a plain value (the disconnection's reason) or 0.
intptr_t MakeKernelPayload(int32_t nCode);

}  // namespace Zel::Kernel::Testing
