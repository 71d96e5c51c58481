// CSarLayer: segmentation and reassembly. Gives its owner reliable, ordered
// delivery of messages of any length over a packet service that may lose,
// repeat and reorder packets, on any number of connections named by 64-bit
// ids of the owner's choosing.
//
// A message is cut into packets that fit the maximum packet size; each
// packet takes the next sequence number of its connection (the wire carries
// its low 16 bits, MesId). The first packet of a numbering carries Reset;
// until the peer's ResetAck arrives only that packet goes out. Packets are
// acknowledged one by one (DataAck), cumulatively (GroupAck) or in the
// AckId of the peer's own data packets, and retransmitted from OnTimer,
// which the owner calls every kTimerIntervalMs.
//
// Retransmission timing: each connection measures its round trip on the
// acknowledgements of packets sent once (a smoothed round trip and its
// variance, as TCP keeps them) and waits that long plus four variances, at
// least 200 ms and at most the time-out given to Init, doubling the wait on
// each further expiry of one packet. A packet that a later packet overtook
// (the peer acknowledged the later one alone) goes out again at once. The
// connection goes down only when one packet has been outstanding for the
// tries times the time-out and has gone out at least `tries` times, so a
// peer that retransmits once per time-out stays in step. The wire format
// and the receiver are the same either way; SetFixedTimeout gives the plain
// fixed time-out instead.
//
// The layer does no input or output: the owner hands it every received
// packet (OnPacket) and transmits what it gets in its send callback. The
// receiving half is the layer's SarReceiver (sar_receiver.h).
//
// No lock: the owner serialises every call, and the callbacks run on the
// calling thread inside them. The deliver and close callbacks may call the
// layer again (a reply sent from inside a delivery); the send callback must
// not.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ticksource.h"
#include "p2p/sar_page_pool.h"
#include "tables/memdbstable.h"

class CZelBase;
class SarReceiver;

class CSarLayer {
 public:
  // Why a connection ended.
  enum ECloseReasons : int32_t {
    eTooManyRetransmissions = 0,
    eMaxOutstandingMessages = 1,
    eNotInitialized = 2,
    eNormalClose = 3,
    eEnforcedClose = 4,
  };
  // The role of this side on one connection: whoever sends first is the
  // client; a side that first hears from the peer is its server, in the
  // peer's version.
  enum ESarRole : int32_t {
    eRoleServerCompat = 0,
    eRoleClientV2 = 1,
    eRoleServerV2 = 2,
  };

  // Bounds beyond which input is dropped (and logged) rather than kept.
  struct TLimits {
    // Pieces accepted ahead of the next expected MesId.
    uint32_t nReceiveWindow = 2048;
    // Bytes a connection's receiver holds while reassembling, counted in
    // the whole pages its stored pieces take.
    uint32_t nMaxReassemblyBytes = 0x100000;
    // Messages a connection's pending queue holds while the window is full.
    uint32_t nMaxPendingMessages = 1024;
  };

  // Callbacks; the user data given to Init comes first. The first header
  // offset bytes of a packet are the owner's to fill; the pointer is valid
  // during the call only.
  typedef void (*SarSendCallback)(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);
  // The connection closed or went down; its state is already gone.
  typedef void (*SarCloseCallback)(void* pUser, uint64_t nConnection, ECloseReasons eReason);
  // One whole message in order; bFirst for the first since the peer's last
  // Reset. The bytes are valid during the call only.
  typedef void (*SarDeliverCallback)(void* pUser, uint64_t nConnection, uint32_t nContext,
                                     const uint8_t* pMessage, uint32_t nLength, bool bFirst);

  CSarLayer();
  CSarLayer(const CSarLayer&) = delete;
  CSarLayer& operator=(const CSarLayer&) = delete;
  ~CSarLayer();

  // Stores the parameters (a timeout below 200 ms is raised to 200, a
  // window above 32766 packets lowered to it) and empties the receiver; the
  // sending side's tables stay. pLog may be null: no trace lines then.
  void Init(CZelBase* pLog, void* pUser, SarSendCallback pfnSend, SarCloseCallback pfnClose,
            SarDeliverCallback pfnDeliver, int32_t nMaxPacket, int32_t nTimeoutMs, int32_t nTries,
            int32_t nMaxOutstanding, int32_t nHeaderOffset);
  // How often the owner calls OnTimer: fine enough for the shortest
  // retransmission time-out.
  static constexpr uint32_t kTimerIntervalMs = 50;
  // The time-out before the first round trip is measured (at most Init's).
  static constexpr uint32_t kInitialTimeoutMs = 1000;
  static constexpr uint32_t kMinTimeoutMs = 200;

  // Before Init. Tests drive the retransmission clock with their own ticks.
  void SetTickSource(ITickSource* pTicks) { m_pTicks = pTicks ? pTicks : &MultimediaTickSource(); }
  // Retransmits on Init's time-out alone, every expiry a transmission that
  // counts towards the tries, and no fast retransmission: the timing of
  // peers without the measured round trip (the owner then ticks every
  // 1000 ms). Tests and benchmarks run such a peer with it.
  void SetFixedTimeout(bool bFixed) { m_bFixedTimeout = bFixed; }
  void SetLimits(const TLimits& limits) { m_limits = limits; }
  // Tests make the reset ids reproducible; the layer seeds them from the
  // calendar time.
  void SeedResetIds(uint16_t nNext) { m_nResetIdCounter = nNext; }
  const TLimits& GetLimits() const { return m_limits; }

  // Sends one message on the connection according to this side's role.
  // bRestart (a server role only) first drops what is outstanding, so the
  // message starts a new numbering. False when the message was refused.
  bool Send(uint64_t nConnection, const uint8_t* pMessage, uint32_t nLength, bool bRestart);
  // One packet received on the connection, owner prefix included.
  void OnPacket(uint64_t nConnection, uint32_t nContext, const uint8_t* pPacket, uint32_t nLength);
  // The retransmission scan.
  void OnTimer();
  // Mode 0 closes when everything is acknowledged, mode 1 at once.
  void Close(uint64_t nConnection, int32_t nMode);
  // Forgets every connection without callbacks.
  void RemoveAll();

  static const char* GetCloseReasonText(int32_t nReason);

  // The receiver's calls into the sending side.
  void OnDataAck(uint64_t nConnection, uint16_t nMesId);
  // bExplicit: a GroupAck packet, whose timing measures the round trip (a
  // piggy-backed AckId left with whatever the peer sent, possibly much
  // later).
  void OnGroupAck(uint64_t nConnection, uint16_t nMesId, bool bExplicit = true);
  void OnResetAck(uint64_t nConnection, uint16_t nMesId, uint16_t nAckId);
  void SetPiggyAck(uint64_t nConnection, uint16_t nMesId);
  // Pads a V2 packet below 18 bytes, traces it and hands it to the owner.
  void TransportTx(uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);

  // For tests and diagnostics.
  bool HasRole(uint64_t nConnection, ESarRole* pRole = nullptr);
  bool HasOutstanding(uint64_t nConnection);
  int GetPendingCount(uint64_t nConnection);
  int32_t GetPagesInUse() { return m_pool.GetPagesInUse(); }
  int32_t GetReceiverPagesInUse();
  // The connection's current retransmission time-out (before any backoff).
  uint32_t GetTimeoutMs(uint64_t nConnection);
  bool IsInitialized() const { return m_bInitialized; }

 private:
  struct TTxState {
    bool bAwaitingResetAck = false;
    uint64_t nLastSequence = 0;
    uint64_t nAckedSequence = 0;
    uint16_t nPiggyAck = 0;
    uint16_t nResetId = 0;
    bool bClosing = false;
    uint64_t nPendingCounter = 0;
    uint32_t nPendingMessages = 0;  // held in the pending queue
    // The measured round trip: none yet, or its smoothed value and mean
    // deviation in milliseconds.
    bool bRttMeasured = false;
    uint32_t nSrttMs = 0;
    uint32_t nRttVarMs = 0;
  };
  struct TTxPacket {
    TSarBuffer buffer;        // the packet, owner prefix included
    uint32_t nDueMs = 0;      // retransmission due (32-bit clock)
    uint32_t nTransmissions = 0;  // time-outs expired
    bool bSent = false;       // has gone out (not only held behind the Reset)
    bool bResent = false;     // has gone out more than once: no round trip
    // The peer keeps it as the next piece of a message still incomplete:
    // later pieces of that message overtake nothing.
    bool bHeldByPeer = false;
    uint32_t nFirstSentMs = 0;
    uint32_t nLastSentMs = 0;
  };
  struct TPendingMessage {
    TSarBuffer buffer;
    bool bV2 = false;
  };
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TPacketKeyClass;
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt64> TPacketKey;
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsUInt64> TPendingKeyClass;
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsUInt64> TPendingKey;

  bool MessageForTransmission(uint64_t nConnection, const uint8_t* pMessage, uint32_t nLength, bool bV2,
                              bool bRefuseWhenFull);
  TTxState ReadState(uint64_t nConnection);
  void StoreState(uint64_t nConnection, const TTxState& state) { m_states.Insert(nConnection, state); }
  void SetRole(uint64_t nConnection, ESarRole eRole);
  // Sets AckId (unless the connection awaits its ResetAck) and the next due
  // time, stores the record and transmits it.
  void Retransmit(const TPacketKey& key, TTxPacket& packet, const TTxState& state, uint32_t nNow);
  // The wait after a transmission of a packet whose time-out expired
  // nExpiries times.
  uint32_t TimeoutAfter(const TTxState& state, uint32_t nExpiries) const;
  void SetDue(TTxPacket& packet, uint32_t nDueMs);
  // Takes the round trip of an acknowledged packet that went out once.
  void MeasureRoundTrip(uint64_t nConnection, TTxState& state, const TTxPacket& packet, uint32_t nNow);
  // A non-moving GroupAck: the peer holds the lowest outstanding packet.
  void MarkHeldByPeer(uint64_t nConnection, int64_t nSequence);
  // Packets that went out before the acknowledged one did and are still
  // unacknowledged were overtaken: they go out again at once.
  void FastRetransmit(uint64_t nConnection, const TTxState& state, int64_t nAcked, uint32_t nAckedSentMs);
  // After single acknowledgements: the acknowledged sequence moves up to
  // just below the lowest packet still outstanding (to the last one when
  // none is). The window counts from it, so a window whose packets were all
  // acknowledged one by one opens again instead of staying shut.
  void AdvanceAcknowledged(uint64_t nConnection, TTxState& state);
  // The lowest outstanding sequence number of the connection.
  bool LowestOutstanding(uint64_t nConnection, int64_t& nSequence);
  // Numbers the waiting messages in order for as long as the window has
  // room. Every acknowledgement that frees room moves all it can: moving
  // only as many messages as packets were removed would leave messages
  // waiting in an open window, to be overtaken by the next Send or, with
  // nothing left to acknowledge, stuck for ever.
  void MovePending(uint64_t nConnection);
  void PurgeConnection(uint64_t nConnection);
  void ConnectionDown(uint64_t nConnection, ECloseReasons eReason);
  // A closing connection with nothing outstanding closes normally.
  bool FinishClose(uint64_t nConnection, const TTxState& state);
  uint32_t Now() { return m_pTicks->GetTickMs(); }
  bool Tracing() const;

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  void* m_pUser = nullptr;
  SarSendCallback m_pfnSend = nullptr;
  SarCloseCallback m_pfnClose = nullptr;
  SarDeliverCallback m_pfnDeliver = nullptr;
  uint32_t m_nMaxPacket = 0;
  uint32_t m_nTimeoutMs = 0;
  uint32_t m_nTries = 0;
  int64_t m_nMaxOutstanding = 0;
  uint32_t m_nHeaderOffset = 0;
  uint16_t m_nResetIdCounter = 0;
  TLimits m_limits;
  ITickSource* m_pTicks;
  bool m_bFixedTimeout = false;
  // No packet falls due before this (when m_bDueKnown): a tick before it
  // scans nothing.
  bool m_bDueKnown = false;
  uint32_t m_nEarliestDueMs = 0;

  CMemDbsTable<CMemDbsUInt64, int32_t> m_roles;
  CMemDbsTable<CMemDbsUInt64, TTxState> m_states;
  CMemDbsTable<TPacketKeyClass, TTxPacket> m_packets;
  CMemDbsTable<TPendingKeyClass, TPendingMessage> m_pending;
  CSarPagePool m_pool;
  std::unique_ptr<SarReceiver> m_pReceiver;
};
