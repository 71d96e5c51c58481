// The video engine's Windows parts on real windows in a Wine virtual
// desktop: the capture without a camera (Wine has none, and its capture
// window is a stub), the capture's steps against a stand-in driver, two
// engines sending each other their cameras' pictures, and the video
// dialog. Screenshots go to screenshots/video in the build tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "afx/afxwnd.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"
#include "voice/video/tests/fake_capture_driver.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/video_capture.h"
#include "voice/video/video_dlg.h"
#include "voice/video/video_engine.h"
#include "voice/videores.h"

namespace {

using VideoTest::CFakeCaptureDriver;

// Before any window exists: the tests' windows live in a desktop of their own.
const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-video-tests", 1024, 768);

constexpr char kNoWindow[] = "CVideoCapture::Init - Failed creation of capture window";

void SaveScreenshot(HWND hWnd, const char* pszName) {
  testkit::PumpPending();
  testkit::TCapturedImage image;
  ASSERT_TRUE(testkit::CaptureWindow(hWnd, image)) << pszName;
  const std::string folder = testkit::ModuleDirectory() + "..\\screenshots\\video";
  ASSERT_TRUE(testkit::CreateDirectories(folder));
  std::string error;
  EXPECT_TRUE(testkit::SavePng(image, folder + "\\" + pszName + ".png", error)) << error;
}

// The colour a client pixel of the window shows on the screen.
COLORREF ClientPixel(HWND hWnd, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(hWnd, &point);
  HDC hScreen = GetDC(nullptr);
  const COLORREF colour = GetPixel(hScreen, point.x, point.y);
  ReleaseDC(nullptr, hScreen);
  return colour;
}

bool Near(COLORREF a, COLORREF b, int nTolerance) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= nTolerance &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= nTolerance &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= nTolerance;
}

// The colour of a pixel (top-down) of a generated 24-bit picture.
COLORREF PicturePixel(const std::vector<uint8_t>& picture, int nWidth, int nHeight, int x, int y) {
  const uint8_t* p = picture.data() + (size_t(nHeight - 1 - y) * nWidth + x) * 3;
  return RGB(p[2], p[1], p[0]);
}

// A plain top-level window to draw into.
class CTestWindow {
 public:
  CTestWindow(const char* pszTitle, int nWidth, int nHeight) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "PhonaroVideoTestWindow";
    RegisterClassA(&windowClass);
    RECT rect = {0, 0, nWidth, nHeight};
    AdjustWindowRect(&rect, WS_OVERLAPPED | WS_CAPTION, FALSE);
    m_hWnd = CreateWindowA("PhonaroVideoTestWindow", pszTitle, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(m_hWnd);
    m_hDC = GetDC(m_hWnd);
  }
  ~CTestWindow() {
    ReleaseDC(m_hWnd, m_hDC);
    DestroyWindow(m_hWnd);
  }
  HWND m_hWnd;
  HDC m_hDC;
};

// ---------------------------------------------------------------------------
// Without a camera (Wine's own capture library)

TEST(VideoEngine, TheOperationBesideTheFacadeSetsBothOutputs) {
  int nFirst = 0, nSecond = 7;
  GetVideoEngineOutputs(nFirst, nSecond);
  EXPECT_EQ(1, nFirst);
  EXPECT_EQ(1, nSecond);
}

TEST(VideoWithoutCamera, CaptureAndEngineFailCleanly) {
  ASSERT_TRUE(g_bDesktop);
  CVideoCapture capture;
  CString errorText;
  int nBits = 0;
  EXPECT_FALSE(capture.Init(nullptr, errorText, 0, 2, nBits, nullptr, nullptr));
  EXPECT_STREQ("CVideoCapture::Init - Unsupported resolution specified [2]", errorText.GetString());
  errorText.Empty();
  EXPECT_FALSE(capture.Init(nullptr, errorText, 0, 0, nBits, nullptr, nullptr));
  EXPECT_STREQ(kNoWindow, errorText.GetString());
  EXPECT_FALSE(capture.IsStarted());
  capture.Stop();  // harmless

  CString name;
  for (int nDevice : {-1, 10, 0}) EXPECT_FALSE(CVideoCapture::GetDeviceName(nDevice, name)) << nDevice;
  EXPECT_TRUE(name.IsEmpty());

  // The engine reports the capture's failure and stays stopped.
  struct TEvents {
    static void OnEvent(void* pUser, int nEvent, int) { static_cast<std::atomic<int>*>(pUser)->store(nEvent); }
  };
  std::atomic<int> nLastEvent{0};
  CVideoEngine engine;
  CTestWindow window("no camera", 200, 120);
  errorText.Empty();
  EXPECT_FALSE(engine.Init(nullptr, errorText, 0, 0, &nLastEvent, nullptr, &TEvents::OnEvent, window.m_hDC, 0, 0,
                           100, 100));
  EXPECT_STREQ(kNoWindow, errorText.GetString());
  EXPECT_FALSE(engine.StartCapture(window.m_hDC, 10, 10, 100, 100));
  const uint8_t abPacket[20] = {0x11, 0, 1, 1, 1, 0, 65, 0, 4};
  engine.OnPacketReceived(abPacket, sizeof(abPacket));
  engine.Stop();
  EXPECT_EQ(0, nLastEvent.load());  // nothing was running, nothing to report
}

TEST(VideoWithoutCamera, DialogOpensWithoutTheEngine) {
  CVideoDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_VIDEO));
  dialog.ShowWindow(SW_SHOW);
  testkit::PumpPending();
  EXPECT_FALSE(dialog.IsEngineRunning());
  EXPECT_STREQ(kNoWindow, dialog.GetEngineError().GetString());
  char szCaption[32] = {};
  GetWindowTextA(dialog.m_hWnd, szCaption, sizeof(szCaption));
  EXPECT_STREQ("Dialog", szCaption);
  EXPECT_NE(nullptr, GetDlgItem(dialog.m_hWnd, IDOK));
  EXPECT_NE(nullptr, GetDlgItem(dialog.m_hWnd, IDCANCEL));
  // Its run-time class, reached through the window's bound object.
  const CWnd* pBound = CWnd::FromHandlePermanent(dialog.m_hWnd);
  ASSERT_EQ(&dialog, pBound);
  EXPECT_EQ(RUNTIME_CLASS(CVideoDlg), pBound->GetRuntimeClass());
  EXPECT_STREQ("CVideoDlg", pBound->GetRuntimeClass()->m_lpszClassName);
  EXPECT_EQ(int(sizeof(CVideoDlg)), pBound->GetRuntimeClass()->m_nObjectSize);
  EXPECT_EQ(RUNTIME_CLASS(CDialog), RUNTIME_CLASS(CVideoDlg)->m_pBaseClass);
  for (const CRuntimeClass* pClass : {RUNTIME_CLASS(CVideoDlg), RUNTIME_CLASS(CDialog), RUNTIME_CLASS(CWnd),
                                      RUNTIME_CLASS(CCmdTarget)})
    EXPECT_TRUE(pBound->IsKindOf(pClass)) << pClass->m_lpszClassName;
  SaveScreenshot(dialog.m_hWnd, "video_dialog_no_camera");
  dialog.DestroyWindow();
  EXPECT_FALSE(dialog.IsEngineRunning());
}

// ---------------------------------------------------------------------------
// The capture's steps, against a stand-in driver

TEST(VideoCapture, EachFailedStepLeavesNoWindow) {
  const struct {
    UINT nFailing;  // a capture message that fails (0: none)
    bool bDescribe;
    const char* pszError;
    bool bDisconnected;
  } aCases[] = {
      {WM_CAP_SET_USER_DATA, true, "CVideoCapture::Init - Could not set userdata", false},
      {WM_CAP_SET_CALLBACK_VIDEOSTREAM, true, "CVideoCapture::Init - Could not set callback", false},
      {0, false, "CVideoCapture::Init - Could not retrieve devicename information for DeviceNr 0", false},
      {WM_CAP_DRIVER_CONNECT, true, "CVideoCapture::Init - Could not connect with device [Test camera-1.0]", false},
      {WM_CAP_GET_SEQUENCE_SETUP, true, "CVideoCapture::SetDeviceParameters - capCaptureGetSetup failed", true},
      {WM_CAP_SET_SEQUENCE_SETUP, true, "CVideoCapture::SetDeviceParameters - capCaptureSetSetup failed", true},
      {WM_CAP_GET_VIDEOFORMAT, true, "CVideoCapture::SetDeviceParameters - capGetVideoFormat failed", true},
      {WM_CAP_SET_VIDEOFORMAT, true, "CVideoCapture::SetDeviceParameters - capSetVideoFormat failed", true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszError);
    CFakeCaptureDriver driver;
    if (c.nFailing) driver.m_failing.insert(c.nFailing);
    driver.m_bDescribe = c.bDescribe;
    CVideoCapture capture;
    CString errorText = "before: ";
    int nBits = 0;
    EXPECT_FALSE(capture.Init(nullptr, errorText, 0, 0, nBits, nullptr, nullptr));
    // Messages with a number or names replace the text; the others append.
    const bool bFormatted = strchr(c.pszError, '[') || strstr(c.pszError, "DeviceNr");
    EXPECT_EQ(std::string(bFormatted ? "" : "before: ") + c.pszError, errorText.GetString());
    ASSERT_NE(nullptr, driver.Last());
    EXPECT_EQ(nullptr, driver.Last()->hWindow);  // destroyed
    EXPECT_EQ(c.bDisconnected, driver.WasSent(*driver.Last(), WM_CAP_DRIVER_DISCONNECT));
    EXPECT_FALSE(capture.IsStarted());
  }
}

TEST(VideoCapture, ParametersStreamingAndStop) {
  CFakeCaptureDriver driver;
  driver.m_nBitCount = 8;  // raised to 16
  CVideoCapture capture;
  CString errorText;
  struct TPictures {
    static void OnPicture(void* pOwner, const uint8_t*, int nBytes) {
      static_cast<std::vector<int>*>(pOwner)->push_back(nBytes);
    }
  };
  std::vector<int> pictures;
  int nBits = 0;
  ASSERT_TRUE(capture.Init(nullptr, errorText, 0, 0, nBits, &pictures, &TPictures::OnPicture)) << errorText.GetString();
  EXPECT_EQ(16, nBits);
  CFakeCaptureDriver::TCamera& camera = *driver.Last();
  EXPECT_TRUE(camera.bConnected);
  EXPECT_EQ(125000u, camera.parameters.dwRequestMicroSecPerFrame);
  EXPECT_EQ(50u, camera.parameters.wPercentDropForError);
  EXPECT_TRUE(camera.parameters.fYield);
  EXPECT_FALSE(camera.parameters.fCaptureAudio);
  EXPECT_FALSE(camera.parameters.fAbortLeftMouse);
  EXPECT_FALSE(camera.parameters.fAbortRightMouse);
  EXPECT_EQ(UINT(AVSTREAMMASTER_NONE), camera.parameters.AVStreamMaster);
  EXPECT_EQ(7u, camera.parameters.wNumVideoRequested);  // the driver's own fields are kept
  EXPECT_EQ(160, camera.format.bmiHeader.biWidth);
  EXPECT_EQ(120, camera.format.bmiHeader.biHeight);
  EXPECT_EQ(1, camera.format.bmiHeader.biPlanes);
  EXPECT_EQ(DWORD(BI_RGB), camera.format.bmiHeader.biCompression);
  EXPECT_EQ(160, capture.GetPictureWidth());

  // Twice without Stop: refused.
  errorText.Empty();
  EXPECT_FALSE(capture.Init(nullptr, errorText, 0, 0, nBits, nullptr, nullptr));
  EXPECT_STREQ("CVideoCapture::Init - already started??", errorText.GetString());

  // A picture with no bytes used is drawn as the preview but not handed on.
  CTestWindow window("capture preview", 200, 140);
  ASSERT_TRUE(capture.Start(window.m_hDC, 20, 10, -1, -1));
  driver.m_nUsedBytes = 0;
  driver.DeliverPicture(camera);
  EXPECT_TRUE(pictures.empty());
  const std::vector<uint8_t> first = VideoTest::ToRgb24(VideoTest::MakePicture(160, 120, 16, 0, 3), 16);
  testkit::PumpPending();
  EXPECT_TRUE(Near(PicturePixel(first, 160, 120, 100, 60), ClientPixel(window.m_hWnd, 20 + 100, 10 + 60), 24));
  driver.m_nUsedBytes = -1;
  ASSERT_TRUE(testkit::PumpUntil([&] { return pictures.size() >= 3; }));  // from the driver's thread
  EXPECT_EQ(160 * 120 * 2, pictures.front());
  SaveScreenshot(window.m_hWnd, "capture_preview");

  // Stop while capturing: abort and stop, the callback removed, the driver
  // disconnected and the window gone.
  capture.Stop();
  EXPECT_TRUE(driver.WasSent(camera, WM_CAP_ABORT));
  EXPECT_TRUE(driver.WasSent(camera, WM_CAP_STOP));
  EXPECT_EQ(nullptr, camera.pStream);
  EXPECT_FALSE(camera.bConnected);
  EXPECT_EQ(nullptr, camera.hWindow);
  EXPECT_FALSE(capture.IsStarted());

  // Stop of a driver that is not capturing skips abort and stop.
  ASSERT_TRUE(capture.Init(nullptr, errorText, 0, 0, nBits, nullptr, nullptr));
  CFakeCaptureDriver::TCamera& idle = *driver.Last();
  capture.Stop();
  EXPECT_FALSE(driver.WasSent(idle, WM_CAP_ABORT));
  EXPECT_FALSE(driver.WasSent(idle, WM_CAP_STOP));
  EXPECT_TRUE(driver.WasSent(idle, WM_CAP_DRIVER_DISCONNECT));

  CString name;
  EXPECT_TRUE(CVideoCapture::GetDeviceName(0, name));
  EXPECT_STREQ("Test camera", name.GetString());
}

// ---------------------------------------------------------------------------
// Two engines, each with its camera, sending each other their pictures

constexpr int kHeaderRoom = 4;

// The link between the engines: what one sends is queued for the other,
// and the test's thread hands it in (one thread at a time, as the engine
// asks).
struct TLink {
  std::mutex mutex;
  std::deque<std::vector<uint8_t>> toA, toB;
  std::atomic<int> nEvents{0};
  std::atomic<DWORD> dwEventThread{0};

  static void FromA(void* pUser, const uint8_t* pPacket, int nBytes) {
    auto* pLink = static_cast<TLink*>(pUser);
    std::lock_guard<std::mutex> lock(pLink->mutex);
    pLink->toB.emplace_back(pPacket, pPacket + nBytes);
  }
  static void FromB(void* pUser, const uint8_t* pPacket, int nBytes) {
    auto* pLink = static_cast<TLink*>(pUser);
    std::lock_guard<std::mutex> lock(pLink->mutex);
    pLink->toA.emplace_back(pPacket, pPacket + nBytes);
  }
  static void OnEvent(void* pUser, int nEvent, int nValue) {
    auto* pLink = static_cast<TLink*>(pUser);
    if (nEvent == CVideoEngine::kEventStopped && nValue == 0) {
      pLink->dwEventThread = GetCurrentThreadId();
      ++pLink->nEvents;
    }
  }
  void Deliver(CVideoEngineItf& a, CVideoEngineItf& b) {
    for (;;) {
      std::vector<uint8_t> packet;
      bool bToA = false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!toA.empty()) {
          packet = std::move(toA.front());
          toA.pop_front();
          bToA = true;
        } else if (!toB.empty()) {
          packet = std::move(toB.front());
          toB.pop_front();
        } else {
          return;
        }
      }
      (bToA ? a : b).OnPacketReceived(packet.data() + kHeaderRoom, int(packet.size()) - kHeaderRoom);
    }
  }
};

TEST(VideoEngine, TwoEnginesShowEachOthersCamera) {
  CFakeCaptureDriver driver;
  // Each engine draws the other's picture in the top row and its own
  // camera's preview below it.
  CTestWindow window("two engines", 340, 250);
  TLink link;
  CVideoEngineItf a, b;
  CString errorText;
  ASSERT_TRUE(a.Init(nullptr, errorText, 0, kHeaderRoom, &link, &TLink::FromA, &TLink::OnEvent, window.m_hDC, 0, 0,
                     160, 120))
      << errorText.GetString();
  ASSERT_TRUE(b.Init(nullptr, errorText, 0, kHeaderRoom, &link, &TLink::FromB, &TLink::OnEvent, window.m_hDC, 180,
                     0, 160, 120))
      << errorText.GetString();
  // A second Init is refused and leaves the first one running.
  CString again;
  EXPECT_FALSE(a.Init(nullptr, again, 0, kHeaderRoom, &link, &TLink::FromA, nullptr, window.m_hDC, 0, 0, 160, 120));
  EXPECT_STREQ("CVideoEngineItf::Init - already initialized", again.GetString());
  EXPECT_TRUE(a.IsInitialised());
  ASSERT_TRUE(a.StartCapture(window.m_hDC, 0, 130, 160, 120));
  ASSERT_TRUE(b.StartCapture(window.m_hDC, 180, 130, 160, 120));

  ASSERT_TRUE(testkit::PumpUntil([&] {
    link.Deliver(a, b);
    return a.Renderer().GetDrawnFrames() >= 12 && b.Renderer().GetDrawnFrames() >= 12 &&
           a.GetRoundTripTime() != CTFrc_Sender::kNoRoundTripMs;
  }));
  EXPECT_EQ(160, b.Renderer().GetPictureWidth());
  EXPECT_EQ(120, b.Renderer().GetPictureHeight());
  uint64_t nBytes = 0, nElapsedMs = 0;
  b.Renderer().GetStatistics(nBytes, nElapsedMs);
  EXPECT_GT(nBytes, 1000u);
  EXPECT_GT(a.GetSendRate(), 0);

  // What B shows is A's camera: the generated picture's colours, within the
  // codec's error, at a few places (the still parts of the picture).
  SaveScreenshot(window.m_hWnd, "two_engines");
  const std::vector<uint8_t> picture = VideoTest::MakePicture(160, 120, 24, 0, 3);
  for (const POINT& at : {POINT{110, 70}, POINT{150, 110}, POINT{5, 5}, POINT{60, 20}}) {
    EXPECT_TRUE(Near(PicturePixel(picture, 160, 120, at.x, at.y), ClientPixel(window.m_hWnd, 180 + at.x, at.y), 32))
        << at.x << "," << at.y;
    EXPECT_TRUE(Near(PicturePixel(picture, 160, 120, at.x, at.y), ClientPixel(window.m_hWnd, at.x, at.y), 32))
        << at.x << "," << at.y;
  }

  // Stop returns at once; each engine reports event 100 from its stop thread.
  a.Stop();
  b.Stop();
  a.Stop();  // a stop under way is not started again
  ASSERT_TRUE(testkit::PumpUntil([&] { return link.nEvents == 2; }));
  EXPECT_NE(GetCurrentThreadId(), link.dwEventThread.load());
  EXPECT_FALSE(a.IsInitialised());
  for (const auto& pCamera : driver.Cameras()) EXPECT_EQ(nullptr, pCamera->hWindow);
  a.Stop();
  testkit::PumpPending();
  EXPECT_EQ(2, link.nEvents.load());
}

TEST(VideoEngine, DialogWithACamera) {
  CFakeCaptureDriver driver;
  auto* pDialog = new CVideoDlg;
  ASSERT_TRUE(pDialog->Create(IDD_VIDEO));
  pDialog->ShowWindow(SW_SHOW);
  EXPECT_TRUE(pDialog->IsEngineRunning()) << pDialog->GetEngineError().GetString();
  CFakeCaptureDriver::TCamera& camera = *driver.Last();
  // The preview at (10, 10), 100 x 100, from the camera's pictures.
  ASSERT_TRUE(testkit::PumpUntil([&] { return camera.nPicturesSent >= 4; }));
  // Client (15, 16) shows picture (8, 7): the preview is 160 x 120 drawn
  // into 100 x 100.
  const std::vector<uint8_t> picture = VideoTest::MakePicture(160, 120, 24, 0, 3);
  EXPECT_TRUE(Near(PicturePixel(picture, 160, 120, 8, 7), ClientPixel(pDialog->m_hWnd, 15, 16), 24));
  SaveScreenshot(pDialog->m_hWnd, "video_dialog_preview");
  pDialog->DestroyWindow();  // stops the engine and waits for it
  EXPECT_FALSE(pDialog->IsEngineRunning());
  EXPECT_EQ(nullptr, camera.hWindow);
  delete pDialog;
}

}  // namespace
