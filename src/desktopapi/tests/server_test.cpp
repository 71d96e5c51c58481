#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "apiclient/api_client_process.h"
#include "desktopapi/registry_permission_store.h"
#include "desktopapi/voip_api_server.h"
#include "testkit/wait.h"

namespace {

const char kClientName[] = "desktopapi_client.exe";

bool IsTestClient(const CString& strPath) {
  CString strLower = strPath;
  strLower.MakeLower();
  const int nName = int(sizeof kClientName) - 1;
  return strLower.GetLength() >= nName && strLower.Right(nName) == kClientName;
}

// The main window's stand-in: its own status, calls that start with id 3,
// and a record of what the API asked, readable from the test's thread.
class CHostStandIn : public IDesktopApiHost, public IApiPermissionPrompt, public IApiPermissionStore {
 public:
  void ApiLog(const CString& strText) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace.push_back(strText.Std());
  }
  bool ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString&) override {
    if (nMode != 0) return false;
    CContact own;
    own.m_strUserName = "me";
    own.m_eStatus = eStatusAway;
    contacts.push_back(own);
    return true;
  }
  bool ApiGetCallHistory(std::vector<TApiHistoryEntry>&) override { return true; }
  bool ApiAudioDevice(int32_t, CString&) override { return true; }
  bool ApiStartCall(int32_t nMode, const CString& strTarget, uint32_t& nCallId, bool, const CString&,
                    int32_t) override {
    Sleep(m_nStartCallMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::to_string(nMode) + " " + strTarget.Std());
    nCallId = 3;
    return true;
  }
  bool ApiPostRequest(uint32_t, int32_t) override { return true; }
  bool ApiUiAction(int32_t, const CString&, CString&) override { return true; }

  void AskApiPermission(const CString& strExecutablePath) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.push_back(strExecutablePath.Std());
  }
  bool IsAlwaysAllowed(const CString& strPath) override { return m_bSeeded && IsTestClient(strPath); }
  void SetAlwaysAllowed(const CString&) override {}

  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  bool HasTraceContaining(const std::string& strPart) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& strLine : m_trace)
      if (strLine.find(strPart) != std::string::npos) return true;
    return false;
  }
  bool HasTrace(const std::string& strPrefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& strLine : m_trace)
      if (strLine.compare(0, strPrefix.size(), strPrefix) == 0) return true;
    return false;
  }

  std::atomic<bool> m_bSeeded{false};
  std::atomic<DWORD> m_nStartCallMs{0};  // how long a call takes to start

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_trace;
  std::vector<std::string> m_asked;
  std::vector<std::string> m_calls;
};

class DesktopApiServer : public testing::Test {
 protected:
  void StartServer() {
    TVoipApiServices services;
    services.pHost = &m_host;
    services.pPrompt = &m_host;
    services.pStore = &m_host;
    ASSERT_TRUE(m_server.Start(false, services, nullptr));
  }
  static void Attach(CApiClientProcess& client, const std::string& strArguments = std::string()) {
    ASSERT_TRUE(client.Start(strArguments));
    ASSERT_TRUE(client.WaitForLine("ATTACHED"));
  }

  CHostStandIn m_host;
  CVoipApiServer m_server;
};

TEST_F(DesktopApiServer, UnknownProgramGetsOnlyTheOpenCommandsUntilAllowed) {
  StartServer();
  CApiClientProcess client;
  ASSERT_NO_FATAL_FAILURE(Attach(client));

  ASSERT_TRUE(client.Send("PING"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 PONG"));
  ASSERT_TRUE(client.Send("CALL 0049301"));
  EXPECT_TRUE(client.WaitForLine("RECV 2 ERROR 131 Not allowed by the user"));
  ASSERT_TRUE(client.Send("SEND SMS_MESSAGE 0049301"));
  EXPECT_TRUE(client.WaitForLine("RECV 3 ERROR 131 Not allowed by the user"));
  EXPECT_TRUE(m_host.Calls().empty());

  // Asked once, with the program's executable.
  const std::vector<std::string> asked = m_host.Asked();
  ASSERT_EQ(1u, asked.size());
  EXPECT_TRUE(IsTestClient(asked[0].c_str())) << asked[0];

  // Notifications pass it by: the reply queued after one arrives alone.
  m_server.NotifyDialText("12");
  ASSERT_TRUE(client.Send("VERSION"));
  EXPECT_TRUE(client.WaitForLine("RECV 4 VERSION 1.5"));
  EXPECT_FALSE(client.HasLine("RECV 0 DIALTEXT 12"));

  // Once allowed, the call goes to the main window and its progress comes back.
  m_server.AnswerPermission(asked[0].c_str(), eApiPermissionOnce);
  ASSERT_TRUE(client.Send("CALL 0049301"));
  EXPECT_TRUE(client.WaitForLine("RECV 5 CALL 3 STATUS ROUTING"));
  EXPECT_EQ(std::vector<std::string>{"0 0049301"}, m_host.Calls());
  m_server.NotifyCallInfo(3, 12);
  m_server.NotifyCallInfo(3, 7);
  EXPECT_TRUE(client.WaitForLine("RECV 0 CALL 3 STATUS RINGING"));
  EXPECT_TRUE(client.WaitForLine("RECV 0 CALL 3 STATUS INPROGRESS"));
  const std::vector<std::string> lines = client.Lines();
  EXPECT_LT(std::find(lines.begin(), lines.end(), "RECV 0 CALL 3 STATUS RINGING"),
            std::find(lines.begin(), lines.end(), "RECV 0 CALL 3 STATUS INPROGRESS"));
  EXPECT_EQ(1u, m_host.Asked().size());
}

TEST_F(DesktopApiServer, AllowedProgramHearsTheStatusAfterAttaching) {
  m_host.m_bSeeded = true;
  StartServer();
  CApiClientProcess client;
  ASSERT_NO_FATAL_FAILURE(Attach(client));
  EXPECT_TRUE(client.WaitForLine("RECV 0 USERSTATUS AWAY"));
  ASSERT_TRUE(client.Send("GET USERSTATUS"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 USERSTATUS AWAY"));
  EXPECT_TRUE(m_host.Asked().empty());
  EXPECT_TRUE(m_host.HasTrace("HWND="));
}

TEST_F(DesktopApiServer, HungClientIsDroppedAndStallsNothing) {
  m_host.m_bSeeded = true;
  m_server.SetSendTimeoutMs(1000);
  StartServer();
  CApiClientProcess hung;
  ASSERT_NO_FATAL_FAILURE(Attach(hung, "--hang"));
  CApiClientProcess client;
  ASSERT_NO_FATAL_FAILURE(Attach(client));

  // The hung client holds a message for the time-out at most, once: the
  // first status pushed at attaching or the dial text below, whichever
  // reaches it first on a loaded machine.
  m_server.NotifyDialText("1");
  EXPECT_TRUE(client.WaitForLine("RECV 0 DIALTEXT 1"));
  EXPECT_TRUE(testkit::WaitUntil([&] { return m_host.HasTraceContaining("==> Dropped"); }));
  EXPECT_TRUE(testkit::WaitUntil([&] { return m_server.GetClientCount() == 1; }));
  EXPECT_FALSE(hung.HasLine("RECV 0 DIALTEXT 1"));
  ASSERT_TRUE(client.Send("PING"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 PONG"));
  m_server.NotifyDialText("2");
  EXPECT_TRUE(client.WaitForLine("RECV 0 DIALTEXT 2"));
  // Stopping does not wait for the hung program either.
  m_server.Stop();
}

// A client blocked in its SendMessage for longer than the system's five
// seconds without pumping looks hung, yet takes the reply sent back to it.
TEST_F(DesktopApiServer, ClientWaitingOnASlowCommandStillGetsItsReply) {
  m_host.m_bSeeded = true;
  m_host.m_nStartCallMs = 7000;
  StartServer();
  CApiClientProcess client;
  ASSERT_NO_FATAL_FAILURE(Attach(client));
  ASSERT_TRUE(client.Send("CALL 0049301"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 CALL 3 STATUS ROUTING"));
  EXPECT_FALSE(m_host.HasTraceContaining("==> Dropped"));
  ASSERT_TRUE(client.Send("PING"));
  EXPECT_TRUE(client.WaitForLine("RECV 2 PONG"));
}

// A clock the test moves; the server's timers run on it.
class CTestTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow.load(); }
  std::atomic<uint32_t> m_nNow{1000};
};

TEST(DesktopApiServerTimers, SilentClientIsForgottenAndComesBackWithItsNextCommand) {
  CTestTicks ticks;
  CHostStandIn host;
  host.m_bSeeded = true;
  CVoipApiServer server(&ticks);
  TVoipApiServices services;
  services.pHost = &host;
  services.pStore = &host;
  ASSERT_TRUE(server.Start(false, services, nullptr));
  CApiClientProcess client;
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitForLine("ATTACHED"));
  // In the table, with its idle timer and the status push armed.
  ASSERT_TRUE(testkit::WaitUntil([&] { return server.GetClientCount() == 1; }));

  // Silent for 60 seconds: removed when the timer thread next looks (the
  // first status push a second after the Discover wakes it).
  ticks.m_nNow += 60000;
  EXPECT_TRUE(testkit::WaitUntil([&] { return server.GetClientCount() == 0; }));
  server.NotifyDialText("nobody");
  // The send thread takes its lines in order: once it has tried the one
  // after, the notification found nobody.
  server.SendTo(reinterpret_cast<HWND>(1), 0, "marker");
  ASSERT_TRUE(testkit::WaitUntil([&] { return host.HasTraceContaining("Transmitted Message = 0, marker"); }));

  ASSERT_TRUE(client.Send("PING"));
  EXPECT_TRUE(client.WaitForLine("RECV 1 PONG"));
  EXPECT_TRUE(host.HasTraceContaining("==> Not found in connection dbs"));
  EXPECT_FALSE(client.HasLine("RECV 0 DIALTEXT nobody"));
  server.NotifyDialText("back");
  EXPECT_TRUE(client.WaitForLine("RECV 0 DIALTEXT back"));
  // Back in the table, it hears the status push a second later.
  ticks.m_nNow += 1000;
  EXPECT_TRUE(client.WaitForLine("RECV 0 USERSTATUS AWAY"));
  server.Stop();
}

TEST(DesktopApiRegistryStore, RemembersAlwaysByPath) {
  const char kKey[] = "Software\\PhonaroTests\\DesktopApiPermissions";
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
  CRegistryPermissionStore store(HKEY_CURRENT_USER, kKey);
  EXPECT_FALSE(store.IsAlwaysAllowed("C:\\Tools\\Dialer.exe"));
  store.SetAlwaysAllowed("C:\\Tools\\Dialer.exe");
  EXPECT_TRUE(store.IsAlwaysAllowed("c:\\tools\\DIALER.EXE"));
  EXPECT_FALSE(store.IsAlwaysAllowed("C:\\Tools\\Other.exe"));
  EXPECT_FALSE(store.IsAlwaysAllowed(""));
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

}  // namespace
