// Posting a heap payload: the receiver owns it once the post succeeded, and
// the sender frees it when the post failed (the window is gone, or its
// queue is full), so no path leaks it.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "mainwnd/ports/main_window_messages.h"

static_assert(WM_APP == MainWindowMessages::kAppBase, "the catalogue counts from WM_APP");

// Posts the payload in lParam; true when the receiver has it.
template <class T>
bool PostPayload(HWND hWnd, UINT nMessage, WPARAM wParam, std::unique_ptr<T> payload) {
  if (!PostMessageA(hWnd, nMessage, wParam, reinterpret_cast<LPARAM>(payload.get()))) return false;
  payload.release();
  return true;
}

// Posts a payload whose type depends on the code in wParam; a failed post
// frees it through the code's deleter.
inline bool PostCodedPayload(HWND hWnd, UINT nMessage, int32_t nCode, intptr_t lParam,
                             void (*pfnDelete)(int32_t nCode, intptr_t lParam)) {
  if (PostMessageA(hWnd, nMessage, WPARAM(nCode), LPARAM(lParam))) return true;
  if (lParam && pfnDelete) pfnDelete(nCode, lParam);
  return false;
}
