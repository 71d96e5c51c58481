// Calls of the real kernel over the real transport against the loopback
// operator, under Wine: a call to a telephone number is started, answered,
// rings and connects through the operator's call signalling; its media goes
// to the operator's gateway stream enciphered with the server link's
// session key and comes back; it ends from either side. The voice engine is
// the calls' stand-in: the test hands it the frames a microphone would
// give and reads what it is given to play.

// winsock2.h goes before anything that brings windows.h (the fixture's).
#include <winsock2.h>
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calls/call_conference.h"
#include "calls/click2call.h"
#include "calls/sms_message.h"
#include "calls/system_call_engine.h"
#include "calls/tests/call_e2e_fixture.h"

namespace Zel::Calls::Testing {
namespace {

TEST_F(CallsEndToEnd, OutboundPstnCallWithMediaBothWaysEndedHere) {
  LogOn();
  int32_t nId = -1;
  CCall* pCall = StartCall("31201234567", nId);
  ASSERT_NE(nullptr, pCall);
  ASSERT_TRUE(m_operator.WaitForLog({"pstn call demo to 31201234567 id " + std::to_string(nId)}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));

  // What the microphone gives goes to the gateway enciphered with the
  // session key; the gateway's echo is what the engine is given to play.
  for (uint8_t nFill = 1; nFill <= 3; ++nFill) ASSERT_TRUE(HearsEcho(nFill)) << int(nFill);
  EXPECT_TRUE(m_operator.WaitForLog({"len=20"}));

  // Held and resumed here (the gateway is not told): the media flows again.
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pKernel->HoldCall(nId, true, 0);
    EXPECT_EQ(eCallLocalHeld, pCall->GetState());
    EXPECT_TRUE(m_pKernel->IsCallOnHold(nId));
    m_pKernel->HoldCall(nId, false, 0);
    EXPECT_EQ(eCallConnected, pCall->GetState());
  }
  ASSERT_TRUE(HearsEcho(4));

  {
    CSingleLock lock(&m_lock, TRUE);
    m_pKernel->HangupCall(nId, "", 1, 500);
  }
  ASSERT_TRUE(m_operator.WaitForLog({"pstn end id " + std::to_string(nId) + " cause 1 response"}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
  // Announced, start sent, accepted by the server, ringing, connected,
  // held, connected again, to the history, final, cleaned up.
  EXPECT_EQ((std::vector<int32_t>{0, 4, 24, 12, 7, 15, 7, 2, 9, 6}), Codes());
  EXPECT_EQ(1, pCall->GetEndCause());
}

// The call's engine is the voice engine on the bench's devices: what its
// microphone captures leaves encoded for the gateway, whose echo comes back
// into the engine's receive path, and the call ends as usual.
TEST_F(CallsEndToEnd, OutboundPstnCallOnTheRealVoiceEngine) {
  constexpr const char* kSpeaker = "PhonaroSpeaker";
  constexpr const char* kMic = "Monitor of PhonaroMicFeed";
  // The fake platform names the devices as the system numbers them.
  std::vector<std::string> inputs, outputs;
  for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
    WAVEINCAPSA caps = {};
    waveInGetDevCapsA(i, &caps, sizeof caps);
    inputs.emplace_back(caps.szPname);
  }
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSA caps = {};
    waveOutGetDevCapsA(i, &caps, sizeof caps);
    outputs.emplace_back(caps.szPname);
  }
  if (std::find(inputs.begin(), inputs.end(), kMic) == inputs.end() ||
      std::find(outputs.begin(), outputs.end(), kSpeaker) == outputs.end())
    GTEST_SKIP() << "no audio bench";
  neighbours.m_platform.m_inputs = inputs;
  neighbours.m_platform.m_outputs = outputs;
  neighbours.m_platform.m_fnVoiceEngines = [] { return std::make_unique<CSystemCallEngine>(); };

  LogOn();
  int32_t nId = -1;
  CCall* pCall = StartCall("31201234567", nId, kSpeaker, kMic);
  ASSERT_NE(nullptr, pCall);
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));
  // A second of the engine's own frames, echoed by the gateway.
  ASSERT_TRUE(WaitFor([&] {
    TCallMediaStatistics statistics = {};
    return pCall->GetMediaStatistics(statistics) && statistics.nPacketsReceived >= 50;
  }));
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pKernel->HangupCall(nId, "", 1, 500);
  }
  ASSERT_TRUE(m_operator.WaitForLog({"pstn end id " + std::to_string(nId) + " cause 1 response"}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
  EXPECT_EQ(1, pCall->GetEndCause());
  EXPECT_EQ((std::vector<int32_t>{0, 4, 24, 12, 7, 2, 9, 6}), Codes());
}

// The peer channels of a call between users, both ends on this client's
// channel layer: the caller's offer starts the answering side, which the
// transport then finds by the caller's client id and call id; both are
// keyed and start probing, and once closed the answering side is no longer
// found.
TEST_F(CallsEndToEnd, PeerChannelsOfACallBetweenUsersFindEachOther) {
  LogOn();
  constexpr uint64_t kCallerClient = 0x0000000100000002ull;
  CSystemCallSessionKey callerKey, answerKey;
  int32_t nOut = -1, nIn = -1;
  {
    CSingleLock lock(&m_lock, TRUE);
    TMediaInfo offer = {};
    const int32_t nOutStatus = m_pChannels->StartOutboundP2PChannel(nullptr, nOut, offer, 5000, -1);
    ASSERT_TRUE(nOutStatus == ICallChannels::eStartOk || nOutStatus == ICallChannels::eStartWaitForResult);
    ASSERT_GE(nOut, 0);
    EXPECT_EQ(uint32_t(nOut), offer.nChannelByte & 0x3F);
    TMediaInfo reply = {};
    const int32_t nInStatus =
        m_pChannels->StartInboundP2PChannel(nullptr, offer, kCallerClient, uint32_t(nOut), nIn, reply, 1, nullptr, 5000, -1);
    ASSERT_EQ(ICallChannels::eStartOk, nInStatus);
    ASSERT_GE(nIn, 0);
    EXPECT_NE(nOut, nIn);
    EXPECT_EQ(nIn, m_pKernel->GetTransport().FindChannelByClientId(kCallerClient, uint32_t(nOut)));
    EXPECT_EQ(-1, m_pKernel->GetTransport().FindChannelByClientId(kCallerClient + 1, uint32_t(nOut)));
    EXPECT_EQ(-1, m_pKernel->GetTransport().FindChannelByPeerCallId(uint32_t(nOut)));
    EXPECT_TRUE(m_pChannels->SetChannelCrypto(nIn, &answerKey));
    EXPECT_TRUE(m_pChannels->ConnectP2PChannel(nOut, reply, &callerKey, 1, nullptr));
  }
  CP2PInterface& p2p = *CSystemCallChannels::InterfaceOf(*m_pKernel);
  EXPECT_TRUE(p2p.Channel(nOut).bInUse && p2p.Channel(nIn).bInUse);
  CSingleLock lock(&m_lock, TRUE);
  p2p.CloseChannel(nOut, false, false);
  p2p.CloseChannel(nIn, false, false);
  EXPECT_EQ(-1, m_pKernel->GetTransport().FindChannelByClientId(kCallerClient, uint32_t(nOut)));
}

TEST_F(CallsEndToEnd, OutboundPstnCallEndedByTheServerOrRefused) {
  Command("pstn ring");
  LogOn();
  int32_t nId = -1;
  CCall* pCall = StartCall("31201234567", nId);
  ASSERT_NE(nullptr, pCall);
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallRemoteRinging; }));
  Command("pstn-connect");
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));
  // The server ends the call and asks for a confirmation.
  Command("pstn-end 16");
  ASSERT_TRUE(m_operator.WaitForLog({"pstn end-ok id " + std::to_string(nId)}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
  EXPECT_EQ(16, pCall->GetEndCause());

  // A refused call ends at once with the server's cause.
  Command("pstn busy 17");
  int32_t nSecond = -1;
  CCall* pSecond = StartCall("31201234568", nSecond);
  ASSERT_NE(nullptr, pSecond);
  ASSERT_TRUE(WaitFor([&] { return pSecond->GetState() == eCallNull; }));
  EXPECT_EQ(17, pSecond->GetEndCause());
}

TEST_F(CallsEndToEnd, InboundPstnCallRingsOnTheGatewaysMediaAndIsAnswered) {
  LogOn();
  // The server's call id becomes the call's channel: the first one the
  // channel table hands out.
  Command("pstn-offer demo 0 31209876543");
  ASSERT_TRUE(WaitFor([&] { return !m_offers.empty(); }));
  int32_t nId = -1;
  CCall* pCall = nullptr;
  {
    CSingleLock lock(&m_lock, TRUE);
    pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, "", "", true, 0, 0);
    if (!pCall->StartInboundPstn(*m_offers.front(), nId, 0)) {
      delete pCall;
      pCall = nullptr;
    }
  }
  ASSERT_NE(nullptr, pCall);
  EXPECT_EQ(0, nId);
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 302 id 0 result 1"}));
  {
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_EQ("+31209876543", pCall->GetNumber().Std());
  }
  // The engine runs with the microphone muted; the bare header it sends
  // draws the gateway's first frame, and the call rings.
  ASSERT_TRUE(WaitFor([&] {
    if (pCall->GetState() == eCallLocalRinging) return true;
    Speak(9);
    return false;
  }));
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 303 id 0"}));
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pKernel->AnswerCall(nId);
  }
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 304 id 0"}));
  for (uint8_t nFill = 21; nFill <= 22; ++nFill) ASSERT_TRUE(HearsEcho(nFill)) << int(nFill);
  Command("pstn-end 1");
  ASSERT_TRUE(m_operator.WaitForLog({"pstn end-ok id 0"}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
}

TEST_F(CallsEndToEnd, SmsAcceptedAndRefusedByTheServer) {
  LogOn();
  const struct {
    const char* pszMode;
    const char* pszModeLogged;
    int32_t nState;
    int32_t nEndCause;
  } aCases[] = {{"ok", "ok", CSmsMessage::eDelivered, 0}, {"fail 41", "fail", CSmsMessage::eFailed, 41}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszMode);
    Command(std::string("sms ") + c.pszMode);
    m_smsReplies.clear();
    CSmsMessage sms(m_pFactory->Host());
    sms.SetOtherPartyNumber("31611111111");
    sms.SetMessage("Hello");
    sms.SetCountry(528);
    {
      CSingleLock lock(&m_lock, TRUE);
      ASSERT_TRUE(sms.Send());
    }
    ASSERT_TRUE(m_operator.WaitForLog({std::string("to 31611111111 text Hello mode ") + c.pszModeLogged}));
    // The main window hands the reply to the SMS it names.
    ASSERT_TRUE(WaitFor([&] { return !m_smsReplies.empty(); }));
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_EQ(sms.GetGuid(), m_smsReplies.front()->m_ieGuidV1.strText);
    sms.OnReply(*m_smsReplies.front());
    EXPECT_EQ(c.nState, sms.GetState());
    EXPECT_EQ(c.nEndCause, sms.GetEndCause());
  }
}

TEST_F(CallsEndToEnd, ClickToCallProgressEndingsAndTimeOut) {
  LogOn();
  const struct {
    const char* pszMode;
    int32_t nReached;   // the state the progress leads to
    int32_t nEndCause;  // -1: the test ends it (cause 1)
  } aCases[] = {
      {"connect", CClick2Call::eConnected, -1},
      {"a-side", CClick2Call::eASideRinging, -1},
      {"busy 17", CClick2Call::eFinal, 17},
      {"silent", CClick2Call::eFinal, eCauseNetwork},  // no answer within 5 s
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszMode);
    Command(std::string("c2c ") + c.pszMode);
    auto* pClick2Call = new CClick2Call("demo", kCallWindow, kClick2CallMessage, m_pFactory->Host());
    int32_t nId = -1;
    {
      CSingleLock lock(&m_lock, TRUE);
      ASSERT_TRUE(pClick2Call->Start("31201111111", "31202222222", 528, false, &nId, false));
    }
    ASSERT_TRUE(m_operator.WaitForLog({"c2c demo from 31201111111 to 31202222222 id " + std::to_string(nId)}));
    ASSERT_TRUE(WaitFor([&] { return pClick2Call->GetState() == c.nReached; }));
    if (c.nEndCause < 0) {
      {
        CSingleLock lock(&m_lock, TRUE);
        m_pKernel->HangupCall(nId, "", eCauseUserEnded, 0);
      }
      ASSERT_TRUE(m_operator.WaitForLog({"pstn end id " + std::to_string(nId) + " cause 1"}));
      ASSERT_TRUE(WaitFor([&] { return pClick2Call->GetState() == CClick2Call::eFinal; }));
      EXPECT_EQ(eCauseUserEnded, pClick2Call->GetEndCause());
    } else {
      EXPECT_EQ(c.nEndCause, pClick2Call->GetEndCause());
    }
    // Released before its cleanup delay: its timers find nothing.
    CSingleLock lock(&m_lock, TRUE);
    int32_t nGroup = -1;
    m_pKernel->ReleaseCall(nId, nGroup);
  }
}

TEST_F(CallsEndToEnd, ConferenceOfThreeGatewayLegs) {
  LogOn();
  CCallConference* pConference = m_pFactory->Host()->GetConference();
  ASSERT_NE(nullptr, pConference);
  // Three calls to numbers, each joining the conference once connected.
  std::vector<CCall*> legs;
  std::vector<int32_t> ids;
  for (const char* pszNumber : {"31201000001", "31201000002", "31201000003"}) {
    CSingleLock lock(&m_lock, TRUE);
    auto* pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, "", "", true,
                            0, 0);
    int32_t nId = -1;
    ASSERT_TRUE(pCall->StartOutboundPstn(pszNumber, 0, false, "", nId, pConference, -1, false)) << pszNumber;
    legs.push_back(pCall);
    ids.push_back(nId);
  }
  ASSERT_TRUE(WaitFor([&] { return pConference->GetCallCount() == 3; }));
  EXPECT_EQ(CCallConference::eConferenceRunning, pConference->GetState());
  CFakeEngine* pEngine = nullptr;
  {
    CSingleLock lock(&m_lock, TRUE);
    pEngine = dynamic_cast<CFakeEngine*>(pConference->GetEngine());
    for (CCall* pLeg : legs) EXPECT_TRUE(pLeg->IsInConference());
  }
  ASSERT_NE(nullptr, pEngine);
  // The engine's stream of each leg leaves on that leg's channel to its own
  // gateway stream, and the gateway's answer comes back into the same
  // stream of the mix.
  for (int nStream = 1; nStream <= 3; ++nStream) {
    const uint8_t nFill = uint8_t(40 + nStream);
    const std::string strEntry = "conference frame " + std::to_string(nStream);
    ASSERT_TRUE(WaitFor([&] {
      const auto& journal = neighbours.m_platform.m_engines.journal;
      const auto& frame = neighbours.m_platform.m_engines.lastFrame;
      if (!journal.empty() && journal.back() == strEntry && frame.size() == 20 && frame[0] == nFill) return true;
      uint8_t abFrame[12 + 20];
      for (uint8_t& b : abFrame) b = nFill;
      pEngine->EmitConferenceFrame(nStream, abFrame, int(sizeof abFrame));
      return false;
    })) << nStream;
  }
  // A leg that ends leaves the mix; the last one stops the conference.
  for (size_t i = 0; i < ids.size(); ++i) {
    {
      CSingleLock lock(&m_lock, TRUE);
      m_pKernel->HangupCall(ids[i], "", eCauseUserEnded, 500);
    }
    ASSERT_TRUE(WaitFor([&] { return pConference->GetCallCount() == int32_t(ids.size() - i - 1); }));
  }
  EXPECT_EQ(CCallConference::eConferenceNull, pConference->GetState());
}

}  // namespace
}  // namespace Zel::Calls::Testing
