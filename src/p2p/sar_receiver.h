// SarReceiver: the receiving half of a SAR layer. Per connection it keeps
// the numbering the peer announced with its Reset, answers every packet
// (ResetAck, DataAck or GroupAck), keeps pieces that arrive ahead of order,
// joins fragments and delivers whole messages in MesId order to the owner's
// deliver callback. Acknowledgements it receives go to its layer's sending
// side, and the last MesId received in order travels back piggy-backed.
//
// Pieces are accepted only within the layer's receive window ahead of the
// next expected MesId and up to its reassembly limit per connection; beyond
// them a packet is dropped unanswered (its sender retransmits) and logged.
#pragma once

#include <cstdint>

#include "p2p/sar_layer.h"
#include "p2p/sar_page_pool.h"
#include "tables/memdbstable.h"

class CZelBase;

class SarReceiver {
 public:
  SarReceiver() = default;
  SarReceiver(const SarReceiver&) = delete;
  SarReceiver& operator=(const SarReceiver&) = delete;
  ~SarReceiver() { RemoveAll(); }

  void Init(CZelBase* pLog, CSarLayer* pLayer, void* pUser, CSarLayer::SarDeliverCallback pfnDeliver,
            uint32_t nHeaderOffset);
  // One received packet, owner prefix included.
  void TransportRx(uint64_t nConnection, uint32_t nContext, const uint8_t* pPacket, uint32_t nLength);
  // Forgets the connection and its stored pieces.
  void Close(uint64_t nConnection);
  void RemoveAll();
  int32_t GetPagesInUse() { return m_pool.GetPagesInUse(); }

 private:
  struct TRxState {
    bool bSynchronised = false;
    uint16_t nResetId = 0;
    uint16_t nLastDelivered = 0;
    bool bFirstDelivered = false;
    uint32_t nHeldBytes = 0;  // the stored pieces' buffers, in whole pages
  };
  struct TPiece {
    TSarBuffer buffer;
    bool bComplete = false;
  };
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt> TPieceKeyClass;
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt> TPieceKey;

  // Each returns false when the connection was closed by the owner from
  // inside a delivery: the caller then leaves the state alone.
  bool OnReset(uint64_t nConnection, uint32_t nContext, TRxState& state, const uint8_t* pHeader,
               uint16_t nMesId, uint16_t nAckId, const uint8_t* pPayload, uint32_t nPayload);
  bool OnData(uint64_t nConnection, uint32_t nContext, TRxState& state, const uint8_t* pHeader,
              uint16_t nMesId, uint16_t nAckId, const uint8_t* pPayload, uint32_t nPayload);
  bool Reassemble(uint64_t nConnection, uint32_t nContext, TRxState& state);
  bool StorePiece(uint64_t nConnection, TRxState& state, uint16_t nMesId, const uint8_t* pPayload,
                  uint32_t nPayload, bool bComplete);
  void DropPieces(uint64_t nConnection, TRxState& state);
  bool HasPiece(uint64_t nConnection, uint16_t nMesId);
  // Delivers and tells whether the connection is still open afterwards.
  bool DeliverRxMes(uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage, uint32_t nLength,
                    bool bFirst);
  void SendControl(uint64_t nConnection, const uint8_t* pHeader, uint8_t nKind, uint16_t nMesId);
  bool Tracing() const;

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  CSarLayer* m_pLayer = nullptr;
  void* m_pUser = nullptr;
  CSarLayer::SarDeliverCallback m_pfnDeliver = nullptr;
  uint32_t m_nHeaderOffset = 0;
  // Counts Close and RemoveAll, so a delivery can tell that the owner
  // closed the connection from inside it.
  uint64_t m_nCloseEpoch = 0;

  CMemDbsTable<CMemDbsUInt64, TRxState> m_states;
  CMemDbsTable<TPieceKeyClass, TPiece> m_pieces;
  CSarPagePool m_pool;
};
