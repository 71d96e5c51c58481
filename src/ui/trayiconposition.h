// CTrayIconPosition: where on the screen the program's notification-area
// icon is drawn, so that a balloon can point at it. The system offers no
// call for it: the shell's notification-area toolbar's buttons are read
// out of the shell process, the first one owned by the program's icon
// window gives the rectangle. Failing that, the notification area itself.
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"

class CTrayIconPosition {
 public:
  // The shell's taskbar class; another names a stand-in shell.
  explicit CTrayIconPosition(LPCTSTR pszShellClass = "Shell_TrayWnd");
  virtual ~CTrayIconPosition() = default;

  void Initialize(HWND hIconWnd, UINT nIconID);

  // The icon rectangle's top-left corner moved by (4, 6). 1 when a
  // rectangle (perhaps the notification area's) was found, 0 when the
  // shell or its toolbar could not be reached (the point is then
  // meaningless), -1 before Initialize.
  int GetPosition(POINT& point);

  // The notification area's toolbar, else the notification area, else null.
  HWND FindNotifyArea() const;

  // The three tuning values of the screen scan, which the locating path
  // does not consult.
  void SetTuningValues(int nFirst, int nSecond, int nThird);
  void GetTuningValues(int& nFirst, int& nSecond, int& nThird) const;
  // Forgets when the icon was last located.
  void InvalidateLastLocated() { m_nLastLocated = 0; }
  int64_t GetLastLocated() const { return m_nLastLocated; }
  int GetDetectionMode() const { return m_nDetectionMode; }
  const OSVERSIONINFOA& GetOsVersion() const { return m_osVersion; }

 private:
  int LocateIcon(RECT& rect) const;

  CString m_strShellClass;
  RECT m_rcTray = {};           // the notification area, for the screen scan
  int m_nDetectionMode = 3;
  int64_t m_nLastLocated = 0;   // when the icon was last located; 0: never
  POINT m_ptIcon = {-1, -1};    // where the screen scan found the icon
  UINT m_nIconID = 0xFFFFFFFF;
  HWND m_hIconWnd = nullptr;
  int m_anTuning[3] = {60, 30, 10};
  OSVERSIONINFOA m_osVersion = {};
};
