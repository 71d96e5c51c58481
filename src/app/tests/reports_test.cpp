// The error report and the version request against the loopback
// operator's web site: the query's facts, the body with the log tails, and
// the update decisions of the reply.
#include <winsock2.h>

#include <gtest/gtest.h>
#include <wininet.h>

#include <cstdio>
#include <string>

#include "app/error_report.h"
#include "app/log_tails.h"
#include "app/machine_checks.h"
#include "app/system_facts.h"
#include "app/system_info.h"
#include "app/shortcut.h"
#include "app/update_check.h"
#include "app/windows_integration.h"
#include "base/identity.h"
#include "kernel/kernel_types.h"
#include "operator/client/operator_process.h"

namespace {

// One operator process serves all the tests of this fixture, so its log and its version reply
// outlast a single test. A test that sets the reply clears it first, and the log lines waited for
// must differ from those of earlier tests.
class Reports : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pOperator = new loopoperator::COperatorProcess;
    std::string strError;
    ASSERT_TRUE(s_pOperator->Start(loopoperator::TOperatorOptions(), strError)) << strError;
    const std::string site = "http://" + s_pOperator->ServerAddress() + ":" + std::to_string(s_pOperator->HttpPort());
    // The address is set in this process's own environment, before the first test sends a request,
    // because the operator's HTTP port is known only once it has started.
    SetEnvironmentVariableA("PHONARO_SITE_URL", site.c_str());
  }
  static void TearDownTestSuite() {
    delete s_pOperator;
    s_pOperator = nullptr;
  }
  static loopoperator::COperatorProcess* s_pOperator;
};
loopoperator::COperatorProcess* Reports::s_pOperator = nullptr;

TEST_F(Reports, ErrorReportCarriesFactsAndTails) {
  AppendToLogTail(ELogTail::kTrace, "trace line 50% done");
  AppendToLogTail(ELogTail::kLog, "log line");
  SendErrorReport(false, true, "", "Server Timeout", "%s", "text with 100% & more");
  EXPECT_TRUE(s_pOperator->WaitForLog({"web mail subject=Server Timeout", "PRODUCT=Phonaro", "ADR=<none>",
                                       "body=text with 100% & more\\r\\n\\r\\nTrace:\\r\\n",
                                       "\ttrace line 50% done\\r\\n\\r\\nLog:\\r\\n", "\tlog line"}));
  // On its own thread, without tails, with an address.
  SendErrorReport(true, false, "a@b.cd", "Hidden dialog shown", "plain");
  // The call can return before its thread has sent anything, so only the wait on the operator's
  // log shows that the report arrived.
  EXPECT_TRUE(s_pOperator->WaitForLog({"web mail subject=Hidden dialog shown", "ADR=a@b.cd", "body=plain"}));
}

TEST_F(Reports, VersionRequestDecisions) {
  // A file that the program folder lacks makes the client older.
  ASSERT_TRUE(s_pOperator->Ok("version-clear"));
  ASSERT_TRUE(s_pOperator->Ok("version-line DIRECTORY=/release"));
  // Neither of these two lines may ask for an update: the file to delete is not there, and the
  // other name leads out of the program folder, so its high version does not count.
  ASSERT_TRUE(s_pOperator->Ok("version-line DELETE=not-here.dll"));
  ASSERT_TRUE(s_pOperator->Ok("version-line ..\\outside.dll=9.9.9.9"));
  // The flag starts as true, so a false afterwards was written by the request.
  bool bNewer = true;
  CString strError;
  std::vector<TUpdateEntry> entries;
  ASSERT_TRUE(RequestLatestVersion(bNewer, 2, "bob", &entries, strError)) << strError;
  EXPECT_FALSE(bNewer);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(s_pOperator->WaitForLog({"web version vcir=2 manual=yes username=bob requestversion=4"}));

  ASSERT_TRUE(s_pOperator->Ok("version-line missing-part.dll=1.0.0.0"));
  // The bare file name of the running test program. Its entry gives a checksum instead of a
  // version, and since the file's byte sum is not 1, it counts as different.
  const CString exe = GetModulePath(false);
  ASSERT_TRUE(s_pOperator->Ok(std::string("version-line ") + exe.GetString() + "=CS:1"));
  // Each file's download is probed as a setup program, a zip archive and
  // itself, in that order.
  ASSERT_TRUE(s_pOperator->Ok("file /release/missing-part.dll.zip 1234"));
  // The plain file is on offer too, with another size, so the 1234 expected below shows that the
  // zip archive was found first and the search ended there.
  ASSERT_TRUE(s_pOperator->Ok("file /release/missing-part.dll 99"));
  ASSERT_TRUE(s_pOperator->Ok(std::string("file /release/Setup") + exe.GetString() + " 4321"));
  // The empty user name leaves the username key out, and mode 1 leaves out manual. The entries
  // come in the order of the reply's lines.
  ASSERT_TRUE(RequestLatestVersion(bNewer, 1, "", &entries, strError)) << strError;
  EXPECT_TRUE(bNewer);
  ASSERT_EQ(2u, entries.size());
  EXPECT_STREQ("/release", entries[0].strDirectory);
  EXPECT_STREQ("missing-part.dll", entries[0].strName);
  EXPECT_EQ(1234u, entries[0].nSize);
  EXPECT_TRUE(entries[0].bZip);
  EXPECT_FALSE(entries[0].bSetup);
  EXPECT_STREQ("Checksum 1", entries[1].strRemoteVersion);
  EXPECT_EQ(4321u, entries[1].nSize);
  EXPECT_TRUE(entries[1].bSetup);
  EXPECT_TRUE(s_pOperator->WaitForLog({"web version vcir=1 manual=<none> username=<none>"}));

  // A file whose download is nowhere fails the request with the reason.
  ASSERT_TRUE(s_pOperator->Ok("version-line nowhere.dll=1.0.0.0"));
  entries.clear();
  strError.Empty();
  EXPECT_FALSE(RequestLatestVersion(bNewer, 1, "", &entries, strError));
  EXPECT_STREQ("Unable to get the size of one of the files that should be updated", strError);
  DWORD nSize = 0;
  // The outputs start with values that a failed lookup must not leave behind: all three flags have
  // to come back false and the old error text empty.
  bool bZip = true, bSetup = true, bThird = true;
  strError = "old";
  HINTERNET hSession = InternetOpenA("probe", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  EXPECT_FALSE(GetRemoteFileInfo(hSession, "/release/", "nowhere.dll", nSize, bZip, bSetup, bThird, strError));
  EXPECT_FALSE(bZip || bSetup || bThird);
  EXPECT_TRUE(strError.IsEmpty());
  // The directory is given without slashes here and still leads to the same archive as /release.
  EXPECT_TRUE(GetRemoteFileInfo(hSession, "release", "missing-part.dll", nSize, bZip, bSetup, bThird, strError));
  EXPECT_EQ(1234u, nSize);
  InternetCloseHandle(hSession);
}

TEST_F(Reports, FactsOfTheMachine) {
  EXPECT_FALSE(GetUserNameText().IsEmpty());
  const CString folder = GetProgramFolder();
  ASSERT_FALSE(folder.IsEmpty());
  // Callers append a file name straight to the folder, as the next lines do, so it has to end in a
  // backslash.
  EXPECT_EQ('\\', folder[folder.GetLength() - 1]);
  uint32_t nSum = 7;
  const CString path = folder + "byte_sum_test.bin";
  FILE* pFile = fopen(path, "wb");
  ASSERT_NE(nullptr, pFile);
  // The two bytes add up to 255 + 1 = 256. Summed as signed chars they would give -1 + 1 = 0.
  fputc(0xFF, pFile);
  fputc(0x01, pFile);
  fclose(pFile);
  EXPECT_TRUE(GetFileByteSum(path, nSum));
  EXPECT_EQ(256u, nSum);
  // Opening for writing cuts the file to zero length. An empty file counts as a failure, and the
  // sum must be reset to 0 instead of keeping the 256 from before.
  pFile = fopen(path, "wb");
  fclose(pFile);
  EXPECT_FALSE(GetFileByteSum(path, nSum));
  EXPECT_EQ(0u, nSum);
  remove(path);
  EXPECT_NE(0u, GetExecutableByteSum());
}

TEST_F(Reports, SystemInfoOfThisMachine) {
  // A result of 0 from Find means the name begins with this text. \xAE is the registered sign in
  // the Windows ANSI code page.
  EXPECT_EQ(0, CSystemInfo::GetOSName(true).Find("Microsoft\xAE Windows "));
  EXPECT_NE(-1, CSystemInfo::GetOSName(true).Find("Build"));
  EXPECT_FALSE(CSystemInfo::GetProcessorName().IsEmpty());
  // The total is measured against itself, so the share is exactly 100 and can be compared without
  // a tolerance.
  EXPECT_EQ(100.0, CSystemInfo::GetMemory(CSystemInfo::kTotalPhysical, kPercent));
  const double freeShare = CSystemInfo::GetMemory(CSystemInfo::kAvailablePhysical, kPercent);
  EXPECT_GE(freeShare, 0.0);
  EXPECT_LE(freeShare, 100.0);
  EXPECT_GT(CSystemInfo::GetMemory(CSystemInfo::kTotalVirtual, kMegabytes), 0.0);
  EXPECT_EQ(0.0, CSystemInfo::GetMemory(6, kBytes));

  std::vector<CString> drives;
  ASSERT_TRUE(CSystemInfo::GetLogicalDrives(drives));
  ASSERT_FALSE(drives.empty());
  bool bFoundC = false;
  for (const CString& drive : drives) bFoundC = bFoundC || drive.CompareNoCase("C:\\") == 0;
  EXPECT_TRUE(bFoundC);
  const double total = CSystemInfo::GetDiskSpace("C:\\", CSystemInfo::kDiskTotal, kBytes);
  EXPECT_GT(total, 0.0);
  EXPECT_LE(CSystemInfo::GetDiskSpace("C:\\", CSystemInfo::kDiskFree, kBytes), total);
  // A failed query gives -1, which cannot be mistaken for a full disk's 0 bytes free. An unknown
  // kind of figure, here 2, is answered the same way.
  EXPECT_EQ(-1.0, CSystemInfo::GetDiskSpace("C:\\no-such-folder\\", CSystemInfo::kDiskTotal, kBytes));
  EXPECT_EQ(-1.0, CSystemInfo::GetDiskSpace("C:\\", 2, kBytes));

  // The up time either comes back or names the step that failed.
  CTimeSpan upTime;
  CString error;
  long nCode = 0;
  if (!CSystemInfo::GetSystemUpTime(upTime, &error, &nCode)) {
    EXPECT_EQ(0, error.Find("Error ")) << error.GetString();
    EXPECT_NE(0, nCode);
  }
}

TEST_F(Reports, ThisMachineRunsTheProgram) {
  EXPECT_TRUE(IsRunningWindowsSupported());
  EXPECT_TRUE(DisplayHasEnoughColours());
}

TEST_F(Reports, RunValueAndCalltoRegistration) {
  auto runValue = [] {
    char szValue[1024] = {};
    DWORD nSize = sizeof szValue;
    const LONG nResult = RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                      GetBrandProductName(), RRF_RT_REG_SZ, nullptr, szValue, &nSize);
    return nResult == ERROR_SUCCESS ? CString(szValue) : CString("<none>");
  };
  // The quotes keep a path with spaces together as one argument when Windows runs the command.
  const CString expected = "\"" + GetModulePath(true) + "\" -nosplash -minimized";
  SetRunAtWindowsStart(true);
  EXPECT_STREQ(expected.GetString(), runValue().GetString());
  // A value that already names this executable stays as it is.
  const CString own = "\"" + GetModulePath(true) + "\" -other";
  // The options differ from the ones the program writes itself, so an overwritten value would
  // show. The size passed for a string value includes its closing zero, hence the added 1.
  RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", GetBrandProductName(),
                  REG_SZ, own.GetString(), DWORD(own.GetLength() + 1));
  SetRunAtWindowsStart(true);
  EXPECT_STREQ(own.GetString(), runValue().GetString());
  // Switching off removes the value even though its options are not the program's own.
  SetRunAtWindowsStart(false);
  EXPECT_STREQ("<none>", runValue().GetString());

  ASSERT_TRUE(RegisterCalltoProtocol(true));
  EXPECT_TRUE(IsCalltoProtocolRegistered());
  char szCommand[1024] = {};
  DWORD nSize = sizeof szCommand;
  // A null value name reads the key's default value, where the shell looks for the command. It
  // puts the called address in place of %1.
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CLASSES_ROOT, "callto\\Shell\\open\\command", nullptr, RRF_RT_REG_SZ,
                                        nullptr, szCommand, &nSize));
  EXPECT_STREQ(("\"" + GetModulePath(true) + "\" -callto:\"%1\"").GetString(), szCommand);
  EXPECT_TRUE(RegisterCalltoProtocol(false));
  EXPECT_FALSE(IsCalltoProtocolRegistered());
}

TEST_F(Reports, ShortcutToThisProgram) {
  // Shell links are COM objects, so this thread needs COM before the first shortcut call;
  // CoUninitialize at the end balances it.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const int kFolder = 26;  // the user's application data
  const CString name = "shortcut test";
  // A shortcut left by an earlier run would make the check for existence pass without Create
  // having done anything.
  CShortcut::Delete(name, kFolder);
  // "_this" stands for the running program: the resolved target below has to be this module's full
  // path.
  ASSERT_TRUE(CShortcut::Create("_this", name, "-nosplash", kFolder, "Start it", "", 0));
  EXPECT_TRUE(CShortcut::Exists(name, kFolder));
  CString target, description;
  EXPECT_TRUE(SUCCEEDED(CShortcut::Resolve(name, kFolder, nullptr, target, description)));
  EXPECT_EQ(0, target.CompareNoCase(GetModulePath(true))) << target.GetString();
  EXPECT_STREQ("Start it", description.GetString());
  EXPECT_TRUE(CShortcut::Delete(name, kFolder));
  EXPECT_FALSE(CShortcut::Exists(name, kFolder));

  CString untouched = "as before";
  // A path that does not exist gives 0 and leaves the output text alone.
  EXPECT_EQ(0, CShortcut::ShortToLongPath("C:\\no\\such\\file.txt", untouched));
  EXPECT_STREQ("as before", untouched.GetString());
  CoUninitialize();
}

}  // namespace

namespace {

// The window a request on demand answers.
LRESULT CALLBACK KeepAnswer(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage == WM_APP + 24) {
    // The message carries a pointer to the answer. The window's user data holds it until the
    // test's loop picks it up, and the test then owns and deletes it.
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, LONG_PTR(lParam));
    return 0;
  }
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

}  // namespace

TEST_F(Reports, VersionRequestOnDemandAnswersTheWindow) {
  ASSERT_TRUE(s_pOperator->Ok("version-clear"));
  // No download is registered for this file. The request that collects entries would fail on that,
  // but this one only has to say whether something newer exists, and must succeed.
  ASSERT_TRUE(s_pOperator->Ok("version-line not-installed.dll=1.0.0.0"));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = KeepAnswer;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VersionAnswerTest";
  RegisterClassA(&wc);
  const HWND hWnd = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, hWnd);
  const HANDLE hThread = StartVersionRequest(hWnd, WM_APP + 24, 2, "carol");
  ASSERT_NE(nullptr, hThread);
  TCodeText* pAnswer = nullptr;
  const DWORD dwStart = GetTickCount();
  // The answer reaches the window procedure only while this thread handles its messages, so the
  // loop dispatches them instead of blocking on the worker thread. The unsigned difference stays
  // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while (!pAnswer && GetTickCount() - dwStart < 60000) {
    // Wakes for any message, and after 50 ms at the latest, so that the time limit is checked even
    // when none arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    pAnswer = reinterpret_cast<TCodeText*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  }
  ASSERT_NE(nullptr, pAnswer);
  // The code is a set of bits. Comparing for equality also rules out any bit besides these two.
  EXPECT_EQ(IShellPort::kVersionAnswerSucceeded | IShellPort::kVersionAnswerNewer, pAnswer->nCode);
  delete pAnswer;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 60000));
  CloseHandle(hThread);
  DestroyWindow(hWnd);
  // An earlier test may already have logged a manual request with vcir=2, for bob; the name carol
  // ties this line to the request made here.
  EXPECT_TRUE(s_pOperator->WaitForLog({"web version vcir=2 manual=yes username=carol"}));
}
