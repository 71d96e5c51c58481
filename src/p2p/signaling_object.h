// CSignalingObject: the leading part of every object that lives on a
// channel of the P2P interface, a call (kind 1), a P2P session (kind 2) or a
// click-to-call (kind 3). Whoever finds the object on a channel reads its
// kind first; the channel's index is the object's id.
#pragma once

#include <cstdint>

class CSignalingObject {
 public:
  enum EKind : int32_t { eKindCall = 1, eKindSession = 2, eKindClick2Call = 3 };

  explicit CSignalingObject(int32_t nKind) : m_nKind(nKind) {}
  virtual ~CSignalingObject() = default;
  CSignalingObject(const CSignalingObject&) = delete;
  CSignalingObject& operator=(const CSignalingObject&) = delete;

  int32_t m_nKind;
  bool m_bOutbound = false;  // sessions: this side started it
  int32_t m_nId = -1;        // the channel held in the P2P interface
  int32_t m_nRemoteId = -1;  // the id the peer uses for the same session or call
};
