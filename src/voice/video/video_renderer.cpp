#include "voice/video/video_renderer.h"

bool CVideoRenderer::Init(HDC hDisplayDC, int x, int y, int nWidth, int nHeight) {
  if (m_bInitialised) Close();
  m_nX = x;
  m_nY = y;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_header = {};
  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biPlanes = 1;
  m_header.biBitCount = 24;
  m_header.biCompression = BI_RGB;
  if (!m_codec.InitDecoder()) return false;
  m_hDC = hDisplayDC;
  m_bDecoderStarted = false;
  m_nDrawnFrames = 0;
  CSingleLock lock(&m_stateLock, TRUE);
  m_bInitialised = true;
  return true;
}

void CVideoRenderer::SetRect(int x, int y, int nWidth, int nHeight) {
  CSingleLock lock(&m_drawLock, TRUE);
  m_nX = x;
  m_nY = y;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
}

void CVideoRenderer::OnFrame(bool bKeyFrame, const uint8_t* pFrame, int nBytes) {
  {
    CSingleLock lock(&m_stateLock, TRUE);
    if (!m_bInitialised) return;
  }
  const uint8_t* pPicture = nullptr;
  if (!m_bDecoderStarted) {
    if (!bKeyFrame || !m_codec.Decode(pFrame, nBytes, pPicture)) return;
    int nWidth = 0, nHeight = 0;
    m_codec.GetDecoderParam(CVideoCodec::eParamWidth, nWidth);
    m_codec.GetDecoderParam(CVideoCodec::eParamHeight, nHeight);
    m_header.biWidth = nWidth;
    m_header.biHeight = nHeight;
    m_bDecoderStarted = true;
    CSingleLock lock(&m_statisticsLock, TRUE);
    m_sinceFirstFrame.Restart();
    m_nReceivedBytes = 0;
  } else if (!m_codec.Decode(pFrame, nBytes, pPicture)) {
    return;
  }
  {
    CSingleLock lock(&m_statisticsLock, TRUE);
    m_nReceivedBytes += uint64_t(nBytes);
  }
  CSingleLock lock(&m_drawLock, TRUE);
  if (!m_hDrawDib && m_hDC) {
    m_hDrawDib = DrawDibOpen();
    if (!m_hDrawDib || !DrawDibBegin(m_hDrawDib, m_hDC, m_nWidth, m_nHeight, &m_header, int(m_header.biWidth),
                                     int(m_header.biHeight), 0)) {
      if (m_hDrawDib) DrawDibClose(m_hDrawDib);
      m_hDrawDib = nullptr;
      return;
    }
  }
  if (!m_hDrawDib) return;
  const UINT nFlags = bKeyFrame ? DDF_SAME_DRAW : DDF_SAME_DRAW | DDF_NOTKEYFRAME;
  if (DrawDibDraw(m_hDrawDib, m_hDC, m_nX, m_nY, m_nWidth, m_nHeight, &m_header, const_cast<uint8_t*>(pPicture), 0,
                  0, int(m_header.biWidth), int(m_header.biHeight), nFlags))
    ++m_nDrawnFrames;
}

void CVideoRenderer::Close() {
  if (!m_bInitialised) return;
  {
    CSingleLock lock(&m_stateLock, TRUE);
    m_bInitialised = false;
  }
  {
    CSingleLock lock(&m_drawLock, TRUE);
    if (m_hDrawDib) DrawDibClose(m_hDrawDib);
    m_hDrawDib = nullptr;
    m_hDC = nullptr;
  }
  m_codec.ReleaseDecoder();
  m_bDecoderStarted = false;
}

void CVideoRenderer::GetStatistics(uint64_t& nReceivedBytes, uint64_t& nElapsedMs) {
  CSingleLock lock(&m_statisticsLock, TRUE);
  nReceivedBytes = m_nReceivedBytes;
  nElapsedMs = m_bDecoderStarted ? m_sinceFirstFrame.GetElapsedMs() : 0;
}
