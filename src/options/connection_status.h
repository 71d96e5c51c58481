// What the connection page tells of the link to the service: where the
// facts come from, and the text made of them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"

struct TConnectionInfo {
  bool bLoggedOn = false;
  int32_t nTransport = 0;  // 0 UDP, 1 TCP
  CString strPublicAddress;
  bool bViaProxy = false;  // TCP only
  CString strProxyAddress;
  uint32_t nNatType = 0;   // the NAT detector's result
};

class IConnectionStatusSource {
 public:
  virtual ~IConnectionStatusSource() = default;
  // The window is sent the message on every change of the link's state
  // from now on (bAdd), or no longer.
  virtual void Observe(bool bAdd, HWND hWnd, UINT nMessage) = 0;
  virtual TConnectionInfo GetConnectionInfo() = 0;
};

// "UDP", "TCP", else "UNKNOWN".
const char* CommunicationMethodName(int32_t nTransport);
// The status shown for the product's service: how it is reached, the
// public address, and for UDP what kind of NAT lies between.
CString ConnectionStatusText(const TConnectionInfo& info, const CString& strProduct);
