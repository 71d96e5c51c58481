// What a P2P session and a file transfer use of the connection kernel: its
// lock, its P2P interface, the logged-on user, the contact names, the
// release of a channel id, the sessions by id and the kernel's timer queue
// (kind 10: a session's timers by session id and timer number; kind 17: a
// transfer's accept timer). The kernel (and tests) implement it and hand
// expired timers back: CP2PSession::OnTimer, CFileTransfer::OnAcceptTimeout.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "p2p/p2p_lock.h"

class CP2PInterface;
class CP2PSession;
class CFileTransfer;

class IP2PSessionHost {
 public:
  virtual IP2PLock* SessionLock() = 0;
  virtual CP2PInterface& P2P() = 0;
  virtual CString LoggedOnUserName() = 0;
  virtual CString OwnDisplayName() = 0;
  virtual uint32_t ServerSessionId() = 0;
  // The contact's display name, or the user name when it has none.
  virtual CString ContactDisplayName(const CString& strUserName) = 0;
  // The display text of the call (or call group) with the id; empty when none.
  virtual CString CallDisplayName(int32_t nId) = 0;
  // The session on the channel id, or none.
  virtual CP2PSession* FindSession(int32_t nId) = 0;
  // Frees the channel id in the P2P interface and tells the main window.
  virtual void ReleaseCallId(int32_t nId) = 0;

  virtual void SetSessionTimer(int32_t nId, uint32_t nTimer, uint32_t nDelayMs) = 0;
  virtual void KillSessionTimer(int32_t nId, uint32_t nTimer) = 0;
  virtual void SetTransferTimer(CFileTransfer* pTransfer, uint32_t nDelayMs) = 0;
  virtual void KillTransferTimer(CFileTransfer* pTransfer) = 0;

  // One line of the application log.
  virtual void LogLine(const char* pszText) = 0;
  // The first IPv4 address of the adapters that is not 0.0.0.0, network order.
  virtual bool GetAdapterIpAddress(uint32_t& nAddress) = 0;
  // The program's product version; false when the resource has none.
  virtual bool GetProductVersion(int& nMajor, int& nMinor, int& nBuild) = 0;

 protected:
  ~IP2PSessionHost() = default;
};
