// IP2PSessionObject: a P2P session as the object on its channel (kind 2)
// that the connection kernel drives. The kernel finds it on the channel,
// hands it the messages, probe results, transport closes and control
// datagrams of that channel, and forwards the windows' operations to it.
// Platform-free, so that the kernel's core can see it; CP2PSession is the
// one implementation.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "base/versionnumber.h"
#include "p2p/signaling_object.h"
#include "signalling/message.h"

// The oldest client version that takes picture sessions, asked of the peer
// on both sides. Every version of this program takes them, so the limit is
// its first version, 1.00 build 1.
inline CVersionNumber MinimumPicturePeerVersion() { return CVersionNumber(1, 0, 1, -1); }

class IP2PSessionObject : public CSignalingObject {
 public:
  IP2PSessionObject() : CSignalingObject(eKindSession) {}

  // An incoming request: false when it was refused, and the caller deletes
  // the session.
  virtual bool StartInbound(const CVoipSignalingMessageV2& request, int32_t nProbeTimeoutMs) = 0;
  // Peers older than the version are refused.
  virtual void SetMinimumPeerVersion(const CVersionNumber& version) = 0;
  virtual void Accept(uint32_t nDeletionDelayMs) = 0;
  virtual void Reject(int32_t nEndCause, uint32_t nDeletionDelayMs) = 0;
  virtual void Close(int32_t nEndCause) = 0;
  // Completes and sends a message of the session's users; the caller holds
  // the kernel lock.
  virtual bool SendMessage(CVoipSignalingMessageV2& message) = 0;
  // True once connected (states 3 to 5); the state when asked.
  virtual bool IsEstablished(int32_t* pState) const = 0;
  virtual const CString& GetPeerUserName() const = 0;
  virtual const CString& GetDisplayName() const = 0;

  // From the kernel, its lock held.
  virtual void OnMessage(const CVoipSignalingMessageV2& message) = 0;
  virtual void OnNatEvent(int32_t nKind, const Zel::Ng::Signalling::TP2PAddressInfo* pPayload) = 0;
  virtual void OnPeerPacket() = 0;
  virtual void OnTransportClosed(int32_t nReason) = 0;
  // The session's timer of kind 10 expired; the session may delete itself.
  virtual void OnTimer(uint32_t nTimer) = 0;
};
