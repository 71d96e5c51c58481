// The connection page's facts from the program's kernel. Only the opener
// of the options sheet includes it, so the options need not link the
// kernel.
#pragma once

#include "kernel/kernel.h"
#include "options/connection_status.h"

class CKernelConnectionStatus : public IConnectionStatusSource {
 public:
  explicit CKernelConnectionStatus(CKernel& kernel) : m_kernel(kernel) {}

  void Observe(bool bAdd, HWND hWnd, UINT nMessage) override { m_kernel.RegisterObserver(bAdd, hWnd, nMessage); }
  TConnectionInfo GetConnectionInfo() override {
    TConnectionInfo info;
    info.bLoggedOn = m_kernel.IsLoggedOn();
    m_kernel.GetConnectionInfo(info.nTransport, info.strPublicAddress, info.bViaProxy, info.strProxyAddress,
                               info.nNatType);
    return info;
  }

 private:
  CKernel& m_kernel;
};
