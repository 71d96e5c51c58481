#include "voice/video/video_engine_itf.h"

#include "voice/video/sent_message_wait.h"

namespace {

constexpr int kCaptureResolution = 0;  // 160 x 120

}  // namespace

CVideoEngineItf::~CVideoEngineItf() {
  Stop();
  WaitForStopThread();
}

bool CVideoEngineItf::Init(CZelBase* pLog, CString& errorText, int nDevice, int nHeaderRoom, void* pUser,
                           TPacketCallback pPacket, TEventCallback pEvent, HDC hDisplayDC, int x, int y, int nWidth,
                           int nHeight) {
  if (m_bInitialised) {
    errorText.Append("CVideoEngineItf::Init - already initialized");
    return false;
  }
  WaitForStopThread();  // a stop still under way finishes first
  m_pLog = pLog;
  m_pUser = pUser;
  m_pEvent = pEvent;
  m_pPacket = pPacket;
  m_nHeaderRoom = nHeaderRoom;

  int nBitCount = 0;
  if (!m_capture.Init(pLog, errorText, nDevice, kCaptureResolution, nBitCount, this, &OnCapturedPicture))
    return false;
  if (!m_sender.Init(pLog, kCaptureResolution, nBitCount, errorText, pUser, pPacket, nHeaderRoom, kPacketBytes)) {
    m_capture.Stop();
    return false;
  }
  if (!m_renderer.Init(hDisplayDC, x, y, nWidth, nHeight)) {
    errorText.Append("CVideoEngineItf::Init - Could not create the decoder");
    m_sender.Stop();
    m_capture.Stop();
    return false;
  }
  if (!m_receivePath.Init(pLog, errorText, nHeaderRoom, &m_sender.RateSender(), this, &OnFeedback, &OnFrame)) {
    m_renderer.Close();
    m_sender.Stop();
    m_capture.Stop();
    return false;
  }
  m_bInitialised = true;
  return true;
}

void CVideoEngineItf::Stop() {
  if (!m_bInitialised || m_bStopping.exchange(true)) return;
  WaitForStopThread();  // the handle of an earlier stop
  m_hStopThread = CreateThread(nullptr, 0, &StopThread, this, 0, nullptr);
  if (!m_hStopThread) StopThread(this);  // no thread to be had: stop here
}

DWORD WINAPI CVideoEngineItf::StopThread(void* pSelf) {
  auto* pEngine = static_cast<CVideoEngineItf*>(pSelf);
  pEngine->StopParts();
  if (pEngine->m_pUser && pEngine->m_pEvent) pEngine->m_pEvent(pEngine->m_pUser, kEventStopped, 0);
  pEngine->m_bStopping = false;
  return 0;
}

void CVideoEngineItf::StopParts() {
  m_bInitialised = false;
  m_capture.Stop();
  m_sender.Stop();
  {
    CSingleLock lock(&m_receiveLock, TRUE);
    m_receivePath.StopReceiving();
  }
  m_renderer.Close();
  m_receivePath.StopRateReceiver();
}

void CVideoEngineItf::WaitForStopThread() {
  if (!m_hStopThread) return;
  WaitDispatchingSentMessages(m_hStopThread);
  CloseHandle(m_hStopThread);
  m_hStopThread = nullptr;
}

bool CVideoEngineItf::StartCapture(HDC hDisplayDC, int x, int y, int nWidth, int nHeight) {
  return m_capture.Start(hDisplayDC, x, y, nWidth, nHeight);
}

void CVideoEngineItf::OnPacketReceived(const uint8_t* pMessage, int nBytes) {
  CSingleLock lock(&m_receiveLock, TRUE);
  if (m_bInitialised) m_receivePath.OnPacketReceived(pMessage, nBytes);
}

void CVideoEngineItf::OnCapturedPicture(void* pSelf, const uint8_t* pPicture, int nBytes) {
  static_cast<CVideoEngineItf*>(pSelf)->m_sender.AddFrame(pPicture, nBytes);
}

void CVideoEngineItf::OnFeedback(void* pSelf, const uint8_t* pPacket, int nBytes) {
  auto* pEngine = static_cast<CVideoEngineItf*>(pSelf);
  if (pEngine->m_pPacket) pEngine->m_pPacket(pEngine->m_pUser, pPacket, nBytes);
}

void CVideoEngineItf::OnFrame(void* pSelf, bool bKeyFrame, const uint8_t* pFrame, int nBytes) {
  static_cast<CVideoEngineItf*>(pSelf)->m_renderer.OnFrame(bKeyFrame, pFrame, nBytes);
}
