// The background job: its result reaches a live window and is deleted when
// the job fails or the window is gone.
#include <gtest/gtest.h>

#include "kernel/window_job.h"

namespace {

constexpr UINT kJobDone = WM_APP + 77;

bool UpperCaseJob(CString strText, CString* pResult) {
  *pResult = strText.MakeUpper();
  return true;
}

LRESULT CALLBACK ReceiverProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == kJobDone) {
    CString* pResult = reinterpret_cast<CString*>(lParam);
    // Only kJobDone reads the user data, so messages that arrive during creation, before
    // CreateReceiver stores the pointer, do not touch it.
    auto* pReceived = reinterpret_cast<CString*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    pReceived->Format("%d:%s", int(wParam), pResult->GetString());
    delete pResult;  // the receiver owns the result
    return 0;
  }
  return DefWindowProcA(hWnd, nMsg, wParam, lParam);
}

HWND CreateReceiver(CString* pReceived) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ReceiverProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KernelJobReceiver";
  // When both tests run in one process the second registration fails because the class exists, and
  // the window is made from the first one.
  RegisterClassA(&wc);
  HWND hWnd = CreateWindowA("KernelJobReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pReceived));
  return hWnd;
}

TEST(WindowJob, ResultReachesALiveWindow) {
  CString strReceived;
  HWND hWnd = CreateReceiver(&strReceived);
  ASSERT_NE(nullptr, hWnd);
  StartWindowJob(hWnd, kJobDone, 5, "latest", UpperCaseJob);
  const DWORD dwDeadline = GetTickCount() + 60000;
  MSG msg;
  // The signed difference keeps the deadline right when the tick count wraps past zero.
  while (strReceived.IsEmpty() && int32_t(dwDeadline - GetTickCount()) > 0) {
    // The worker's notification is handled only while this thread fetches messages, so
    // PeekMessageA below is what lets ReceiverProc run; the 100 ms limit has the deadline checked
    // again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  EXPECT_EQ(CString("5:LATEST"), strReceived);
  DestroyWindow(hWnd);
}

TEST(WindowJob, FailedJobsAndGoneWindowsSendNothing) {
  CString strReceived;
  HWND hWnd = CreateReceiver(&strReceived);
  TWindowJob* pJob = new TWindowJob;
  pJob->hWnd = hWnd;
  pJob->nMessage = kJobDone;
  // pfnJob is not set here, so WindowJobThread falls back to RunWindowJob, whose false keeps the
  // result from a window that still exists.
  EXPECT_FALSE(WindowJobThread(pJob));  // this subsystem's own job fails
  DestroyWindow(hWnd);
  // The first call deleted its record, so the second needs a new one.
  pJob = new TWindowJob;
  pJob->hWnd = hWnd;
  pJob->nMessage = kJobDone;
  pJob->pfnJob = UpperCaseJob;
  EXPECT_FALSE(WindowJobThread(pJob));  // the window is gone: the result is deleted
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_TRUE(strReceived.IsEmpty());
}

}  // namespace
