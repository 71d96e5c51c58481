// CVideoCapture: pictures from a Video for Windows capture driver. A
// hidden capture window connects the driver; streaming capture runs on the
// driver's own thread, which draws each picture as a local preview into a
// display DC and hands it to the owner's picture callback.
//
// Init, Start and Stop run on the thread that owns the capture window;
// Stop may also run on another thread while that one dispatches messages.
#pragma once

#include <windows.h>

#include <vfw.h>

#include <atomic>
#include <cstdint>

#include "afx/afxstr.h"

class CZelBase;

class CVideoCapture {
 public:
  // (owner, picture, bytes), on the driver's thread.
  typedef void (*TPictureCallback)(void* pOwner, const uint8_t* pPicture, int nBytes);

  CVideoCapture() = default;
  CVideoCapture(const CVideoCapture&) = delete;
  CVideoCapture& operator=(const CVideoCapture&) = delete;
  ~CVideoCapture() { Stop(); }

  // Connects device nDevice at resolution 0 (160 x 120) or 1 (320 x 240);
  // nBitCount receives the bits per pixel of its pictures.
  bool Init(CZelBase* pLog, CString& errorText, int nDevice, int nResolution, int& nBitCount, void* pOwner,
            TPictureCallback pPicture);
  bool SetDeviceParameters(CString& errorText);
  // A width or height of -1 is the picture's.
  void SetPreviewRect(int x, int y, int nWidth, int nHeight);
  // Starts streaming with the preview drawn into the DC.
  bool Start(HDC hDisplayDC, int x, int y, int nWidth, int nHeight);
  // Stops capturing, disconnects the driver and removes the window; never
  // fails, harmless without a window.
  void Stop();
  // The name of driver 0 to 9, appended to the text.
  static bool GetDeviceName(int nDevice, CString& name);

  int GetPictureWidth() const { return int(m_format.bmiHeader.biWidth); }
  int GetPictureHeight() const { return int(m_format.bmiHeader.biHeight); }
  bool IsStarted() const { return m_hCaptureWindow != nullptr; }

 private:
  static LRESULT CALLBACK OnVideoStream(HWND hCaptureWindow, LPVIDEOHDR pHeader);
  void DestroyCaptureWindow();
  void FailParameters(CString& errorText, const char* pszMessage);

  CZelBase* m_pLog = nullptr;
  HWND m_hCaptureWindow = nullptr;
  void* m_pOwner = nullptr;
  TPictureCallback m_pPicture = nullptr;
  int m_nPreviewX = 0, m_nPreviewY = 0, m_nPreviewWidth = 0, m_nPreviewHeight = 0;
  int m_nWidth = 0, m_nHeight = 0;
  // The driver's video format: its bitmap header and one colour entry.
  BITMAPINFO m_format = {};
  HDRAWDIB m_hPreview = nullptr;
  std::atomic<HDC> m_hPreviewDC{nullptr};
};
