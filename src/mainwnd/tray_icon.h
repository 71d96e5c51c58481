// The program's icon in the notification area: its record, adding and
// removing it, and its painter, which lays a status picture and an overlay
// from the picture strip over the base picture (magenta is transparent) and
// hands the shell a new icon only when it differs from the one shown.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "afx/afxstr.h"

class CTrayIcon {
 public:
  // The status values' pictures in the strip (0 for none).
  static int StatusImage(int nStatus);
  static constexpr int kCallOverlayImage = 10;

  CTrayIcon();
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Adds the icon for the window: the tip, the callback message, the icon
  // last painted or else the program's. False when the shell refused it.
  bool Add(HWND hWnd, UINT nCallbackMessage, const CString& strTip, HICON hDefaultIcon);
  void Remove();
  enum EPaint { ePaintUnchanged, ePaintDone, ePaintFailed };
  // Paints the status (-1 none) and overlay image (-1 none).
  EPaint Paint(HWND hWnd, HINSTANCE hResources, int nStatus, int nOverlayImage);
  HICON GetIcon() const { return m_data.hIcon; }
  bool IsAdded() const { return m_bAdded; }

 private:
  NOTIFYICONDATAA m_data;
  bool m_bAdded = false;
  // The picture of the icon shown, to tell a change from a repaint.
  int m_nShownStatus = -2;
  int m_nShownOverlay = -2;
  HICON m_hOwnedIcon = nullptr;
};
