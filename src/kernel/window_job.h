// A text job on a thread of its own whose text result goes to a window:
// the facility the version check's thread is started with. The record is
// made on the heap by the starter and released by the thread; the result
// belongs to the window once the message reached it, else the thread
// deletes it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"

// The job: reads the text, fills the result; true when the window should
// receive it.
typedef bool (*TWindowJobRoutine)(CString strText, CString* pResult);

struct TWindowJob {
  TWindowJob() = default;
  HWND hWnd = nullptr;
  UINT nMessage = 0;
  WPARAM nValue = 0;  // passed as the message's wparam
  CString strText;
  TWindowJobRoutine pfnJob = nullptr;
};

// This subsystem's own job does nothing and reports failure.
bool RunWindowJob(CString strText, CString* pResult);
// Starts the job on a new thread; it reports no failure. Without a routine
// the job is RunWindowJob.
void StartWindowJob(HWND hWnd, UINT nMessage, WPARAM nValue, CString strText, TWindowJobRoutine pfnJob = nullptr);
// The thread body; it takes the record over. Returns whether the result
// reached the window.
bool WindowJobThread(TWindowJob* pJob);
