#include "voice/video/tests/fake_capture_driver.h"

#include <algorithm>
#include <cstring>

#include "voice/video/sent_message_wait.h"
#include "voice/video/tests/video_test_pictures.h"

namespace VideoTest {

namespace {

constexpr char kClassName[] = "PhonaroFakeCaptureWindow";
constexpr DWORD kPictureIntervalMs = 125;

}  // namespace

CFakeCaptureDriver* CFakeCaptureDriver::s_pActive = nullptr;

// The current entry points are copied into m_saved before the body overwrites two of them, so the
// destructor can put the whole table back.
CFakeCaptureDriver::CFakeCaptureDriver() : m_saved(CaptureApi()) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // fails harmlessly when registered already
  s_pActive = this;
  CaptureApi().capCreateCaptureWindowA = &CreateWindowStandIn;
  CaptureApi().capGetDriverDescriptionA = &DescribeStandIn;
}

CFakeCaptureDriver::~CFakeCaptureDriver() {
  for (auto& pCamera : m_cameras) {
    // DestroyWindow works only on the thread that created the window, so the driver must be
    // destroyed there. The threads are joined before s_pActive is cleared and the records go,
    // since they use both.
    if (pCamera->hWindow && IsWindow(pCamera->hWindow)) DestroyWindow(pCamera->hWindow);
    StopStreaming(*pCamera);
  }
  CaptureApi() = m_saved;
  s_pActive = nullptr;
}

bool CFakeCaptureDriver::WasSent(const TCamera& camera, UINT nMessage) const {
  return std::find(camera.messages.begin(), camera.messages.end(), nMessage) != camera.messages.end();
}

HWND WINAPI CFakeCaptureDriver::CreateWindowStandIn(LPCSTR pszName, DWORD dwStyle, int x, int y, int nWidth,
                                                    int nHeight, HWND hParent, int nId) {
  CFakeCaptureDriver* pDriver = s_pActive;
  if (!pDriver || !pDriver->m_bCreateWindows) return nullptr;
  auto pCamera = std::make_unique<TCamera>();
  // About 15 frames a second (1000000 / 66667). The stream thread does not read it and keeps its
  // own interval.
  pCamera->parameters.dwRequestMicroSecPerFrame = 66667;
  pCamera->parameters.fAbortLeftMouse = TRUE;
  pCamera->parameters.fAbortRightMouse = TRUE;
  pCamera->parameters.fCaptureAudio = TRUE;
  pCamera->parameters.wNumVideoRequested = 7;  // kept as the driver had it
  BITMAPINFOHEADER& header = pCamera->format.bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = 640;
  header.biHeight = 480;
  header.biPlanes = 1;
  header.biBitCount = pDriver->m_nBitCount;
  header.biCompression = BI_RGB;
  pCamera->hWindow = CreateWindowExA(0, kClassName, pszName, dwStyle, x, y, nWidth, nHeight, hParent,
                                     reinterpret_cast<HMENU>(INT_PTR(nId)), GetModuleHandleA(nullptr), nullptr);
  if (!pCamera->hWindow) return nullptr;
  // Messages sent during creation find no record yet and get default handling. The record is on
  // the heap, so this pointer stays valid when m_cameras grows.
  SetWindowLongPtrA(pCamera->hWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCamera.get()));
  pDriver->m_cameras.push_back(std::move(pCamera));
  return pDriver->m_cameras.back()->hWindow;
}

BOOL WINAPI CFakeCaptureDriver::DescribeStandIn(UINT nDevice, LPSTR pszName, int nName, LPSTR pszVersion,
                                                int nVersion) {
  if (!s_pActive || !s_pActive->m_bDescribe || nDevice != 0) return FALSE;
  lstrcpynA(pszName, "Test camera", nName);
  lstrcpynA(pszVersion, "1.0", nVersion);
  return TRUE;
}

LRESULT CALLBACK CFakeCaptureDriver::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  auto* pCamera = reinterpret_cast<TCamera*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pCamera && s_pActive && nMessage >= WM_CAP_START && nMessage <= WM_CAP_END)
    return s_pActive->OnCaptureMessage(*pCamera, nMessage, wParam, lParam);
  // The record outlives its window, so a test can still look at its messages afterwards.
  if (pCamera && nMessage == WM_NCDESTROY) {
    pCamera->bCapturing = false;
    pCamera->hWindow = nullptr;
  }
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

LRESULT CFakeCaptureDriver::OnCaptureMessage(TCamera& camera, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage != WM_CAP_GET_USER_DATA) camera.messages.push_back(nMessage);
  // The message is already recorded, so WasSent is true for a failed one too, but the camera's
  // state stays as it was: a failing WM_CAP_STOP leaves the stream running.
  if (m_failing.count(nMessage)) return FALSE;
  switch (nMessage) {
    case WM_CAP_SET_USER_DATA:
      camera.nUserData = lParam;
      return TRUE;
    case WM_CAP_GET_USER_DATA:
      return camera.nUserData;
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM:
      camera.pStream = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
      return TRUE;
    case WM_CAP_DRIVER_CONNECT:
      // wParam is the driver index. Any index but 0 fails and also drops an existing connection.
      camera.bConnected = wParam == 0;
      return camera.bConnected;
    case WM_CAP_DRIVER_DISCONNECT:
      camera.bConnected = false;
      return TRUE;
    case WM_CAP_GET_SEQUENCE_SETUP:
      memcpy(reinterpret_cast<void*>(lParam), &camera.parameters, std::min<size_t>(wParam, sizeof(CAPTUREPARMS)));
      return TRUE;
    case WM_CAP_SET_SEQUENCE_SETUP:
      memcpy(&camera.parameters, reinterpret_cast<void*>(lParam), std::min<size_t>(wParam, sizeof(CAPTUREPARMS)));
      return TRUE;
    case WM_CAP_GET_VIDEOFORMAT: {
      // wParam is the size of the caller's buffer. BITMAPINFO is 44 bytes, so a caller with room
      // for the 40-byte header alone gets 40 bytes and the answer 40.
      const size_t nBytes = std::min<size_t>(wParam, sizeof(BITMAPINFO));
      memcpy(reinterpret_cast<void*>(lParam), &camera.format, nBytes);
      return LRESULT(nBytes);
    }
    case WM_CAP_SET_VIDEOFORMAT:
      memcpy(&camera.format, reinterpret_cast<void*>(lParam), std::min<size_t>(wParam, sizeof(BITMAPINFO)));
      return TRUE;
    case WM_CAP_SEQUENCE_NOFILE:
      if (!camera.bConnected || camera.bCapturing) return FALSE;
      // After a stop the previous thread may still be sleeping. It must end before the flag is set
      // again, or it would carry on beside the new one and its handle would be lost.
      StopStreaming(camera);
      camera.bCapturing = true;
      camera.hThread = CreateThread(nullptr, 0, &StreamThread, &camera, 0, nullptr);
      return camera.hThread != nullptr;
    case WM_CAP_GET_STATUS: {
      CAPSTATUS status = {};
      status.uiImageWidth = UINT(camera.format.bmiHeader.biWidth);
      status.uiImageHeight = UINT(camera.format.bmiHeader.biHeight);
      status.fCapturingNow = camera.bCapturing;
      memcpy(reinterpret_cast<void*>(lParam), &status, std::min<size_t>(wParam, sizeof(CAPSTATUS)));
      return TRUE;
    }
    case WM_CAP_ABORT:
    case WM_CAP_STOP:
      // Only signalled: the stream thread may be waiting for this window.
      camera.bCapturing = false;
      return TRUE;
    default:
      return FALSE;
  }
}

void CFakeCaptureDriver::DeliverPicture(TCamera& camera) {
  const BITMAPINFOHEADER& header = camera.format.bmiHeader;
  const int nBits = header.biBitCount >= 24 ? 24 : 16;
  std::vector<uint8_t> picture =
      MakePicture(int(header.biWidth), int(header.biHeight), nBits, camera.nPicturesSent, 3);
  VIDEOHDR videoHeader = {};
  videoHeader.lpData = picture.data();
  videoHeader.dwBufferLength = DWORD(picture.size());
  videoHeader.dwBytesUsed = m_nUsedBytes < 0 ? DWORD(picture.size()) : DWORD(m_nUsedBytes);
  ++camera.nPicturesSent;
  // The picture lives only until this call returns, so the callback must copy what it keeps. The
  // picture counts as sent even without a callback.
  if (camera.pStream && camera.hWindow) camera.pStream(camera.hWindow, &videoHeader);
}

DWORD WINAPI CFakeCaptureDriver::StreamThread(void* pCamera) {
  auto& camera = *static_cast<TCamera*>(pCamera);
  while (camera.bCapturing) {
    if (s_pActive) s_pActive->DeliverPicture(camera);
    // The pause comes on top of the callback's time, so 8 pictures a second is the upper limit. A
    // stop is noticed only after the pause.
    Sleep(kPictureIntervalMs);
  }
  return 0;
}

void CFakeCaptureDriver::StopStreaming(TCamera& camera) {
  camera.bCapturing = false;
  // Nothing to join if the camera never streamed or was already joined, so repeated calls do no
  // harm.
  if (!camera.hThread) return;
  WaitDispatchingSentMessages(camera.hThread);  // it may be sending to a window of this thread
  CloseHandle(camera.hThread);
  camera.hThread = nullptr;
}

}  // namespace VideoTest
