// Entry point of phonaro.exe: opens the main window, titled with the product
// name, and runs the message loop until the window is closed.
#include <windows.h>

#include "version.h"

namespace {

const char kMainWindowClass[] = "PhonaroMainWindow";

void PaintMainWindow(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hDC = BeginPaint(hWnd, &ps);
  RECT rcClient;
  GetClientRect(hWnd, &rcClient);
  FillRect(hDC, &rcClient, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(hDC, TRANSPARENT);
  DrawTextA(hDC, PHONARO_PRODUCT_NAME, -1, &rcClient, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(hWnd, &ps);
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_PAINT:
      PaintMainWindow(hWnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  }
}

bool RegisterMainWindowClass(HINSTANCE hInstance) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kMainWindowClass;
  return RegisterClassExA(&wc) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nShowCmd) {
  if (!RegisterMainWindowClass(hInstance)) return 1;
  HWND hWnd = CreateWindowExA(0, kMainWindowClass, PHONARO_PRODUCT_NAME, WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 360, 560, nullptr, nullptr,
                              hInstance, nullptr);
  if (!hWnd) return 2;
  ShowWindow(hWnd, nShowCmd);
  UpdateWindow(hWnd);

  MSG msg;
  BOOL bResult;
  while ((bResult = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return bResult < 0 ? 3 : static_cast<int>(msg.wParam);
}
