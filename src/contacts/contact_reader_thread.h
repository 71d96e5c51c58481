// CContactReaderThread: reads the user's contact list from the messenger
// client's automation object (a local server) on a worker thread, one line
// "friendly name <sign-in name>" per contact, and reports the end of the run
// to a window with SendNotifyMessage: wparam the status, lparam the
// reader's own array of lines, which the receiver reads in its handler and
// does not keep past the next Start.
#pragma once

#include <windows.h>

#include "afx/afxcoll.h"
#include "os/os.h"

class CContactReaderThread {
 public:
  enum EStatus : int32_t {
    eReaderStarted = 0,        // set by Start, never sent
    eReaderFound = 1,          // at least one contact was read
    eReaderFailed = 2,         // nothing was read, or the object failed
    eReaderNotInstalled = 4,   // the automation object is not registered or its server is missing
  };

  CContactReaderThread();
  ~CContactReaderThread();
  CContactReaderThread(const CContactReaderThread&) = delete;
  CContactReaderThread& operator=(const CContactReaderThread&) = delete;

  // Stops a running worker, then starts a new one that reports to the window.
  void Start(HWND hTarget, UINT nMessage);
  // Ends the worker before its next contact and waits for it; it still
  // reports what it read.
  void Stop();

 private:
  static unsigned __stdcall ThreadProc(void* pArg);
  void Run();
  void ReadContacts(IDispatch* pMessenger);

  Zel::Os::CLock m_lock;
  HWND m_hTarget = nullptr;
  UINT m_nMessage = 0;
  HANDLE m_hStop;
  HANDLE m_hThread = nullptr;
  CStringArray m_lines;
  int32_t m_nStatus = eReaderStarted;
};
