// Calls between two users of the service, both clients in this process on
// the real kernel and transport against the loopback operator, under Wine:
// each client finds its public address with the operator's Z-Stun server,
// the caller's offer reaches the callee through the operator's call relay,
// the callee answers with a session key wrapped for the caller, and the
// media runs enciphered directly between the two clients, or through the
// operator's P2P proxy when the direct path leads nowhere. A call to the
// operator's echo user hears itself, and a call to a user who forwards
// their calls becomes a call to a number. The voice engines are the
// calls' stand-ins, so the frames are checked byte for byte.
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
#include "calls/call.h"
#include "calls/call_kernel_host.h"
#include "calls/system_call_channels.h"
#include "calls/testing/fake_call_services.h"
#include "kernel/kernel.h"
#include "kernel/system_services.h"
#include "kernel/testing/fake_services.h"
#include "operator/client/operator_process.h"
#include "p2p/p2p_interface.h"

namespace Zel::Calls::Testing {
namespace {

constexpr UINT kKernelMessage = WM_APP + 5;
constexpr uint32_t kCallMessage = WM_APP + 6;
constexpr DWORD kDeadlineMs = 60000;
const TCallWindow kCallWindow = reinterpret_cast<TCallWindow>(0x1234);

// One client: a kernel made with the calls' factory over the system's
// services, its calls' neighbours (fake engine and platform), and the
// hidden window that stands for its main window.
class CCallClient {
 public:
  explicit CCallClient(std::string strUser) : m_strUser(std::move(strUser)) {
    neighbours.m_platform.m_fnSessionKeys = [] { return std::make_unique<CSystemCallSessionKey>(); };
  }

  ~CCallClient() {
    if (m_pKernel) {
      {
        CSingleLock lock(&m_lock, TRUE);
        for (int32_t nId = 0; nId < 64; ++nId) {
          int32_t nGroup = -1;
          if (m_pKernel->FindCall(nId)) m_pKernel->ReleaseCall(nId, nGroup);
        }
      }
      TCodeText reason;
      reason.strText = "test over";
      m_pKernel->Shutdown(reason);
    }
    m_pKernel.reset();
    if (m_hWnd) DestroyWindow(m_hWnd);
  }

  // Makes the kernel and logs on over UDP; NAT detection asks the
  // operator's Z-Stun server, whose address a deployment finds in DNS.
  void Init(loopoperator::COperatorProcess& op) {
    const std::string strLine = "calls_p2p_e2e_test -server:" + op.ServerAddress() +
                                " -port:" + std::to_string(op.UdpPort()) + " -udp";
    m_pServices = std::make_unique<CSystemKernelServices>(strLine.c_str());
    m_pServices->Host().SetClientUrl(
        ("http://" + op.ServerAddress() + ":" + std::to_string(op.HttpPort())).c_str());
    m_pServices->Host().SetAccountPassword("secret");
    TKernelServices services = m_pServices->Services();
    m_pFactory = std::make_unique<CCallKernelFactory>(
        *services.pFactory, neighbours.Services(),
        [this](CKernel& kernel) -> ICallChannels& {
          m_pChannels = std::make_unique<CSystemCallChannels>(*CSystemCallChannels::InterfaceOf(kernel));
          return *m_pChannels;
        },
        nullptr);
    services.pFactory = m_pFactory.get();
    m_pKernel = std::make_unique<CKernel>(&m_lock, services);
    int32_t nKind = 0, nCode = 0;
    ASSERT_TRUE(m_pKernel->Init(nullptr, Window(), kKernelMessage, WM_APP + 6, WM_APP + 7, WM_APP + 18, nKind, nCode))
        << nKind << "," << nCode;
    sockaddr_in zstun = {};
    zstun.sin_family = AF_INET;
    zstun.sin_addr.s_addr = inet_addr(op.ServerAddress().c_str());
    zstun.sin_port = htons(op.ZStunPort());
    CSingleLock lock(&m_lock, TRUE);
    P2P().Connection().SetZStunServer(zstun);
    CString strPassword = "secret";
    m_pKernel->Logon(m_strUser.c_str(), strPassword);
  }

  // Logged on, with a public address to offer.
  bool IsReady() { return m_pKernel->IsLoggedOn() && P2P().IsNatResultValid(); }

  CP2PInterface& P2P() { return *CSystemCallChannels::InterfaceOf(*m_pKernel); }

  // A call to the user; null when it did not start.
  CCall* Call(const std::string& strUser, int32_t& nId) {
    CSingleLock lock(&m_lock, TRUE);
    auto* pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, "", "", false, 0, 0);
    if (!pCall->StartOutboundP2P(strUser.c_str(), 0, false, nId, "", nullptr, 0, false)) {
      delete pCall;
      return nullptr;
    }
    return pCall;
  }

  // The call of the oldest offer not yet taken, as the main window starts it.
  CCall* TakeOffer(int32_t& nId) {
    CSingleLock lock(&m_lock, TRUE);
    if (m_nOffersTaken >= m_offers.size()) return nullptr;
    const CVoipSignalingMessageV2& offer = *m_offers[m_nOffersTaken++];
    auto* pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, "", "", true, 0, 0);
    if (!pCall->StartInboundP2P(offer, nId, 0, false, false)) {
      delete pCall;
      return nullptr;
    }
    return pCall;
  }
  size_t Offers() { return m_offers.size() - m_nOffersTaken; }

  // One 20-byte frame of the "microphone", under the lock as the engine's
  // capture thread gives it.
  void Speak(uint8_t nFill) {
    CSingleLock lock(&m_lock, TRUE);
    uint8_t abFrame[12 + 20];
    for (uint8_t& b : abFrame) b = nFill;
    if (neighbours.m_platform.m_engines.pLast) neighbours.m_platform.m_engines.pLast->EmitFrame(abFrame, int(sizeof abFrame));
  }
  // Whether the engine was last given a frame of the value to play.
  bool Hears(uint8_t nFill) {
    CSingleLock lock(&m_lock, TRUE);
    const auto& frame = neighbours.m_platform.m_engines.lastFrame;
    return frame.size() == 20 && frame[0] == nFill && frame[19] == nFill;
  }

  // The calls' codes to the window, without the state changes (8).
  std::vector<int32_t> Codes() {
    CSingleLock lock(&m_lock, TRUE);
    std::vector<int32_t> codes;
    for (int32_t nCode : neighbours.m_platform.Codes(kCallMessage))
      if (nCode != 8) codes.push_back(nCode);
    return codes;
  }

  int32_t State(CCall* pCall) {
    CSingleLock lock(&m_lock, TRUE);
    return pCall->GetState();
  }
  // Ended: final, or cleaned up already.
  bool IsOver(CCall* pCall) {
    const int32_t nState = State(pCall);
    return nState == eCallFinal || nState == eCallNull;
  }
  void Locked(const std::function<void(CKernel&)>& fn) {
    CSingleLock lock(&m_lock, TRUE);
    fn(*m_pKernel);
  }

  // The calls' log lines that hold the text, for a failure's message.
  std::string LogWith(const std::string& strPart) {
    CSingleLock lock(&m_lock, TRUE);
    std::string strLines;
    for (const std::string& strLine : neighbours.m_platform.LogLinesWith(strPart)) strLines += strLine + "\n";
    return strLines;
  }

  CFakeKernel neighbours;  // the calls' platform, engine, texts and files

 private:
  HWND Window() {
    if (m_hWnd != nullptr) return m_hWnd;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CallClientMainWindow";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
  }
  // Keeps the call offers; frees every other payload.
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CCallClient*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr || nMsg != kKernelMessage) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    if (wParam == eNotifyIncomingRequest && lParam != 0) {
      pSelf->m_offers.emplace_back(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
      return 0;
    }
    Zel::Kernel::Testing::TWindowMessage message{hWnd, nMsg, wParam, lParam, std::string()};
    Zel::Kernel::Testing::TakeKernelPayload(message);
    return 0;
  }

  std::string m_strUser;
  CMutex m_lock;
  HWND m_hWnd = nullptr;
  std::vector<std::unique_ptr<CVoipSignalingMessageV2>> m_offers;
  size_t m_nOffersTaken = 0;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CSystemCallChannels> m_pChannels;
  std::unique_ptr<CCallKernelFactory> m_pFactory;
  std::unique_ptr<CKernel> m_pKernel;
};

class CallsBetweenUsers : public testing::Test {
 protected:
  void SetUp() override {
    SetLogConsoleOutput(false);
    std::string strError;
    loopoperator::TOperatorOptions options;
    options.nSeed = GetTickCount();
    ASSERT_TRUE(m_operator.Start(options, strError)) << strError;
  }

  void TearDown() override {
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
  }

  // Both clients logged on, each with its public address.
  void LogOn() {
    ASSERT_NO_FATAL_FAILURE(alice.Init(m_operator));
    ASSERT_NO_FATAL_FAILURE(bob.Init(m_operator));
    ASSERT_TRUE(WaitFor([&] { return alice.IsReady() && bob.IsReady(); })) << "no logon or no NAT result";
  }

  // Pumps this thread's messages until the condition holds or a minute
  // has passed.
  bool WaitFor(const std::function<bool()>& fnCondition) {
    const DWORD dwStart = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (fnCondition()) return true;
      if (GetTickCount() - dwStart > kDeadlineMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

  // The speaker's frames of one value reach the listener's engine.
  bool Carries(CCallClient& speaker, CCallClient& listener, uint8_t nFill) {
    return WaitFor([&] {
      if (listener.Hears(nFill)) return true;
      speaker.Speak(nFill);
      return false;
    });
  }

  // Alice calls Bob, who is offered the call and takes it; both calls, and
  // Bob's call ringing once Alice's path to him works.
  void Ring(CCall*& pAlice, int32_t& nAlice, CCall*& pBob, int32_t& nBob) {
    pAlice = alice.Call("bob", nAlice);
    ASSERT_NE(nullptr, pAlice);
    ASSERT_TRUE(WaitFor([&] { return bob.Offers() > 0; })) << alice.LogWith("CALL");
    pBob = bob.TakeOffer(nBob);
    ASSERT_NE(nullptr, pBob);
    ASSERT_TRUE(WaitFor([&] { return bob.State(pBob) == eCallLocalRinging; })) << bob.LogWith("CALL");
    ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallRemoteRinging; })) << alice.LogWith("CALL");
  }

  // Bob answers; both sides are connected.
  void Answer(CCall* pAlice, CCall* pBob, int32_t nBob) {
    bob.Locked([&](CKernel& kernel) { kernel.AnswerCall(nBob); });
    ASSERT_TRUE(WaitFor([&] { return bob.State(pBob) == eCallConnected; })) << bob.LogWith("CALL");
    ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallConnected; })) << alice.LogWith("CALL");
  }

  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }

  size_t CountLog(const std::string& strText) {
    size_t n = 0;
    for (const std::string& strLine : m_operator.Log()) n += strLine.find(strText) != std::string::npos;
    return n;
  }

  loopoperator::COperatorProcess m_operator;
  CCallClient alice{"alice"};
  CCallClient bob{"bob"};
};

// The whole call: offered, answered with a key for the caller, media both
// ways on the direct path, held and resumed by the callee, ended by the
// caller; the codes each side's window was given, in order.
TEST_F(CallsBetweenUsers, ADirectCallWithKeyExchangeMediaHoldAndHangUp) {
  ASSERT_NO_FATAL_FAILURE(LogOn());
  CCall *pAlice = nullptr, *pBob = nullptr;
  int32_t nAlice = -1, nBob = -1;
  ASSERT_NO_FATAL_FAILURE(Ring(pAlice, nAlice, pBob, nBob));
  ASSERT_NO_FATAL_FAILURE(Answer(pAlice, pBob, nBob));
  // The media is enciphered with the key Bob made and wrapped for Alice;
  // it does not pass the operator.
  for (uint8_t nFill = 1; nFill <= 2; ++nFill) {
    ASSERT_TRUE(Carries(alice, bob, nFill)) << int(nFill);
    ASSERT_TRUE(Carries(bob, alice, uint8_t(nFill + 100))) << int(nFill);
  }
  EXPECT_EQ(0u, CountLog("proxy"));

  // Bob holds: Alice is told over the channel; once Bob resumes, the media
  // flows both ways again.
  bob.Locked([&](CKernel& kernel) { kernel.HoldCall(nBob, true, 0); });
  ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallRemoteHeld; }));
  EXPECT_EQ(eCallLocalHeld, bob.State(pBob));
  bob.Locked([&](CKernel& kernel) { kernel.HoldCall(nBob, false, 0); });
  ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallConnected; }));
  EXPECT_EQ(eCallConnected, bob.State(pBob));
  ASSERT_TRUE(Carries(bob, alice, 7));
  ASSERT_TRUE(Carries(alice, bob, 8));

  alice.Locked([&](CKernel& kernel) { kernel.HangupCall(nAlice, "", eCauseUserEnded, 500); });
  ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallNull && bob.State(pBob) == eCallNull; }));
  EXPECT_EQ(eCauseUserEnded, pAlice->GetEndCause());
  EXPECT_EQ(eCauseUserEnded, pBob->GetEndCause());
  // Alice: announced, ringing, ringing over, connected, held by Bob (23),
  // connected again, to the history, final, cleaned up.
  EXPECT_EQ((std::vector<int32_t>{0, 12, 13, 7, 23, 7, 2, 9, 6}), alice.Codes()) << alice.LogWith("CALL");
  // Bob: announced, ringing here, ringing over (on the answer and again as
  // the ringing state is left), connected, held here (15), connected
  // again, to the history, final, cleaned up.
  EXPECT_EQ((std::vector<int32_t>{0, 10, 11, 11, 7, 15, 7, 2, 9, 6}), bob.Codes()) << bob.LogWith("CALL");
}

// The relay points the offer and the answer at an address that leads
// nowhere: no packet reaches the caller within 2 s, so the caller ends that
// attempt (cause 32, which the callee's first call takes) and starts the
// call again through the operator's P2P proxy, which carries its media.
TEST_F(CallsBetweenUsers, ACallWhoseDirectPathLeadsNowhereGoesThroughTheProxy) {
  ASSERT_NO_FATAL_FAILURE(LogOn());
  Command("relay-blackhole 192.0.2.1");
  int32_t nAlice = -1, nFirst = -1, nBob = -1;
  CCall* pAlice = alice.Call("bob", nAlice);
  ASSERT_NE(nullptr, pAlice);
  ASSERT_TRUE(WaitFor([&] { return bob.Offers() > 0; }));
  CCall* pFirst = bob.TakeOffer(nFirst);
  ASSERT_NE(nullptr, pFirst);
  // (Final will do: the clean-up of a call ended from afar waits seconds.)
  ASSERT_TRUE(WaitFor([&] { return bob.IsOver(pFirst); })) << bob.LogWith("CALL");
  EXPECT_EQ(32, pFirst->GetEndCause());
  ASSERT_TRUE(m_operator.WaitForLog({"proxy open"}));

  ASSERT_TRUE(WaitFor([&] { return bob.Offers() > 0; }));
  CCall* pBob = bob.TakeOffer(nBob);
  ASSERT_NE(nullptr, pBob);
  ASSERT_TRUE(WaitFor([&] { return bob.State(pBob) == eCallLocalRinging; })) << bob.LogWith("CALL");
  ASSERT_TRUE(WaitFor([&] { return alice.State(pAlice) == eCallRemoteRinging; })) << alice.LogWith("CALL");
  ASSERT_NO_FATAL_FAILURE(Answer(pAlice, pBob, nBob));
  ASSERT_TRUE(Carries(alice, bob, 51));
  ASSERT_TRUE(Carries(bob, alice, 52));

  bob.Locked([&](CKernel& kernel) { kernel.HangupCall(nBob, "", eCauseUserEnded, 500); });
  ASSERT_TRUE(WaitFor([&] { return alice.IsOver(pAlice) && bob.IsOver(pBob); }));
  EXPECT_EQ(eCauseUserEnded, pAlice->GetEndCause());
  // Each client was heard at its own leg of the relay, once.
  EXPECT_EQ(1u, CountLog("proxy joined the legs"));
  EXPECT_EQ(1u, CountLog("proxy caller heard from"));
  EXPECT_EQ(1u, CountLog("proxy callee heard from"));
}

// The operator's echo user answers like a client, with a key for the
// caller, and sends the caller's frames back.
TEST_F(CallsBetweenUsers, TheEchoUserSendsTheCallersMediaBack) {
  ASSERT_NO_FATAL_FAILURE(LogOn());
  int32_t nId = -1;
  CCall* pCall = alice.Call("ECHO123", nId);
  ASSERT_NE(nullptr, pCall);
  ASSERT_TRUE(WaitFor([&] { return alice.State(pCall) == eCallConnected; })) << alice.LogWith("CALL");
  for (uint8_t nFill = 61; nFill <= 63; ++nFill)
    ASSERT_TRUE(Carries(alice, alice, nFill)) << int(nFill) << alice.LogWith("CALL");
  alice.Locked([&](CKernel& kernel) { kernel.HangupCall(nId, "", eCauseUserEnded, 500); });
  ASSERT_TRUE(m_operator.WaitForLog({"echo end id " + std::to_string(nId) + " cause 1"}));
  ASSERT_TRUE(WaitFor([&] { return alice.State(pCall) == eCallNull; }));
  EXPECT_EQ(eCauseUserEnded, pCall->GetEndCause());
  EXPECT_EQ(1u, CountLog("echo first frame len=20"));
}

// Bob forwards his calls to a number: the server answers Alice's call with
// the conversion, and the call goes on as a call to that number, whose
// gateway echoes the media.
TEST_F(CallsBetweenUsers, ACallToAUserWhoForwardsBecomesACallToTheNumber) {
  ASSERT_NO_FATAL_FAILURE(LogOn());
  Command("forward bob 31207654321");
  int32_t nId = -1;
  CCall* pCall = alice.Call("bob", nId);
  ASSERT_NE(nullptr, pCall);
  ASSERT_TRUE(m_operator.WaitForLog({"forward media update id " + std::to_string(nId) + " to 31207654321"}));
  ASSERT_TRUE(WaitFor([&] { return alice.State(pCall) == eCallConnected; })) << alice.LogWith("CALL");
  EXPECT_EQ(0u, bob.Offers());
  for (uint8_t nFill = 71; nFill <= 72; ++nFill) ASSERT_TRUE(Carries(alice, alice, nFill)) << int(nFill);
  alice.Locked([&](CKernel& kernel) { kernel.HangupCall(nId, "", eCauseUserEnded, 500); });
  ASSERT_TRUE(m_operator.WaitForLog({"forward end id " + std::to_string(nId) + " cause 1"}));
  ASSERT_TRUE(WaitFor([&] { return alice.State(pCall) == eCallNull; }));
  EXPECT_EQ(eCauseUserEnded, pCall->GetEndCause());
}

}  // namespace
}  // namespace Zel::Calls::Testing
