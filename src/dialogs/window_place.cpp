/*
 * Stores a window's rectangle in the application profile and puts the window back there later.
 * Saving and restoring meet only through the key names, the given name plus X, Y, DX or DY, so
 * both must change together. Restoring fits the stored position to the present screens before it
 * moves the window.
 */
#include "dialogs/window_place.h"

#include <windows.h>

#include <algorithm>

#include "afx/afxwinapp.h"
#include "afx/afxwnd.h"

namespace {

constexpr char kSection[] = "WindowPositions";
// A value no stored coordinate takes: nothing is stored.
constexpr int kMissing = INT_MIN;

int ReadValue(CWinApp& app, const CString& strName, const char* pszSuffix) {
  // The cast brings back negative coordinates, which are normal on a screen left of or above the
  // primary one.
  return int(app.GetProfileInt(kSection, strName + pszSuffix, kMissing));
}

}  // namespace

void SaveWindowPlace(CWnd& window, const CString& strName, bool bWithSize) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp || !window.m_hWnd) return;
  CRect rc;
  window.GetWindowRect(&rc);
  pApp->WriteProfileInt(kSection, strName + "X", rc.left);
  pApp->WriteProfileInt(kSection, strName + "Y", rc.top);
  if (!bWithSize) return;
  pApp->WriteProfileInt(kSection, strName + "DX", rc.Width());
  pApp->WriteProfileInt(kSection, strName + "DY", rc.Height());
}

bool RestoreWindowPlace(CWnd& window, const CString& strName, bool bWithSize) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp || !window.m_hWnd) return false;
  const int nX = ReadValue(*pApp, strName, "X");
  const int nY = ReadValue(*pApp, strName, "Y");
  if (nX == kMissing || nY == kMissing) return false;
  CRect rc;
  window.GetWindowRect(&rc);
  int nWidth = rc.Width(), nHeight = rc.Height();
  UINT nFlags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (bWithSize) {
    const int nStoredWidth = ReadValue(*pApp, strName, "DX");
    const int nStoredHeight = ReadValue(*pApp, strName, "DY");
    // A missing size reads as INT_MIN and fails this test, so the window keeps its present size.
    if (nStoredWidth > 0 && nStoredHeight > 0) {
      nWidth = nStoredWidth;
      nHeight = nStoredHeight;
    }
  } else {
    nFlags |= SWP_NOSIZE;
  }
  // Kept on the screens there are now: a place stored on a screen since
  // taken away would leave the window out of reach.
  const int nLeft = ::GetSystemMetrics(SM_XVIRTUALSCREEN), nTop = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int nRight = nLeft + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int nBottom = nTop + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // With a screen from 0 to 1920 and a width of 800, a stored 2500 becomes 1120. A window wider
  // than the screen starts at the left edge.
  const int nClampedX = std::max(nLeft, std::min(nX, nRight - std::min(nWidth, nRight - nLeft)));
  const int nClampedY = std::max(nTop, std::min(nY, nBottom - std::min(nHeight, nBottom - nTop)));
  window.SetWindowPos(nullptr, nClampedX, nClampedY, nWidth, nHeight, nFlags);
  return true;
}
