// The version request: the client's facts go to the operator's client site
// ("latestversion.aspx"), which answers with the files of the current
// release; the reply's lines decide whether a newer version exists. The
// background check asks at random intervals and tells a window when
// something newer exists.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "afx/afxstr.h"
#include "app/update_reply.h"
#include "mainwnd/ports/shell_port.h"

// Asks once. True when the request and the reading of its reply succeeded.
// Without an entry list the reply is read only up to the first newer file;
// with one every file that needs an update is added.
bool RequestLatestVersion(bool& bNewer, unsigned nMode, LPCTSTR pszUserName, std::vector<TUpdateEntry>* pEntries,
                          CString& strError);

// Finds a file's download under the server directory of the client site:
// as a setup program, as a zip archive or as itself, in that order; the
// first answer "200" with a length gives the size and sets the form's flag.
// Only the headers are read. False, with the error text emptied, when none
// is there.
bool GetRemoteFileInfo(void* hSession, const CString& strDirectory, const CString& strName, DWORD& nSize, bool& bZip,
                       bool& bSetup, bool& bThird, CString& strError);

// The answer of a request on demand: the window gets the message with
// wParam 0 and lParam a new'd TCodeText (kernel/kernel_types.h) that it
// deletes; its code holds the shell port's answer flags (success in the
// lowest byte, a newer version in the next), its text the error text.
// Starts one request on a thread of its own and returns the thread's
// handle, which the caller waits for and closes once the answer is in;
// null when no thread starts.
HANDLE StartVersionRequest(HWND hWnd, UINT nMessage, unsigned nMode, const CString& strUserName);

// The program folder as the reply's decisions see it.
class CProgramFolderFacts : public IUpdateFacts {
 public:
  explicit CProgramFolderFacts(LPCTSTR pszFolder) : m_strFolder(pszFolder) {}
  bool FileExists(LPCTSTR pszName) override;
  bool ReadLanguageVersion(LPCTSTR pszName, int& nVersion) override;
  bool ReadFileVersion(LPCTSTR pszName, CVersionNumber& version) override;
  uint32_t ExecutableByteSum() override;

 private:
  CString m_strFolder;
};

// The background check: the first request a minute after Start, then one
// every one to ten hours (the product's bounds); a newer version is
// announced with the message (wParam 0, lParam 0).
class CUpdateCheckThread {
 public:
  CUpdateCheckThread();
  ~CUpdateCheckThread();
  CUpdateCheckThread(const CUpdateCheckThread&) = delete;
  CUpdateCheckThread& operator=(const CUpdateCheckThread&) = delete;

  // fnUserName gives the logged-on user's name (may be empty); it is called
  // on the check's thread.
  void Start(HWND hWnd, UINT nMessage, std::function<CString()> fnUserName, DWORD nFirstWaitMs = 60000);
  // Waits for a request in progress to end.
  void Stop();

 private:
  static DWORD WINAPI Run(void* pThis);

  HANDLE m_hThread = nullptr;
  HANDLE m_hStop = nullptr;
  HWND m_hWnd = nullptr;
  UINT m_nMessage = 0;
  std::function<CString()> m_fnUserName;
  DWORD m_nFirstWaitMs = 60000;
};
