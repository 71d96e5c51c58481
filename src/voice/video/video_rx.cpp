#include "voice/video/video_rx.h"

#include <cstring>

#include "dsp/core/memory.h"
#include "voice/video/tfrc_receiver.h"
#include "voice/video/video_packets.h"

CVideoRx::~CVideoRx() { Free(); }

bool CVideoRx::Init(CZelBase* pLog, CTFrc_Receiver* pRateReceiver, CString& errorText, void* pOwner,
                    TDeliver pDeliver) {
  if (m_pBuffer) {
    ippsFree(m_pBuffer);
    m_pBuffer = nullptr;
  }
  m_pLog = pLog;
  m_pRateReceiver = pRateReceiver;
  m_pOwner = pOwner;
  m_pDeliver = pDeliver;
  m_pBuffer = ippsMalloc_8u(kSlots * kSlotBytes);
  if (!m_pBuffer) {
    errorText.Append("CVideoRx::Init - Not enough memory");
    return false;
  }
  for (int i = 0; i < kSlots; ++i) m_aSlots[i] = TSlot{false, 0, 0, 0, 0, false, m_pBuffer + i * kSlotBytes, 0};
  m_nRingStart = 0;
  m_bResynchronise = true;
  m_bInitialised = true;
  return true;
}

void CVideoRx::Free() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  ippsFree(m_pBuffer);
  m_pBuffer = nullptr;
}

bool CVideoRx::ParseHeader(const uint8_t* pPacket, int nBytes, TVideoPacketHeader& header) {
  return nBytes > 0 && header.Parse(pPacket, size_t(nBytes));
}

void CVideoRx::OnPacket(const uint8_t* pPacket, int nBytes) {
  if (!m_bInitialised) return;
  TVideoPacketHeader header;
  if (!ParseHeader(pPacket, nBytes, header)) return;
  if (m_pRateReceiver) m_pRateReceiver->OnDataPacket(header.nRoundTripMs, header.nPacketNumber, nBytes);
  const uint8_t* pPayload = pPacket + TVideoPacketHeader::kBytes;
  if (m_bResynchronise) {
    Resynchronise(header, pPayload);
    return;
  }
  const int nAhead = int16_t(uint16_t(header.nPacketNumber - m_nExpected));
  if (nAhead == 0) {
    Deliver(0, false, header, pPayload);
    m_nExpected = uint16_t(header.nPacketNumber + 1);
    // The packets waiting right behind it follow, as long as none is
    // missing; a gap waits for its packet or for the flush below.
    while (SlotAhead(1).bUsed && SlotAhead(1).nPacketNumber == m_nExpected) {
      TSlot& slot = SlotAhead(1);
      slot.bUsed = false;
      DeliverSlot(slot, 0);
      m_nRingStart = (m_nRingStart + 1) % kSlots;
      ++m_nExpected;
    }
    SlotAhead(1).bUsed = false;  // a stale packet where the next belongs
    m_nRingStart = (m_nRingStart + 1) % kSlots;
  } else if (nAhead >= 1 && nAhead <= kSlots) {
    Store(SlotAhead(nAhead), header, pPayload);
  } else if (nAhead > kSlots && nAhead <= kResynchroniseDistance) {
    // A gap: what waits goes out, each with the count of the missing
    // packets before it, then this packet with the rest of the count.
    int nMissing = 1, nDelivered = 0, nReported = 0;
    for (int d = 1; d <= kSlots; ++d) {
      TSlot& slot = SlotAhead(d);
      if (!slot.bUsed) {
        ++nMissing;
        continue;
      }
      slot.bUsed = false;
      DeliverSlot(slot, nMissing);
      ++nDelivered;
      nReported += nMissing;
      nMissing = 0;
    }
    Deliver(nAhead - nDelivered - nReported, false, header, pPayload);
    m_nExpected = uint16_t(header.nPacketNumber + 1);
    m_nRingStart = 0;
  } else if (nAhead > kResynchroniseDistance || nAhead < -kResynchroniseDistance) {
    Resynchronise(header, pPayload);
  }
  // Late or repeated packets (up to 8 behind) are dropped.
}

void CVideoRx::Resynchronise(const TVideoPacketHeader& header, const uint8_t* pPayload) {
  FreeSlots();
  m_nExpected = uint16_t(header.nPacketNumber + 1);
  m_nRingStart = 0;
  m_sinceResynchronised.Restart();
  m_bResynchronise = false;
  Deliver(0, true, header, pPayload);
}

void CVideoRx::Deliver(int nLost, bool bResynchronised, const TVideoPacketHeader& header, const uint8_t* pPayload) {
  if (m_pDeliver) {
    m_pDeliver(m_pOwner, nLost, bResynchronised, header.nPacketNumber, header.nFragmentIndex, header.nFragmentCount,
               header.nRoundTripMs, header.IsKeyFrame(), pPayload, header.nPayloadLength);
  }
}

void CVideoRx::DeliverSlot(TSlot& slot, int nLost) {
  if (m_pDeliver) {
    m_pDeliver(m_pOwner, nLost, false, slot.nPacketNumber, slot.nFragmentIndex, slot.nFragmentCount,
               slot.nRoundTripMs, slot.bKeyFrame, slot.pPayload, slot.nPayloadBytes);
  }
}

void CVideoRx::Store(TSlot& slot, const TVideoPacketHeader& header, const uint8_t* pPayload) {
  if (header.nPayloadLength > kSlotBytes) return;
  slot.bUsed = true;
  slot.nPacketNumber = header.nPacketNumber;
  slot.nFragmentIndex = header.nFragmentIndex;
  slot.nFragmentCount = header.nFragmentCount;
  slot.nRoundTripMs = header.nRoundTripMs;
  slot.bKeyFrame = header.IsKeyFrame();
  slot.nPayloadBytes = header.nPayloadLength;
  memcpy(slot.pPayload, pPayload, header.nPayloadLength);
}

void CVideoRx::FreeSlots() {
  for (TSlot& slot : m_aSlots) slot.bUsed = false;
}
