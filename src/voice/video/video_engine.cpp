/*
 * Forwards the engine's operations to a CVideoEngineItf object that the constructor allocates.
 * That object is null when memory is short, so the forwarding methods test it and answer false,
 * zero or nothing. The facade keeps no other state and takes no locks, so the order of calls and
 * the threading are those of the object behind it.
 */
#include "voice/video/video_engine.h"

#include <new>

CVideoEngine::CVideoEngine() : m_pEngine(new (std::nothrow) CVideoEngineItf) {}

CVideoEngine::~CVideoEngine() { delete m_pEngine; }

bool CVideoEngine::Init(CZelBase* pLog, CString& errorText, int nDevice, int nHeaderRoom, void* pUser,
                        TPacketCallback pPacket, TEventCallback pEvent, HDC hDisplayDC, int x, int y, int nWidth,
                        int nHeight) {
  // Without an engine object the answer is false and errorText is left as it was.
  return m_pEngine && m_pEngine->Init(pLog, errorText, nDevice, nHeaderRoom, pUser, pPacket, pEvent, hDisplayDC, x, y,
                                      nWidth, nHeight);
}

void CVideoEngine::Stop() {
  if (m_pEngine) m_pEngine->Stop();
}

bool CVideoEngine::StartCapture(HDC hDisplayDC, int x, int y, int nWidth, int nHeight) {
  return m_pEngine && m_pEngine->StartCapture(hDisplayDC, x, y, nWidth, nHeight);
}

void CVideoEngine::SetPreviewRect(int x, int y, int nWidth, int nHeight) {
  if (m_pEngine) m_pEngine->SetPreviewRect(x, y, nWidth, nHeight);
}

void CVideoEngine::SetRenderRect(int x, int y, int nWidth, int nHeight) {
  if (m_pEngine) m_pEngine->SetRenderRect(x, y, nWidth, nHeight);
}

void CVideoEngine::OnPacketReceived(const uint8_t* pMessage, int nBytes) {
  if (m_pEngine) m_pEngine->OnPacketReceived(pMessage, nBytes);
}

bool CVideoEngine::GetCaptureDeviceName(int nDevice, CString& name) {
  // The function called is static, yet a name is given only when an engine object exists.
  return m_pEngine && CVideoEngineItf::GetCaptureDeviceName(nDevice, name);
}

int CVideoEngine::GetSendRate() { return m_pEngine ? m_pEngine->GetSendRate() : 0; }

uint16_t CVideoEngine::GetRoundTripTime() { return m_pEngine ? m_pEngine->GetRoundTripTime() : 0; }

float CVideoEngine::GetReceiveRate() { return m_pEngine ? m_pEngine->GetReceiveRate() : 0.0f; }

void GetVideoEngineOutputs(int& nFirst, int& nSecond) {
  nFirst = 1;
  nSecond = 1;
}
