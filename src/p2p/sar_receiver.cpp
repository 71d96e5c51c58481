#include "p2p/sar_receiver.h"

#include <climits>
#include <cstring>

#include "base/zelbase.h"
#include "p2p/sar_packet.h"

using namespace Zel::Sar;

namespace {

unsigned long long Id(uint64_t nConnection) { return static_cast<unsigned long long>(nConnection); }

// Answers go out in a buffer of this size, owner prefix included.
constexpr uint32_t kControlBufferBytes = 512;

}  // namespace

void SarReceiver::Init(CZelBase* pLog, CSarLayer* pLayer, void* pUser, CSarLayer::SarDeliverCallback pfnDeliver,
                       uint32_t nHeaderOffset) {
  RemoveAll();
  m_pLog = pLog;
  m_pLayer = pLayer;
  m_pUser = pUser;
  m_pfnDeliver = pfnDeliver;
  m_nHeaderOffset = nHeaderOffset;
  m_bInitialized = true;
}

bool SarReceiver::Tracing() const { return m_pLog != nullptr && m_pLog->IsTraceEnabled(); }

void SarReceiver::TransportRx(uint64_t nConnection, uint32_t nContext, const uint8_t* pPacket, uint32_t nLength) {
  if (!m_bInitialized || nLength < m_nHeaderOffset) return;
  const uint32_t n = nLength - m_nHeaderOffset;
  if (n < kAckBytes || n == kAckBytes + 1) return;
  const uint8_t* pHeader = pPacket + m_nHeaderOffset;
  const uint8_t nFlags = pHeader[0];
  const uint16_t nMesId = ReadU16BE(pHeader + 1);
  const uint16_t nAckId = n >= kHeaderBytes ? ReadU16BE(pHeader + 3) : 0;

  TRxState state;
  m_states.Find(nConnection, state);
  if (Tracing()) {
    const std::string strFlags = FlagsText(nFlags, false);
    if (nFlags & (kFlagDataAck | kFlagGroupAck))
      m_pLog->Trace("[SAR %llu] TransportRx() size %3u           AckId=%3hu Flags[%s]", Id(nConnection), nLength,
                    nMesId, strFlags.c_str());
    else
      m_pLog->Trace("[SAR %llu] TransportRx() size %3u MesId=%3hu AckId=%3hu Flags[%s]", Id(nConnection),
                    nLength, nMesId, nAckId, strFlags.c_str());
  }

  if (n == kAckBytes) {
    // Exactly one of the two acknowledgements.
    if (((nFlags & kFlagDataAck) != 0) == ((nFlags & kFlagGroupAck) != 0)) return;
  } else if (n == kResetAckBytes && !(nFlags & kFlagResetAck)) {
    return;
  }
  if (nFlags & kFlagDataAck) {
    m_pLayer->OnDataAck(nConnection, nMesId);
    return;
  }
  if (nFlags & kFlagGroupAck) {
    m_pLayer->OnGroupAck(nConnection, nMesId);
    return;
  }
  const uint8_t* pPayload = pHeader + kHeaderBytes;
  const uint32_t nPayload = n - kHeaderBytes;
  if (nFlags & kFlagReset) {
    if (OnReset(nConnection, nContext, state, pHeader, nMesId, nAckId, pPayload, nPayload))
      m_states.Insert(nConnection, state);
    return;
  }
  if (nFlags & kFlagResetAck) {
    m_pLayer->OnResetAck(nConnection, nMesId, nAckId);
    return;
  }
  if (OnData(nConnection, nContext, state, pHeader, nMesId, nAckId, pPayload, nPayload))
    m_states.Insert(nConnection, state);
}

bool SarReceiver::OnReset(uint64_t nConnection, uint32_t nContext, TRxState& state, const uint8_t* pHeader,
                          uint16_t nMesId, uint16_t nAckId, const uint8_t* pPayload, uint32_t nPayload) {
  if (nMesId != 1) return false;
  if (state.bSynchronised && nAckId == state.nResetId) {
    // A repeated Reset: its ResetAck was lost. Answer again, deliver nothing.
    SendControl(nConnection, pHeader, kFlagResetAck, nMesId);
    return false;
  }
  state.nResetId = nAckId;
  state.bSynchronised = true;
  state.bFirstDelivered = false;
  DropPieces(nConnection, state);
  SendControl(nConnection, pHeader, kFlagResetAck, nMesId);
  if (pHeader[0] & kFlagFragment) {
    state.nLastDelivered = 0;
    StorePiece(nConnection, state, 1, pPayload, nPayload, false);
    return true;
  }
  state.nLastDelivered = 1;
  state.bFirstDelivered = true;
  m_states.Insert(nConnection, state);
  DeliverRxMes(nConnection, nContext, pPayload, nPayload, true);
  return false;  // stored before the delivery
}

bool SarReceiver::OnData(uint64_t nConnection, uint32_t nContext, TRxState& state, const uint8_t* pHeader,
                         uint16_t nMesId, uint16_t nAckId, const uint8_t* pPayload, uint32_t nPayload) {
  // Data before any Reset, or after this side lost its state, goes
  // unanswered: the sender runs out of tries and starts over with a Reset.
  if (!state.bSynchronised) return false;
  const uint16_t nExpected = uint16_t(state.nLastDelivered + 1);
  const uint16_t nAhead = uint16_t(nMesId - nExpected);
  if (nAhead >= 32768 || HasPiece(nConnection, nMesId)) {
    // Behind (already delivered) or a repeat of a stored piece.
    SendControl(nConnection, pHeader, kFlagDataAck, nMesId);
    return false;
  }
  if (nAhead > m_pLayer->GetLimits().nReceiveWindow) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_MINOR, "[SAR %llu] MesId %hu lies %hu beyond the next expected %hu: dropped",
                  Id(nConnection), nMesId, nAhead, nExpected);
    return false;
  }
  m_pLayer->OnGroupAck(nConnection, nAckId, false);

  const bool bComplete = (pHeader[0] & kFlagCompleteData) != 0;
  if (nAhead == 0 && bComplete && !HasPiece(nConnection, uint16_t(nMesId + 1))) {
    state.nLastDelivered = nMesId;
    SendControl(nConnection, pHeader, kFlagGroupAck, state.nLastDelivered);
    m_pLayer->SetPiggyAck(nConnection, state.nLastDelivered);
    const bool bFirst = !state.bFirstDelivered;
    state.bFirstDelivered = true;
    m_states.Insert(nConnection, state);
    DeliverRxMes(nConnection, nContext, pPayload, nPayload, bFirst);
    return false;  // stored before the delivery
  }
  if (!StorePiece(nConnection, state, nMesId, pPayload, nPayload, bComplete)) return false;
  const uint16_t nBefore = state.nLastDelivered;
  if (!Reassemble(nConnection, nContext, state)) return false;
  if (nAhead == 0 || state.nLastDelivered != nBefore) {
    SendControl(nConnection, pHeader, kFlagGroupAck, state.nLastDelivered);
    m_pLayer->SetPiggyAck(nConnection, state.nLastDelivered);
  } else {
    SendControl(nConnection, pHeader, kFlagDataAck, nMesId);
  }
  return true;
}

bool SarReceiver::HasPiece(uint64_t nConnection, uint16_t nMesId) {
  TPiece piece;
  return m_pieces.Find(TPieceKey{nConnection, int(nMesId)}, piece) != 0;
}

bool SarReceiver::StorePiece(uint64_t nConnection, TRxState& state, uint16_t nMesId, const uint8_t* pPayload,
                             uint32_t nPayload, bool bComplete) {
  // A piece holds whole pages however short it is, so the limit counts
  // the pages: one-byte fragments must not pin a page each beyond it.
  const uint64_t nHeld = uint64_t(CSarPagePool::PagesFor(nPayload)) * CSarPagePool::kPageBytes;
  if (state.nHeldBytes + nHeld > m_pLayer->GetLimits().nMaxReassemblyBytes) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_MINOR, "[SAR %llu] %u bytes held for reassembly: MesId %hu dropped", Id(nConnection),
                  state.nHeldBytes, nMesId);
    return false;
  }
  TPiece piece;
  piece.buffer = m_pool.Alloc(nPayload);
  if (nPayload > 0) std::memcpy(piece.buffer.pData, pPayload, nPayload);
  piece.bComplete = bComplete;
  m_pieces.Insert(TPieceKey{nConnection, int(nMesId)}, piece);
  state.nHeldBytes += uint32_t(nHeld);
  return true;
}

bool SarReceiver::Reassemble(uint64_t nConnection, uint32_t nContext, TRxState& state) {
  for (;;) {
    const uint16_t nStart = uint16_t(state.nLastDelivered + 1);
    uint16_t nEnd = nStart;
    uint32_t nTotal = 0;
    bool bComplete = false;
    TPiece piece;
    for (uint32_t nCount = 0; nCount < 65536; ++nCount, ++nEnd) {
      if (!m_pieces.Find(TPieceKey{nConnection, int(nEnd)}, piece)) break;
      nTotal += piece.buffer.nLength;
      if (piece.bComplete) {
        bComplete = true;
        break;
      }
    }
    if (!bComplete) return true;

    TSarBuffer message = m_pool.Alloc(nTotal);
    uint32_t nOffset = 0;
    for (uint16_t nId = nStart;; ++nId) {
      const TPieceKey key{nConnection, int(nId)};
      m_pieces.Find(key, piece);
      if (piece.buffer.nLength > 0) std::memcpy(message.pData + nOffset, piece.buffer.pData, piece.buffer.nLength);
      nOffset += piece.buffer.nLength;
      state.nHeldBytes -= piece.buffer.nPages * CSarPagePool::kPageBytes;
      m_pool.Free(piece.buffer);
      m_pieces.Delete(key);
      if (nId == nEnd) break;
    }
    state.nLastDelivered = nEnd;
    const bool bFirst = !state.bFirstDelivered;
    state.bFirstDelivered = true;
    m_states.Insert(nConnection, state);
    const bool bOpen = DeliverRxMes(nConnection, nContext, message.pData, nTotal, bFirst);
    m_pool.Free(message);
    if (!bOpen) return false;
  }
}

bool SarReceiver::DeliverRxMes(uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage, uint32_t nLength,
                               bool bFirst) {
  if (Tracing()) m_pLog->Trace("[SAR %llu] DeliverRxMes() size %3u", Id(nConnection), nLength);
  TRxState before;
  m_states.Find(nConnection, before);
  const uint64_t nEpoch = m_nCloseEpoch;
  if (m_pfnDeliver) m_pfnDeliver(m_pUser, nConnection, nContext, pMessage, nLength, bFirst);
  if (nEpoch == m_nCloseEpoch) return true;
  // Something was closed from inside the delivery: go on only while this
  // connection still runs the same numbering.
  TRxState after;
  return m_states.Find(nConnection, after) && after.bSynchronised && after.nResetId == before.nResetId;
}

void SarReceiver::SendControl(uint64_t nConnection, const uint8_t* pHeader, uint8_t nKind, uint16_t nMesId) {
  const uint32_t nBytes = nKind == kFlagResetAck ? kResetAckBytes : kAckBytes;
  if (m_nHeaderOffset + nBytes > kControlBufferBytes) return;
  uint8_t abBuffer[kControlBufferBytes];
  std::memset(abBuffer, 0, m_nHeaderOffset);
  uint8_t* pOut = abBuffer + m_nHeaderOffset;
  pOut[0] = uint8_t(nKind | (pHeader[0] & kFlagV2));
  WriteU16BE(pOut + 1, nMesId);
  if (nKind == kFlagResetAck) {
    pOut[3] = pHeader[3];
    pOut[4] = pHeader[4];
  }
  m_pLayer->TransportTx(nConnection, abBuffer, m_nHeaderOffset + nBytes);
}

void SarReceiver::DropPieces(uint64_t nConnection, TRxState& state) {
  TPieceKey key{nConnection, INT_MIN};
  TPiece piece;
  while (m_pieces.FindFromKey(key, piece) && key.m_A == nConnection) {
    m_pool.Free(piece.buffer);
    m_pieces.Delete(key);
  }
  state.nHeldBytes = 0;
}

void SarReceiver::Close(uint64_t nConnection) {
  TRxState state;
  if (m_states.Find(nConnection, state)) {
    DropPieces(nConnection, state);
    m_states.Delete(nConnection);
  }
  ++m_nCloseEpoch;
  if (Tracing())
    m_pLog->Trace("[SAR %llu] SarReceiver::Close() still %d 4k pages in use", Id(nConnection),
                  int(m_pool.GetPagesInUse()));
}

void SarReceiver::RemoveAll() {
  TPieceKey key{0, INT_MIN};
  TPiece piece;
  for (bool bFound = m_pieces.FindFromKey(key, piece) != 0; bFound; bFound = m_pieces.FindNextKey(key, piece) != 0)
    m_pool.Free(piece.buffer);
  m_pieces.RemoveAll();
  m_states.RemoveAll();
  ++m_nCloseEpoch;
}
