// phonaro.exe with its WAN quality test on, while the operator's name server
// hears the test's configuration lookups and answers none of them: a call
// ends and a chat line passes between two users' programs meanwhile, as
// they do without the test.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;

// A chat window's transcript.
constexpr int kChatTranscript = 1020;

// A name server on port 53 of a loopback address that hears every
// question and answers none, as one that cannot be reached.
class CSilentNameServer {
 public:
  ~CSilentNameServer() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    WSACleanup();
  }

  // Under Wine a UDP socket bound to a loopback address holds its port on
  // every address of the loopback interface, so this server and the name
  // servers of the net tests that run beside it take turns on port 53: the
  // bind is tried again until the net tests' servers have ended.
  bool Start() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    int nTry = 0;
    testkit::WaitUntil([&] { return TryBind(nTry++); }, 3 * testkit::kDeadlineMs);
    if (m_socket == INVALID_SOCKET) return false;
    m_thread = std::thread([this] { Serve(); });
    return true;
  }

  const std::string& Address() const { return m_strAddress; }
  int Questions() const { return m_nQuestions; }

 private:
  bool TryBind(int nTry) {
    const std::string strAddress = "127.0.53." + std::to_string(2 + (GetCurrentProcessId() + nTry) % 250);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = inet_addr(strAddress.c_str());
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      closesocket(s);
      return false;
    }
    m_socket = s;
    m_strAddress = strAddress;
    return true;
  }

  void Serve() {
    while (!m_bStop) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(m_socket, &readable);
      timeval wait = {0, 200000};
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
      char ab[512];
      if (recv(m_socket, ab, sizeof ab, 0) > 12) ++m_nQuestions;
    }
  }

  SOCKET m_socket = INVALID_SOCKET;
  std::string m_strAddress;
  std::thread m_thread;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nQuestions{0};
};

TEST(ProgramWanTest, CallsAndChatsGoOnWhileTheTestsNameServerIsSilent) {
  CSilentNameServer nameServer;
  ASSERT_TRUE(nameServer.Start()) << "no loopback address with port 53 free";
  // Both programs take it as the operator's name server; the operator's
  // web configuration leaves the WAN test on.
  SetEnvironmentVariableA("PHONARO_WAN_DNS_SERVER", nameServer.Address().c_str());
  CProgramUnderTest bob, carol;
  std::string strError;
  ASSERT_TRUE(bob.Start("bob", "bob", strError, {"config-clear", "config-line WANTESTINGENABLED=1"})) << strError;
  ASSERT_TRUE(carol.StartBeside(bob, "carol", "carol", strError)) << strError;
  SetEnvironmentVariableA("PHONARO_WAN_DNS_SERVER", nullptr);
  ASSERT_TRUE(bob.AttachApi(strError)) << strError;
  ASSERT_TRUE(carol.AttachApi(strError)) << strError;

  // A call's end starts the WAN test at once (as it starts thirty seconds
  // after the logon, which the connection view's tests check): bob calls
  // the echo user and ends the call, and once his test asks the silent
  // server, he calls again and ends that call.
  auto callEchoAndEnd = [&bob](const char* pszWhich) {
    const size_t nFrom = bob.ApiLines().size();
    std::string strAnswer;
    ASSERT_TRUE(bob.WaitForAnswer(bob.Send("CALL echo123"), strAnswer)) << pszWhich;
    const long nCallId = CallIdOf(strAnswer);
    ASSERT_GE(nCallId, 0) << pszWhich << ": " << strAnswer;
    const std::string strCall = "CALL " + std::to_string(nCallId) + " STATUS ";
    EXPECT_TRUE(bob.WaitForApiText(strCall + "INPROGRESS", nFrom)) << pszWhich << ": the call was not connected";
    bob.Send("SET " + strCall + "FINISHED");
    EXPECT_TRUE(bob.WaitForApiText(strCall + "FINISHED", nFrom)) << pszWhich << ": the call's end was not reported";
  };
  callEchoAndEnd("the call that starts the WAN test");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(testkit::WaitUntil([&] { return nameServer.Questions() > 0; }))
      << "the WAN tests did not ask the operator's name server";
  auto echoEnds = [&bob] { return programtest::CountLogLines(bob.Operator(), {"echo end id"}); };
  EXPECT_TRUE(testkit::WaitUntil([&] { return echoEnds() >= 1; })) << "the first call was not ended at the operator";
  callEchoAndEnd("the call while the WAN test waits");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(testkit::WaitUntil([&] { return echoEnds() >= 2; })) << "the call was not ended at the operator";

  // Bob chats carol from his contact list; the line reaches carol's chat
  // window.
  HWND hBobChat = bob.OpenChat("carol");
  ASSERT_NE(nullptr, hBobChat) << "no chat window with carol";
  const std::string strLine = "Are you there while the test waits?";
  ASSERT_TRUE(programtest::SendChatLine(hBobChat, strLine)) << "the chat cannot be sent";
  HWND hCarolChat = testkit::WaitForProcessWindow(carol.Process().Handle(), carol.Process().Id(), "Chat - bob",
                                                  testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hCarolChat) << "no chat window at carol's";
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return programtest::WindowText(GetDlgItem(hCarolChat, kChatTranscript)).find(strLine) != std::string::npos;
  }))
      << "carol's chat window does not show the line";
}

}  // namespace
