// Entry point of phonaro.exe: opens the main window, titled with the product
// name, connects to the operator through the kernel (logging on with the
// "Username" and "Password" switches), and runs the message loop until the
// window is closed.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include "app/client_session.h"
#include "app/crash_handler.h"
#include "app/log_tails.h"
#include "app/stats_profile.h"
#include "app/instance_handover.h"
#include "app/single_instance.h"
#include "app/switches.h"
#include "version.h"

namespace {

const char kMainWindowClass[] = "PhonaroMainWindow";

CClientSession* g_pSession = nullptr;

// The product name, and below it what the connection is doing.
void PaintMainWindow(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hDC = BeginPaint(hWnd, &ps);
  RECT rcClient;
  GetClientRect(hWnd, &rcClient);
  FillRect(hDC, &rcClient, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(hDC, TRANSPARENT);
  RECT rcName = rcClient;
  rcName.bottom = (rcClient.top + rcClient.bottom) / 2;
  DrawTextA(hDC, PHONARO_PRODUCT_NAME, -1, &rcName, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  RECT rcStatus = rcClient;
  rcStatus.top = rcName.bottom + 8;
  if (g_pSession) DrawTextA(hDC, g_pSession->StatusText(), -1, &rcStatus, DT_CENTER | DT_TOP | DT_SINGLELINE);
  EndPaint(hWnd, &ps);
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_PAINT:
      PaintMainWindow(hWnd);
      return 0;
    case CClientSession::kKernelMessage:
      if (g_pSession && g_pSession->OnKernelMessage(wParam, lParam)) InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case CClientSession::kCallMessage:
      if (g_pSession) g_pSession->OnCallMessage(wParam, lParam);
      return 0;
    case CClientSession::kClick2CallMessage:
      if (g_pSession) g_pSession->OnClick2CallMessage(wParam, lParam);
      return 0;
    case WM_DESTROY:
      if (g_pSession) g_pSession->Stop();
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
  static CCrashHandler crashHandler;
  InstallLogTailCallbacks();
  // A number or an SMS for the running instance is handed over before any
  // mutex is taken; a second start ends when another instance keeps running.
  const CString arguments = CommandLineArguments(GetCommandLineA());
  if (HandOverToRunningInstance(arguments)) return 0;
  CSingleInstance instance;
  if (instance.Acquire(arguments) == CSingleInstance::kOtherInstance) return 4;
  if (!RegisterMainWindowClass(hInstance)) return 1;
  HWND hWnd = CreateWindowExA(0, kMainWindowClass, PHONARO_PRODUCT_NAME, WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 360, 560, nullptr, nullptr,
                              hInstance, nullptr);
  if (!hWnd) return 2;
  // COM for this thread: MSXML reads the SMS delivery notifications here.
  const bool bCom = SUCCEEDED(CoInitialize(nullptr));
  CClientSession session;
  g_pSession = &session;
  session.Start(hWnd);
  ShowWindow(hWnd, nShowCmd);
  UpdateWindow(hWnd);
  GetUsageStats().Load();
  GetUsageStats().Increment(CUsageStats::Starts);

  MSG msg;
  BOOL bResult;
  while ((bResult = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  g_pSession = nullptr;
  session.Stop();
  if (bCom) CoUninitialize();
  return bResult < 0 ? 3 : static_cast<int>(msg.wParam);
}
