// CVideoEngine: the video engine's facade. It sends the picture of the
// local camera to a peer as a stream of small packets and shows the
// peer's picture; its owner carries the packets (a callback for the ones
// to send, OnPacketReceived for the ones that arrive). Every operation
// answers false (or nothing) when the engine could not be created.
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"
#include "voice/video/video_engine_itf.h"

class CZelBase;

class CVideoEngine {
 public:
  typedef CVideoEngineItf::TPacketCallback TPacketCallback;
  typedef CVideoEngineItf::TEventCallback TEventCallback;
  static constexpr int kEventStopped = CVideoEngineItf::kEventStopped;

  CVideoEngine();
  CVideoEngine(const CVideoEngine&) = delete;
  CVideoEngine& operator=(const CVideoEngine&) = delete;
  // Waits for a stop under way.
  ~CVideoEngine();

  // Captures from device nDevice and draws the peer's picture into the
  // rectangle of the DC (which must stay valid while the engine draws).
  bool Init(CZelBase* pLog, CString& errorText, int nDevice, int nHeaderRoom, void* pUser, TPacketCallback pPacket,
            TEventCallback pEvent, HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  // Returns at once; event 100 follows on another thread when it is done.
  void Stop();
  bool StartCapture(HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  void SetPreviewRect(int x, int y, int nWidth, int nHeight);
  void SetRenderRect(int x, int y, int nWidth, int nHeight);
  void OnPacketReceived(const uint8_t* pMessage, int nBytes);
  bool GetCaptureDeviceName(int nDevice, CString& name);
  // Bytes per second the rate control allows.
  int GetSendRate();
  uint16_t GetRoundTripTime();
  // Bytes per second arriving.
  float GetReceiveRate();

 private:
  CVideoEngineItf* m_pEngine;
};

// Beside the engine, with no caller in the program: sets both numbers to 1.
void GetVideoEngineOutputs(int& nFirst, int& nSecond);
