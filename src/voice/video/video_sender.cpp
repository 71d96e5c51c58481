#include "voice/video/video_sender.h"

#include <cstring>

#include "base/zelbase.h"
#include "voice/video/video_packets.h"

namespace {

constexpr uint32_t kIdleWaitMs = 20;  // when no frame waits to be encoded

}  // namespace

CVideoSender::CVideoSender(ITickSource* pTicks) : m_rateSender(pTicks), m_clock(pTicks) {}

CVideoSender::~CVideoSender() { Stop(); }

bool CVideoSender::Init(CZelBase* pLog, int nResolution, int nInputBits, CString& errorText, void* pUser,
                        TPacketCallback pPacket, int nHeaderRoom, int nPacketBytes) {
  Stop();
  m_pLog = pLog;
  m_pUser = pUser;
  m_pPacket = pPacket;
  if (nPacketBytes > kMaxPacketBytes) {
    errorText.Append("CVideoSender::Init - packet size too large");
    return false;
  }
  m_rateSender.Init(pLog);
  if (!m_packets.Init(kQueuedPackets)) {
    m_rateSender.Stop();
    errorText.Append("Insufficient memory");
    return false;
  }
  m_packets.Reset();
  if (!m_frames.Init(pLog, nResolution, nInputBits, errorText, kKeyFrameInterval)) {
    m_rateSender.Stop();
    return false;
  }
  if (!m_packetiser.Init(pLog, errorText, kMaxFrameBytes, nPacketBytes, nHeaderRoom, this, &OnPacket)) {
    m_frames.Close();
    m_rateSender.Stop();
    return false;
  }
  m_bStopping = false;
  m_stop.Reset();
  m_pacer = CSendPacer();
  if (!m_thread.Start(&SendThread, this)) {
    m_packetiser.Close();
    m_frames.Close();
    m_rateSender.Stop();
    errorText.Append("Insufficient memory");
    return false;
  }
  m_bInitialised = true;
  return true;
}

void CVideoSender::Stop() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  m_bStopping = true;
  m_stop.Set();
  m_packets.Close();
  m_thread.Join();
  m_packetiser.Close();
  m_rateSender.Stop();
  m_frames.Close();
}

bool CVideoSender::AddFrame(const uint8_t* pPicture, int nBytes) { return m_frames.AddFrame(pPicture, nBytes); }

float CVideoSender::GetRate() {
  CSingleLock lock(&m_lock, TRUE);
  return m_rateSender.GetRate();
}

uint16_t CVideoSender::GetRoundTripTimeMs() {
  CSingleLock lock(&m_lock, TRUE);
  return m_rateSender.GetRoundTripTimeMs();
}

unsigned CVideoSender::SendThread(void* pSelf) {
  static_cast<CVideoSender*>(pSelf)->RunSendLoop();
  return 0;
}

void CVideoSender::RunSendLoop() {
  while (!m_bStopping) {
    TPacketItem item;
    const int nResult = m_packets.Get(item, 0);
    if (nResult == eQueueClosed) return;
    if (nResult != eQueueDone) {
      const uint8_t* pCoded = nullptr;
      CFrameQueue::TFrameBuffer* pBuffer = nullptr;
      bool bKeyFrame = false;
      int nCodedBytes = 0;
      if (!m_frames.GetEncodedFrame(pCoded, pBuffer, bKeyFrame, nCodedBytes)) {
        m_stop.Wait(kIdleWaitMs);
        continue;
      }
      m_packetiser.SendFrame(bKeyFrame, m_rateSender.GetRoundTripTimeMs(), pCoded, nCodedBytes);
      m_frames.ReleaseFrame(pBuffer);
      continue;
    }
    SendItem(item);
  }
}

void CVideoSender::SendItem(const TPacketItem& item) {
  float fRate;
  {
    CSingleLock lock(&m_lock, TRUE);
    m_rateSender.OnPacketSent(item.nPacketNumber, int(item.nLength) + kVideoWireOverheadBytes);
    fRate = m_rateSender.GetRate();
  }
  if (m_pPacket) m_pPacket(m_pUser, item.abBytes, int(item.nLength));
  const uint64_t nSleepUs = m_pacer.OnPacketSent(m_clock.GetElapsedUs(), int(item.nLength), fRate);
  if (nSleepUs > 0) m_stop.Wait(uint32_t(nSleepUs / 1000));
}

void CVideoSender::OnPacket(void* pSelf, uint16_t nPacketNumber, uint8_t* pPacket, int nBytes) {
  auto* pSender = static_cast<CVideoSender*>(pSelf);
  if (nBytes < 0 || nBytes > kMaxPacketBytes) return;
  TPacketItem item;
  item.nPacketNumber = nPacketNumber;
  memcpy(item.abBytes, pPacket, size_t(nBytes));
  item.nLength = uint32_t(nBytes);
  pSender->m_packets.Put(item);
}
