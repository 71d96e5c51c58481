// A plain top-level window for the tests to create pages in.
#pragma once

#include "afx/afxmodule.h"
#include "afx/afxwnd.h"

class CTestHostWindow : public CWnd {
 public:
  bool Open() {
    LPCTSTR pszClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return CreateEx(0, pszClass, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, nullptr, nullptr);
  }
};
