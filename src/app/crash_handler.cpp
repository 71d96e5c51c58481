/*
 * Catches an exception that nothing else handled, asks the user what to do and, if they agree,
 * sends a small dump. OnCrash is the process's exception filter: it fills a TCrash, runs
 * CrashSequence on a new thread and waits for it. The dialog writes the user's choices into the
 * same TCrash, and the steps after it go by them. The crash report has to go out before the
 * upload, because the server's reply names the place for the dump.
 */
#include <winsock2.h>

#include "app/crash_handler.h"

#include <dbghelp.h>
#include <wininet.h>

#include <atomic>

#include "app/error_report.h"
#include "app/report_urls.h"
#include "app/restart_client.h"
#include "app/stats_profile.h"
#include "app/system_facts.h"
#include "appres.h"
#include "base/errornames.h"
#include "base/fileversion.h"
#include "base/identity.h"
#include "net/http_get.h"

namespace {

constexpr DWORD kReportTimeoutMs = 60000;
// The limit itself is excluded: a dump of 204799 bytes is uploaded, one of 204800 is not.
constexpr LONGLONG kMaxUploadBytes = 204800;

// Set by the first crash and not cleared again, so a crash in another thread, or in the handling
// itself, starts no second report.
std::atomic<bool> g_bCrashing{false};

// Shared by pointer between OnCrash, CrashSequence and the dialog; it lives on the stack of the
// thread that crashed.
struct TCrash {
  EXCEPTION_POINTERS* pException = nullptr;
  DWORD nThreadId = 0;
  // The user's choices in the problem report.
  bool bSend = false;
  bool bRestart = true;
  CString strInfo;
};

// The TCrash arrives with WM_INITDIALOG and is kept in DWLP_USER. Messages before that find null
// there, so pCrash is used only once a button is pressed.
INT_PTR CALLBACK ProblemReportProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  auto* pCrash = reinterpret_cast<TCrash*>(GetWindowLongPtrA(hDlg, DWLP_USER));
  switch (nMsg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
      char szTitle[256] = {};
      GetWindowTextA(hDlg, szTitle, sizeof(szTitle));
      SetWindowTextA(hDlg, CString(szTitle) + " for " + GetBrandProductName());
      char szText[1024] = {};
      LoadStringA(GetModuleHandleA(nullptr), IDS_CRASH_EXPLANATION, szText, sizeof(szText));
      SetDlgItemTextA(hDlg, IDC_PROBLEM_TEXT, szText);
      CheckDlgButton(hDlg, IDC_PROBLEM_RESTART, BST_CHECKED);
      // The dialog has no owner window, so it has to be brought to the front by itself.
      SetForegroundWindow(hDlg);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Both buttons take over the text and the restart choice, but only OK is consent to send.
        pCrash->bSend = LOWORD(wParam) == IDOK;
        pCrash->bRestart = IsDlgButtonChecked(hDlg, IDC_PROBLEM_RESTART) == BST_CHECKED;
        const int nLength = GetWindowTextLengthA(GetDlgItem(hDlg, IDC_PROBLEM_INFO));
        CString info;
        // One more than the length, for the closing zero: a text of 5 characters asks for 6, and
        // ReleaseBuffer then sets the length back to 5.
        GetDlgItemTextA(hDlg, IDC_PROBLEM_INFO, info.GetBufferSetLength(nLength + 1), nLength + 1);
        info.ReleaseBuffer();
        pCrash->strInfo = info;
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// A minimal dump of the process at the crash; true when it was written.
bool WriteDump(const CString& path, const TCrash& crash) {
  char szSystem[MAX_PATH] = {};
  const UINT nLength = GetSystemDirectoryA(szSystem, sizeof(szSystem));
  // A result as large as the buffer means that the path did not fit.
  if (nLength == 0 || nLength >= sizeof(szSystem)) return false;
  // The full path makes Windows take the system's copy and not a file of the same name beside the
  // program.
  HMODULE hDbgHelp = LoadLibraryA(CString(szSystem) + "\\dbghelp.dll");
  if (!hDbgHelp) return false;
  using TWriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                   PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
  // Looked up at run time, so a library without this function leads to a crash report without a
  // dump. The step through a plain function pointer avoids a warning about casting between unlike
  // function types.
  auto pfnWriteDump =
      reinterpret_cast<TWriteDump>(reinterpret_cast<void (*)()>(GetProcAddress(hDbgHelp, "MiniDumpWriteDump")));
  bool bWritten = false;
  if (pfnWriteDump) {
    HANDLE hFile = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
      MINIDUMP_EXCEPTION_INFORMATION exception = {};
      // The thread that crashed, not the fresh one that is writing the dump.
      exception.ThreadId = crash.nThreadId;
      exception.ExceptionPointers = crash.pException;
      // The exception pointers are addresses in this same process.
      exception.ClientPointers = FALSE;
      bWritten = pfnWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal,
                              crash.pException ? &exception : nullptr, nullptr, nullptr) != FALSE;
      CloseHandle(hFile);
    }
  }
  FreeLibrary(hDbgHelp);
  return bWritten;
}

// Gives -1 when the file cannot be read, which keeps a failure apart from an empty file's 0.
LONGLONG FileSize(const CString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
  return (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What follows the user's consent: the dump, the crash report, the upload.
// Returns the error report's text.
CString SendCrashInformation(TCrash& crash) {
  TDumpFacts facts;
  facts.strProgramFolder = GetProgramFolder();
  facts.strProduct = GetFileVersionST()->GetProductName();
  facts.strVersion = GetFileVersionST()->GetProductVersionText();
  facts.strUser = GetUserNameText();
  facts.strComputer = GetComputerNameText();
  if (facts.strComputer.IsEmpty()) facts.strComputer = "Unknown";
  facts.strIp = GetLocalIpAddressText();
  SYSTEMTIME now;
  GetLocalTime(&now);
  facts.nYear = now.wYear;
  facts.nMonth = now.wMonth;
  facts.nDay = now.wDay;
  facts.nHour = now.wHour;
  facts.nMinute = now.wMinute;
  const CString dumpName = BuildDumpName(facts);
  const CString dumpPath = facts.strProgramFolder + dumpName;
  const bool bDump = WriteDump(dumpPath, crash);

  TCrashReportQuery query;
  query.strDumpName = dumpName;
  // Taken before the line breaks are replaced below, so the query gets the description as it was
  // typed.
  query.strDescription = crash.strInfo;
  query.bDumpWritten = bDump;
  DWORD a = 0, b = 0, c = 0, d = 0;
  if (GetOsVersion(a, b, c, d)) query.strOs.Format("%lu_%lu.%lu.%lu", a, b, c, d);
  if (GetShellDocVersion(a, b, c)) query.strBrowser.Format("%lu.%lu.%lu", a, b, c);
  // The error report carries the description with its line breaks written out.
  crash.strInfo.Replace("\n", "%0a");
  // After both replacements a typed "\r\n" stands as "%0d%0a".
  crash.strInfo.Replace("\r", "%0d");

  THttpGetResult reply;
  HttpGet("Phonaro request", BuildCrashReportUrl(GetClientUrl(), query).Std(), kReportTimeoutMs, nullptr, reply);
  TFtpTarget target;
  // With a failed request or another status the target stays empty, and so nothing is uploaded.
  if (!reply.bFailed && reply.dwStatus >= 200 && reply.dwStatus <= 299) {
    size_t nStart = 0;
    // The last line needs no line break. The body "a\r\nb" has its break at 2, which gives "a" and
    // a new start at 3; no further break is found, so "b" runs to the end at 4.
    while (nStart < reply.strBody.size()) {
      size_t nEnd = reply.strBody.find('\n', nStart);
      if (nEnd == std::string::npos) nEnd = reply.strBody.size();
      std::string line = reply.strBody.substr(nStart, nEnd - nStart);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ReadCrashReplyLine(line.c_str(), target);
      nStart = nEnd + 1;
    }
  }
  const LONGLONG nSize = bDump ? FileSize(dumpPath) : -1;
  // The server's name comes out of the reply, so it is held to the product's own domain. A size of
  // -1 fails the check for zero or more.
  if (bDump && !target.strServer.IsEmpty() && IsHostInDomain(target.strServer, GetProductDomain()) && nSize >= 0 &&
      nSize < kMaxUploadBytes)
    UploadCrashDump(target.strServer, target.strUser, target.strPassword, target.strDirectory, dumpPath, dumpName);
  // Deleted whether it was uploaded or not. This also removes the file that a failed write can
  // leave behind.
  DeleteFileA(dumpPath);
  return bDump ? dumpName + "\r\n\r\n" + crash.strInfo : CString("No dumpfile created");
}

DWORD WINAPI CrashSequence(void* pParameter) {
  auto& crash = *static_cast<TCrash*>(pParameter);
  // Counted before the user is asked, so a crash they choose not to send counts as well.
  GetUsageStats().Increment(CUsageStats::Crashes);
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROBLEM_REPORT), nullptr, ProblemReportProc,
                  reinterpret_cast<LPARAM>(&crash));
  const CString subject = crash.strInfo.IsEmpty() ? "ApplicationCrash" : "ApplicationCrash with info";
  const CString text = crash.bSend ? SendCrashInformation(crash) : CString("No crash-info sent");
  if (crash.bRestart) {
    // Receives the error that the message below shows by name and number when the restart fails.
    INT_PTR nResult = 0;
    if (!RestartClient(true, false, "", &nResult, false)) {
      CString message;
      message.Format("Unable to restart the voip application due to error %s (%u)\r\nPlease restart it manually.",
                     GetWindowsErrorName(uint32_t(nResult)), unsigned(nResult));
      MessageBoxA(nullptr, message, "", MB_ICONERROR);
    }
  }
  // The text goes in as an argument and not as the format, because it can hold the user's own
  // words and "%0a", which would be read as format codes.
  SendErrorReport(false, true, "", subject, "%s", text.GetString());
  return 0;
}

}  // namespace

// The filter holds for all threads of the process. With a debugger attached Windows does not call
// it, so the handling has to be tried without one.
CCrashHandler::CCrashHandler() { SetUnhandledExceptionFilter(OnCrash); }

LONG WINAPI CCrashHandler::OnCrash(EXCEPTION_POINTERS* pException) {
  bool bExpected = false;
  // Only the thread that turns the flag from false to true goes on.
  if (!g_bCrashing.compare_exchange_strong(bExpected, true)) return EXCEPTION_EXECUTE_HANDLER;
  // The faulting thread may hold locks or have little stack left: the work
  // runs on a fresh thread while this one waits.
  TCrash crash;
  crash.pException = pException;
  crash.nThreadId = GetCurrentThreadId();
  HANDLE hThread = CreateThread(nullptr, 0, CrashSequence, &crash, 0, nullptr);
  if (hThread) {
    // The wait also keeps crash and the exception records alive, since the other thread works with
    // them by pointer.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
  }
  // Lets Windows end the process. If the thread could not be created, that happens without a
  // report.
  return EXCEPTION_EXECUTE_HANDLER;
}

// A step that fails ends the upload without a word to the caller, which deletes the dump either
// way.
void UploadCrashDump(LPCTSTR pszServer, LPCTSTR pszUser, LPCTSTR pszPassword, LPCTSTR pszDirectory,
                     LPCTSTR pszLocalPath, LPCTSTR pszRemoteName) {
  HINTERNET hSession = InternetOpenA(GetBrandCompanyName(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!hSession) return;
  // Times are in milliseconds: 20 seconds to connect and 1 second between tries. The options are
  // set on the session before the connection is opened from it, so that they apply to it.
  DWORD nValue = 20000;
  InternetSetOptionA(hSession, INTERNET_OPTION_CONNECT_TIMEOUT, &nValue, sizeof(nValue));
  nValue = 1000;
  InternetSetOptionA(hSession, INTERNET_OPTION_CONNECT_BACKOFF, &nValue, sizeof(nValue));
  nValue = 2;
  InternetSetOptionA(hSession, INTERNET_OPTION_CONNECT_RETRIES, &nValue, sizeof(nValue));
  HINTERNET hFtp = InternetConnectA(hSession, pszServer, INTERNET_DEFAULT_FTP_PORT, pszUser, pszPassword,
                                    INTERNET_SERVICE_FTP, 0, 1);
  if (hFtp) {
    const CString directory(pszDirectory);
    // No directory means staying where the logon leads. If the change fails nothing is sent, so
    // the dump does not end up in another folder.
    if (directory.IsEmpty() || FtpSetCurrentDirectoryA(hFtp, directory))
      FtpPutFileA(hFtp, pszLocalPath, pszRemoteName, FTP_TRANSFER_TYPE_BINARY, 1);
    InternetCloseHandle(hFtp);
  }
  InternetCloseHandle(hSession);
}
