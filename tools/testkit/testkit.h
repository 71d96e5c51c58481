// Helpers for Windows tests that start programs and look at their windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testkit {

// Folder of the running test program, with a trailing backslash. Programs
// under test are built into the same folder.
std::string ModuleDirectory();

// Creates a folder and its parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// The windows the system lists, in its order, for a test to pick from with
// an ordinary loop: every top-level window, the top-level windows of one
// thread, and every descendant of a window.
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ThreadWindows(DWORD dwThreadId);
std::vector<HWND> ChildWindows(HWND hParent);

// The first visible top-level window of the process that the predicate
// accepts; null when there is none.
HWND FindProcessWindow(DWORD dwProcessId, const std::function<bool(HWND)>& fnAccept);

// Waits until the process shows a visible top-level window with this title.
// Returns the window, or nullptr when the time ran out or the process ended.
HWND WaitForProcessWindow(HANDLE hProcess, DWORD dwProcessId, const char* pszTitle,
                          DWORD dwTimeoutMs);

// A 32-bit BGRA copy of what a window shows on the screen.
struct TCapturedImage {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<DWORD> aPixels;  // row by row, top row first
};

// Copies the window's screen area; false when the window has no area or GDI fails.
bool CaptureWindow(HWND hWnd, TCapturedImage& image);

// Number of distinct colours in the image (a blank capture has one).
size_t CountColours(const TCapturedImage& image);

// Writes the image as a PNG file through GDI+; the error text says which step failed.
bool SavePng(const TCapturedImage& image, const std::string& path, std::string& error);

}  // namespace testkit
