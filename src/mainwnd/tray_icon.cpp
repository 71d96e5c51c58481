/*
 * Composes the 16 x 16 notification-area icon with GDI and keeps it registered with the shell.
 * Paint stacks base, status and overlay pictures, derives a mask from the magenta that is left,
 * and makes an icon of both. Paint and Add may come in either order, since both work on m_data: an
 * icon painted first is picked up by Add, one painted later goes out as a modification. The
 * painted icon belongs to this object, the default one passed to Add does not.
 */
#include "mainwnd/tray_icon.h"

#include <cstring>

#include "mainwndres.h"

namespace {

constexpr int kSize = 16;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// Draws image nIndex of the strip onto the 16 x 16 picture.
void DrawStripImage(HDC hTarget, HDC hStrip, int nIndex) {
  BitBlt(hTarget, 0, 0, kSize, kSize, hStrip, nIndex * kSize, 0, SRCCOPY);
}

}  // namespace

int CTrayIcon::StatusImage(int nStatus) {
  switch (nStatus) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 9;
    default: return 0;
  }
}

// The zeroes carry meaning: a null hWnd says Add has not run, a null hIcon that nothing was
// painted.
CTrayIcon::CTrayIcon() { memset(&m_data, 0, sizeof(m_data)); }

CTrayIcon::~CTrayIcon() {
  // The shell's entry goes before the icon it shows is destroyed.
  Remove();
  if (m_hOwnedIcon) DestroyIcon(m_hOwnedIcon);
}

bool CTrayIcon::Add(HWND hWnd, UINT nCallbackMessage, const CString& strTip, HICON hDefaultIcon) {
  m_data.cbSize = sizeof(m_data);
  m_data.hWnd = hWnd;
  m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_data.uCallbackMessage = nCallbackMessage;
  // Cuts a long tip to the field and still ends it with a zero.
  lstrcpynA(m_data.szTip, strTip, int(sizeof(m_data.szTip)));
  if (!m_data.hIcon) m_data.hIcon = hDefaultIcon;
  m_bAdded = Shell_NotifyIconA(NIM_ADD, &m_data) != FALSE;
  return m_bAdded;
}

void CTrayIcon::Remove() {
  // Tests the window and not m_bAdded, so the delete is also sent after an Add that the shell
  // refused.
  if (!m_data.hWnd) return;
  Shell_NotifyIconA(NIM_DELETE, &m_data);
  m_bAdded = false;
}

CTrayIcon::EPaint CTrayIcon::Paint(HWND hWnd, HINSTANCE hResources, int nStatus, int nOverlayImage) {
  const int nStatusImage = nStatus >= 0 ? StatusImage(nStatus) : 0;
  // Compares pictures, not statuses: 0 and 1 both map to picture 0, so going from one to the other
  // repaints nothing.
  if (nStatusImage == m_nShownStatus && nOverlayImage == m_nShownOverlay && m_hOwnedIcon) return ePaintUnchanged;
  HDC hScreen = GetDC(hWnd);
  HDC hResult = CreateCompatibleDC(hScreen);
  HDC hLayer = CreateCompatibleDC(hScreen);
  HDC hSource = CreateCompatibleDC(hScreen);
  HBITMAP hResultBitmap = CreateCompatibleBitmap(hScreen, kSize, kSize);
  HBITMAP hLayerBitmap = CreateCompatibleBitmap(hScreen, kSize, kSize);
  HBITMAP hBase = LoadBitmapA(hResources, MAKEINTRESOURCEA(IDB_TRAY_BASE));
  HBITMAP hStrip = LoadBitmapA(hResources, MAKEINTRESOURCEA(IDB_TRAY_IMAGES));
  HGDIOBJ hOldResult = SelectObject(hResult, hResultBitmap);
  HGDIOBJ hOldLayer = SelectObject(hLayer, hLayerBitmap);
  HGDIOBJ hOldSource = SelectObject(hSource, hBase);
  BitBlt(hResult, 0, 0, kSize, kSize, hSource, 0, 0, SRCCOPY);
  SelectObject(hSource, hStrip);
  // The status layer, then the overlay, each replacing the pixels it
  // covers.
  for (int nImage : {nStatusImage, nOverlayImage > 0 ? nOverlayImage : 0}) {
    if (nImage <= 0) continue;
    DrawStripImage(hLayer, hSource, nImage);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const COLORREF crPixel = GetPixel(hLayer, x, y);
        if (crPixel != kTransparent) SetPixel(hResult, x, y, crPixel);
      }
  }
  // GDI does not delete a bitmap that is selected into a device context, so the old objects go
  // back first.
  SelectObject(hSource, hOldSource);
  SelectObject(hLayer, hOldLayer);
  SelectObject(hResult, hOldResult);
  // The mask: set where the result is transparent.
  HBITMAP hMask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
  HDC hMaskDC = CreateCompatibleDC(hScreen);
  HGDIOBJ hOldMask = SelectObject(hMaskDC, hMask);
  hOldResult = SelectObject(hResult, hResultBitmap);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool bTransparent = GetPixel(hResult, x, y) == kTransparent;
      SetPixel(hMaskDC, x, y, bTransparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
      // An icon is drawn by AND with the mask, then XOR with the colours; only black leaves the
      // background under a transparent pixel unchanged.
      if (bTransparent) SetPixel(hResult, x, y, RGB(0, 0, 0));
    }
  SelectObject(hResult, hOldResult);
  SelectObject(hMaskDC, hOldMask);
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmMask = hMask;
  info.hbmColor = hResultBitmap;
  HICON hIcon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they can be deleted here whether or not it
  // succeeded.
  DeleteDC(hMaskDC);
  DeleteObject(hMask);
  DeleteObject(hBase);
  DeleteObject(hStrip);
  DeleteObject(hLayerBitmap);
  DeleteObject(hResultBitmap);
  DeleteDC(hSource);
  DeleteDC(hLayer);
  DeleteDC(hResult);
  ReleaseDC(hWnd, hScreen);
  // The previous icon and picture numbers stay in place, so the next Paint tries again.
  if (!hIcon) return ePaintFailed;
  HICON hOld = m_hOwnedIcon;
  m_hOwnedIcon = hIcon;
  m_data.hIcon = hIcon;
  m_nShownStatus = nStatusImage;
  m_nShownOverlay = nOverlayImage;
  if (hOld) DestroyIcon(hOld);
  if (!m_data.hWnd) return ePaintDone;  // not added yet: Add shows it
  NOTIFYICONDATAA modify = m_data;
  modify.cbSize = sizeof(modify);
  // Only the icon is flagged, which leaves tip and callback message alone.
  modify.uFlags = NIF_ICON;
  return Shell_NotifyIconA(NIM_MODIFY, &modify) ? ePaintDone : ePaintFailed;
}
