/*
 * Loads the program's icon from the resources and gives a dialog the same handle as both its big
 * and small icon.
 */
#include "options/program_icon.h"

#include "afx/afxmodule.h"

namespace {

// The program's icon among its resources.
constexpr UINT kProgramIcon = 100;

}  // namespace

void SetProgramIcon(CWnd& dialog) {
  HICON hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kProgramIcon));
  if (!hIcon) return;
  dialog.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
  dialog.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
}
