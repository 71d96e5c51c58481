// CVideoEngineItf: the video engine behind its facade. It captures the
// local camera (CVideoCapture), encodes, packetises and sends the pictures
// paced by TFRC (CVideoSender), takes the peer's packets and feedback
// (CVideoReceivePath) and draws the peer's pictures (CVideoRenderer). It
// does no networking: every packet to send leaves through the owner's
// packet callback with header-room bytes left free in front, and every
// packet received comes in through OnPacketReceived.
//
// Stop returns at once; a stop thread stops the parts and then reports
// event 100. The destructor waits for that thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "voice/video/video_capture.h"
#include "voice/video/video_receive_path.h"
#include "voice/video/video_renderer.h"
#include "voice/video/video_sender.h"

class CZelBase;

class CVideoEngineItf {
 public:
  // (user data, packet, length)
  typedef void (*TPacketCallback)(void* pUser, const uint8_t* pPacket, int nBytes);
  // (user data, event, value)
  typedef void (*TEventCallback)(void* pUser, int nEvent, int nValue);

  static constexpr int kEventStopped = 100;
  static constexpr int kPacketBytes = 470;

  CVideoEngineItf() = default;
  CVideoEngineItf(const CVideoEngineItf&) = delete;
  CVideoEngineItf& operator=(const CVideoEngineItf&) = delete;
  ~CVideoEngineItf();

  bool Init(CZelBase* pLog, CString& errorText, int nDevice, int nHeaderRoom, void* pUser, TPacketCallback pPacket,
            TEventCallback pEvent, HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  void Stop();
  bool StartCapture(HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  void SetPreviewRect(int x, int y, int nWidth, int nHeight) { m_capture.SetPreviewRect(x, y, nWidth, nHeight); }
  void SetRenderRect(int x, int y, int nWidth, int nHeight) { m_renderer.SetRect(x, y, nWidth, nHeight); }
  // A message from the peer, without the owner's header room.
  void OnPacketReceived(const uint8_t* pMessage, int nBytes);
  static bool GetCaptureDeviceName(int nDevice, CString& name) { return CVideoCapture::GetDeviceName(nDevice, name); }
  int GetSendRate() { return int(m_sender.GetRate()); }
  uint16_t GetRoundTripTime() { return m_sender.GetRoundTripTimeMs(); }
  float GetReceiveRate() { return m_receivePath.GetReceiveRate(); }

  bool IsInitialised() const { return m_bInitialised; }
  CVideoRenderer& Renderer() { return m_renderer; }

 private:
  static void OnCapturedPicture(void* pSelf, const uint8_t* pPicture, int nBytes);
  static void OnFeedback(void* pSelf, const uint8_t* pPacket, int nBytes);
  static void OnFrame(void* pSelf, bool bKeyFrame, const uint8_t* pFrame, int nBytes);
  static DWORD WINAPI StopThread(void* pSelf);
  void StopParts();
  void WaitForStopThread();

  std::atomic<bool> m_bInitialised{false};
  CZelBase* m_pLog = nullptr;
  CVideoSender m_sender;
  CVideoCapture m_capture;
  void* m_pUser = nullptr;
  TEventCallback m_pEvent = nullptr;
  TPacketCallback m_pPacket = nullptr;
  CVideoReceivePath m_receivePath;
  CVideoRenderer m_renderer;
  int m_nHeaderRoom = 0;
  // Serialises the received packets with the stop of the receiving parts.
  CCriticalSection m_receiveLock;
  std::atomic<bool> m_bStopping{false};
  HANDLE m_hStopThread = nullptr;
};
