// What the main window does with the history hand-overs: a finished call
// (code 2 of the call message, or code 3 with a heap copy of a call that
// never had an id) and a finished click-to-call (code 2 of its message)
// become entries of the logged-on user's history, which the store writes
// to the user's history file at once. The user's history is read when the
// user logs on.
//
// It runs on the main window's thread, as the history store does; the
// kernel's copy operations take the kernel lock themselves.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "records/history_object.h"

class CKernel;

class CHistoryHandover {
 public:
  // The factory makes the history forms of the objects.
  CHistoryHandover(CKernel& kernel, IHistoryObjectFactory& objects) : m_kernel(kernel), m_objects(objects) {}

  // The store starts over with the user's own history.
  void OnLoggedOn(const CString& strUserName);
  // A call's notification (code, lparam); true when it was a hand-over,
  // which this took (with a code 3 copy: its ownership).
  bool OnCallNotification(int32_t nCode, intptr_t lParam);
  // A click-to-call's notification (code, lparam); true for the hand-over.
  bool OnClick2CallNotification(int32_t nCode, intptr_t lParam);

 private:
  CKernel& m_kernel;
  IHistoryObjectFactory& m_objects;
};
