// The kernel's, the calls' and the P2P sessions' notices as the main window
// takes them, on a kernel among stand-ins whose channels hold stand-in
// sessions: every kernel, call and click-to-call notice's payload is freed
// once by the window; a refused logon's reason shows in a box; which inbound
// sessions are accepted and which refused with what reason, the notice
// that the peer's client is too old, chat texts opening one chat window a
// session, and received contacts offered in the received-contacts wizard,
// which refuses further contacts while it shows. Every session notice's
// record and its message are freed once, whatever the window does with
// them.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "freed_blocks.h"
#include "kernel/contact_message.h"
#include "calls/call_payloads.h"
#include "calls/click2call.h"
#include "contacts/contactsres.h"
#include "kernel/kernel_payloads.h"
#include "kernel/kernel_types.h"
#include "records/call_types.h"
#include "kernel/testing/kernel_harness.h"
#include "kernel/testing/payload_samples.h"
#include "mainwnd/kernel_notifications.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/main_window_messages.h"
#include "p2p/p2p_session.h"
#include "testkit/screen.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"
#include "version.h"
#include "window_test_support.h"

namespace {

using mainwndtest::App;
using Zel::Kernel::Testing::CKernelHarness;

constexpr char kOldClientText[] =
    "The other party is probably using an older version of the client\r\nwhich does not support this feature.";

// A session on a channel as the kernel finds it: its peer, and the answers
// the window gives it.
class CStubSession final : public IP2PSessionObject {
 public:
  explicit CStubSession(const char* pszPeer) : m_strPeer(pszPeer) {}

  bool StartInbound(const CVoipSignalingMessageV2&, int32_t) override { return true; }
  void SetMinimumPeerVersion(const CVersionNumber&) override {}
  void Accept(uint32_t) override { answers.push_back("accept"); }
  void Reject(int32_t nEndCause, uint32_t) override { answers.push_back("reject " + std::to_string(nEndCause)); }
  void Close(int32_t nEndCause) override { answers.push_back("close " + std::to_string(nEndCause)); }
  bool SendMessage(CVoipSignalingMessageV2&) override { return false; }
  bool IsEstablished(int32_t* pState) const override {
    if (pState) *pState = 0;
    return false;
  }
  const CString& GetPeerUserName() const override { return m_strPeer; }
  const CString& GetDisplayName() const override { return m_strPeer; }
  void OnMessage(const CVoipSignalingMessageV2&) override {}
  void OnNatEvent(int32_t, const Zel::Ng::Signalling::TP2PAddressInfo*) override {}
  void OnPeerPacket() override {}
  void OnTransportClosed(int32_t) override {}
  void OnTimer(uint32_t) override {}

  std::vector<std::string> answers;

 private:
  CString m_strPeer;
};

CVoipSignalingMessageV2* ChatText(const char* pszText) {
  auto* pMessage = new CVoipSignalingMessageV2;
  pMessage->m_ieChatTextV1.strText = pszText;
  pMessage->SetPresent(CVoipSignalingMessageV2::eChatTextV1);
  return pMessage;
}

CVoipSignalingMessageV2* Result(uint32_t nCode) {
  auto* pMessage = new CVoipSignalingMessageV2;
  pMessage->m_ieResultV1.nCode = nCode;
  pMessage->SetPresent(CVoipSignalingMessageV2::eResultV1);
  return pMessage;
}

// A contact list: the first name as the single contact, the others listed.
CVoipSignalingMessageV2* Contacts(const std::vector<const char*>& names) {
  auto* pMessage = new CVoipSignalingMessageV2;
  for (size_t i = 0; i < names.size(); ++i) {
    CContact contact;
    contact.Clear();
    contact.m_eKind = eContactUser;
    contact.m_strUserName = names[i];
    TUserInfoElement element;
    ContactToUserInfo(contact, element);
    if (i == 0) {
      pMessage->m_ieUserInfoV2 = element;
      pMessage->SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
    } else {
      pMessage->AddUserInfo(element);
    }
  }
  return pMessage;
}

// The chat windows this thread shows.
int ChatWindowCount() {
  int nCount = 0;
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    char szTitle[128] = {};
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    if (IsWindowVisible(hWnd) && std::string(szTitle).rfind("Chat - ", 0) == 0) ++nCount;
  }
  return nCount;
}

// The header of the shown import wizard's list page, as its text is set
// (bold tags included); empty when no wizard shows.
std::string ShownWizardHeader() {
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    if (!IsWindowVisible(hWnd)) continue;
    for (HWND hChild : testkit::ChildWindows(hWnd)) {
      if (GetDlgCtrlID(hChild) != IDC_IMPORT_HEADER) continue;
      char szText[512] = {};
      GetWindowTextA(hChild, szText, sizeof szText);
      return szText;
    }
  }
  return "";
}

class WindowNoticesTest : public testing::Test {
 protected:
  static constexpr int32_t kChannel = 9;

  void SetUp() override {
    m_kernel.m_pKernel->GetContactStore().AddContact(NewContact("carol"));
    m_services.pKernel = m_kernel.m_pKernel.get();
    m_pWindow = mainwndtest::OpenTestWindow(m_services, m_profile, m_host, m_system);
    ASSERT_NE(m_pWindow, nullptr);
  }
  void TearDown() override {
    mainwndtest::CloseTestWindow(m_pWindow);
    for (auto& pObject : m_kernel.Transport().m_apObjects) pObject = nullptr;
  }

  static CContact* NewContact(const char* pszUserName) {
    auto* pContact = new CContact;
    pContact->Clear();
    pContact->m_eKind = eContactUser;
    pContact->m_strUserName = pszUserName;
    return pContact;
  }

  // A session of the kind with the peer on the channel, in place of the
  // one there before.
  CStubSession& PutSession(const char* pszPeer, int32_t nChannel = kChannel) {
    m_sessions.push_back(std::make_unique<CStubSession>(pszPeer));
    m_kernel.Transport().m_apObjects[nChannel] = m_sessions.back().get();
    return *m_sessions.back();
  }

  // A new contacts session offered by the peer: the window's answers.
  std::vector<std::string> PutSessionAndOffer(const char* pszPeer) {
    CStubSession& session = PutSession(pszPeer, kChannel + 1);
    Notify(1, CP2PSession::eTypeContacts, nullptr, kChannel + 1);
    return session.answers;
  }

  // Sends the notice as the session posts it, closing any message box the
  // window shows; what the box said (empty: none). The record and its
  // message must each be freed once.
  std::string Notify(uint32_t nCode, uint32_t nKind, CVoipSignalingMessageV2* pMessage, int32_t nChannel = kChannel) {
    auto* pNotify = new TSessionNotify;
    pNotify->nSessionId = nChannel;
    pNotify->nSessionType = nKind;
    pNotify->pMessage = pMessage;
    mainwndtest::WatchFrees(pNotify);
    if (pMessage) mainwndtest::WatchFrees(pMessage);
    std::string shown;
    testkit::CUiScript script;
    script.Then([&] { return mainwndtest::ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown); });
    script.Start();
    m_pWindow->SendMessage(MainWindowMessages::kSession, nCode, LPARAM(pNotify));
    script.Stop();
    EXPECT_EQ(1, mainwndtest::TakeFreeCount(pNotify)) << "the record of notice " << nCode;
    if (pMessage) {
      EXPECT_EQ(1, mainwndtest::TakeFreeCount(pMessage)) << "the message of notice " << nCode;
    }
    return shown;
  }

  CKernelHarness m_kernel;
  std::vector<std::unique_ptr<CStubSession>> m_sessions;
  CAppProfile m_profile{App()};
  mainwndtest::CFixedDevicesHost m_host;
  mainwndtest::CRecordingSystem m_system;
  TMainWindowServices m_services;
  std::unique_ptr<CPhonaroDlg> m_pWindow;
};

// Each kernel, call and click-to-call code once, with a payload of its
// form: the window frees each heap payload once, also for the codes it
// only passes on and those it does not know. What the codes show (a
// message box, a dialog) is closed.
TEST_F(WindowNoticesTest, EveryKernelAndCallNoticesPayloadIsFreedOnceByTheWindow) {
  const std::vector<HWND> before = testkit::ThreadWindows(GetCurrentThreadId());
  testkit::CUiScript closer;
  closer.Then([&] {
    for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
      char szClass[16] = {};
      GetClassNameA(hWnd, szClass, sizeof szClass);
      if (!IsWindowVisible(hWnd) || strcmp(szClass, "#32770") != 0 ||
          std::find(before.begin(), before.end(), hWnd) != before.end())
        continue;
      PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    }
    return false;  // closes what shows until it is stopped
  });
  closer.Start();
  // Sends the code with its payload; a heap payload must be freed once.
  int nHeap = 0;
  auto send = [&](UINT nMessage, int32_t nCode, intptr_t lParam, bool bHeap) {
    if (bHeap) {
      ++nHeap;
      mainwndtest::WatchFrees(reinterpret_cast<void*>(lParam));
    }
    m_pWindow->SendMessage(nMessage, WPARAM(nCode), LPARAM(lParam));
    testkit::PumpPending();
    if (bHeap) {
      EXPECT_EQ(1, mainwndtest::TakeFreeCount(reinterpret_cast<void*>(lParam))) << nMessage << " code " << nCode;
    }
  };
  for (int32_t nCode = 0; nCode <= kLastKernelCode + 2; ++nCode)
    send(MainWindowMessages::kKernel, nCode, Zel::Kernel::Testing::MakeKernelPayload(nCode),
         KernelPayloadOf(nCode) != EKernelPayload::eNone);
  // The calls' and the click-to-calls' codes, for an id no call has; the
  // finished call's copy for the history is left to the host test.
  constexpr intptr_t kNoCall = 5;
  for (int32_t nCode = 0; nCode <= eCallCodeChargeEndConnected + 2; ++nCode) {
    if (CallPayloadOf(nCode) == ECallPayload::eCall) continue;
    const bool bText = CallPayloadOf(nCode) == ECallPayload::eText;
    send(MainWindowMessages::kCall, nCode, bText ? intptr_t(new CString("30")) : kNoCall, bText);
  }
  for (int32_t nCode = 0; nCode <= CClick2Call::eCodeChargeEndConnected + 2; ++nCode) {
    const bool bText = Click2CallPayloadOf(nCode) == ECallPayload::eText;
    send(MainWindowMessages::kClick2Call, nCode, bText ? intptr_t(new CString("30")) : kNoCall, bText);
  }
  closer.Stop();
  EXPECT_GT(nHeap, 15);
  EXPECT_FALSE(closer.TimedOut()) << "the codes took more than a minute";
}

// A refused logon shows the reply's reason in a box captioned with the
// product and the result.
TEST_F(WindowNoticesTest, ALogonRefusalShowsItsReasonInABox) {
  const struct {
    int nResult;  // -1: the reply has no result
    const char* pszText;
    const char* pszShown;
    const char* pszCaption;
  } kCases[] = {
      {3, "", "The username/password is invalid.", PHONARO_PRODUCT_NAME " - (3)"},
      {42, "", "Sorry, due to an unknown error we could not log you on at this moment.", PHONARO_PRODUCT_NAME " - (42)"},
      {42, "maintenance", "Sorry, we could not log you on at this time.\r\nAdditional info: maintenance",
       PHONARO_PRODUCT_NAME " - (42)"},
      {-1, "", "Sorry, due to an unknown error, we could not log you on.\r\nPlease try again later.",
       PHONARO_PRODUCT_NAME " - (-1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszShown);
    auto* pReply = new CVoipSignalingMessageV2;
    pReply->m_ieHeaderV2.nMessageType = 101;
    if (c.nResult >= 0) {
      pReply->m_ieResultV1.nCode = uint32_t(c.nResult);
      pReply->m_ieResultV1.strText = c.pszText;
      pReply->SetPresent(CVoipSignalingMessageV2::eResultV1);
    }
    mainwndtest::WatchFrees(pReply);
    std::string shown, caption;
    testkit::CUiScript script;
    script.Then([&] { return mainwndtest::ReadAndCloseMessageBox({m_pWindow->m_hWnd}, shown, &caption); });
    script.Start();
    m_pWindow->SendMessage(MainWindowMessages::kKernel, eNotifyLogonFailed, LPARAM(pReply));
    testkit::PumpUntil([&] { return script.Finished(); });
    EXPECT_EQ(c.pszShown, shown);
    EXPECT_EQ(c.pszCaption, caption);
    EXPECT_EQ(1, mainwndtest::TakeFreeCount(pReply));
  }
}

TEST_F(WindowNoticesTest, InboundSessionsAreTakenOrRefusedByKindAndTheOldClientIsToldOf) {
  const uint32_t kContacts = CP2PSession::eTypeContacts, kChat = CP2PSession::eTypeChat,
                 kSupport = CP2PSession::eTypeChat2, kPictures = CP2PSession::eTypePictures, kOther = 9;
  const struct {
    const char* pszWhat;
    int32_t nAllowChats;
    uint32_t nCode;
    uint32_t nKind;
    const char* pszPeer;
    CVoipSignalingMessageV2* (*pfnMessage)();
    std::vector<std::string> answers;
    const char* pszShown;
  } kCases[] = {
      {"a chat from a stranger, chats from anyone", 0, 1, kChat, "dave", nullptr, {"accept"}, ""},
      {"a chat from a stranger, chats from contacts", 1, 1, kChat, "dave", nullptr, {"reject 24"}, ""},
      {"a chat from a contact, chats from contacts", 1, 1, kChat, "carol", nullptr, {"accept"}, ""},
      {"a support chat from a stranger, chats from contacts", 1, 1, kSupport, "help", nullptr, {"reject 24"}, ""},
      {"contacts while the wizard is free", 0, 1, kContacts, "dave", nullptr, {"accept"}, ""},
      {"a kind the program does not take", 0, 1, kOther, "dave", nullptr, {"reject 24"}, ""},
      {"an ended contacts session", 0, 2, kContacts, "dave", nullptr, {}, ""},
      {"a session failing for the peer's old client", 0, 6, kContacts, "dave", [] { return Result(13); }, {},
       kOldClientText},
      {"a session failing for another reason", 0, 6, kContacts, "dave", [] { return Result(4); }, {}, ""},
      {"a session failing without a reason", 0, 6, kContacts, "dave", nullptr, {}, ""},
      {"a picture session failing for the peer's old client", 0, 6, kPictures, "dave", [] { return Result(13); }, {},
       ""},
      {"a further message of a contacts session", 0, 103, kContacts, "dave", [] { return Result(1); }, {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    m_pWindow->Settings().m_nAllowChats = c.nAllowChats;
    CStubSession& session = PutSession(c.pszPeer);
    EXPECT_EQ(c.pszShown, Notify(c.nCode, c.nKind, c.pfnMessage ? c.pfnMessage() : nullptr));
    EXPECT_EQ(c.answers, session.answers);
  }
  EXPECT_EQ(0, ChatWindowCount());
}

TEST_F(WindowNoticesTest, AChatTextOpensOneWindowForItsSessionAndTypingAloneOpensNone) {
  PutSession("bob", 4);
  PutSession("dave", 5);
  CVoipSignalingMessageV2* pTyping = new CVoipSignalingMessageV2;
  pTyping->SetPresent(CVoipSignalingMessageV2::eChatInfoV1);
  Notify(101, CP2PSession::eTypeChat, pTyping, 4);
  EXPECT_EQ(0, ChatWindowCount());
  Notify(101, CP2PSession::eTypeChat, ChatText("hello"), 4);
  EXPECT_EQ(1, ChatWindowCount());
  Notify(101, CP2PSession::eTypeChat, ChatText("again"), 4);
  EXPECT_EQ(1, ChatWindowCount()) << "the second text goes to the session's window";
  Notify(101, CP2PSession::eTypeChat, ChatText("me too"), 5);
  EXPECT_EQ(2, ChatWindowCount());
  // The session's end reaches its window, which stays open.
  Notify(2, CP2PSession::eTypeChat, nullptr, 4);
  EXPECT_EQ(2, ChatWindowCount());
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(GetDesktopWindow(), "mainwnd", "session-chats", error)) << error;
}

TEST_F(WindowNoticesTest, ReceivedContactsShowInTheWizardWhichRefusesMoreWhileItShows) {
  // Only a contact the user has already (carol): nothing is offered, the
  // wizard stays hidden and the next contacts session is taken.
  Notify(102, CP2PSession::eTypeContacts, Contacts({"carol"}));
  EXPECT_EQ(std::vector<std::string>{"accept"}, PutSessionAndOffer("erin"));

  // zed is new: the wizard shows him, under the name of his sender, who
  // is no contact, and refuses further contacts.
  PutSession("dora");
  Notify(102, CP2PSession::eTypeContacts, Contacts({"zed", "carol"}));
  EXPECT_EQ(0u, ShownWizardHeader().rfind("<b>dora</b> has sent you the following contact(s).", 0))
      << ShownWizardHeader();
  EXPECT_EQ(std::vector<std::string>{"reject 2"}, PutSessionAndOffer("fred")) << "the wizard shows";
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(GetDesktopWindow(), "mainwnd", "session-received-contacts", error)) << error;
}

}  // namespace
