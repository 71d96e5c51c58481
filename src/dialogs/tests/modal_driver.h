// Runs a modal dialog and drives it from a timer inside its message loop,
// once a visible window with the caption is up.
#pragma once

#include <windows.h>

#include <functional>

namespace dialogstest {

inline std::function<void(HWND)>& Driver() {
  static std::function<void(HWND)> fnDrive;
  return fnDrive;
}

inline const char*& DriverCaption() {
  static const char* pszCaption = nullptr;
  return pszCaption;
}

inline void CALLBACK OnDriveTimer(HWND, UINT, UINT_PTR nTimer, DWORD) {
  HWND hDialog = ::FindWindowA(nullptr, DriverCaption());
  if (!hDialog || !::IsWindowVisible(hDialog)) return;
  ::KillTimer(nullptr, nTimer);
  Driver()(hDialog);
}

// Arms the driver; the next modal loop runs it.
inline void DriveNextModal(const char* pszCaption, std::function<void(HWND)> fnDrive) {
  DriverCaption() = pszCaption;
  Driver() = std::move(fnDrive);
  ::SetTimer(nullptr, 0, 50, OnDriveTimer);
}

inline bool Enabled(HWND hDialog, int nID) { return ::IsWindowEnabled(::GetDlgItem(hDialog, nID)); }

inline std::string Text(HWND hDialog, int nID) {
  char sz[512] = "";
  ::GetDlgItemTextA(hDialog, nID, sz, sizeof(sz));
  return sz;
}

}  // namespace dialogstest
