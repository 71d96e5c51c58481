/*
 * Starts a viewer process on a file, trying the log viewer before Notepad. OpenLogViewer drops the
 * process handles at once, while CLogViewerProcess keeps them in m_info to watch and close its
 * viewer.
 */
#include "app/log_viewer.h"

namespace {

constexpr DWORD kCloseWaitMs = 5000;

bool StartViewer(const CString& strCommandLine, PROCESS_INFORMATION& info) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  // CreateProcessA takes a writable command line, hence the copy.
  CString commandLine = strCommandLine;
  return CreateProcessA(nullptr, commandLine.GetBuffer(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | IDLE_PRIORITY_CLASS, nullptr, nullptr, &startup, &info) != FALSE;
}

// Notepad from the system folder, never one that the search path finds first.
CString NotepadPath() {
  char szFolder[MAX_PATH] = {};
  const UINT nLength = GetSystemDirectoryA(szFolder, MAX_PATH);
  if (nLength == 0 || nLength >= MAX_PATH) return "Notepad.exe";
  return CString(szFolder) + "\\Notepad.exe";
}

// The log viewer, else Notepad; true when one started.
bool StartEitherViewer(const char* pszViewer, const CString& strPath, PROCESS_INFORMATION& info) {
  CString commandLine;
  commandLine.Format("%s \"%s\"", pszViewer, strPath.GetString());
  if (StartViewer(commandLine, info)) return true;
  // Notepad takes the rest of its command line as one file name, so the path needs no quotes even
  // with spaces.
  commandLine.Format("%s %s", NotepadPath().GetString(), strPath.GetString());
  return StartViewer(commandLine, info);
}

// Returning TRUE continues the enumeration, so each top-level window of the process gets the
// message. It is posted, so a hung viewer does not block the caller.
BOOL CALLBACK CloseProcessWindow(HWND hWnd, LPARAM lParam) {
  DWORD dwProcessId = 0;
  GetWindowThreadProcessId(hWnd, &dwProcessId);
  if (dwProcessId == DWORD(lParam)) PostMessageA(hWnd, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

bool OpenLogViewer(const CString& strPath) {
  PROCESS_INFORMATION info = {};
  if (!StartEitherViewer("LFV.exe", strPath, info)) return false;
  // Closing the handles does not end the viewer.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return true;
}

void CLogViewerProcess::Open(const CString& strPath) {
  if (IsRunning()) return;
  // Releases the handles of a viewer that has already ended, before m_info is overwritten.
  Close();
  if (!StartEitherViewer("lfv.exe", strPath, m_info)) m_info = PROCESS_INFORMATION();
}

bool CLogViewerProcess::IsRunning() const {
  DWORD dwCode = 0;
  return m_info.hProcess && GetExitCodeProcess(m_info.hProcess, &dwCode) && dwCode == STILL_ACTIVE;
}

void CLogViewerProcess::Close() {
  if (IsRunning()) {
    EnumWindows(CloseProcessWindow, LPARAM(m_info.dwProcessId));
    if (WaitForSingleObject(m_info.hProcess, kCloseWaitMs) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 1);
  }
  if (m_info.hProcess) CloseHandle(m_info.hProcess);
  if (m_info.hThread) CloseHandle(m_info.hThread);
  // Cleared so that a second Close, such as the destructor's, finds nothing to do.
  m_info = PROCESS_INFORMATION();
}
