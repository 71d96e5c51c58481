/*
 * Runs a text job on its own thread and sends the resulting string to a window, which then owns
 * it; StartWindowJob packs the call into a record that WindowJobThread copies and deletes before
 * the job runs.
 */
#include "kernel/window_job.h"

#include <process.h>

namespace {

void __cdecl JobThreadEntry(void* pArg) { WindowJobThread(static_cast<TWindowJob*>(pArg)); }

}  // namespace

bool RunWindowJob(CString strText, CString* pResult) {
  (void)strText;
  (void)pResult;
  return false;
}

void StartWindowJob(HWND hWnd, UINT nMessage, WPARAM nValue, CString strText, TWindowJobRoutine pfnJob) {
  TWindowJob* pJob = new TWindowJob;
  pJob->hWnd = hWnd;
  pJob->nMessage = nMessage;
  pJob->nValue = nValue;
  pJob->strText = strText;
  pJob->pfnJob = pfnJob ? pfnJob : RunWindowJob;
  // When no thread starts, the entry routine never runs, so the record is deleted here.
  if (_beginthread(JobThreadEntry, 0, pJob) == uintptr_t(-1L)) delete pJob;
}

bool WindowJobThread(TWindowJob* pJob) {
  const HWND hWnd = pJob->hWnd;
  const UINT nMessage = pJob->nMessage;
  const WPARAM nValue = pJob->nValue;
  const CString strText = pJob->strText;
  const TWindowJobRoutine pfnJob = pJob->pfnJob ? pJob->pfnJob : RunWindowJob;
  delete pJob;
  CString* pResult = new CString;
  // The window is tested after the job, as it may go while the job runs.
  const bool bDelivered = pfnJob(strText, pResult) && IsWindow(hWnd) &&
                          SendNotifyMessageA(hWnd, nMessage, nValue, reinterpret_cast<LPARAM>(pResult));
  if (!bDelivered) delete pResult;
  return bDelivered;
}
