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
#include <string>
#include <vector>

#include "calls/call.h"
#include "calls/tests/call_e2e_client.h"
#include "p2p/p2p_interface.h"

namespace Zel::Calls::Testing {
namespace {

// A user's client that finds its public address with the operator's Z-Stun
// server, whose address a deployment finds in DNS, and takes the call
// offers it is given in turn.
class CUserClient : public CCallClient {
 public:
  using CCallClient::CCallClient;

  // Makes the kernel and asks for the logon over UDP.
  void StartLogon(loopoperator::COperatorProcess& op) {
    Connect(op);
    MakeKernel();
    ASSERT_NO_FATAL_FAILURE(Init());
    sockaddr_in zstun = {};
    zstun.sin_family = AF_INET;
    zstun.sin_addr.s_addr = inet_addr(op.ServerAddress().c_str());
    zstun.sin_port = htons(op.ZStunPort());
    CSingleLock lock(&m_lock, TRUE);
    P2P().Connection().SetZStunServer(zstun);
    Logon();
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

 private:
  size_t m_nOffersTaken = 0;
};

class CallsBetweenUsers : public testing::Test {
 protected:
  void SetUp() override {
    loopoperator::TOperatorOptions options;
    options.nSeed = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StartOperator(m_operator, options));
  }

  void TearDown() override {
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log()) std::printf("operator: %s\n", strLine.c_str());
  }

  // Both clients logged on, each with its public address.
  void LogOn() {
    ASSERT_NO_FATAL_FAILURE(alice.StartLogon(m_operator));
    ASSERT_NO_FATAL_FAILURE(bob.StartLogon(m_operator));
    ASSERT_TRUE(WaitFor([&] { return alice.IsReady() && bob.IsReady(); })) << "no logon or no NAT result";
  }

  bool WaitFor(const std::function<bool()>& fnCondition) { return PumpUntil(fnCondition); }

  // The speaker's frames of one value reach the listener's engine.
  bool Carries(CUserClient& speaker, CUserClient& listener, uint8_t nFill) {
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
  CUserClient alice{"alice"};
  CUserClient bob{"bob"};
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
