// CVideoRx: puts received video data packets back in order. Packets up to
// 4 ahead of the next expected one wait in a ring of 4 slots; a packet 5 to
// 8 ahead flushes the ring and counts what went missing; a jump of more
// than 8 either way resynchronises. Each packet is handed on with the
// number of packets lost just before it and a flag for the first packet
// after a resynchronisation. Every packet that passes the header check is
// also reported to the TFRC receiver.
//
// Packet numbers wrap at 16 bits and are compared with serial-number
// arithmetic. No lock: packets come in from one thread at a time.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "base/msclock.h"

class CTFrc_Receiver;
class CZelBase;
struct TVideoPacketHeader;

class CVideoRx {
 public:
  // (owner, lost count, resynchronised, packet number, fragment index,
  // fragment count, sender round-trip time, key frame, payload, length)
  typedef void (*TDeliver)(void* pOwner, int nLost, bool bResynchronised, uint16_t nPacketNumber,
                           int nFragmentIndex, int nFragmentCount, uint16_t nRoundTripMs, bool bKeyFrame,
                           const uint8_t* pPayload, int nPayloadBytes);

  static constexpr int kSlots = 4;
  static constexpr int kSlotBytes = 1500;
  static constexpr int kResynchroniseDistance = 8;

  CVideoRx() = default;
  CVideoRx(const CVideoRx&) = delete;
  CVideoRx& operator=(const CVideoRx&) = delete;
  ~CVideoRx();

  // The rate receiver may be null.
  bool Init(CZelBase* pLog, CTFrc_Receiver* pRateReceiver, CString& errorText, void* pOwner, TDeliver pDeliver);
  void Free();
  void OnPacket(const uint8_t* pPacket, int nBytes);
  static bool ParseHeader(const uint8_t* pPacket, int nBytes, TVideoPacketHeader& header);

 private:
  struct TSlot {
    bool bUsed;
    uint16_t nPacketNumber;
    int nFragmentIndex;
    int nFragmentCount;
    uint16_t nRoundTripMs;
    bool bKeyFrame;
    uint8_t* pPayload;
    int nPayloadBytes;
  };

  void Resynchronise(const TVideoPacketHeader& header, const uint8_t* pPayload);
  void Deliver(int nLost, bool bResynchronised, const TVideoPacketHeader& header, const uint8_t* pPayload);
  void DeliverSlot(TSlot& slot, int nLost);
  void Store(TSlot& slot, const TVideoPacketHeader& header, const uint8_t* pPayload);
  void FreeSlots();
  TSlot& SlotAhead(int nDistance) { return m_aSlots[(m_nRingStart + nDistance - 1) % kSlots]; }

  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  CTFrc_Receiver* m_pRateReceiver = nullptr;
  TSlot m_aSlots[kSlots] = {};
  void* m_pOwner = nullptr;
  TDeliver m_pDeliver = nullptr;
  bool m_bResynchronise = true;
  uint16_t m_nExpected = 0;
  int m_nRingStart = 0;  // the slot of packet expected + 1
  CStopwatch m_sinceResynchronised;
  uint8_t* m_pBuffer = nullptr;
};
