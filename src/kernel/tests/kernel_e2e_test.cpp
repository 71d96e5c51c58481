// The kernel over the real transport against the loopback operator, under
// Wine: logon and its notifications, the contact book and presence, the
// heartbeat and its intervals, the server going away and the reconnects
// over UDP and TCP, log-off, being logged on elsewhere, the requests with
// their ids, answers addressed to a window, the missing-element path and
// the web configuration's variants. A hidden window records what the
// kernel tells the main window.
#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/zelbase.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "kernel/testing/fake_services.h"
#include "operator/client/operator_process.h"
#include "testkit/message_wait.h"

namespace {

using Zel::Kernel::Testing::TWindowMessage;

// The numbers must stay distinct, because the recorder sorts messages by number alone, and at or
// above WM_APP, because Proc hands anything lower to the default handler.
constexpr UINT kKernelMessage = WM_APP + 5;
constexpr UINT kWebConfigMessage = WM_APP + 12;
constexpr UINT kObserverMessage = WM_APP + 50;
constexpr UINT kAnswerMessage = WM_APP + 60;
constexpr UINT kLookupMessage = WM_APP + 70;
constexpr DWORD kDeadlineMs = 60000;

// The hidden window that stands for the main window: every message it
// gets is recorded, its heap payload read and deleted.
class CRecorderWindow {
 public:
  // Each test builds its own recorder. When several tests run in one process, registration fails
  // from the second one on because the class already exists, and CreateWindowA then uses the class
  // that is already there.
  CRecorderWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KernelRecorder";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowA("KernelRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    // Messages sent while CreateWindowA is still running reach Proc before this pointer is set,
    // which is why Proc has to cope with a null pSelf.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CRecorderWindow() { DestroyWindow(m_hWnd); }
  HWND Handle() const { return m_hWnd; }

  // Returns copies in order of arrival, so a result stays valid while later messages are added or
  // Clear is called.
  std::vector<TWindowMessage> Of(UINT nMessage) const {
    std::vector<TWindowMessage> messages;
    for (const TWindowMessage& message : m_messages)
      if (message.nMessage == nMessage) messages.push_back(message);
    return messages;
  }
  // The notification code travels in wParam, so the list shows the order in which the main window
  // was told things.
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const TWindowMessage& message : Of(kKernelMessage)) codes.push_back(int32_t(message.wParam));
    return codes;
  }
  size_t CountCode(int32_t nCode) const {
    const auto codes = Codes();
    return size_t(std::count(codes.begin(), codes.end(), nCode));
  }
  // Called just before a fault is provoked, so that the counts that follow start at zero and leave
  // out the first logon.
  void Clear() { m_messages.clear(); }

 private:
  // Windows runs this on the thread that created the window, while that thread handles its
  // messages. The tests read m_messages on that same thread, so the list needs no lock. Numbers
  // without a branch of their own, such as the observer's, are recorded with their raw wParam and
  // lParam.
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CRecorderWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr || nMsg < WM_APP) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
    if (nMsg == kKernelMessage) {
      Zel::Kernel::Testing::TakeKernelPayload(message);
    } else if (nMsg == kAnswerMessage) {
      Zel::Kernel::Testing::TakeAnswerPayload(message);
    } else if (nMsg == kLookupMessage) {
      // Sent, not posted: the tag and the message live during the call.
      message.strText = reinterpret_cast<const CString*>(wParam)->Std();
      message.nMessageType = reinterpret_cast<const CVoipSignalingMessageV2*>(lParam)->m_ieHeaderV2.nMessageType;
      // The record outlives the call, so the pointer is cleared once the message type has been
      // taken from it.
      message.lParam = 0;
    }
    pSelf->m_messages.push_back(message);
    return 0;
  }

  HWND m_hWnd = nullptr;
  std::vector<TWindowMessage> m_messages;
};

class KernelEndToEnd : public testing::Test {
 protected:
  // Every test gets a fresh operator, so faults and modes set by one test do not reach the next.
  // If the start fails, gtest skips the test body but still runs TearDown, which therefore has to
  // check for a kernel that was never made.
  void SetUp() override {
    SetLogConsoleOutput(false);
    std::string strError;
    loopoperator::TOperatorOptions options;
    ASSERT_TRUE(m_operator.Start(options, strError)) << strError;
  }
  void TearDown() override {
    // What the operator saw tells why a test failed.
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
    if (m_pKernel) {
      // The kernel is shut down and destroyed here, while the operator, the window, the lock and
      // the services it was given still exist.
      TCodeText reason;
      reason.strText = "test over";
      m_pKernel->Shutdown(reason);
    }
    m_pKernel.reset();
  }

  // The kernel with the given switches after the operator's address.
  void MakeKernel(const std::string& strSwitches) {
    const std::string strLine = "kernel_e2e_test -server:" + m_operator.ServerAddress() +
                                " -port:" + std::to_string(m_operator.UdpPort()) + " " + strSwitches;
    m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
    m_pServices->Host().SetClientUrl(
        ("http://" + m_operator.ServerAddress() + ":" + std::to_string(m_operator.HttpPort())).c_str());
    m_pServices->Host().SetAccountPassword("secret");
    // The timings are changed in this local value before the kernel is constructed from it.
    TKernelServices services = m_pServices->Services();
    // Time-outs short enough for a test, long enough for a busy machine.
    services.timings.nHeartbeatResponseTimeoutMs = 3000;
    services.timings.nConnectWatchdogMs = 8000;
    services.timings.nLogoffTimeoutMs = 8000;
    // Every tier gets the same values, so the wait does not depend on which tier a reconnect
    // attempt falls in.
    for (auto& tier : services.timings.aBackoff) tier = {300, 300, 1};
    m_pKernel = std::make_unique<CKernel>(&m_lock, services);
    int32_t nKind = 0, nCode = 0;
    const TMainWindowMessages messages{kKernelMessage, WM_APP + 6, WM_APP + 7, WM_APP + 18, kWebConfigMessage};
    ASSERT_TRUE(m_pKernel->Init(nullptr, m_recorder.Handle(), messages, nKind, nCode))
        << nKind << "," << nCode;
    // Registered before any logon, so the observer hears the states from eStateConnecting onwards.
    m_pKernel->RegisterObserver(true, m_recorder.Handle(), kObserverMessage);
  }

  // Pumps the recorder's messages until the condition holds or a minute
  // has passed.
  bool WaitFor(const std::function<bool()>& fnCondition) { return testkit::PumpMessagesUntil(fnCondition, kDeadlineMs); }
  // Logged on, and the window has heard of it.
  bool LogOn() {
    // Counted before Logon, so that a notification left from an earlier logon cannot end the wait.
    // With one already recorded, the wait needs a second. The kernel's state and the window's
    // message are both required, because the message is only recorded once it has been pumped.
    const size_t nBefore = m_recorder.CountCode(eNotifyLoggedOn);
    CString strPassword = "secret";
    m_pKernel->Logon("demo", strPassword);
    return WaitFor([&] { return m_pKernel->IsLoggedOn() && m_recorder.CountCode(eNotifyLoggedOn) > nBefore; });
  }
  // A fatal assertion in a helper leaves only the helper: the test is marked as failed but its
  // body runs on.
  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }
  std::vector<int32_t> ObserverStates() {
    std::vector<int32_t> states;
    for (const TWindowMessage& message : m_recorder.Of(kObserverMessage)) states.push_back(int32_t(message.wParam));
    return states;
  }

  // Members are destroyed in reverse order, so the kernel goes before the services and the lock it
  // was built with, and the window and the operator go last. Keep this order when adding a member.
  loopoperator::COperatorProcess m_operator;
  CRecorderWindow m_recorder;
  CMutex m_lock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CKernel> m_pKernel;
};

TEST_F(KernelEndToEnd, LogonContactsPresenceAndLogoff) {
  MakeKernel("-udp");
  ASSERT_TRUE(LogOn());
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyContactAdded) == 3; }));
  // Three contact notifications and at least one logged-on notification have arrived by now, so
  // the list holds the four entries that the comparison below reads.
  const auto codes = m_recorder.Codes();
  EXPECT_EQ((std::vector<int32_t>{eNotifyConnecting, eNotifyBeforeLoggingOn, eNotifyLoggingOn, eNotifyLoggedOn}),
            std::vector<int32_t>(codes.begin(), codes.begin() + 4));
  EXPECT_EQ(2u, m_recorder.CountCode(eNotifyGroupAdded));
  EXPECT_EQ(3, m_pKernel->GetContactStore().GetCount());
  EXPECT_EQ(1, m_pKernel->GetContactStore().GetOnlineCount());
  CString strGroup;
  EXPECT_TRUE(m_pKernel->GetGroupStore().GetGroupName(2, strGroup));
  EXPECT_EQ(CString("Work"), strGroup);
  EXPECT_TRUE(m_operator.WaitForLog({"check type=1 ok"}));
  EXPECT_TRUE(m_operator.WaitForLog({"web config PUN=demo PV=1.00 build 001"}));

  Command("presence carol 4");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyPresence) == 1; }));
  // The text gives the old and the new status. The 4 from the command is the value the store
  // returns below as eStatusAway.
  EXPECT_EQ("carol:2->4", m_recorder.Of(kKernelMessage).back().strText);
  int32_t nKind = eContactUser;
  EUserStatus eStatus = eStatusUnknown;
  ASSERT_TRUE(m_pKernel->GetContactStore().GetStatus("carol", nKind, eStatus));
  EXPECT_EQ(eStatusAway, eStatus);
  Command("picture bob 77");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyPictureChanged) == 1; }));
  Command("contact-changed bob Utrecht");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyContactChanged) == 1; }));

  TCodeText reason;
  reason.nCode = 1;
  reason.strText = "user logs off";
  m_pKernel->Logoff(reason);
  // Five is the whole path from connecting to null, so waiting for the count first lets the
  // comparison below check the order of a complete list.
  ASSERT_TRUE(WaitFor([&] { return ObserverStates().size() == 5; }));
  EXPECT_TRUE(m_operator.WaitForLog({"logoff demo reason 1"}));
  EXPECT_EQ((std::vector<int32_t>{eStateConnecting, eStateLoggingOn, eStateLoggedOn, eStateLoggingOff, eStateNull}),
            ObserverStates());
  EXPECT_EQ(0, m_pKernel->GetContactStore().GetCount());
  EXPECT_FALSE(m_pKernel->IsConnecting());
}

TEST_F(KernelEndToEnd, HeartbeatIntervalsAndTheServerGoingAway) {
  // Given before the logon, since the interval comes with it. The first number selects the unit:
  // here 2 with 1500 gives 1500 ms, while 3 with 2 further down gives 2000 ms, so 3 means seconds.
  Command("logon-interval 2 1500");
  MakeKernel("-udp");
  ASSERT_TRUE(LogOn());
  EXPECT_EQ(1500, m_pKernel->GetHeartbeatInterval());
  // The space after the 2 keeps longer numbers such as type=201 from matching.
  ASSERT_TRUE(m_operator.WaitForLog({"type=2 "}));
  Command("heartbeat-interval 3 2");
  ASSERT_TRUE(WaitFor([&] { return m_pKernel->GetHeartbeatInterval() == 2000; }));

  // The server stops answering: the kernel gives the link up and logs on
  // again by itself.
  m_recorder.Clear();
  Command("heartbeat silent");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyDisconnected) == 1; }));
  EXPECT_TRUE(m_operator.WaitForLog({"heartbeat not answered"}));
  // Answers resume only after the disconnect has been seen; any earlier and the link might
  // survive, leaving no reconnect to test.
  Command("heartbeat answer");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyLoggedOn) == 1; }));
  EXPECT_TRUE(m_pKernel->IsLoggedOn());
  // A successful logon sets the attempt counter back to zero.
  EXPECT_EQ(0, m_pKernel->GetReconnectAttempts());
}

TEST_F(KernelEndToEnd, ReconnectsAlternateUdpAndTcp) {
  Command("logon-interval 2 1000");
  MakeKernel("");  // the method follows the reconnect attempts
  ASSERT_TRUE(LogOn());
  EXPECT_EQ(IKernelTransport::eUdp, m_pKernel->GetTransport().GetCommunicationMethod());
  // Everything the client sends over UDP is lost: the heartbeat goes
  // unanswered, the next connect over UDP fails, the one after goes by TCP.
  m_recorder.Clear();
  Command("faults in loss=1");
  // The loss is never lifted, so this logon can only have come over TCP.
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyLoggedOn) == 1; }));
  EXPECT_TRUE(m_operator.WaitForLog({"open tcp#"}));
  // One disconnect is for the lost link and one for the failed UDP connect. It is a lower bound
  // because further failed attempts may add more.
  EXPECT_GE(m_recorder.CountCode(eNotifyDisconnected), 2u) << testing::PrintToString(m_recorder.Codes());
  EXPECT_EQ(IKernelTransport::eTcp, m_pKernel->GetTransport().GetCommunicationMethod());
  EXPECT_EQ(0, m_pKernel->GetReconnectAttempts());
}

TEST_F(KernelEndToEnd, LoggedOnElsewhereEndsWithoutReconnect) {
  MakeKernel("-udp");
  ASSERT_TRUE(LogOn());
  Command("elsewhere");
  ASSERT_TRUE(WaitFor([&] { return m_recorder.CountCode(eNotifyLoggedOnElsewhere) == 1; }));
  EXPECT_TRUE(m_pKernel->IsDisconnected());
  EXPECT_FALSE(m_pKernel->IsConnecting());
}

TEST_F(KernelEndToEnd, RequestsAreAnsweredThroughTheirIds) {
  MakeKernel("-udp");
  ASSERT_TRUE(LogOn());
  CContact contact;
  contact.m_eKind = eContactUser;
  contact.m_strUserName = "frank";
  contact.m_nGroupId = 2;
  // The three requests go out without waiting for each other, each storing its id in its own
  // variable, so the answers can be told apart only by id.
  uint32_t nAdd = 0;
  ASSERT_TRUE(m_pKernel->AddContact(m_recorder.Handle(), kAnswerMessage, nAdd, contact));
  Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2 search;
  search.strSearchText = "bo";
  uint32_t nSearch = 0;
  ASSERT_TRUE(m_pKernel->SearchUsersV2(m_recorder.Handle(), kAnswerMessage, nSearch, search));
  uint32_t nCharge = 0;
  ASSERT_TRUE(m_pKernel->RequestChargeInfo(m_recorder.Handle(), kAnswerMessage, nCharge, 1, 0, "demo", "+31201234567",
                                           false));
  ASSERT_TRUE(m_pKernel->SetUserStatus(eStatusBusy));
  // The status change yields no id to match, so its outcome is awaited as a kernel notification
  // instead of an answer.
  ASSERT_TRUE(WaitFor([&] { return m_recorder.Of(kAnswerMessage).size() == 3 && m_recorder.CountCode(eNotifyOwnStatus); }));
  std::vector<std::pair<uintptr_t, int32_t>> answers;
  for (const TWindowMessage& message : m_recorder.Of(kAnswerMessage))
    answers.emplace_back(message.wParam, message.nMessageType);
  // The id sits above the low 16 bits of wParam, which are zero here: id 5 would arrive as 5 *
  // 65536 = 327680. The list also fixes the order, which is the order of asking.
  EXPECT_EQ((std::vector<std::pair<uintptr_t, int32_t>>{{uintptr_t(nAdd) << 16, MT_ADD_CONTACT_REPLY},
                                                        {uintptr_t(nSearch) << 16, MT_SEARCH_USERS_REPLY},
                                                        {uintptr_t(nCharge) << 16, MT_CHARGE_INFO_REPLY}}),
            answers);
  int32_t nKind = eContactUser;
  EXPECT_TRUE(m_pKernel->GetContactStore().Exists("frank", nKind));
  EXPECT_FALSE(m_pKernel->IsRequestPending(nAdd));
  // Unlike the add request, a search stays pending after its first answer.
  EXPECT_TRUE(m_pKernel->IsRequestPending(nSearch));
  for (const char* pszCheck : {"check type=5 ok", "check type=8 ok", "check type=34 ok", "check type=16 ok"})
    EXPECT_TRUE(m_operator.WaitForLog({pszCheck})) << pszCheck;

  // An answer straight to the window that asked.
  CString strGuid;
  // Window handles have only 32 significant bits, even in a 64-bit process, so the narrowing cast
  // loses nothing.
  m_pKernel->SendWindowMessage(strGuid, "bob", uint32_t(uintptr_t(m_recorder.Handle())), kLookupMessage);
  ASSERT_TRUE(WaitFor([&] { return !m_recorder.Of(kLookupMessage).empty(); }));
  EXPECT_EQ(strGuid.Std(), m_recorder.Of(kLookupMessage)[0].strText);
}

TEST_F(KernelEndToEnd, AnIncompleteLogonReplyIsAnsweredAndTheClientComesBack) {
  Command("logon incomplete");
  MakeKernel("-udp");
  CString strPassword = "secret";
  // LogOn is not used here, because it would wait for a success that the incomplete reply holds
  // back.
  m_pKernel->Logon("demo", strPassword);
  ASSERT_TRUE(m_operator.WaitForLog({"type=201"}));
  EXPECT_TRUE(m_operator.WaitForLog({"reason 4"}));
  Command("logon ok");
  // Logon is not called a second time, so reaching this state shows that the kernel retried by
  // itself.
  ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsLoggedOn(); }));
}

TEST_F(KernelEndToEnd, WebConfigurationVariants) {
  // The configuration is prepared before the first logon, so that the kernel finds these values
  // when it fetches it.
  Command("config-mode crlf");
  Command("config-line HEARTBEATINTERVAL=2500");
  Command("config-line MAILHEARTBEATFAIL=YES");
  MakeKernel("-udp");
  ASSERT_TRUE(LogOn());
  EXPECT_EQ(2500, m_pKernel->GetHeartbeatInterval());
  EXPECT_TRUE(m_pKernel->GetWebConfig().GetFlag(eCfgMailHeartbeatFail));  // the CR went with its line end
  ASSERT_TRUE(WaitFor([&] { return !m_recorder.Of(kWebConfigMessage).empty(); }));

  // A failing web server does not keep the client from logging on, nor
  // does a slow one.
  for (const char* pszMode : {"error", "slow"}) {
    SCOPED_TRACE(pszMode);
    m_pKernel->Logoff(TCodeText());
    // The mode is switched only once the link is down, so the next logon is the first to meet it.
    ASSERT_TRUE(WaitFor([&] { return m_pKernel->IsDisconnected(); }));
    Command(std::string("config-mode ") + pszMode);
    ASSERT_TRUE(LogOn());
  }
  EXPECT_TRUE(m_operator.WaitForLog({"web /config.aspx 500"}));
}

}  // namespace
