/*
 * Captures pictures from a Video for Windows device, draws them as a preview and hands them to the
 * owner's callback. Init creates a capture window, connects the driver and sets the frame rate and
 * format; Start needs that window and begins streaming. For each picture the driver calls
 * OnVideoStream, which finds its object through the window's user data. Stop undoes both steps,
 * after which Init can run again.
 */
#include "voice/video/video_capture.h"

#include "base/zelbase.h"
#include "voice/video/capture_api.h"

namespace {

constexpr int kRetries = 10;
constexpr DWORD kRetryMs = 10;
constexpr DWORD kMicrosecondsPerFrame = 125000;  // 8 pictures a second
constexpr int kDescriptionBytes = 100;
constexpr int kMaxDevices = 10;

// Runs step until it first succeeds, at most 10 times. Each failure is followed by a 10 ms sleep,
// so a step that keeps failing holds the caller for at least about 100 ms.
template <class TStep>
bool Retry(TStep step) {
  for (int i = 0; i < kRetries; ++i) {
    if (step()) return true;
    Sleep(kRetryMs);
  }
  return false;
}

}  // namespace

bool CVideoCapture::Init(CZelBase* pLog, CString& errorText, int nDevice, int nResolution, int& nBitCount,
                         void* pOwner, TPictureCallback pPicture) {
  // The window handle doubles as the started flag: Init refuses while it is set, and Start and
  // Stop do nothing without it.
  if (m_hCaptureWindow) {
    errorText.Append("CVideoCapture::Init - already started??");
    return false;
  }
  m_pLog = pLog;
  m_pOwner = pOwner;
  m_pPicture = pPicture;
  if (nResolution == 0) {
    m_nWidth = 160;
    m_nHeight = 120;
  } else if (nResolution == 1) {
    m_nWidth = 320;
    m_nHeight = 240;
  } else {
    errorText.Format("CVideoCapture::Init - Unsupported resolution specified [%d]", nResolution);
    return false;
  }

  // A 1 by 1 popup without WS_VISIBLE: it only hosts the driver connection, as the preview is
  // drawn into the DC given to Start.
  m_hCaptureWindow = CaptureApi().capCreateCaptureWindowA("CaptureWindow", WS_POPUP, 0, 0, 1, 1, nullptr, 0);
  if (!m_hCaptureWindow) {
    errorText.Append("CVideoCapture::Init - Failed creation of capture window");
    return false;
  }
  char szName[kDescriptionBytes] = {}, szVersion[kDescriptionBytes] = {};
  // The object pointer goes in before the callback is set, because OnVideoStream reads it from the
  // window. Any failure in this chain ends at DestroyCaptureWindow, so a later Init is not refused
  // as already started.
  if (!capSetUserData(m_hCaptureWindow, reinterpret_cast<LPARAM>(this))) {
    errorText.Append("CVideoCapture::Init - Could not set userdata");
  } else if (!capSetCallbackOnVideoStream(m_hCaptureWindow, &OnVideoStream)) {
    errorText.Append("CVideoCapture::Init - Could not set callback");
  } else if (!CaptureApi().capGetDriverDescriptionA(UINT(nDevice), szName, kDescriptionBytes, szVersion,
                                                    kDescriptionBytes)) {
    errorText.Format("CVideoCapture::Init - Could not retrieve devicename information for DeviceNr %d", nDevice);
  } else if (!capDriverConnect(m_hCaptureWindow, nDevice)) {
    errorText.Format("CVideoCapture::Init - Could not connect with device [%s-%s]", szName, szVersion);
  } else if (!SetDeviceParameters(errorText)) {
    // Only this failure comes after a successful connect, so only here is there a connection to
    // undo.
    capDriverDisconnect(m_hCaptureWindow);
  } else {
    nBitCount = m_format.bmiHeader.biBitCount;
    return true;
  }
  DestroyCaptureWindow();
  return false;
}

void CVideoCapture::FailParameters(CString& errorText, const char* pszMessage) {
  // The log line carries the whole errorText, including anything the caller had in it before.
  errorText.Append(pszMessage);
  if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "%s", errorText.GetString());
}

bool CVideoCapture::SetDeviceParameters(CString& errorText) {
  CAPTUREPARMS parameters = {};
  // The present setup is read first, so the fields not assigned below keep the driver's values.
  if (!capCaptureGetSetup(m_hCaptureWindow, &parameters, sizeof(parameters))) {
    FailParameters(errorText, "CVideoCapture::SetDeviceParameters - capCaptureGetSetup failed");
    return false;
  }
  parameters.dwRequestMicroSecPerFrame = kMicrosecondsPerFrame;
  parameters.wPercentDropForError = 50;
  parameters.fYield = TRUE;  // the driver's own thread
  parameters.fCaptureAudio = FALSE;
  parameters.fAbortLeftMouse = FALSE;
  parameters.fAbortRightMouse = FALSE;
  parameters.AVStreamMaster = AVSTREAMMASTER_NONE;
  if (!capCaptureSetSetup(m_hCaptureWindow, &parameters, sizeof(parameters))) {
    FailParameters(errorText, "CVideoCapture::SetDeviceParameters - capCaptureSetSetup failed");
    return false;
  }
  // Starts from the device's present format. The preview later uses m_format to interpret the
  // picture data.
  if (!capGetVideoFormat(m_hCaptureWindow, &m_format, sizeof(m_format))) {
    FailParameters(errorText, "CVideoCapture::SetDeviceParameters - capGetVideoFormat failed");
    return false;
  }
  BITMAPINFOHEADER& header = m_format.bmiHeader;
  header.biWidth = m_nWidth;
  header.biHeight = m_nHeight;
  header.biPlanes = 1;
  // Raises low depths only: 8 bits become 16, while 24 stays 24. Init passes the result back in
  // nBitCount.
  if (header.biBitCount < 16) header.biBitCount = 16;
  header.biCompression = BI_RGB;
  if (!capSetVideoFormat(m_hCaptureWindow, &m_format, sizeof(m_format))) {
    FailParameters(errorText, "CVideoCapture::SetDeviceParameters - capSetVideoFormat failed");
    return false;
  }
  return true;
}

void CVideoCapture::SetPreviewRect(int x, int y, int nWidth, int nHeight) {
  m_nPreviewX = x;
  m_nPreviewY = y;
  // A size of -1 means the captured size, so at resolution 0 a width of -1 becomes 160. The
  // position has no such default.
  m_nPreviewWidth = nWidth == -1 ? m_nWidth : nWidth;
  m_nPreviewHeight = nHeight == -1 ? m_nHeight : nHeight;
}

bool CVideoCapture::Start(HDC hDisplayDC, int x, int y, int nWidth, int nHeight) {
  if (!m_hCaptureWindow) return false;
  SetPreviewRect(x, y, nWidth, nHeight);
  m_hPreview = DrawDibOpen();
  // Prepares scaling from the captured size to the preview size. OnVideoStream draws with
  // DDF_SAME_DRAW, which relies on this preparation.
  if (m_hPreview && DrawDibBegin(m_hPreview, hDisplayDC, m_nPreviewWidth, m_nPreviewHeight, &m_format.bmiHeader,
                                 m_nWidth, m_nHeight, 0)) {
    m_hPreviewDC = hDisplayDC;  // before the first picture can arrive
    if (capCaptureSequenceNoFile(m_hCaptureWindow)) return true;
    m_hPreviewDC = nullptr;
  }
  if (m_hPreview) DrawDibClose(m_hPreview);
  m_hPreview = nullptr;
  return false;
}

// Streaming ends and the callback is removed before the window and the DrawDib handle go, since
// OnVideoStream uses that handle. A failed step does not stop the teardown, as the results of
// Retry are ignored. A second call returns at once.
void CVideoCapture::Stop() {
  if (!m_hCaptureWindow) return;
  const HWND hWindow = m_hCaptureWindow;
  CAPSTATUS status = {};
  if (capGetStatus(hWindow, &status, sizeof(status)) && status.fCapturingNow) {
    Retry([hWindow] { return capCaptureAbort(hWindow) != FALSE; });
    Retry([hWindow] { return capCaptureStop(hWindow) != FALSE; });
  }
  Retry([hWindow] { return capSetCallbackOnVideoStream(hWindow, nullptr) != FALSE; });
  // Until it succeeds or the window is gone, but not for ever: a driver
  // that never lets go must not hang the caller.
  Retry([hWindow] { return capDriverDisconnect(hWindow) != FALSE || !IsWindow(hWindow); });
  DestroyCaptureWindow();
  // The DC belongs to the caller of Start, so it is only forgotten here, not released.
  m_hPreviewDC = nullptr;
  if (m_hPreview) DrawDibClose(m_hPreview);
  m_hPreview = nullptr;
}

// SendMessageA returns only once the owning thread has processed WM_CLOSE, so that thread must
// still be handling messages.
void CVideoCapture::DestroyCaptureWindow() {
  // Only the thread that made a window may destroy it; from another thread
  // the window is asked to close itself.
  if (GetWindowThreadProcessId(m_hCaptureWindow, nullptr) == GetCurrentThreadId())
    DestroyWindow(m_hCaptureWindow);
  else
    SendMessageA(m_hCaptureWindow, WM_CLOSE, 0, 0);
  m_hCaptureWindow = nullptr;
}

bool CVideoCapture::GetDeviceName(int nDevice, CString& name) {
  if (nDevice < 0 || nDevice >= kMaxDevices) return false;
  // The call is given 255 of 256 zeroed bytes, so the last one stays a terminator.
  char szName[256] = {}, szVersion[256] = {};
  if (!CaptureApi().capGetDriverDescriptionA(UINT(nDevice), szName, 255, szVersion, 255)) return false;
  name.Append(szName);
  return true;
}

LRESULT CALLBACK CVideoCapture::OnVideoStream(HWND hCaptureWindow, LPVIDEOHDR pHeader) {
  auto* pCapture = reinterpret_cast<CVideoCapture*>(capGetUserData(hCaptureWindow));
  if (!pCapture || !pHeader) return 0;
  const HDC hDC = pCapture->m_hPreviewDC;
  if (hDC) {
    DrawDibDraw(pCapture->m_hPreview, hDC, pCapture->m_nPreviewX, pCapture->m_nPreviewY, pCapture->m_nPreviewWidth,
                pCapture->m_nPreviewHeight, &pCapture->m_format.bmiHeader, pHeader->lpData, 0, 0,
                pCapture->m_nWidth, pCapture->m_nHeight, DDF_SAME_DRAW);
  }
  // Empty buffers are not passed on. The owner gets a pointer into the driver's own buffer, not a
  // copy, so it must copy whatever it needs after the callback returns.
  if (pHeader->dwBytesUsed != 0 && pCapture->m_pOwner && pCapture->m_pPicture)
    pCapture->m_pPicture(pCapture->m_pOwner, static_cast<const uint8_t*>(pHeader->lpData), int(pHeader->dwBytesUsed));
  return 1;
}
