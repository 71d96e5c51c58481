#include "uiscript.h"

#include <cstring>
#include <map>

namespace testkit {

namespace {

constexpr DWORD kStepTimeoutMs = 60000;

// Thread timers carry no object; their ids lead back to the script.
std::map<UINT_PTR, CUiScript*>& Scripts() {
  static std::map<UINT_PTR, CUiScript*> s_scripts;
  return s_scripts;
}

struct TOwnWindowSearch {
  const char* pszTitlePart;
  const char* pszClass;
  HWND hFound;
};

BOOL CALLBACK MatchOwnWindow(HWND hWnd, LPARAM lParam) {
  auto* pSearch = reinterpret_cast<TOwnWindowSearch*>(lParam);
  DWORD dwProcessId = 0;
  GetWindowThreadProcessId(hWnd, &dwProcessId);
  if (dwProcessId != GetCurrentProcessId() || !IsWindowVisible(hWnd)) return TRUE;
  char szText[512] = "";
  GetWindowTextA(hWnd, szText, sizeof szText);
  if (!strstr(szText, pSearch->pszTitlePart)) return TRUE;
  if (pSearch->pszClass) {
    char szClass[256] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, pSearch->pszClass) != 0) return TRUE;
  }
  pSearch->hFound = hWnd;
  return FALSE;
}

}  // namespace

CUiScript& CUiScript::Then(std::function<bool()> step) {
  m_steps.push_back(std::move(step));
  return *this;
}

void CUiScript::Start() {
  Stop();
  m_nNext = 0;
  m_bTimedOut = false;
  m_dwStepStart = GetTickCount();
  m_nTimer = SetTimer(nullptr, 0, 20, &OnTimer);
  Scripts()[m_nTimer] = this;
}

void CUiScript::Stop() {
  if (!m_nTimer) return;
  KillTimer(nullptr, m_nTimer);
  Scripts().erase(m_nTimer);
  m_nTimer = 0;
}

void CALLBACK CUiScript::OnTimer(HWND, UINT, UINT_PTR nIDEvent, DWORD) {
  const auto it = Scripts().find(nIDEvent);
  if (it != Scripts().end()) it->second->Tick();
}

void CUiScript::Tick() {
  // A step may run a modal loop of its own (pressing a button that opens a
  // dialog); the timer must not re-enter it.
  if (m_bInTick || Finished() || m_bTimedOut) return;
  m_bInTick = true;
  if (m_steps[m_nNext]()) {
    ++m_nNext;
    m_dwStepStart = GetTickCount();
  } else if (GetTickCount() - m_dwStepStart > kStepTimeoutMs) {
    m_bTimedOut = true;
  }
  m_bInTick = false;
  if (Finished() || m_bTimedOut) Stop();
}

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs) {
  const DWORD dwStart = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - dwStart > dwTimeoutMs) return false;
    // Wakes for any message, or every 10 ms to look at the condition again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

HWND FindOwnWindow(const char* pszTitlePart, const char* pszClass) {
  TOwnWindowSearch search = {pszTitlePart, pszClass, nullptr};
  EnumWindows(&MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

bool MoveCursor(int x, int y) {
  SetCursorPos(x, y);
  int nSteady = 0;
  return PumpUntil([&] {
    POINT point;
    GetCursorPos(&point);
    if (point.x != x || point.y != y) {
      SetCursorPos(x, y);  // an older pointer event put it back
      nSteady = 0;
      return false;
    }
    return ++nSteady >= 5;
  });
}

void PostClick(HWND hWnd, int x, int y) {
  const LPARAM lPoint = MAKELPARAM(x, y);
  PostMessageA(hWnd, WM_MOUSEMOVE, 0, lPoint);
  PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
  PostMessageA(hWnd, WM_LBUTTONUP, 0, lPoint);
}

void PostMouseMove(HWND hWnd, int x, int y, WPARAM wKeys) { PostMessageA(hWnd, WM_MOUSEMOVE, wKeys, MAKELPARAM(x, y)); }

void PostKey(HWND hWnd, UINT nVirtualKey) {
  PostMessageA(hWnd, WM_KEYDOWN, nVirtualKey, 1);
  PostMessageA(hWnd, WM_KEYUP, nVirtualKey, 0xC0000001);
}

void SendKeyboardKey(WORD nVirtualKey, bool bDown) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = nVirtualKey;
  input.ki.wScan = WORD(MapVirtualKeyA(nVirtualKey, 0 /* MAPVK_VK_TO_VSC */));
  input.ki.dwFlags = bDown ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

}  // namespace testkit
