// A stand-in for a Video for Windows capture driver: put into the capture
// entry points for its lifetime, it makes capture windows that answer the
// capture messages as a driver does and, while capturing, stream
// generated camera pictures to the installed callback from a thread of
// their own (8 a second). Single messages can be made to fail.
#pragma once

#include <windows.h>

#include <vfw.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "voice/video/capture_api.h"

namespace VideoTest {

class CFakeCaptureDriver {
 public:
  // One capture window.
  struct TCamera {
    HWND hWindow = nullptr;
    LPARAM nUserData = 0;
    CAPVIDEOCALLBACK pStream = nullptr;
    bool bConnected = false;
    std::atomic<bool> bCapturing{false};
    CAPTUREPARMS parameters = {};
    BITMAPINFO format = {};
    std::vector<UINT> messages;  // every capture message received, in order
    HANDLE hThread = nullptr;
    std::atomic<int> nPicturesSent{0};
  };

  CFakeCaptureDriver();
  ~CFakeCaptureDriver();
  CFakeCaptureDriver(const CFakeCaptureDriver&) = delete;
  CFakeCaptureDriver& operator=(const CFakeCaptureDriver&) = delete;

  // What the driver does.
  std::set<UINT> m_failing;  // capture messages that answer FALSE
  bool m_bCreateWindows = true;
  bool m_bDescribe = true;  // device 0 has a description
  WORD m_nBitCount = 24;    // the driver's own format
  int m_nUsedBytes = -1;    // bytes a picture reports (-1: all)

  // The windows made so far (destroyed ones included).
  const std::vector<std::unique_ptr<TCamera>>& Cameras() const { return m_cameras; }
  TCamera* Last() { return m_cameras.empty() ? nullptr : m_cameras.back().get(); }
  bool WasSent(const TCamera& camera, UINT nMessage) const;
  // Hands one picture to the callback on the calling thread.
  void DeliverPicture(TCamera& camera);

 private:
  static HWND WINAPI CreateWindowStandIn(LPCSTR pszName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                         HWND hParent, int nId);
  static BOOL WINAPI DescribeStandIn(UINT nDevice, LPSTR pszName, int nName, LPSTR pszVersion, int nVersion);
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI StreamThread(void* pCamera);
  LRESULT OnCaptureMessage(TCamera& camera, UINT nMessage, WPARAM wParam, LPARAM lParam);
  void StopStreaming(TCamera& camera);

  static CFakeCaptureDriver* s_pActive;
  TCaptureApi m_saved;
  std::vector<std::unique_ptr<TCamera>> m_cameras;
};

}  // namespace VideoTest
