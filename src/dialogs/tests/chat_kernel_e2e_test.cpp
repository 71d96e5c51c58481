// Two users chat through the loopback operator on the real kernel and
// transport, each with the main window's chat windows: Alice opens a chat
// with Bob and types before her session is up; her text waits, goes out
// once the session is, and opens a chat window at Bob's; Bob's typing
// shows at Alice's and his answer reaches her; both write the chat to
// their history.
#include <gtest/gtest.h>

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/zelbase.h"
#include "dialogs/chat_history.h"
#include "dialogs/chat_windows.h"
#include "dialogs/dialogsres.h"
#include "kernel/kernel.h"
#include "kernel/kernel_session_host.h"
#include "kernel/system_services.h"
#include "kernel/testing/fake_services.h"
#include "memory_history.h"
#include "operator/client/operator_process.h"
#include "p2p/p2p_interface.h"
#include "p2p/p2p_session.h"
#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "testkit/desktop.h"
#include "testkit/message_wait.h"

namespace {

const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-dialogs-tests", 1024, 768);

constexpr UINT kKernelMessage = WM_APP + 5;
constexpr UINT kSessionMessage = WM_APP + 7;

// One user's client: the kernel over the system's services, a hidden window
// that stands for the main window, and the main window's chat windows.
class CChatUser {
 public:
  explicit CChatUser(const char* pszUser) : m_strUser(pszUser) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ChatUserMainWindow";
    RegisterClassA(&wc);  // the second user finds it registered
    m_hWnd = CreateWindowA("ChatUserMainWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    history = std::make_unique<CChatHistory>(dialogstest::MemoryHistoryServices(files, clock));
    history->SetKeepHistory(true);
  }

  ~CChatUser() {
    chats.reset();
    if (m_pKernel) {
      TCodeText reason;
      reason.strText = "test over";
      m_pKernel->Shutdown(reason);
    }
    m_pKernel.reset();
    DestroyWindow(m_hWnd);
  }

  // Logs on to the operator over UDP with its Z-Stun server, so that the
  // client has a public address to offer.
  void LogOn(const loopoperator::COperatorProcess& op) {
    const std::string strLine =
        "dialogs_window_test -server:" + op.ServerAddress() + " -port:" + std::to_string(op.UdpPort()) + " -udp";
    m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
    m_pServices->Host().SetClientUrl(("http://" + op.ServerAddress() + ":" + std::to_string(op.HttpPort())).c_str());
    m_pServices->Host().SetAccountPassword("secret");
    m_pKernel = std::make_unique<CKernel>(&m_lock, m_pServices->Services());
    int32_t nKind = 0, nCode = 0;
    const TMainWindowMessages messages{kKernelMessage, WM_APP + 6, kSessionMessage, WM_APP + 18, WM_APP + 12};
    ASSERT_TRUE(m_pKernel->Init(nullptr, m_hWnd, messages, nKind, nCode)) << nKind << "," << nCode;
    pSessions = m_pServices->SessionHost(*m_pKernel);
    ASSERT_NE(pSessions, nullptr);
    sockaddr_in zstun = {};
    zstun.sin_family = AF_INET;
    zstun.sin_addr.s_addr = inet_addr(op.ServerAddress().c_str());
    zstun.sin_port = htons(op.ZStunPort());
    {
      CSingleLock lock(&m_lock, TRUE);
      pSessions->P2P().Connection().SetZStunServer(zstun);
    }
    CString strPassword = "secret";
    m_pKernel->Logon(m_strUser.c_str(), strPassword);

    TChatWindowsServices services;
    services.pKernel = m_pKernel.get();
    services.pSessions = pSessions;
    services.hNoticeWindow = m_hWnd;
    services.nNoticeMessage = kSessionMessage;
    services.pHistory = history.get();
    services.pClock = &clock;
    services.strSupportLabel = "Phonaro Support staff";
    services.fnObserveKernel = [this](HWND hWnd, bool bAdd) {
      m_pKernel->RegisterObserver(bAdd, hWnd, CChatDlg::kKernelState);
      // The window is usable at once when the user is logged on already.
      if (bAdd && m_pKernel->IsLoggedOn()) ::PostMessageA(hWnd, CChatDlg::kKernelState, 3, 0);
    };
    chats = std::make_unique<CChatWindows>(services);
  }

  bool IsReady() {
    CSingleLock lock(&m_lock, TRUE);
    return m_pKernel->IsLoggedOn() && pSessions->P2P().IsNatResultValid();
  }

  std::string History(const char* pszPartner) {
    return files.Contents(Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", m_strUser.c_str()),
                                               CString("ChatHistory_") + pszPartner + ".xml")
                              .Std());
  }

  CKernelSessionHost* pSessions = nullptr;
  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock{Zel::Calls::CFixedZoneClock().Local(2008, 3, 5, 14, 7, 9)};
  std::unique_ptr<CChatHistory> history;
  std::unique_ptr<CChatWindows> chats;
  int nOtherSessionNotices = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CChatUser*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    if (nMsg == kSessionMessage) {
      std::unique_ptr<TSessionNotify> pNotify(reinterpret_cast<TSessionNotify*>(lParam));
      std::unique_ptr<CVoipSignalingMessageV2> pMessage(pNotify->pMessage);
      if (!pSelf->chats || !pSelf->chats->OnSessionNotice(uint32_t(wParam), *pNotify)) ++pSelf->nOtherSessionNotices;
      return 0;
    }
    if (nMsg == kKernelMessage) {
      Zel::Kernel::Testing::TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
      Zel::Kernel::Testing::TakeKernelPayload(message);
      return 0;
    }
    return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  }

  std::string m_strUser;
  HWND m_hWnd = nullptr;
  CMutex m_lock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CKernel> m_pKernel;
};

class ChatKernelEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    SetLogConsoleOutput(false);
    std::string strError;
    ASSERT_TRUE(m_operator.Start(loopoperator::TOperatorOptions(), strError)) << strError;
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
  }

  static bool WaitFor(const std::function<bool()>& fnCondition) { return testkit::PumpMessagesUntil(fnCondition); }
  static bool Shows(CChatDlg* pWindow, const char* pszText) {
    return pWindow->GetTranscript().Find(pszText) >= 0;
  }

  loopoperator::COperatorProcess m_operator;
};

TEST_F(ChatKernelEndToEnd, TwoUsersChat) {
  ASSERT_TRUE(g_bDesktop);
  CChatUser alice("alice");
  CChatUser bob("bob");
  ASSERT_NO_FATAL_FAILURE(alice.LogOn(m_operator));
  ASSERT_NO_FATAL_FAILURE(bob.LogOn(m_operator));
  ASSERT_TRUE(WaitFor([&] { return alice.IsReady() && bob.IsReady(); }));

  CChatDlg* pAlice = alice.chats->OpenChat("bob", false);
  ASSERT_NE(pAlice, nullptr);
  ASSERT_EQ(pAlice->Sessions().Partners().size(), 1u);
  EXPECT_GE(pAlice->Sessions().Partners()[0]->nSessionId, 0) << "the session started on the kernel";
  // Typed while the session is still coming up: it waits in the queue.
  pAlice->Sessions().SendText("Hello Bob");

  ASSERT_TRUE(WaitFor([&] { return bob.chats->List().GetCount() == 1; })) << "Bob's window opens for the text";
  CChatDlg* pBob = bob.chats->List().FindByUser("alice");
  ASSERT_NE(pBob, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shows(pBob, "Hello Bob"); }));
  EXPECT_TRUE(pAlice->Sessions().Partners()[0]->queue.empty());

  pBob->Sessions().OnInputChanged(false);
  ASSERT_TRUE(WaitFor([&] { return !pAlice->GetStatusText().IsEmpty(); })) << "Bob's typing shows at Alice's";
  pBob->Sessions().SendText("Hi Alice");
  ASSERT_TRUE(WaitFor([&] { return Shows(pAlice, "Hi Alice"); }));
  EXPECT_EQ(alice.chats->List().GetCount(), 1) << "the answer comes to the open window";

  // Each side's history holds both texts, in order.
  for (CChatUser* pUser : {&alice, &bob}) {
    const std::string strFile = pUser->History(pUser == &alice ? "bob" : "alice");
    const size_t nFirst = strFile.find("Hello Bob");
    const size_t nSecond = strFile.find("Hi Alice");
    ASSERT_NE(nFirst, std::string::npos) << strFile;
    ASSERT_NE(nSecond, std::string::npos) << strFile;
    EXPECT_LT(nFirst, nSecond);
  }
  EXPECT_EQ(alice.nOtherSessionNotices + bob.nOtherSessionNotices, 0);
}

}  // namespace
