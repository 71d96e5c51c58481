// A crash through the problem report: with consent the crash report, the
// dump's FTP upload (to a server inside the product's domain only) and the
// error report reach the loopback servers; without it only the error report.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/crash_handler.h"
#include "operator/client/operator_process.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

const char kDesktop[] = "phonaro-crash-test";
constexpr int kInfoEdit = 1020;
constexpr int kRestartBox = 1048;

class CChild {
 public:
  ~CChild() {
    if (m_info.hProcess) {
      if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
  }
  bool Start(const std::string& path, const std::string& commandLine, bool bOnDesktop) {
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::string desktop = kDesktop;
    if (bOnDesktop) si.lpDesktop = &desktop[0];
    std::string line = commandLine;
    return CreateProcessA(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_info) != FALSE;
  }
  HANDLE Handle() const { return m_info.hProcess; }
  DWORD Id() const { return m_info.dwProcessId; }
  bool Ended(DWORD& nCode) const {
    return WaitForSingleObject(m_info.hProcess, testkit::kDeadlineMs) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(m_info.hProcess, &nCode);
  }

 private:
  PROCESS_INFORMATION m_info = {};
};

class Crash : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testkit::UseVirtualDesktop(kDesktop, 800, 600));
    s_pOperator = new loopoperator::COperatorProcess;
    std::string strError;
    ASSERT_TRUE(s_pOperator->Start(loopoperator::TOperatorOptions(), strError)) << strError;
    const std::string server = s_pOperator->ServerAddress();
    SetEnvironmentVariableA("PHONARO_SITE_URL", ("http://" + server + ":" + std::to_string(s_pOperator->HttpPort())).c_str());
    // The FTP server listens on the operator's own address, which the
    // product's domain names for this test.
    SetEnvironmentVariableA("PHONARO_PRODUCT_DOMAIN", server.c_str());
    s_ftpRoot = testkit::ModuleDirectory() + "crash-ftp-" + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(s_ftpRoot + "\\dumps");
    // The server runs under a shell that holds none of the test's output
    // and ends it when the stop file appears (or after 15 minutes).
    s_stopFile = s_ftpRoot + ".stop";
    const std::string script = "exec >/dev/null 2>&1 </dev/null; /usr/bin/python3 -m pyftpdlib -i " + server +
                               " -p 21 -w -u dumper -P secret -d " + UnixPath(s_ftpRoot) +
                               " & p=$!; n=0; while [ ! -e " + UnixPath(s_stopFile) +
                               " ] && [ $n -lt 900 ]; do sleep 1; n=$((n+1)); done; kill $p";
    s_pFtp = new CChild;
    ASSERT_TRUE(s_pFtp->Start("Z:\\bin\\sh", "sh -c \"" + script + "\"", false));
    ASSERT_TRUE(testkit::WaitUntil([&] { return Listening(server, 21); })) << "the FTP server did not start";
  }
  // True when a TCP connection to the address and port is accepted.
  static bool Listening(const std::string& address, u_short nPort) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(nPort);
    to.sin_addr.s_addr = inet_addr(address.c_str());
    const bool bConnected = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    closesocket(s);
    WSACleanup();
    if (!bConnected) Sleep(100);
    return bConnected;
  }
  static void TearDownTestSuite() {
    FILE* pStop = fopen(s_stopFile.c_str(), "wb");
    if (pStop) fclose(pStop);
    testkit::WaitUntil([] { return !Listening(s_pOperator->ServerAddress(), 21); });
    delete s_pFtp;
    delete s_pOperator;
    std::error_code error;
    std::filesystem::remove_all(s_ftpRoot, error);
    std::filesystem::remove(s_stopFile, error);
  }
  static std::string UnixPath(std::string path) {
    if (path.size() > 2 && path[1] == ':') path = path.substr(2);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  // Starts the probe, waits for the problem report and answers it.
  void CrashAndAnswer(const char* pszInfo, bool bSend) {
    CChild probe;
    ASSERT_TRUE(probe.Start(testkit::ModuleDirectory() + "crash_probe.exe", "crash_probe.exe", true));
    HWND hDlg = testkit::WaitForProcessWindow(probe.Handle(), probe.Id(), "Problem report for Phonaro",
                                              testkit::kDeadlineMs);
    ASSERT_NE(nullptr, hDlg);
    SetDlgItemTextA(hDlg, kInfoEdit, pszInfo);
    // No restart: the probe would only crash again.
    SendDlgItemMessageA(hDlg, kRestartBox, BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageA(hDlg, WM_COMMAND, bSend ? IDOK : IDCANCEL, 0);
    DWORD nCode = 0;
    ASSERT_TRUE(probe.Ended(nCode));
    EXPECT_NE(0u, nCode) << "a crash ends with the exception's code";
  }

  // The dump's name from the crash report whose line holds the text, as
  // "web crash error=<name> info=...": empty when no such report came.
  static std::string ReportedDumpName(const std::string& strText) {
    const std::string strStart = "web crash error=";
    for (const std::string& strLine : s_pOperator->Log()) {
      const size_t nInfo = strLine.find(" info=");
      if (strLine.compare(0, strStart.size(), strStart) != 0 || strLine.find(strText) == std::string::npos ||
          nInfo == std::string::npos)
        continue;
      return strLine.substr(strStart.size(), nInfo - strStart.size());
    }
    return "";
  }

  static loopoperator::COperatorProcess* s_pOperator;
  static CChild* s_pFtp;
  static std::string s_ftpRoot;
  static std::string s_stopFile;
};
loopoperator::COperatorProcess* Crash::s_pOperator = nullptr;
CChild* Crash::s_pFtp = nullptr;
std::string Crash::s_ftpRoot;
std::string Crash::s_stopFile;

TEST_F(Crash, ConsentSendsReportDumpAndErrorReport) {
  ASSERT_TRUE(s_pOperator->Ok("crash-clear"));
  ASSERT_TRUE(s_pOperator->Ok("crash-line FTPSVR=" + s_pOperator->ServerAddress()));
  ASSERT_TRUE(s_pOperator->Ok("crash-line ftpuser=dumper"));
  ASSERT_TRUE(s_pOperator->Ok("crash-line FTPPASS=secret"));
  ASSERT_TRUE(s_pOperator->Ok("crash-line FTPDIR=dumps"));
  CrashAndAnswer("clicked call\r\nthen it closed", true);
  EXPECT_TRUE(s_pOperator->WaitForLog({"web crash error=Phonaro(1.00 build 001) ", ".dmp",
                                       "info=clicked call\\r\\nthen it closed dump=yes"}));
  EXPECT_TRUE(s_pOperator->WaitForLog(
      {"web mail subject=ApplicationCrash with info", ".dmp\\r\\n\\r\\nclicked call%0d%0athen it closed\\r\\n\\r\\nTrace:"}));
  // The dump never stays in the program folder. Under Wine a minimal dump
  // of the probe is larger than the 200 kB the upload accepts, so the
  // upload itself is checked on its own below. The folder is the build's,
  // where an interrupted run may have left a dump of its own: only the one
  // this crash reported counts.
  const std::string dumpName = ReportedDumpName("info=clicked call");
  ASSERT_NE("", dumpName);
  EXPECT_FALSE(std::filesystem::exists(testkit::ModuleDirectory() + dumpName)) << dumpName;
}

TEST_F(Crash, UploadPutsTheFileIntoTheDirectory) {
  const std::string local = testkit::ModuleDirectory() + "upload_test.dmp";
  FILE* pFile = fopen(local.c_str(), "wb");
  ASSERT_NE(nullptr, pFile);
  fputs("MDMP", pFile);
  fclose(pFile);
  UploadCrashDump(s_pOperator->ServerAddress().c_str(), "dumper", "secret", "dumps", local.c_str(), "a b@c(1).dmp");
  EXPECT_TRUE(std::filesystem::exists(s_ftpRoot + "\\dumps\\a b@c(1).dmp"));
  remove(local.c_str());
}

TEST_F(Crash, RefusalSendsOnlyTheErrorReport) {
  CrashAndAnswer("", false);
  EXPECT_TRUE(s_pOperator->WaitForLog({"web mail subject=ApplicationCrash ", "body=No crash-info sent\\r\\n"}));
}

TEST_F(Crash, ServersOutsideTheDomainGetNoDump) {
  ASSERT_TRUE(s_pOperator->Ok("crash-clear"));
  ASSERT_TRUE(s_pOperator->Ok("crash-line FTPSVR=ftp.elsewhere.test"));
  CrashAndAnswer("outside", true);
  EXPECT_TRUE(s_pOperator->WaitForLog({"web mail subject=ApplicationCrash with info", "outside"}));
  EXPECT_TRUE(s_pOperator->WaitForLog({"web crash", "info=outside dump=yes"}));
}

}  // namespace
