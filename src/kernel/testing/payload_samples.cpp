/*
 * Makes a default or lightly filled heap object of the type that belongs to a notification code
 * and returns its address as an integer, the way a window message parameter carries it.
 */
#include "kernel/testing/payload_samples.h"

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "kernel/contact_group.h"
#include "kernel/kernel_payloads.h"
#include "kernel/kernel_records.h"
#include "kernel/kernel_types.h"
#include "signalling/message.h"

namespace Zel::Kernel::Testing {

intptr_t MakeKernelPayload(int32_t nCode) {
  // The type created in each case has to be the one the receiver deletes, since deleting through
  // an unrelated type is undefined behaviour.
  switch (KernelPayloadOf(nCode)) {
    case EKernelPayload::eMessage: {
      auto* pMessage = new CVoipSignalingMessageV2;
      pMessage->m_ieHeaderV2.nMessageType = 101;
      return reinterpret_cast<intptr_t>(pMessage);
    }
    case EKernelPayload::eText:
      return reinterpret_cast<intptr_t>(new CString("bob"));
    case EKernelPayload::eCell:
      return reinterpret_cast<intptr_t>(new int32_t(4));
    case EKernelPayload::ePresence:
      return reinterpret_cast<intptr_t>(new TPresenceChange);
    case EKernelPayload::eContactChange:
      return reinterpret_cast<intptr_t>(new TContactChange);
    case EKernelPayload::eContact:
      return reinterpret_cast<intptr_t>(new CContact);
    case EKernelPayload::eGroup:
      return reinterpret_cast<intptr_t>(new CContactGroup);
    case EKernelPayload::eNone:
      break;
  }
  // Codes without a heap payload end here, and the value must not be treated as a pointer.
  return nCode == eNotifyDisconnected ? 466 : 0;
}

}  // namespace Zel::Kernel::Testing
