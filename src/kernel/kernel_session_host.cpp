/*
 * Ties P2P sessions and their file transfers to the running kernel. A session made here holds a
 * pointer back to this object, is started, and is then handed over to its channel, while its
 * requests for names, lookups and timers are passed on to the kernel. Timers go into the kernel's
 * queue under a session id or under a transfer's address cut into two 32-bit halves. When a
 * transfer timer expires, the halves are joined again and checked against a set of live transfers
 * before the pointer is used.
 */
#include "kernel/kernel_session_host.h"

#include "p2p/file_transfer.h"

std::unique_ptr<CKernelSessionHost> CKernelSessionHost::Create(CKernel& kernel, IKernelHost& host) {
  auto* pTransport = dynamic_cast<CSystemTransport*>(&kernel.GetTransport());
  if (pTransport == nullptr) return nullptr;
  return std::unique_ptr<CKernelSessionHost>(new CKernelSessionHost(kernel, host, pTransport->P2P()));
}

// The constructor also registers this object with the kernel as the receiver of expired transfer
// timers, under the kernel's lock.
CKernelSessionHost::CKernelSessionHost(CKernel& kernel, IKernelHost& host, CP2PInterface& p2p)
    : m_kernel(kernel), m_host(host), m_p2p(p2p) {
  m_lock.SetLock(kernel.GetLock());
  CSingleLock lock(kernel.GetLock(), TRUE);
  kernel.SetTransferTimers(this);
}

bool CKernelSessionHost::StartOutbound(uint32_t nSessionType, const CString& strPeer, HWND hOwner, UINT nMessage,
                                       int32_t& nId) {
  nId = -1;
  std::unique_ptr<CP2PSession> pSession(NewSession(hOwner, nMessage));
  int32_t nStarted = -1;
  // On failure the unique_ptr still owns the session and deletes it, and nId stays -1.
  if (!pSession->StartOutbound(nSessionType, strPeer, ContactDisplayName(strPeer), nStarted, 0)) return false;
  // From here on the session lives on its channel and deletes itself.
  pSession.release();
  nId = nStarted;
  return true;
}

CString CKernelSessionHost::OwnDisplayName() {
  const CString strName = m_kernel.GetOwnDisplayName();
  return strName.IsEmpty() ? m_kernel.GetUserName() : strName;
}

CString CKernelSessionHost::ContactDisplayName(const CString& strUserName) {
  int32_t nKind = 0;
  CString strName;
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  // Falls back to the user name when there is no entry or its display name is empty, so the result
  // can be shown as it is.
  if (!m_kernel.GetContactStore().GetDisplayName(strUserName, nKind, strName) || strName.IsEmpty()) return strUserName;
  return strName;
}

CP2PSession* CKernelSessionHost::FindSession(int32_t nId) {
  // Every session object on a channel is a CP2PSession made on this host.
  return static_cast<CP2PSession*>(m_kernel.FindSession(nId));
}

void CKernelSessionHost::SetSessionTimer(int32_t nId, uint32_t nTimer, uint32_t nDelayMs) {
  m_kernel.GetTimerQueue().SetTimer(tmrSession, uint32_t(nId), nTimer, 0, nDelayMs, false);
}

void CKernelSessionHost::KillSessionTimer(int32_t nId, uint32_t nTimer) {
  m_kernel.GetTimerQueue().KillTimer(tmrSession, uint32_t(nId), nTimer, 0);
}

void CKernelSessionHost::SetTransferTimer(CFileTransfer* pTransfer, uint32_t nDelayMs) {
  // The address becomes two timer ids: 0x0000012345678900 gives low 0x45678900 and high
  // 0x00000123. OnTransferTimer puts them together in the same order.
  const uint64_t nKey = reinterpret_cast<uintptr_t>(pTransfer);
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  m_transfersWithTimers.insert(pTransfer);
  m_kernel.GetTimerQueue().SetTimer(tmrFileTransfer, uint32_t(nKey), uint32_t(nKey >> 32), 0, nDelayMs, false);
}

void CKernelSessionHost::KillTransferTimer(CFileTransfer* pTransfer) {
  const uint64_t nKey = reinterpret_cast<uintptr_t>(pTransfer);
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  // Once erased, an expiry already on its way finds nothing in the set and is ignored.
  m_transfersWithTimers.erase(pTransfer);
  m_kernel.GetTimerQueue().KillTimer(tmrFileTransfer, uint32_t(nKey), uint32_t(nKey >> 32), 0);
}

void CKernelSessionHost::OnTransferTimer(uint32_t nLow, uint32_t nHigh) {
  auto* pTransfer = reinterpret_cast<CFileTransfer*>(uintptr_t(uint64_t(nHigh) << 32 | nLow));
  // Erasing first both proves that the transfer still waits and uses up the timer, so the callback
  // may set a new one.
  if (m_transfersWithTimers.erase(pTransfer) != 0) pTransfer->OnAcceptTimeout();
}

bool CKernelSessionHost::GetProductVersion(int& nMajor, int& nMinor, int& nBuild) {
  const TKernelIdentity& identity = m_host.GetIdentity();
  if (!identity.bVersionKnown) return false;
  nMajor = identity.nMajor;
  nMinor = identity.nMinor;
  nBuild = identity.nBuild;
  return true;
}
