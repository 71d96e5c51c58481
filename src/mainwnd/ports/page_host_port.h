// Hosting pages: what a page of the main window, or a dialog in front of
// it, asks of the window that holds it.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// The pages by their tab buttons.
enum class EPage : int32_t {
  eNone = 0,
  eStart = 1050,
  eContacts = 1051,
  eNumpad = 1052,
  eDirectCall = 1053,
  eSms = 1054,
  eHistory = 1055,
  eActiveCalls = 1056,
};

class IPageHostPort {
 public:
  virtual ~IPageHostPort() = default;

  // Shows the page and hides the others (eNone hides them all).
  virtual void ShowPage(EPage ePage) = 0;
  virtual EPage GetCurrentPage() = 0;
  // A key message a page did not take itself: true when the main window
  // took it as a shortcut (page cycling, calling, the dial box).
  virtual bool HandleKeyboardShortcut(void* hTarget, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) = 0;
  // The window's keys are never taken as shortcuts.
  virtual void ExcludeFromShortcuts(void* hWindow) = 0;
  // False while one of the contact dialogs is in front.
  virtual bool CanPageTakeFocus() = 0;
  // The dial box's text, and appending to it.
  virtual CString GetDialText() = 0;
  virtual void AppendToDialBox(const CString& strText) = 0;
};
