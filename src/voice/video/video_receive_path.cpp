#include "voice/video/video_receive_path.h"

#include "voice/video/tfrc_sender.h"
#include "voice/video/video_packets.h"

bool CVideoReceivePath::Init(CZelBase* pLog, CString& errorText, int nHeaderRoom, CTFrc_Sender* pRateSender,
                             void* pOwner, TPacketCallback pPacket, TFrameFunction pFrame) {
  m_pRateSender = pRateSender;
  m_nHeaderRoom = nHeaderRoom;
  m_pOwner = pOwner;
  m_pPacket = pPacket;
  m_pFrame = pFrame;
  m_rateReceiver.Init(pLog, this, &OnReport);
  m_assembler.Init(pLog, this, &OnFrame);
  if (!m_rx.Init(pLog, &m_rateReceiver, errorText, this, &OnDelivered)) {
    m_assembler.Clear();
    m_rateReceiver.Stop();
    return false;
  }
  m_keyFrameWait.Reset();
  return true;
}

void CVideoReceivePath::StopReceiving() {
  m_rx.Free();
  m_assembler.Clear();
}

void CVideoReceivePath::StopRateReceiver() { m_rateReceiver.Stop(); }

void CVideoReceivePath::OnPacketReceived(const uint8_t* pMessage, int nBytes) {
  if (nBytes > 0 && TVideoFeedback::IsFeedback(pMessage, size_t(nBytes))) {
    TVideoFeedback feedback;
    feedback.Parse(pMessage);
    if (m_pRateSender) {
      m_pRateSender->FeedbackReceived(feedback.nPacketNumber, feedback.nDelayMs, feedback.fReceiveRate,
                                      feedback.fLossEventRate);
    }
    return;
  }
  m_rx.OnPacket(pMessage, nBytes);
}

void CVideoReceivePath::OnDelivered(void* pSelf, int nLost, bool bResynchronised, uint16_t nPacketNumber,
                                    int nFragmentIndex, int nFragmentCount, uint16_t, bool bKeyFrame,
                                    const uint8_t* pPayload, int nPayloadBytes) {
  auto* pPath = static_cast<CVideoReceivePath*>(pSelf);
  bool bResetAssembler = false;
  if (!pPath->m_keyFrameWait.Accept(nLost, bResynchronised, bKeyFrame, nFragmentIndex, bResetAssembler)) {
    if (bResetAssembler) pPath->m_assembler.Reset();
    return;
  }
  if (bResetAssembler) pPath->m_assembler.Reset();
  pPath->m_assembler.OnFragment(nPacketNumber, nFragmentIndex, nFragmentCount, bKeyFrame, pPayload, nPayloadBytes);
}

void CVideoReceivePath::OnFrame(void* pSelf, bool bKeyFrame, const uint8_t* pFrame, int nBytes) {
  auto* pPath = static_cast<CVideoReceivePath*>(pSelf);
  if (pPath->m_pFrame) pPath->m_pFrame(pPath->m_pOwner, bKeyFrame, pFrame, nBytes);
}

void CVideoReceivePath::OnReport(void* pSelf, uint16_t nPacketNumber, uint16_t nDelayMs, float fReceiveRate,
                                 float fLossEventRate) {
  auto* pPath = static_cast<CVideoReceivePath*>(pSelf);
  TVideoFeedback feedback;
  feedback.nPacketNumber = nPacketNumber;
  feedback.nDelayMs = nDelayMs;
  feedback.fReceiveRate = fReceiveRate;
  feedback.fLossEventRate = fLossEventRate;
  uint8_t abBuffer[kFeedbackBufferBytes] = {};
  const int nBytes = feedback.Write(abBuffer, kFeedbackBufferBytes, pPath->m_nHeaderRoom);
  if (nBytes > 0 && pPath->m_pPacket) pPath->m_pPacket(pPath->m_pOwner, abBuffer, nBytes);
}
