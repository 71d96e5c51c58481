// desktopapi_client: a desktop program that drives the client through its
// desktop control API, for tests.
//
//   desktopapi_client.exe [--hang] [--process <id>]
//
// It broadcasts Discover every two seconds until the client answers with
// Attach, and again when a starting client announces itself, and prints
// "ATTACHED" once attached. Every line read from standard input is sent to the
// client as one command in WM_COPYDATA, numbered from 1 in dwData; every
// line the client sends back is printed as "RECV <dwData> <text>". The line
// "!quit" ends it. With --hang it stops taking window messages once
// attached, as a hung program does. With --process it takes only the answer of
// a client window of that process, for tests that run two clients at once.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktopapi/api_messages.h"

namespace {

constexpr UINT kLineMessage = WM_APP + 1;  // lParam: a heap copy of a line
constexpr UINT kSendTimeoutMs = 60000;
// The client gives up on an Attach this window has not taken within its
// send time-out, and never sends it again: on a busy machine this window
// may not be taking messages yet when the answer comes. So the Discover
// is repeated until an answer is taken.
constexpr UINT_PTR kDiscoverTimer = 1;
constexpr UINT kDiscoverAgainMs = 2000;

TApiMessages g_messages;
HWND g_hServer = nullptr;
bool g_bHang = false;
DWORD g_dwProcessId = 0;  // 0: any client

bool FromWantedProcess(HWND hServer) {
  if (g_dwProcessId == 0) return true;
  DWORD dwOwner = 0;
  GetWindowThreadProcessId(hServer, &dwOwner);
  return dwOwner == g_dwProcessId;
}
uint32_t g_nNextData = 1;

void Print(const std::string& strLine) {
  fputs((strLine + "\n").c_str(), stdout);
  fflush(stdout);
}

void Discover(HWND hWnd) { PostMessageA(HWND_BROADCAST, g_messages.nDiscover, WPARAM(hWnd), 0); }

void SendLine(HWND hWnd, const std::string& strLine) {
  if (!g_hServer) {
    Print("NOT ATTACHED " + strLine);
    return;
  }
  COPYDATASTRUCT data = {};
  data.dwData = g_nNextData++;
  data.cbData = DWORD(strLine.size() + 1);
  data.lpData = const_cast<char*>(strLine.c_str());
  DWORD_PTR nResult = 0;
  if (!SendMessageTimeoutA(g_hServer, WM_COPYDATA, WPARAM(hWnd), LPARAM(&data), SMTO_NORMAL, kSendTimeoutMs,
                           &nResult))
    Print("SEND FAILED " + strLine);
}

LRESULT CALLBACK ClientProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage != 0 && nMessage == g_messages.nAttach) {
    // The announcement at the client's start carries no window: ask again.
    if (wParam == 0) {
      Discover(hWnd);
    } else if (lParam == kAttachAnswer && !g_hServer && FromWantedProcess(reinterpret_cast<HWND>(wParam))) {
      g_hServer = reinterpret_cast<HWND>(wParam);
      Print("ATTACHED");
      if (g_bHang) PostMessageA(hWnd, WM_NULL, 1, 1);  // hang outside the client's send
    }
    return 1;
  }
  switch (nMessage) {
    case WM_TIMER:
      if (wParam != kDiscoverTimer) return 0;
      if (g_hServer)
        KillTimer(hWnd, kDiscoverTimer);
      else
        Discover(hWnd);
      return 0;
    case WM_NULL:
      if (g_bHang && wParam == 1) Sleep(INFINITE);
      return 0;
    case WM_COPYDATA: {
      // Every program that heard the Discover keeps this window as a client
      // and sends it its notifications too: only the attached one's count.
      if (reinterpret_cast<HWND>(wParam) != g_hServer) return 1;
      const auto* pData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const char* pText = static_cast<const char*>(pData->lpData);
      const std::string strText = pText ? std::string(pText, strnlen(pText, pData->cbData)) : std::string();
      Print("RECV " + std::to_string(pData->dwData) + " " + strText);
      return 1;
    }
    case kLineMessage: {
      std::string* pLine = reinterpret_cast<std::string*>(lParam);
      if (*pLine == "!quit")
        PostQuitMessage(0);
      else
        SendLine(hWnd, *pLine);
      delete pLine;
      return 0;
    }
    default:
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
}

DWORD WINAPI ReadInput(void* pWindow) {
  const HWND hWnd = static_cast<HWND>(pWindow);
  char szLine[4096];
  while (fgets(szLine, sizeof szLine, stdin)) {
    std::string strLine = szLine;
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r')) strLine.pop_back();
    auto* pLine = new std::string(strLine);
    if (!PostMessageA(hWnd, kLineMessage, 0, LPARAM(pLine))) delete pLine;
  }
  auto* pQuit = new std::string("!quit");
  if (!PostMessageA(hWnd, kLineMessage, 0, LPARAM(pQuit))) delete pQuit;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--hang") == 0) g_bHang = true;
    if (strcmp(argv[i], "--process") == 0 && i + 1 < argc) g_dwProcessId = DWORD(strtoul(argv[++i], nullptr, 10));
  }
  g_messages = RegisterApiMessages(false);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ClientProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PhonaroApiTestClient";
  RegisterClassA(&wc);
  const HWND hWnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    wc.hInstance, nullptr);
  if (!hWnd) return 2;
  Discover(hWnd);
  SetTimer(hWnd, kDiscoverTimer, kDiscoverAgainMs, nullptr);
  HANDLE hReader = CreateThread(nullptr, 0, ReadInput, hWnd, 0, nullptr);
  if (!hReader) return 3;
  CloseHandle(hReader);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
