// The stand-in messenger. Its command line:
//
//   skypepeer <mode> <peer model text>
//
// mode "attach" attaches every client that discovers it (status 0), mode
// "refuse" answers with status 2 (the user refused), mode "silent" never
// answers. The model text is CSkypePeerModel::Parse's. A client's commands
// are answered after the client's send has returned, as the real program
// does, each reply a WM_COPYDATA of its own; commands from any window but
// the attached client are dropped. The last chat message a client sent is
// the window's title. The program ends on WM_CLOSE, and by
// itself after ten minutes so that a failed test leaves nothing running.
#include <windows.h>

#include <deque>
#include <string>

#include "contacts/testing/skype_peer_model.h"

namespace {

const char kClass[] = "PhonaroSkypeStandIn";
constexpr UINT kSendReply = WM_APP + 1;
constexpr UINT_PTR kLifetimeTimer = 1;

struct TPeer {
  std::string strMode;
  CSkypePeerModel model;
  UINT nDiscover = 0;
  UINT nAttach = 0;
  HWND hClient = nullptr;
  std::deque<std::string> replies;
} g_peer;

LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage == g_peer.nDiscover && g_peer.nDiscover) {
    const HWND hClient = reinterpret_cast<HWND>(wParam);
    if (g_peer.strMode == "silent" || !IsWindow(hClient)) return 0;
    const LPARAM status = g_peer.strMode == "refuse" ? 2 : 0;
    if (status == 0) g_peer.hClient = hClient;
    PostMessageA(hClient, g_peer.nAttach, reinterpret_cast<WPARAM>(hWnd), status);
    return 0;
  }
  switch (nMessage) {
    case WM_COPYDATA: {
      const auto* pData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (reinterpret_cast<HWND>(wParam) != g_peer.hClient || !pData || !pData->lpData) return FALSE;
      std::string command(static_cast<const char*>(pData->lpData), pData->cbData);
      while (!command.empty() && command.back() == 0) command.pop_back();
      // The last chat message taken is the window's title, where a test
      // reads it.
      if (command.find("MESSAGE ") != std::string::npos) SetWindowTextA(hWnd, command.c_str());
      for (const std::string& reply : g_peer.model.Answer(command)) g_peer.replies.push_back(reply);
      PostMessageA(hWnd, kSendReply, 0, 0);
      return TRUE;
    }
    case kSendReply: {
      if (g_peer.replies.empty() || !g_peer.hClient) return 0;
      const std::string reply = g_peer.replies.front();
      g_peer.replies.pop_front();
      COPYDATASTRUCT data = {0, DWORD(reply.size() + 1), const_cast<char*>(reply.c_str())};
      SendMessageA(g_peer.hClient, WM_COPYDATA, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(&data));
      if (!g_peer.replies.empty()) PostMessageA(hWnd, kSendReply, 0, 0);
      return 0;
    }
    case WM_TIMER:
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int) {
  const std::string commandLine = pszCommandLine ? pszCommandLine : "";
  const size_t nBlank = commandLine.find(' ');
  g_peer.strMode = commandLine.substr(0, nBlank);
  if (nBlank == std::string::npos || !g_peer.model.Parse(commandLine.substr(nBlank + 1))) return 2;
  g_peer.nDiscover = RegisterWindowMessageA("SkypeControlAPIDiscover");
  g_peer.nAttach = RegisterWindowMessageA("SkypeControlAPIAttach");
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = hInstance;
  windowClass.lpszClassName = kClass;
  if (!RegisterClassA(&windowClass)) return 1;
  const HWND hWnd = CreateWindowA(kClass, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, hInstance, nullptr);
  if (!hWnd) return 1;
  SetTimer(hWnd, kLifetimeTimer, 600000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
