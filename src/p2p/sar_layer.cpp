#include "p2p/sar_layer.h"

#include <climits>
#include <cstring>

#include "os/os.h"
#include "base/zelbase.h"
#include "p2p/sar_packet.h"
#include "p2p/sar_receiver.h"

using namespace Zel::Sar;

namespace {

// The connection id as the trace lines print it.
unsigned long long Id(uint64_t nConnection) { return static_cast<unsigned long long>(nConnection); }

// A 64-bit sequence number with its low 16 bits replaced by a MesId.
uint64_t WithMesId(uint64_t nSequence, uint16_t nMesId) { return (nSequence & ~uint64_t(0xFFFF)) | nMesId; }

}  // namespace

CSarLayer::CSarLayer() : m_pTicks(&MultimediaTickSource()), m_pReceiver(new SarReceiver) {
  m_nResetIdCounter = uint16_t(Zel::Os::SystemTimeSeconds());
}

CSarLayer::~CSarLayer() {
  RemoveAll();
  m_pReceiver.reset();
}

void CSarLayer::Init(CZelBase* pLog, void* pUser, SarSendCallback pfnSend, SarCloseCallback pfnClose,
                     SarDeliverCallback pfnDeliver, int32_t nMaxPacket, int32_t nTimeoutMs, int32_t nTries,
                     int32_t nMaxOutstanding, int32_t nHeaderOffset) {
  m_pLog = pLog;
  m_pUser = pUser;
  m_pfnSend = pfnSend;
  m_pfnClose = pfnClose;
  m_pfnDeliver = pfnDeliver;
  m_nHeaderOffset = nHeaderOffset > 0 ? uint32_t(nHeaderOffset) : 0;
  // A packet must hold at least one payload byte behind its header.
  const int64_t nSmallest = int64_t(m_nHeaderOffset) + kHeaderBytes + 1;
  m_nMaxPacket = uint32_t(nMaxPacket < nSmallest ? nSmallest : nMaxPacket);
  m_nTimeoutMs = uint32_t(nTimeoutMs < 200 ? 200 : nTimeoutMs);
  m_nTries = uint32_t(nTries < 1 ? 1 : nTries);
  m_nMaxOutstanding = nMaxOutstanding > 32766 ? 32766 : (nMaxOutstanding < 0 ? 0 : nMaxOutstanding);
  m_bInitialized = true;
  m_pReceiver->Init(pLog, this, pUser, pfnDeliver, m_nHeaderOffset);
}

bool CSarLayer::Tracing() const { return m_pLog != nullptr && m_pLog->IsTraceEnabled(); }

const char* CSarLayer::GetCloseReasonText(int32_t nReason) {
  switch (nReason) {
    case eTooManyRetransmissions: return "TooManyRetransmissions";
    case eMaxOutstandingMessages: return "MaxOutstandingMessages";
    case eNotInitialized: return "NotInitialized";
    case eNormalClose: return "Normal close";
    case eEnforcedClose: return "Enforced close";
    default: return "Unknown";
  }
}

void CSarLayer::SetRole(uint64_t nConnection, ESarRole eRole) {
  m_roles.Insert(nConnection, int32_t(eRole));
  if (!Tracing()) return;
  switch (eRole) {
    case eRoleClientV2:
      m_pLog->Trace("[SAR %llu] My role for this connection is being a client (V2)", Id(nConnection));
      break;
    case eRoleServerV2:
      m_pLog->Trace("[SAR %llu] My role for this connection is being a server V2", Id(nConnection));
      break;
    case eRoleServerCompat:
      m_pLog->Trace("[SAR %llu] My role for this connection is being a server (compatibility mode)",
                    Id(nConnection));
      break;
  }
}

bool CSarLayer::HasRole(uint64_t nConnection, ESarRole* pRole) {
  int32_t nRole = 0;
  if (!m_roles.Find(nConnection, nRole)) return false;
  if (pRole) *pRole = ESarRole(nRole);
  return true;
}

CSarLayer::TTxState CSarLayer::ReadState(uint64_t nConnection) {
  TTxState state;
  if (!m_states.Find(nConnection, state)) state.nResetId = m_nResetIdCounter++;
  return state;
}

bool CSarLayer::Send(uint64_t nConnection, const uint8_t* pMessage, uint32_t nLength, bool bRestart) {
  if (!m_bInitialized) return false;
  int32_t nRole = 0;
  if (!m_roles.Find(nConnection, nRole)) {
    SetRole(nConnection, eRoleClientV2);
    nRole = eRoleClientV2;
  }
  if (nRole != eRoleClientV2 && bRestart) PurgeConnection(nConnection);
  return MessageForTransmission(nConnection, pMessage, nLength, nRole != eRoleServerCompat, false);
}

bool CSarLayer::MessageForTransmission(uint64_t nConnection, const uint8_t* pMessage, uint32_t nLength,
                                       bool bV2, bool bRefuseWhenFull) {
  if (!m_bInitialized) return false;
  if (Tracing()) m_pLog->Trace("[SAR %llu] ::MessageForTransmission()  Size %3u", Id(nConnection), nLength);
  TTxState state = ReadState(nConnection);
  if (state.bClosing) return false;
  // A new message never overtakes the queue: what waits goes first, and the
  // new one queues behind whatever still waits.
  if (!bRefuseWhenFull && state.nPendingMessages > 0) {
    MovePending(nConnection);
    state = ReadState(nConnection);
  }

  if (int64_t(state.nLastSequence - state.nAckedSequence) > m_nMaxOutstanding ||
      (!bRefuseWhenFull && state.nPendingMessages > 0)) {
    if (bRefuseWhenFull) return false;
    if (state.nPendingMessages >= m_limits.nMaxPendingMessages) {
      if (m_pLog)
        m_pLog->Log(SEVERITY_MAJOR, "[SAR %llu] Pending queue full (%u messages): message of %u bytes dropped",
                    Id(nConnection), state.nPendingMessages, nLength);
      return false;
    }
    TPendingMessage pending;
    pending.buffer = m_pool.Alloc(nLength);
    if (nLength > 0) std::memcpy(pending.buffer.pData, pMessage, nLength);
    pending.bV2 = bV2;
    m_pending.Insert(TPendingKey{nConnection, state.nPendingCounter}, pending);
    ++state.nPendingCounter;
    ++state.nPendingMessages;
    StoreState(nConnection, state);
    return true;
  }

  // The whole message is numbered now, however many packets it takes.
  const uint32_t nChunk = m_nMaxPacket - kHeaderBytes - m_nHeaderOffset;
  const bool bSingle = uint64_t(nLength) + m_nHeaderOffset + kHeaderBytes <= m_nMaxPacket;
  const uint32_t nNow = Now();
  uint32_t nOffset = 0;
  do {
    const uint32_t nLeft = nLength - nOffset;
    const uint32_t nPiece = bSingle || nLeft <= nChunk ? nLeft : nChunk;
    const bool bLast = nOffset + nPiece == nLength;
    const uint64_t nSequence = ++state.nLastSequence;
    uint8_t nFlags = bLast ? kFlagCompleteData : kFlagFragment;
    uint16_t nAckId = state.nPiggyAck;
    if (nSequence == 1) {
      nFlags |= kFlagReset;
      state.bAwaitingResetAck = true;
      nAckId = ++state.nResetId;
    }
    if (bV2) nFlags |= kFlagV2;

    TTxPacket packet;
    packet.buffer = m_pool.Alloc(m_nHeaderOffset + kHeaderBytes + nPiece);
    uint8_t* pBytes = packet.buffer.pData;
    std::memset(pBytes, 0, m_nHeaderOffset);
    WriteHeader(pBytes + m_nHeaderOffset, nFlags, uint16_t(nSequence), nAckId);
    if (nPiece > 0) std::memcpy(pBytes + m_nHeaderOffset + kHeaderBytes, pMessage + nOffset, nPiece);
    packet.nTransmissions = 0;
    // Until the Reset is answered only the Reset goes out.
    const bool bSendNow = !state.bAwaitingResetAck || nSequence == 1;
    SetDue(packet, nNow + TimeoutAfter(state, 0));
    if (bSendNow) {
      packet.bSent = true;
      packet.nFirstSentMs = packet.nLastSentMs = nNow;
    }
    m_packets.Insert(TPacketKey{nConnection, int64_t(nSequence)}, packet);
    if (bSendNow) TransportTx(nConnection, pBytes, packet.buffer.nLength);
    nOffset += nPiece;
  } while (nOffset < nLength);
  StoreState(nConnection, state);
  return true;
}

void CSarLayer::TransportTx(uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  if (nLength <= m_nHeaderOffset) return;
  const uint8_t* pHeader = pPacket + m_nHeaderOffset;
  const uint32_t nAfterPrefix = nLength - m_nHeaderOffset;
  uint8_t abPadded[kPaddedLength];
  if ((pHeader[0] & kFlagV2) && nLength < kPaddedLength) {
    std::memset(abPadded, 0, sizeof(abPadded));
    std::memcpy(abPadded, pPacket, nLength);
    pPacket = abPadded;
    nLength = kPaddedLength;
  }
  if (Tracing()) {
    const uint8_t nFlags = pHeader[0];
    const uint16_t nMesId = nAfterPrefix >= 3 ? ReadU16BE(pHeader + 1) : 0;
    const std::string strFlags = FlagsText(nFlags, true);
    if (nFlags & (kFlagDataAck | kFlagGroupAck)) {
      m_pLog->Trace("[SAR %llu] TransportTx() size %3d           AckId=%3hu Flags[%s]", Id(nConnection),
                    int(nLength), nMesId, strFlags.c_str());
    } else {
      const bool bData = (nFlags & (kFlagFragment | kFlagCompleteData)) != 0 && nAfterPrefix >= kHeaderBytes;
      const uint16_t nAckId = bData ? ReadU16BE(pHeader + 3) : 0;
      m_pLog->Trace("[SAR %llu] TransportTx() size %3d MesId=%3hu AckId=%3hu Flags[%s]", Id(nConnection),
                    int(nLength), nMesId, nAckId, strFlags.c_str());
    }
  }
  if (m_pfnSend) m_pfnSend(m_pUser, nConnection, pPacket, nLength);
}

void CSarLayer::OnPacket(uint64_t nConnection, uint32_t nContext, const uint8_t* pPacket, uint32_t nLength) {
  if (!m_bInitialized) return;
  int32_t nRole = 0;
  if (nLength > m_nHeaderOffset && !m_roles.Find(nConnection, nRole))
    SetRole(nConnection, (pPacket[m_nHeaderOffset] & kFlagV2) ? eRoleServerV2 : eRoleServerCompat);
  m_pReceiver->TransportRx(nConnection, nContext, pPacket, nLength);
}

uint32_t CSarLayer::TimeoutAfter(const TTxState& state, uint32_t nExpiries) const {
  if (m_bFixedTimeout) return m_nTimeoutMs;
  uint64_t nTimeout = kInitialTimeoutMs;
  if (state.bRttMeasured) {
    const uint32_t nVariance = 4 * state.nRttVarMs;
    nTimeout = uint64_t(state.nSrttMs) + (nVariance > kTimerIntervalMs ? nVariance : kTimerIntervalMs);
  }
  if (nTimeout < kMinTimeoutMs) nTimeout = kMinTimeoutMs;
  nTimeout <<= nExpiries < 16 ? nExpiries : 16;
  return uint32_t(nTimeout < m_nTimeoutMs ? nTimeout : m_nTimeoutMs);
}

void CSarLayer::SetDue(TTxPacket& packet, uint32_t nDueMs) {
  packet.nDueMs = nDueMs;
  if (!m_bDueKnown || int32_t(nDueMs - m_nEarliestDueMs) < 0) {
    m_nEarliestDueMs = nDueMs;
    m_bDueKnown = true;
  }
}

uint32_t CSarLayer::GetTimeoutMs(uint64_t nConnection) {
  TTxState state;
  m_states.Find(nConnection, state);
  return TimeoutAfter(state, 0);
}

void CSarLayer::MeasureRoundTrip(uint64_t nConnection, TTxState& state, const TTxPacket& packet, uint32_t nNow) {
  // Only a packet sent once tells which transmission was answered.
  if (m_bFixedTimeout || !packet.bSent || packet.bResent) return;
  const int32_t nSample = int32_t(nNow - packet.nLastSentMs);
  if (nSample < 0) return;
  const uint32_t nRtt = uint32_t(nSample);
  if (!state.bRttMeasured) {
    state.nSrttMs = nRtt;
    state.nRttVarMs = nRtt / 2;
    state.bRttMeasured = true;
  } else {
    const uint32_t nDeviation = nRtt > state.nSrttMs ? nRtt - state.nSrttMs : state.nSrttMs - nRtt;
    state.nRttVarMs = (3 * state.nRttVarMs + nDeviation) / 4;
    state.nSrttMs = (7 * state.nSrttMs + nRtt) / 8;
  }
  StoreState(nConnection, state);
}

void CSarLayer::Retransmit(const TPacketKey& key, TTxPacket& packet, const TTxState& state, uint32_t nNow) {
  // The fixed timing comes back 100 ms early, so that with a tick of a
  // second a packet goes out again once every time-out.
  SetDue(packet, nNow + (m_bFixedTimeout ? m_nTimeoutMs - 100 : TimeoutAfter(state, packet.nTransmissions)));
  if (packet.bSent) {
    packet.bResent = true;
  } else {
    packet.bSent = true;
    packet.nFirstSentMs = nNow;
  }
  packet.nLastSentMs = nNow;
  // Sent again, it is overtaken again like any other: the mark may have
  // come from a stale acknowledgement.
  packet.bHeldByPeer = false;
  if (!state.bAwaitingResetAck) WriteU16BE(packet.buffer.pData + m_nHeaderOffset + 3, state.nPiggyAck);
  m_packets.Update(key, packet);
  TransportTx(key.m_A, packet.buffer.pData, packet.buffer.nLength);
}

void CSarLayer::FastRetransmit(uint64_t nConnection, const TTxState& state, int64_t nAcked, uint32_t nAckedSentMs) {
  if (m_bFixedTimeout) return;
  const uint32_t nNow = Now();
  TPacketKey key{nConnection, INT64_MIN};
  TTxPacket packet;
  for (bool bFound = m_packets.FindFromKey(key, packet) != 0; bFound && key.m_A == nConnection && key.m_B < nAcked;
       bFound = m_packets.FindNextKey(key, packet) != 0) {
    if (packet.bSent && !packet.bHeldByPeer && int32_t(nAckedSentMs - packet.nLastSentMs) >= 0)
      Retransmit(key, packet, state, nNow);
  }
}

void CSarLayer::MarkHeldByPeer(uint64_t nConnection, int64_t nSequence) {
  if (m_bFixedTimeout) return;
  const TPacketKey key{nConnection, nSequence};
  TTxPacket packet;
  if (!m_packets.Find(key, packet) || packet.bHeldByPeer) return;
  packet.bHeldByPeer = true;
  m_packets.Update(key, packet);
}

void CSarLayer::OnTimer() {
  if (!m_bInitialized) return;
  const uint32_t nNow = Now();
  // Due times compare by signed difference, across the clock's wrap.
  if (!m_bDueKnown || int32_t(nNow - m_nEarliestDueMs) <= 0) return;
  m_bDueKnown = false;  // found again below, from what stays outstanding
  // The connection goes down no sooner than the fixed timing would take it
  // down: one packet outstanding for tries time-outs.
  const uint64_t nDownAfterMs = uint64_t(m_nTries) * m_nTimeoutMs;
  TPacketKey key{0, INT64_MIN};
  TTxPacket packet;
  for (bool bFound = m_packets.FindFromKey(key, packet) != 0; bFound;
       bFound = m_packets.FindNextKey(key, packet) != 0) {
    TTxState state;
    m_states.Find(key.m_A, state);
    if (state.bAwaitingResetAck && key.m_B != 1) continue;
    if (int32_t(nNow - packet.nDueMs) <= 0) {
      SetDue(packet, packet.nDueMs);
      continue;
    }
    ++packet.nTransmissions;
    const bool bDown = m_bFixedTimeout ? packet.nTransmissions >= m_nTries
                                       : packet.nTransmissions >= m_nTries &&
                                             uint32_t(nNow - packet.nFirstSentMs) >= nDownAfterMs;
    if (bDown) {
      PurgeConnection(key.m_A);
      ConnectionDown(key.m_A, eTooManyRetransmissions);
      continue;
    }
    Retransmit(key, packet, state, nNow);
  }
}

bool CSarLayer::LowestOutstanding(uint64_t nConnection, int64_t& nSequence) {
  TPacketKey key{nConnection, INT64_MIN};
  TTxPacket packet;
  if (!m_packets.FindFromKey(key, packet) || key.m_A != nConnection) return false;
  nSequence = key.m_B;
  return true;
}

bool CSarLayer::HasOutstanding(uint64_t nConnection) {
  int64_t nSequence = 0;
  return LowestOutstanding(nConnection, nSequence);
}

int CSarLayer::GetPendingCount(uint64_t nConnection) {
  TTxState state;
  return m_states.Find(nConnection, state) ? int(state.nPendingMessages) : 0;
}

int32_t CSarLayer::GetReceiverPagesInUse() { return m_pReceiver->GetPagesInUse(); }

bool CSarLayer::FinishClose(uint64_t nConnection, const TTxState& state) {
  if (!state.bClosing) return false;
  if (!HasOutstanding(nConnection)) {
    PurgeConnection(nConnection);
    ConnectionDown(nConnection, eNormalClose);
  }
  return true;
}

void CSarLayer::OnResetAck(uint64_t nConnection, uint16_t nMesId, uint16_t nAckId) {
  if (!m_bInitialized) return;
  TTxState state;
  if (!m_states.Find(nConnection, state)) return;
  if (!state.bAwaitingResetAck || nMesId != 1 || nAckId != state.nResetId) return;
  state.bAwaitingResetAck = false;
  StoreState(nConnection, state);

  TTxPacket packet;
  TPacketKey key{nConnection, 1};
  const uint32_t nNow = Now();
  const bool bRemoved = m_packets.Find(key, packet) != 0;
  if (bRemoved) {
    MeasureRoundTrip(nConnection, state, packet, nNow);
    m_pool.Free(packet.buffer);
    m_packets.Delete(key);
  }
  // The packets held back behind the Reset go out now.
  key = TPacketKey{nConnection, INT64_MIN};
  for (bool bFound = m_packets.FindFromKey(key, packet) != 0; bFound && key.m_A == nConnection;
       bFound = m_packets.FindNextKey(key, packet) != 0) {
    Retransmit(key, packet, state, nNow);
  }
  if (FinishClose(nConnection, state)) return;
  if (bRemoved) MovePending(nConnection);
}

void CSarLayer::AdvanceAcknowledged(uint64_t nConnection, TTxState& state) {
  int64_t nLowest = 0;
  const uint64_t nBelowLowest =
      LowestOutstanding(nConnection, nLowest) ? uint64_t(nLowest - 1) : state.nLastSequence;
  if (nBelowLowest > state.nAckedSequence) {
    state.nAckedSequence = nBelowLowest;
    StoreState(nConnection, state);
  }
}

void CSarLayer::OnDataAck(uint64_t nConnection, uint16_t nMesId) {
  if (!m_bInitialized) return;
  TTxState state;
  if (!m_states.Find(nConnection, state) || state.bAwaitingResetAck) return;
  const int64_t nSequence = int64_t(WithMesId(state.nLastSequence, nMesId));
  bool bRemoved = false;
  int64_t nRemoved = 0;
  uint32_t nRemovedSentMs = 0;
  for (int64_t nCandidate : {nSequence, nSequence - 65536}) {
    TTxPacket packet;
    const TPacketKey key{nConnection, nCandidate};
    if (m_packets.Find(key, packet)) {
      MeasureRoundTrip(nConnection, state, packet, Now());
      nRemoved = nCandidate;
      nRemovedSentMs = packet.nLastSentMs;
      m_pool.Free(packet.buffer);
      m_packets.Delete(key);
      bRemoved = true;
      break;
    }
  }
  if (bRemoved) {
    AdvanceAcknowledged(nConnection, state);
    FastRetransmit(nConnection, state, nRemoved, nRemovedSentMs);
  }
  if (FinishClose(nConnection, state)) return;
  if (bRemoved) MovePending(nConnection);
}

void CSarLayer::OnGroupAck(uint64_t nConnection, uint16_t nMesId, bool bExplicit) {
  if (!m_bInitialized) return;
  int64_t nFirst = 0;
  TTxState state;
  if (!LowestOutstanding(nConnection, nFirst) || !m_states.Find(nConnection, state)) return;
  const uint64_t nLast = state.nLastSequence;
  const uint16_t f = uint16_t(nFirst), l = uint16_t(nLast), a = nMesId;
  if (a == uint16_t(f - 1)) {
    // The peer answers the next piece in order with the MesId before it
    // while that piece waits for the rest of its message.
    if (bExplicit) MarkHeldByPeer(nConnection, nFirst);
    return;
  }
  uint64_t nTarget = 0;
  if (f > l) {  // the outstanding range wraps the 16-bit space
    if (a >= f) nTarget = WithMesId(uint64_t(nFirst), a);
    else if (a <= l) nTarget = WithMesId(nLast, a);
    else return;
  } else if (f <= a && a <= l) {
    nTarget = WithMesId(nLast, a);
  } else {
    return;
  }
  if (nTarget <= state.nAckedSequence) {  // nothing new (the window never shrinks)
    FinishClose(nConnection, state);
    return;
  }
  state.nAckedSequence = nTarget;
  StoreState(nConnection, state);

  TPacketKey key{nConnection, int64_t(nTarget)};
  TTxPacket packet;
  TTxPacket acknowledged;
  int nRemoved = 0;
  while (m_packets.FindUpToKey(key, packet) && key.m_A == nConnection) {
    acknowledged = packet;
    ++nRemoved;
    m_pool.Free(packet.buffer);
    m_packets.Delete(key);
  }
  // Only an acknowledgement of the one packet that just arrived in order
  // times the round trip: one that fills a gap also names packets that
  // arrived long before.
  if (bExplicit && nRemoved == 1) MeasureRoundTrip(nConnection, state, acknowledged, Now());
  if (FinishClose(nConnection, state)) return;
  MovePending(nConnection);
}

void CSarLayer::MovePending(uint64_t nConnection) {
  for (;;) {
    TPendingKey key{nConnection, 0};
    TPendingMessage pending;
    if (!m_pending.FindFromKey(key, pending) || key.m_A != nConnection) return;
    if (!MessageForTransmission(nConnection, pending.buffer.pData, pending.buffer.nLength, pending.bV2, true))
      return;
    m_pool.Free(pending.buffer);
    m_pending.Delete(key);
    TTxState state;
    if (m_states.Find(nConnection, state) && state.nPendingMessages > 0) {
      --state.nPendingMessages;
      StoreState(nConnection, state);
    }
  }
}

void CSarLayer::SetPiggyAck(uint64_t nConnection, uint16_t nMesId) {
  if (!m_bInitialized) return;
  TTxState state = ReadState(nConnection);
  state.nPiggyAck = nMesId;
  StoreState(nConnection, state);
}

void CSarLayer::Close(uint64_t nConnection, int32_t nMode) {
  if (!m_bInitialized) return;
  if (Tracing()) m_pLog->Trace("[SAR %llu] ::Close (%s)", Id(nConnection), nMode == 0 ? "Normal close" : "Terminate");
  TTxState state;
  if (!m_states.Find(nConnection, state)) {
    m_pReceiver->Close(nConnection);
    return;
  }
  if (state.bClosing) return;
  state.bClosing = true;
  StoreState(nConnection, state);
  const bool bOutstanding = HasOutstanding(nConnection);
  if (nMode == 0) {
    if (!bOutstanding) {
      PurgeConnection(nConnection);
      ConnectionDown(nConnection, eNormalClose);
    }
  } else if (nMode == 1) {
    PurgeConnection(nConnection);
    ConnectionDown(nConnection, bOutstanding ? eEnforcedClose : eNormalClose);
  }
}

void CSarLayer::PurgeConnection(uint64_t nConnection) {
  TPacketKey packetKey{nConnection, INT64_MIN};
  TTxPacket packet;
  while (m_packets.FindFromKey(packetKey, packet) && packetKey.m_A == nConnection) {
    m_pool.Free(packet.buffer);
    m_packets.Delete(packetKey);
  }
  TPendingKey pendingKey{nConnection, 0};
  TPendingMessage pending;
  while (m_pending.FindFromKey(pendingKey, pending) && pendingKey.m_A == nConnection) {
    m_pool.Free(pending.buffer);
    m_pending.Delete(pendingKey);
  }
  m_states.Delete(nConnection);
}

void CSarLayer::ConnectionDown(uint64_t nConnection, ECloseReasons eReason) {
  if (Tracing()) {
    switch (eReason) {
      case eTooManyRetransmissions:
        m_pLog->Trace("[SAR %llu] ConnectionDown() Too many retransmissions", Id(nConnection));
        break;
      case eMaxOutstandingMessages:
        m_pLog->Trace("[SAR %llu] ConnectionDown() Max outstanding packets exceeded", Id(nConnection));
        break;
      case eNormalClose: m_pLog->Trace("[SAR %llu] Normal close (all delivered)", Id(nConnection)); break;
      case eEnforcedClose: m_pLog->Trace("[SAR %llu] Closed (not all delivered)", Id(nConnection)); break;
      default: break;
    }
  }
  m_pReceiver->Close(nConnection);
  // The role goes before the owner hears of the close, so that a message
  // the owner sends from its callback starts the connection afresh.
  m_roles.Delete(nConnection);
  if (m_pfnClose) m_pfnClose(m_pUser, nConnection, eReason);
  if (Tracing()) m_pLog->Trace("[SAR %llu] Role closed", Id(nConnection));
}

void CSarLayer::RemoveAll() {
  TPacketKey packetKey{0, INT64_MIN};
  TTxPacket packet;
  for (bool bFound = m_packets.FindFromKey(packetKey, packet) != 0; bFound;
       bFound = m_packets.FindNextKey(packetKey, packet) != 0)
    m_pool.Free(packet.buffer);
  m_packets.RemoveAll();
  TPendingKey pendingKey{0, 0};
  TPendingMessage pending;
  for (bool bFound = m_pending.FindFromKey(pendingKey, pending) != 0; bFound;
       bFound = m_pending.FindNextKey(pendingKey, pending) != 0)
    m_pool.Free(pending.buffer);
  m_pending.RemoveAll();
  m_states.RemoveAll();
  m_pReceiver->RemoveAll();
  m_roles.RemoveAll();
}
