// Opening a log or trace file in a viewer program: the log viewer
// "LFV.exe" when the system finds one, else Notepad from the system folder.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// Starts a viewer on the file without keeping its process; false when
// neither viewer starts.
bool OpenLogViewer(const CString& strPath);

// One viewer kept from Open to Close, so the program can close the viewer
// it opened.
class CLogViewerProcess {
 public:
  CLogViewerProcess() = default;
  ~CLogViewerProcess() { Close(); }
  CLogViewerProcess(const CLogViewerProcess&) = delete;
  CLogViewerProcess& operator=(const CLogViewerProcess&) = delete;

  // Does nothing while a viewer runs.
  void Open(const CString& strPath);
  bool IsRunning() const;
  // Asks the viewer's windows to close, ends it after five seconds if it is
  // still there, and lets go of it.
  void Close();
  DWORD GetProcessId() const { return m_info.dwProcessId; }

 private:
  PROCESS_INFORMATION m_info = {};
};
