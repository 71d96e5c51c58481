/*
 * Checks a kernel notification, ties its payload to the scope of the call and passes it to the
 * connection view or, for the remaining codes, to the content handler.
 */
#include "mainwnd/kernel_notifications.h"

#include "kernel/kernel_types.h"
#include "mainwnd/ports/taken_payload.h"

namespace {

// Valid only for codes whose payload is a signalling message; the pointer is borrowed and ends
// with the notification.
const CVoipSignalingMessageV2* Message(intptr_t lParam) {
  return reinterpret_cast<const CVoipSignalingMessageV2*>(lParam);
}

}  // namespace

void CKernelNotifications::OnKernelEvent(uintptr_t nCode, intptr_t lParam) {
  // Compared at full width before narrowing: in a 64-bit build 0x100000005 would otherwise be cut
  // to 5 and pass as a known code.
  const int32_t nKernelCode = nCode > uintptr_t(kLastKernelCode) ? -1 : int32_t(nCode);
  // Must stand before the return below, so that ignored notifications free their payload too.
  CCodedPayload release(nKernelCode, lParam, m_pfnDelete);
  if (nKernelCode < 0 || !m_target.IsKernelInitialised() || !m_target.IsWindowAlive()) return;
  switch (nKernelCode) {
    case eNotifyConnecting:
      m_connection.OnConnecting();
      break;
    case eNotifyLoggedOn:
      m_connection.OnLoggedOn(Message(lParam));
      break;
    case eNotifyLoggingOn:
      m_connection.OnLoggingOn();
      break;
    case eNotifyDisconnected:
      // Here lParam is a plain number, not a pointer.
      m_connection.OnDisconnected(uint32_t(lParam));
      break;
    case eNotifyLoggingOff:
      m_connection.OnLoggingOff();
      break;
    case eNotifyLoggedOnElsewhere:
      m_connection.OnLoggedOnElsewhere();
      break;
    case eNotifyLogonFailed:
      m_connection.OnLogonRefused(Message(lParam));
      break;
    case eNotifyNatWorking:
      m_connection.OnNatWorking();
      break;
    case eNotifyReconnectDelay:
      m_connection.OnReconnectScheduled(uint32_t(lParam));
      break;
    case eNotifyBeforeLoggingOn:
      m_connection.OnBeforeLoggingOn();
      break;
    default:
      m_content.OnKernelContent(nKernelCode, lParam);
      break;
  }
}
