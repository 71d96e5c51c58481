// COutlookContactReader: reads the default contacts folder of the mail
// program through its object model, by late binding, on a worker thread:
// one found line per contact item with a number or an e-mail address
// (outlook_line.h). The end of the run goes to a window with
// SendNotifyMessage: wparam the status, lparam the reader's own array of
// lines. The message text says how the run ended ("number;text;caption").
//
// The worker drives the wizard page's progress bar (control 1268) and
// label (control 1455) with posted messages only, so it never waits for the
// user-interface thread, and Stop on that thread (at shutdown) cannot wait
// on a worker that waits for it.
#pragma once

#include <windows.h>

#include "afx/afxcoll.h"
#include "os/os.h"

struct IDispatch;
class CDispatchCall;

class COutlookContactReader {
 public:
  enum EStatus : int32_t {
    eOutlookFound = 1,   // the items were reached and at least one line was produced
    eOutlookFailed = 2,  // any failure, or no line
  };

  COutlookContactReader();
  ~COutlookContactReader();
  COutlookContactReader(const COutlookContactReader&) = delete;
  COutlookContactReader& operator=(const COutlookContactReader&) = delete;

  // Stops a running worker, then starts a new one; the progress page may be
  // null.
  void Start(HWND hTarget, UINT nMessage, HWND hProgressPage);
  // Ends the worker after its current item and waits for it; it still
  // reports what it read.
  void Stop();
  // The text (between the first and second ";") and the caption (after the
  // second) of the message text; both stay as they are when it is empty.
  void GetMessage(CString& strText, CString& strCaption);

 private:
  static unsigned __stdcall ThreadProc(void* pArg);
  void Run();
  // Reads the folder's items into lines. A missing folder or item
  // collection sets the message; a failed call returns its result, with the
  // object's description in the dispatcher.
  HRESULT ReadFolder(CDispatchCall& dispatch, IDispatch* pApplication);
  bool IsStopping();

  CString m_strMessage;
  Zel::Os::CLock m_lock;
  HWND m_hTarget = nullptr;
  UINT m_nMessage = 0;
  CStringArray m_lines;
  int32_t m_nStatus = eOutlookFailed;
  HWND m_hProgressPage = nullptr;
  HANDLE m_hStop;
  HANDLE m_hThread = nullptr;
};
