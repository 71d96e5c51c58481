// CKernelSessionHost: what the P2P sessions and their file transfers use of
// the running kernel: its lock, the P2P interface of its transport, the
// logged-on user and the contact names, the release of channel ids, and
// the kernel's timer queue (kind 10 for sessions, 17 for transfers).
// Outbound sessions start here; inbound ones come through the kernel's
// factory (CSystemKernelFactory::CreateSession), both on this host.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <memory>
#include <set>

#include "kernel/kernel.h"
#include "kernel/system_transport.h"
#include "p2p/p2p_session.h"
#include "p2p/p2p_session_host.h"

class CKernelSessionHost final : public IP2PSessionHost, private IKernelTransferTimers {
 public:
  // None when the kernel's transport is not the system's P2P interface.
  // The kernel goes before its host: sessions still on channels use it.
  static std::unique_ptr<CKernelSessionHost> Create(CKernel& kernel, IKernelHost& host);
  ~CKernelSessionHost() = default;
  CKernelSessionHost(const CKernelSessionHost&) = delete;
  CKernelSessionHost& operator=(const CKernelSessionHost&) = delete;

  // A session whose notices go to the window as the message; not started.
  CP2PSession* NewSession(HWND hOwner, UINT nMessage) { return new CP2PSession(this, hOwner, nMessage); }
  // Starts a session of the type with the user; its id, false when it could
  // not start (nothing is left behind then).
  bool StartOutbound(uint32_t nSessionType, const CString& strPeer, HWND hOwner, UINT nMessage, int32_t& nId);

  // IP2PSessionHost.
  IP2PLock* SessionLock() override { return &m_lock; }
  CP2PInterface& P2P() override { return m_p2p; }
  CString LoggedOnUserName() override { return m_kernel.GetUserName(); }
  CString OwnDisplayName() override;
  uint32_t ServerSessionId() override { return m_kernel.GetServerSessionId(); }
  CString ContactDisplayName(const CString& strUserName) override;
  CString CallDisplayName(int32_t nId) override { return m_kernel.GetCallDisplayName(nId); }
  CP2PSession* FindSession(int32_t nId) override;
  void ReleaseCallId(int32_t nId) override { m_kernel.ReleaseCallId(nId); }
  void SetSessionTimer(int32_t nId, uint32_t nTimer, uint32_t nDelayMs) override;
  void KillSessionTimer(int32_t nId, uint32_t nTimer) override;
  void SetTransferTimer(CFileTransfer* pTransfer, uint32_t nDelayMs) override;
  void KillTransferTimer(CFileTransfer* pTransfer) override;
  void LogLine(const char* pszText) override { m_host.LogLine(pszText); }
  bool GetAdapterIpAddress(uint32_t& nAddress) override { return m_host.GetAdapterIpAddress(nAddress); }
  bool GetProductVersion(int& nMajor, int& nMinor, int& nBuild) override;

 private:
  CKernelSessionHost(CKernel& kernel, IKernelHost& host, CP2PInterface& p2p);
  void OnTransferTimer(uint32_t nLow, uint32_t nHigh) override;

  CKernel& m_kernel;
  IKernelHost& m_host;
  CP2PInterface& m_p2p;
  CKernelLockAdapter m_lock;
  // Transfers with an accept timer set: an expired key whose transfer is
  // gone is dropped.
  std::set<CFileTransfer*> m_transfersWithTimers;
};
