// The crash handler: when an exception reaches no handler on any thread,
// it counts the crash, asks the user in the problem report whether crash
// information may be sent, writes a minimal dump, reports the crash to the
// operator's client site, uploads the dump by FTP to the server the reply
// names (only inside the product's domain, below 200 kB), deletes it,
// restarts the program when the user wants so, and sends an error report
// with the log tails. The work runs on a helper thread; a second crash
// while it runs returns at once.
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

class CCrashHandler {
 public:
  // Installs the unhandled-exception filter; it stays for the process's life.
  CCrashHandler();
  CCrashHandler(const CCrashHandler&) = delete;
  CCrashHandler& operator=(const CCrashHandler&) = delete;

  static LONG WINAPI OnCrash(EXCEPTION_POINTERS* pException);
};

// Puts the file on the FTP server (port 21, active mode) under the remote
// name; failures are swallowed.
void UploadCrashDump(LPCTSTR pszServer, LPCTSTR pszUser, LPCTSTR pszPassword, LPCTSTR pszDirectory,
                     LPCTSTR pszLocalPath, LPCTSTR pszRemoteName);
