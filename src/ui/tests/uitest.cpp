#include "uitest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "afx/afxmodule.h"
#include "testkit/screen.h"
#include "testkit/testkit.h"

namespace uitest {

namespace {

// Before any window exists: the tests' windows live in a virtual desktop of
// their own, so frames and captions are drawn as the user sees them.
const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-ui-tests", 1024, 768);

}  // namespace

testkit::CUrlRecorder& UrlRecorder() {
  static testkit::CUrlRecorder s_recorder;
  return s_recorder;
}

bool CTestFrame::Open(const char* pszTitle, int nClientWidth, int nClientHeight, int x, int y) {
  const DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT rc = {0, 0, nClientWidth, nClientHeight};
  AdjustWindowRectEx(&rc, dwStyle, FALSE, 0);
  LPCTSTR pszClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  if (!CreateEx(0, pszClass, pszTitle, dwStyle, x, y, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr))
    return false;
  ShowWindow(SW_SHOWNORMAL);
  UpdateWindow();
  return true;
}

std::vector<unsigned char> MakeBmp(int nWidth, int nHeight, const std::function<COLORREF(int, int)>& pixel) {
  return testkit::MakeBmp(nWidth, nHeight, pixel);
}

CCanvas::CCanvas(int nWidth, int nHeight, COLORREF crFill) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = -nHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* pBits = nullptr;
  m_bitmap.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pBits, nullptr, 0));
  m_dc.CreateCompatibleDC(nullptr);
  m_hOldBitmap = m_dc.SelectObject(m_bitmap.m_hObject);
  m_dc.FillSolidRect(0, 0, nWidth, nHeight, crFill);
}

CCanvas::~CCanvas() { m_dc.SelectObject(m_hOldBitmap); }

COLORREF ScreenPixelNow(CWnd* pWnd, int x, int y) { return testkit::ClientPixel(pWnd->m_hWnd, x, y, false); }

COLORREF ScreenPixel(CWnd* pWnd, int x, int y) { return testkit::ClientPixel(pWnd->m_hWnd, x, y); }

bool Capture(CWnd* pWnd, testkit::TCapturedImage& image) { return testkit::CapturePainted(pWnd->m_hWnd, image); }

void SaveScreenshot(CWnd* pWnd, const char* pszName) {
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(pWnd->m_hWnd, "ui", pszName, error)) << error;
}

bool Near(COLORREF a, COLORREF b, int nTolerance) { return testkit::NearColour(a, b, nTolerance); }

}  // namespace uitest
