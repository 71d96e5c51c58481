// Calls to and from telephone numbers on the real voice engine, with audio
// checked at both ends, under Wine on the audio bench: the loopback
// operator's media gateway plays a tone of its own into the call and
// records what reaches it, while the bench feeds another tone into the
// engine's microphone and records what its speaker plays. The gateway's
// tone must come out of the speaker and the microphone's tone must reach
// the gateway, in the gateway's own header form and in RTP, through
// scripted loss, jitter and reordering, and across a sequence-number wrap.

// winsock2.h goes before anything that brings windows.h (the fixture's).
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calls/call_conference.h"
#include "calls/system_call_engine.h"
#include "calls/tests/call_e2e_fixture.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"

namespace Zel::Calls::Testing {
namespace {

// The microphone's tone and the level the bench feeds it at; the
// gateway's tones are chosen by each test. All lie on the gateway's 10 Hz
// measuring grid.
constexpr double kMicHz = 600.0;
constexpr double kFeedAmplitude = 8000.0;
constexpr int kFeedRate = 8000;

// What a gateway stream reports of the last second it heard.
struct THeard {
  int nFrames = 0;
  double fHz = 0;
  double fRms = 0;
  double fShare = 0;
  unsigned long long nSent = 0;
  unsigned long long nWraps = 0;
};

// The calls' fixture with the real voice engine on the bench's devices.
class PstnAudioEndToEnd : public CallsEndToEnd {
 protected:
  void SetUp() override {
    if (!VoiceTest::AudioBenchPresent()) {
      if (voice_test::AudioDevicesPromised()) FAIL() << "the audio bench is missing";
      GTEST_SKIP() << "no audio bench";
    }
    CallsEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    // The fake platform names the devices as the system numbers them; the
    // engine is the real one.
    neighbours.m_platform.m_inputs.clear();
    neighbours.m_platform.m_outputs.clear();
    for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
      WAVEINCAPSA caps = {};
      waveInGetDevCapsA(i, &caps, sizeof caps);
      neighbours.m_platform.m_inputs.emplace_back(caps.szPname);
    }
    for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
      WAVEOUTCAPSA caps = {};
      waveOutGetDevCapsA(i, &caps, sizeof caps);
      neighbours.m_platform.m_outputs.emplace_back(caps.szPname);
    }
    neighbours.m_platform.m_fnVoiceEngines = [this] {
      auto pEngine = std::make_unique<CSystemCallEngine>();
      m_pLastEngine = pEngine.get();
      if (!m_pConferenceEngine) m_pConferenceEngine = pEngine.get();  // the kernel's conference makes the first
      return pEngine;
    };
    // The speaker is recorded from the start (the probe's right channel is
    // what the speaker plays).
    FeedTheMicrophone();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_probe.Start(VoiceTest::kProbeName));
  }

  void TearDown() override {
    if (HasFailure()) {
      CSingleLock lock(&m_lock, TRUE);
      for (const std::string& strLine : neighbours.m_platform.m_log) std::printf("client: %s\n", strLine.c_str());
    }
    CallsEndToEnd::TearDown();
    m_probe.Stop();
    m_feed.Stop();
  }

  // The microphone's tone in bursts, as speech comes (the engine's noise
  // suppressor learns the pauses, not the tone), for a little longer than
  // any wait: it starts again before each wait that listens for it, so a
  // test with several calls never waits on a feed that has run out.
  void FeedTheMicrophone() {
    const std::vector<int16_t> burst = VoiceTest::MakeTone(kFeedRate, kMicHz, kFeedAmplitude, kFeedRate * 3 / 2);
    std::vector<int16_t> feed;
    while (feed.size() < size_t(kDeadlineMs / 1000 + 10) * kFeedRate) {
      feed.insert(feed.end(), burst.begin(), burst.end());
      feed.insert(feed.end(), size_t(kFeedRate / 2), int16_t(0));
    }
    ASSERT_TRUE(m_feed.Play(VoiceTest::kMicFeedName, kFeedRate, feed));
  }

  // The ids of the gateway streams open now, oldest first.
  std::vector<int> Streams() {
    std::string strRest;
    std::vector<int> ids;
    if (!m_operator.Ok("stream list", &strRest)) return ids;
    std::istringstream words(strRest);
    for (int nId = 0; words >> nId;) ids.push_back(nId);
    return ids;
  }

  THeard Heard(int nStream, double fHz) {
    THeard heard;
    std::string strRest;
    if (m_operator.Ok("stream heard " + std::to_string(nStream) + " " + std::to_string(int(fHz)), &strRest))
      std::sscanf(strRest.c_str(), " frames=%d hz=%lf rms=%lf share=%lf sent=%llu wraps=%llu", &heard.nFrames,
                  &heard.fHz, &heard.fRms, &heard.fShare, &heard.nSent, &heard.nWraps);
    return heard;
  }

  int StatisticsRecords() {
    int nRecords = 0;
    for (const std::string& strLine : m_operator.Log()) nRecords += strLine.compare(0, 16, "statistics demo ") == 0;
    return nRecords;
  }

  // The gateway stream's share of energy at a frequency over its last second.
  double HeardShare(int nStream, double fHz) { return Heard(nStream, fHz).fShare; }

  // Waits for what only the operator and the bench can tell. Unlike
  // WaitFor it does not hold the kernel's lock while it asks: the engines'
  // audio threads take that lock for every frame, and a question to the
  // operator or the analysis of a recording would starve them.
  bool WaitOutsideTheLock(const std::function<bool()>& fnCondition) { return PumpUntil(fnCondition); }

  // The gateway heard the microphone's tone over its last second.
  bool GatewayHearsTheMicrophone(int nStream) {
    m_lastHeard = Heard(nStream, kMicHz);
    return std::fabs(m_lastHeard.fHz - kMicHz) <= 10.0 && m_lastHeard.fShare > 0.5 && m_lastHeard.fRms > 1000.0;
  }

  // The speaker played the tone in most of the last second's 20 ms blocks,
  // counted from the probe sample nFrom on.
  bool SpeakerPlays(double fHz, size_t nFrom) {
    const std::vector<int16_t> speaker = m_probe.Samples(1);
    const int nRate = m_probe.Rate();
    m_lastSpeaker = VoiceTest::TToneCount{};
    if (speaker.size() < nFrom + size_t(nRate)) return false;
    const int nTo = int(speaker.size());
    m_lastSpeaker = VoiceTest::CountToneBlocks(speaker, nTo - nRate, nTo, nRate, fHz, 300.0);
    return m_lastSpeaker.nTone * 2 >= m_lastSpeaker.nBlocks;
  }

  // Both ways, each measured at every look (four a second, the recording
  // is long): the gateway's tone out of the speaker, counted from nFrom on,
  // and the microphone's tone at the gateway. Each way must be met in some
  // look, not both in the same one: a busy machine carries them in bursts.
  // A failure reports each way's last measurement.
  void ExpectAudioBothWays(int nStream, double fGatewayHz, size_t nFrom, const char* pszWhen) {
    SCOPED_TRACE(pszWhen);
    FeedTheMicrophone();
    bool bSpeaker = false, bGateway = false;
    int nLooks = 0;
    DWORD dwLastLook = GetTickCount() - 250;
    EXPECT_TRUE(WaitOutsideTheLock([&] {
      if (GetTickCount() - dwLastLook < 250) return false;
      dwLastLook = GetTickCount();
      ++nLooks;
      bSpeaker = SpeakerPlays(fGatewayHz, nFrom) || bSpeaker;
      bGateway = GatewayHearsTheMicrophone(nStream) || bGateway;
      return bSpeaker && bGateway;
    })) << "after " << nLooks << " looks; speaker " << (bSpeaker ? "met" : "never met") << ", last: "
        << m_lastSpeaker.nTone << " of " << m_lastSpeaker.nBlocks << " blocks at " << fGatewayHz << " Hz ("
        << m_lastSpeaker.nAudible << " audible); gateway " << (bGateway ? "met" : "never met") << ", last: "
        << m_lastHeard.nFrames << " frames, " << m_lastHeard.fHz << " Hz, share " << m_lastHeard.fShare << ", rms "
        << m_lastHeard.fRms;
  }

  // The speaker's share of energy at a frequency over its last second.
  double SpeakerShare(double fHz) {
    const std::vector<int16_t> speaker = m_probe.Samples(1);
    const int nRate = m_probe.Rate();
    if (speaker.size() < size_t(nRate)) return 0;
    return VoiceTest::ToneShare(speaker.data() + speaker.size() - size_t(nRate), nRate, fHz, nRate);
  }

  // The engine of the call just connected cancels echo, as it does for
  // users: the bench has no echo path, and the canceller must take nothing
  // from the microphone.
  void ExpectEchoCanceller() {
    CSingleLock lock(&m_lock, TRUE);
    ASSERT_NE(nullptr, m_pLastEngine);
    EXPECT_TRUE(m_pLastEngine->Engine().IsEchoCancellationEnabled());
  }

  CCall* NewCall() {
    return new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false,
                     VoiceTest::kSpeakerName, VoiceTest::kMicName, false, 0, 0);
  }

  VoiceTest::CWavePlayer m_feed;
  VoiceTest::CWaveRecorder m_probe;
  THeard m_lastHeard;
  DWORD m_dwLastLook = 0;
  VoiceTest::TToneCount m_lastSpeaker;
  CSystemCallEngine* m_pLastEngine = nullptr;  // the engine of the newest call
  CSystemCallEngine* m_pConferenceEngine = nullptr;
};

// One call a case: in the gateway's own header form, and in RTP with the
// gateway's sequence numbers wrapping a few seconds into the call. Both
// carry the tones through clean and impaired links, and the client's
// statistics of the call reach the operator after its end.
TEST_F(PstnAudioEndToEnd, OutboundCallCarriesTonesBothWaysThroughAnImpairedLink) {
  LogOn();
  const struct {
    const char* pszForm;
    int nFirstSequence;  // the gateway's first played number
    double fGatewayHz;
  } aCases[] = {{"own", 1000, 1000.0}, {"rtp", 65536 - 150, 1400.0}};
  int nCall = 0;
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszForm);
    Command(std::string("stream form ") + c.pszForm);
    Command("stream sequence next " + std::to_string(c.nFirstSequence));
    Command("stream tone next " + std::to_string(int(c.fGatewayHz)));
    const std::string strNumber = "3120123456" + std::to_string(nCall++);
    int32_t nId = -1;
    CCall* pCall = NewCall();
    {
      CSingleLock lock(&m_lock, TRUE);
      ASSERT_TRUE(pCall->StartOutboundPstn(strNumber.c_str(), 0, false, "", nId, nullptr, -1, false));
    }
    ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));
    ExpectEchoCanceller();
    const std::vector<int> streams = Streams();
    ASSERT_EQ(1u, streams.size());
    const int nStream = streams.back();
    ExpectAudioBothWays(nStream, c.fGatewayHz, m_probe.Samples(1).size(), "clean link");

    // Loss, jitter and reordering both ways on the gateway's side.
    for (const char* pszDirection : {"in", "out"})
      Command("stream faults " + std::to_string(nStream) + " " + pszDirection +
              " loss=0.05 reorder=0.05 delay=10 jitter=30");
    Sleep(1000);
    ExpectAudioBothWays(nStream, c.fGatewayHz, m_probe.Samples(1).size(), "impaired link");
    if (c.nFirstSequence > 65536 - 1000) {
      ASSERT_TRUE(WaitOutsideTheLock([&] { return Heard(nStream, kMicHz).nWraps >= 1; }));
      ExpectAudioBothWays(nStream, c.fGatewayHz, m_probe.Samples(1).size(), "after the sequence wrap");
    }

    {
      CSingleLock lock(&m_lock, TRUE);
      m_pKernel->HangupCall(nId, "", 1, 500);
    }
    ASSERT_TRUE(m_operator.WaitForLog({"pstn end id " + std::to_string(nId) + " cause 1 response"}));
    ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
    EXPECT_EQ(1, pCall->GetEndCause());
    // The call's statistics follow its end: one more record at the operator.
    EXPECT_TRUE(WaitOutsideTheLock([&] { return StatisticsRecords() == nCall; }));
    EXPECT_TRUE(m_operator.WaitForLog({"statistics demo type", "codec 1 cause 1"}));
    ASSERT_TRUE(WaitOutsideTheLock([&] { return Streams().empty(); }));
  }
}

// A call from a number: the server's call id is not the channel the client
// takes, yet its messages find the call; the call rings on the gateway's
// first frame, is answered, and carries both tones (G.726 here) until the
// server ends it.
TEST_F(PstnAudioEndToEnd, InboundCallRingsIsAnsweredAndCarriesTonesBothWays) {
  constexpr double kGatewayHz = 900.0;
  Command("stream tone next " + std::to_string(int(kGatewayHz)));
  LogOn();
  Command("pstn-offer demo 9 31209876543");
  ASSERT_TRUE(WaitFor([&] { return !m_offers.empty(); }));
  int32_t nId = -1;
  CCall* pCall = NewCall();
  {
    CSingleLock lock(&m_lock, TRUE);
    ASSERT_TRUE(pCall->StartInboundPstn(*m_offers.front(), nId, 0));
    EXPECT_EQ(nId, m_pKernel->GetTransport().FindChannelByPeerCallId(9));
  }
  EXPECT_NE(9, nId);
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 302 id 9 result 1"}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallLocalRinging; }));
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 303 id 9"}));
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pKernel->AnswerCall(nId);
  }
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallConnected; }));
  ExpectEchoCanceller();
  ASSERT_TRUE(m_operator.WaitForLog({"pstn inbound 304 id 9"}));
  const std::vector<int> streams = Streams();
  ASSERT_EQ(1u, streams.size());
  ExpectAudioBothWays(streams.back(), kGatewayHz, m_probe.Samples(1).size(), "answered");
  Command("pstn-end 16");
  ASSERT_TRUE(m_operator.WaitForLog({"pstn end-ok id 9"}));
  ASSERT_TRUE(WaitFor([&] { return pCall->GetState() == eCallNull; }));
  EXPECT_EQ(16, pCall->GetEndCause());
}

// Three calls to numbers in the conference on the real conferencer, each
// gateway leg playing a tone of its own: every leg hears the microphone
// and the two other legs but never itself, and the speaker plays the three
// legs. The tones keep their low-order intermodulation products 50 Hz or
// more away from one another.
TEST_F(PstnAudioEndToEnd, ConferenceOfThreeGatewayLegsHearsEveryoneButItself) {
  const double afLegHz[3] = {1000.0, 1300.0, 1750.0};
  Command("stream tone next 1000 1300 1750");
  LogOn();
  CCallConference* pConference = m_pFactory->Host()->GetConference();
  ASSERT_NE(nullptr, pConference);
  // One after another, so that the gateway streams open in the tones' order.
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    const std::string strNumber = "3120100000" + std::to_string(i + 1);
    CCall* pCall = NewCall();
    int32_t nId = -1;
    {
      CSingleLock lock(&m_lock, TRUE);
      ASSERT_TRUE(pCall->StartOutboundPstn(strNumber.c_str(), 0, false, "", nId, pConference, -1, false));
    }
    ids.push_back(nId);
    ASSERT_TRUE(WaitFor([&] { return pConference->GetCallCount() == i + 1; })) << strNumber;
  }
  const std::vector<int> streams = Streams();
  ASSERT_EQ(3u, streams.size());
  {
    CSingleLock lock(&m_lock, TRUE);
    ASSERT_NE(nullptr, m_pConferenceEngine);
    EXPECT_TRUE(m_pConferenceEngine->Engine().IsEchoCancellationEnabled());
  }

  // Shares of each second's energy, looked at twice a second: each tone
  // that belongs in a mix must hold a tenth of it in some second (a starved
  // machine plays a leg in bursts), and a leg's own tone must stay under a
  // fiftieth in every second.
  struct TExpected {
    std::string strWho;
    int nStream;  // the gateway stream that hears it; -1 the speaker
    double fHz;
    bool bThere;
    double fShare = 0;  // the largest share seen
    bool bMet = false;
  };
  std::vector<TExpected> expected;
  for (int nLeg = 0; nLeg < 3; ++nLeg) {
    const std::string strWho = "leg " + std::to_string(nLeg + 1);
    const int nStream = streams[size_t(nLeg)];
    expected.push_back({strWho, nStream, kMicHz, true});
    for (int nOther = 0; nOther < 3; ++nOther)
      expected.push_back({strWho, nStream, afLegHz[nOther], nOther != nLeg});
  }
  for (double fHz : afLegHz) expected.push_back({"speaker", -1, fHz, true});
  auto share = [&](const TExpected& e) { return e.nStream < 0 ? SpeakerShare(e.fHz) : HeardShare(e.nStream, e.fHz); };
  bool bSelfHeard = false;
  FeedTheMicrophone();
  const bool bMixed = WaitOutsideTheLock([&] {
    if (GetTickCount() - m_dwLastLook < 500) return false;
    m_dwLastLook = GetTickCount();
    bool bAllMet = true;
    for (TExpected& e : expected) {
      const double fShare = share(e);
      e.fShare = std::max(e.fShare, fShare);
      if (e.bThere) {
        e.bMet = e.bMet || fShare >= 0.1;
        bAllMet = bAllMet && e.bMet;
      } else {
        bSelfHeard = bSelfHeard || fShare >= 0.02;
      }
    }
    return bAllMet || bSelfHeard;
  });
  std::string strMissing;
  for (const TExpected& e : expected) {
    if (e.bThere ? e.bMet : e.fShare < 0.02) continue;
    char szCheck[120];
    std::snprintf(szCheck, sizeof szCheck, "%s: %.0f Hz at share %.3f at %s; ", e.strWho.c_str(), e.fHz, e.fShare,
                  e.bThere ? "best" : "worst");
    strMissing += szCheck;
  }
  if (!bMixed || bSelfHeard) {
    // What the engine received and played of each leg, to tell a starved
    // mix from a broken one.
    CSingleLock lock(&m_lock, TRUE);
    char szLine[240];
    TVoiceStatistics main = {};
    m_pConferenceEngine->Engine().GetStatistics(main);
    std::snprintf(szLine, sizeof szLine, "main: received %u lost %u late %u gaps %u speaker %u ms; ",
                  main.nPacketsReceived, main.nPacketsLost, main.nLatePackets, main.nSilenceGaps,
                  main.nSpeakerBufferMs);
    strMissing += szLine;
    for (int nSlot = 2; nSlot <= 3; ++nSlot) {
      TConferenceStreamStatistics leg = {};
      m_pConferenceEngine->Engine().GetConferenceStreamStatistics(nSlot, leg);
      std::snprintf(szLine, sizeof szLine,
                    "stream %d: received %u lost %u late %u gaps %u decisions %u speaker %u ms; ", nSlot,
                    leg.nPacketsReceived, leg.nPacketsLost, leg.nLatePackets, leg.nSilenceGaps,
                    leg.nPlayoutDecisions, leg.nSpeakerBufferMs);
      strMissing += szLine;
    }
  }
  EXPECT_TRUE(bMixed && !bSelfHeard) << strMissing;

  // A leg that ends leaves the mix; the last one stops the conference.
  for (size_t i = 0; i < ids.size(); ++i) {
    {
      CSingleLock lock(&m_lock, TRUE);
      m_pKernel->HangupCall(ids[i], "", 1, 500);
    }
    ASSERT_TRUE(WaitFor([&] { return pConference->GetCallCount() == int32_t(ids.size() - i - 1); }));
  }
  EXPECT_EQ(CCallConference::eConferenceNull, pConference->GetState());
}

}  // namespace
}  // namespace Zel::Calls::Testing
