// The main window's handling of the kernel's notification message: the
// common frame (a notification for a kernel that is not initialised, for a
// window that is gone or with an unknown code only frees its payload) and
// the dispatch of each code to the part that reacts to it. Whatever the
// reaction does, the heap payload is freed once, after it.
#pragma once

#include <cstdint>

#include "mainwnd/connection_view.h"
#include "mainwnd/ports/taken_payload.h"

// Frees the heap object a code's payload carries (the kernel's payload
// table in the program).
using TKernelPayloadDeleter = CCodedPayload::TDeleter;

// The codes that carry content rather than the connection's state:
// contacts, groups, the own status and profile, account information,
// incoming calls, messages and SMS reports. The payload stays the frame's.
class IKernelContentHandler {
 public:
  virtual ~IKernelContentHandler() = default;
  virtual void OnKernelContent(int32_t nCode, intptr_t lParam) = 0;
};

class IKernelNotificationTarget {
 public:
  virtual ~IKernelNotificationTarget() = default;
  virtual bool IsKernelInitialised() = 0;
  virtual bool IsWindowAlive() = 0;
};

constexpr int32_t kLastKernelCode = 29;

class CKernelNotifications {
 public:
  CKernelNotifications(IKernelNotificationTarget& target, CConnectionView& connection, IKernelContentHandler& content,
                       TKernelPayloadDeleter pfnDelete)
      : m_target(target), m_connection(connection), m_content(content), m_pfnDelete(pfnDelete) {}

  // The message's wParam and lParam; the window procedure returns 0.
  void OnKernelEvent(uintptr_t nCode, intptr_t lParam);

 private:
  IKernelNotificationTarget& m_target;
  CConnectionView& m_connection;
  IKernelContentHandler& m_content;
  TKernelPayloadDeleter m_pfnDelete;
};
