// The answers that the server addresses straight to a window of this
// client (WindowMsgV1). The kernel remembers each (window, message, tag)
// it sends out; an answer is delivered only when it names one of them that
// has not expired, and only once. Delivery is synchronous for the window
// (SendMessage) and therefore happens on a thread of the relay's own, never
// under the kernel lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "os/os.h"
#include "kernel/deferred_calls.h"
#include "kernel/kernel_services.h"
#include "signalling/message.h"

class CWindowMessageRelay {
 public:
  explicit CWindowMessageRelay(IKernelWindows& windows) : m_windows(windows) {}
  ~CWindowMessageRelay() { Stop(); }
  CWindowMessageRelay(const CWindowMessageRelay&) = delete;
  CWindowMessageRelay& operator=(const CWindowMessageRelay&) = delete;

  bool Start();
  // Ends the thread; answers not yet delivered are dropped.
  void Stop();

  // Remembers an element this client sent, until nNowMs + nLifetimeMs.
  void Remember(uint32_t nWindow, uint32_t nMessage, const CString& strTag, uint64_t nNowMs, uint32_t nLifetimeMs);
  // Queues the answer when its element names a remembered, unexpired entry
  // of a window of this process (the entry is used up); false otherwise.
  bool Accept(const CVoipSignalingMessageV2& answer, uint64_t nNowMs);
  // Waits until every accepted answer has been delivered (tests).
  bool WaitUntilIdle(uint32_t nTimeoutMs);

  // The window handle a 32-bit element value stands for: handles of the
  // system are 32-bit values, sign-extended in 64-bit processes.
  static TWindowHandle WindowFromElement(uint32_t nWindow);

 private:
  struct TSent {
    uint32_t nWindow;
    uint32_t nMessage;
    CString strTag;
    uint64_t nExpiresMs;
  };

  IKernelWindows& m_windows;
  CCriticalSection m_lock;  // guards the list and the count
  std::vector<TSent> m_sent;
  int m_nUndelivered = 0;
  Zel::Os::CEvent m_idle{true, true};  // set while nothing waits or is delivered
  CDeferredCalls m_delivery;
};
