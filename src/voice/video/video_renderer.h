// CVideoRenderer: decodes the received frames and draws them with DrawDib
// into a rectangle of a display DC. Nothing is drawn until a key frame has
// started the decoder. Three locks keep the initialised state, the
// statistics and the drawing apart; decoding runs outside them, so frames
// must have stopped coming before the renderer closes.
#pragma once

#include <windows.h>

#include <vfw.h>

#include <cstdint>

#include "afx/afxmt.h"
#include "base/msclock.h"
#include "voice/video/video_codec_object.h"

class CVideoRenderer {
 public:
  CVideoRenderer() = default;
  CVideoRenderer(const CVideoRenderer&) = delete;
  CVideoRenderer& operator=(const CVideoRenderer&) = delete;
  ~CVideoRenderer() { Close(); }

  bool Init(HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  void SetRect(int x, int y, int nWidth, int nHeight);
  // A complete received frame (the receiving thread).
  void OnFrame(bool bKeyFrame, const uint8_t* pFrame, int nBytes);
  void Close();

  // Bytes of the frames received since the first decoded one, and the
  // milliseconds since then.
  void GetStatistics(uint64_t& nReceivedBytes, uint64_t& nElapsedMs);
  // The decoded picture's size (0 until a key frame was decoded).
  int GetPictureWidth() const { return int(m_header.biWidth); }
  int GetPictureHeight() const { return int(m_header.biHeight); }
  int GetDrawnFrames() const { return m_nDrawnFrames; }

 private:
  bool m_bInitialised = false;
  bool m_bDecoderStarted = false;
  int m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
  BITMAPINFOHEADER m_header = {};
  HDRAWDIB m_hDrawDib = nullptr;
  HDC m_hDC = nullptr;
  CVideoCodec m_codec;
  CCriticalSection m_statisticsLock, m_stateLock, m_drawLock;
  uint64_t m_nReceivedBytes = 0;
  CStopwatch m_sinceFirstFrame;
  int m_nDrawnFrames = 0;
};
