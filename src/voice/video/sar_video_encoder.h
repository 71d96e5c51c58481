// CSarVideoEncoder: cuts a coded frame into numbered packets of one size,
// each with the video packet header behind the caller's header room, and
// hands every packet to a send function.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CZelBase;

class CSarVideoEncoder {
 public:
  // (user data, packet number, packet, packet size); every packet is handed
  // over at the full packet size, the header's payload length telling
  // where the fragment ends.
  typedef void (*TSendFunction)(void* pUser, uint16_t nPacketNumber, uint8_t* pPacket, int nPacketBytes);

  CSarVideoEncoder() = default;
  CSarVideoEncoder(const CSarVideoEncoder&) = delete;
  CSarVideoEncoder& operator=(const CSarVideoEncoder&) = delete;
  ~CSarVideoEncoder();

  // Packets of nPacketBytes with nHeaderRoom bytes left free in front; a
  // frame of nMaxMessageBytes must fit into 255 packets.
  bool Init(CZelBase* pLog, CString& errorText, int nMaxMessageBytes, int nPacketBytes, int nHeaderRoom, void* pUser,
            TSendFunction pSend);
  void Close();

  // Sends a frame as packets 1 to n of n; nValue goes into every header
  // (the sender's round-trip time). A frame that needs more than 255
  // packets cannot be numbered and is dropped.
  void SendFrame(bool bKeyFrame, uint16_t nValue, const uint8_t* pFrame, int nBytes);

  int GetPayloadBytes() const { return m_nPayloadBytes; }

 private:
  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  uint8_t* m_pPacket = nullptr;
  uint16_t m_nPacketNumber = 0;
  int m_nHeaderRoom = 0;
  int m_nPayloadBytes = 0;
  int m_nPacketBytes = 0;
  void* m_pUser = nullptr;
  TSendFunction m_pSend = nullptr;
};
