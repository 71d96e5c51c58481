// CVideoFrameAssembler: joins the fragments of each received video frame
// (delivered in order by CVideoRx) and hands every complete frame on. A
// missing fragment costs its frame. All fragments but the last of a frame
// have one length, so each one's place is its index times that length.
//
// CKeyFrameWait: the step between the two. After a loss or a
// resynchronisation the frames that follow depend on what was lost, so
// packets are dropped until the first fragment of the next key frame.
#pragma once

#include <cstdint>

class CZelBase;

class CVideoFrameAssembler {
 public:
  // (owner, key frame, frame, length)
  typedef void (*TFrameFunction)(void* pOwner, bool bKeyFrame, const uint8_t* pFrame, int nBytes);

  static constexpr int kFrameBytes = 10500;
  static constexpr int kMaxFragments = 255;

  void Init(CZelBase* pLog, void* pOwner, TFrameFunction pFrame);
  void Reset();
  void Clear() { m_bInitialised = false; }
  // Fragment nIndex (from 1) of nCount of packet nPacketNumber.
  void OnFragment(uint16_t nPacketNumber, int nIndex, int nCount, bool bKeyFrame, const uint8_t* pPayload,
                  int nBytes);

 private:
  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  void* m_pOwner = nullptr;
  TFrameFunction m_pFrame = nullptr;
  bool m_bStarted = false;
  int m_nFragmentBytes = 0;
  uint16_t m_nFirstPacket = 0;
  int m_nCount = 0;
  bool m_abReceived[kMaxFragments + 1] = {};
  uint8_t m_abFrame[kFrameBytes] = {};
};

class CKeyFrameWait {
 public:
  enum EState : uint32_t { ePassing = 0, eWaitingForKeyFrame = 1 };

  // Whether a delivered packet goes to the assembler; bResetAssembler says
  // whether the assembler must start afresh first (after a resynchronisation).
  bool Accept(int nLost, bool bResynchronised, bool bKeyFrame, int nFragmentIndex, bool& bResetAssembler);
  void Reset() { m_nState = ePassing; }
  uint32_t GetState() const { return m_nState; }

 private:
  uint32_t m_nState = ePassing;
};
