// Driving the user interface from the test's own thread while a modal loop
// (a dialog's, a message box's, a file dialog's) or a message pump runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testkit {

// Steps run in order by a timer of the calling thread, every 20 ms while
// that thread dispatches messages. A step returns true when it has done its
// work; it is tried again at the next tick until then, for at most a
// minute, after which the script gives up (TimedOut) and runs no further.
class CUiScript {
 public:
  CUiScript() = default;
  CUiScript(const CUiScript&) = delete;
  CUiScript& operator=(const CUiScript&) = delete;
  ~CUiScript() { Stop(); }

  CUiScript& Then(std::function<bool()> step);
  void Start();
  void Stop();
  bool Finished() const { return m_nNext >= m_steps.size(); }
  bool TimedOut() const { return m_bTimedOut; }
  // The step that gave up, from 0; meaningful after TimedOut.
  size_t FailedStep() const { return m_nNext; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR nIDEvent, DWORD);
  void Tick();

  std::vector<std::function<bool()>> m_steps;
  size_t m_nNext = 0;
  DWORD m_dwStepStart = 0;
  UINT_PTR m_nTimer = 0;
  bool m_bTimedOut = false;
  bool m_bInTick = false;
};

// Dispatches the calling thread's messages until the condition holds;
// false when a minute (or the time given) passed first.
bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 60000);
// Dispatches what is queued now, then returns.
void PumpPending();

// A visible top-level window of this process whose title contains the
// text (and whose class is the given one, when given); null when none.
HWND FindOwnWindow(const char* pszTitlePart, const char* pszClass = nullptr);

// Moves the cursor and waits until the system reports it there (under X
// the move comes back as pointer events, which may trail the request).
bool MoveCursor(int x, int y);

// Mouse and key input as the window would get it from the system: the
// messages are posted with the point in client coordinates.
void PostClick(HWND hWnd, int x, int y);
void PostMouseMove(HWND hWnd, int x, int y, WPARAM wKeys = 0);
void PostKey(HWND hWnd, UINT nVirtualKey);
// One key going down or up in the system's input stream, as a keyboard
// sends it: with its scan code, which controls such as the hot-key control
// read beside the virtual key. It goes to the focused window of the
// foreground.
void SendKeyboardKey(WORD nVirtualKey, bool bDown);

}  // namespace testkit
