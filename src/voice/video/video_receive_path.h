// CVideoReceivePath: what the video engine does with the messages that
// reach it. A feedback message goes to the sending side's rate control;
// a data packet goes through the reordering (CVideoRx, which also tells
// the TFRC receiver), the wait for a key frame after a loss, and the frame
// assembly, and each complete frame goes to the frame function. The TFRC
// receiver's reports leave as feedback messages through the packet
// callback, on its timer thread or on the thread that handed a packet in.
//
// Messages must be handed in by one thread at a time.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "voice/video/frame_assembler.h"
#include "voice/video/tfrc_receiver.h"
#include "voice/video/video_rx.h"

class CTFrc_Sender;
class CZelBase;

class CVideoReceivePath {
 public:
  // (owner, message, length): a feedback message to send, header room first.
  typedef void (*TPacketCallback)(void* pOwner, const uint8_t* pPacket, int nBytes);
  // (owner, key frame, frame, length): a complete received frame.
  typedef void (*TFrameFunction)(void* pOwner, bool bKeyFrame, const uint8_t* pFrame, int nBytes);

  static constexpr int kFeedbackBufferBytes = 1024;

  // The tick source drives the TFRC receiver (the multimedia timer when
  // null); without its timer thread the owner calls OnTimer (tests).
  explicit CVideoReceivePath(ITickSource* pTicks = nullptr, bool bTimerThread = true)
      : m_rateReceiver(pTicks, bTimerThread) {}

  // Feedback goes to pRateSender (may be null); the owner's callbacks get
  // the feedback to send and the frames.
  bool Init(CZelBase* pLog, CString& errorText, int nHeaderRoom, CTFrc_Sender* pRateSender, void* pOwner,
            TPacketCallback pPacket, TFrameFunction pFrame);
  // The engine stops the reordering and assembly first, the rate receiver last.
  void StopReceiving();
  void StopRateReceiver();

  // A message as the peer sent it, without the owner's header room.
  void OnPacketReceived(const uint8_t* pMessage, int nBytes);
  float GetReceiveRate() { return m_rateReceiver.GetReceiveRate(); }
  void OnTimer() { m_rateReceiver.OnTimer(); }
  uint32_t GetKeyFrameWaitState() const { return m_keyFrameWait.GetState(); }

 private:
  static void OnDelivered(void* pSelf, int nLost, bool bResynchronised, uint16_t nPacketNumber, int nFragmentIndex,
                          int nFragmentCount, uint16_t nRoundTripMs, bool bKeyFrame, const uint8_t* pPayload,
                          int nPayloadBytes);
  static void OnFrame(void* pSelf, bool bKeyFrame, const uint8_t* pFrame, int nBytes);
  static void OnReport(void* pSelf, uint16_t nPacketNumber, uint16_t nDelayMs, float fReceiveRate,
                       float fLossEventRate);

  CTFrc_Receiver m_rateReceiver;
  CVideoRx m_rx;
  CVideoFrameAssembler m_assembler;
  CKeyFrameWait m_keyFrameWait;
  CTFrc_Sender* m_pRateSender = nullptr;
  int m_nHeaderRoom = 0;
  void* m_pOwner = nullptr;
  TPacketCallback m_pPacket = nullptr;
  TFrameFunction m_pFrame = nullptr;
};
