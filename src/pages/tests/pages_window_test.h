// What the window tests of the pages share: a frame window in the tests'
// virtual desktop that records the notifications its children send (code
// and the row or item they carry, in order), a message pump that runs the
// class layer's pre-translation as the program's does, and screenshots
// under screenshots/pages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "afx/afxwnd.h"

namespace pagestest {

struct TNotification {
  UINT nCode;
  UINT_PTR nControlId;
  LPARAM lParam;  // the whole NMHDR-led record, valid only during the call
  intptr_t nItem;  // the record's item field where it has one
};

class CRecordingFrame : public CWnd {
 public:
  bool Open(const char* pszTitle, int nClientWidth, int nClientHeight);
  std::vector<UINT> Codes() const;

  std::vector<TNotification> notifications;
  std::vector<UINT> messages;  // other WM_APP-range messages received
  // Sees each WM_APP-range message while it is being sent.
  std::function<void(UINT, WPARAM, LPARAM)> fnMessage;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Dispatches the thread's messages (with pre-translation) until nothing is
// queued.
void Pump();
// A mouse message posted to the window with the point in client coordinates.
void PostMouse(HWND hWnd, UINT nMessage, WPARAM wKeys, int x, int y);
void SaveScreenshot(HWND hWnd, const char* pszName);

// What a caption dialog's band shows: the colour at its top-left corner (the
// band's fill) and how many pixels of the band differ from it (the title and
// any picture); zero differing pixels when the capture fails.
struct TCaptionBand {
  COLORREF crFill = CLR_INVALID;
  size_t nOtherPixels = 0;
};
TCaptionBand ReadCaptionBand(HWND hDialog, int nBandHeight);

}  // namespace pagestest
