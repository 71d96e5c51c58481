// The NAT detector's runs against the operator's Z-Stun responder and its
// NAT model, on a fake clock: every NAT type the model can show, the
// retries and time-outs of the runs, the result message, the channel
// probes and the heartbeat-interval determination.
#include <gtest/gtest.h>

#include <string>

#include "p2p/tests/nat_test_host.h"

namespace {

using p2ptest::CNatTestHost;

constexpr int32_t kNat = TNatDetectorEvent::eNat;
constexpr int32_t kChannel = TNatDetectorEvent::eChannelProbe;
constexpr int32_t kHeartbeat = TNatDetectorEvent::eHeartbeat;

std::vector<std::string> Texts(const std::vector<TNatDetectorEvent>& events) {
  std::vector<std::string> texts;
  for (const TNatDetectorEvent& event : events) texts.push_back(event.strText.Std());
  return texts;
}

// A run to its end: the last "NAT detected" event or the failure.
void Detect(CNatTestHost& host, const char* pszUser = "alice") {
  host.detector.StartDetection(pszUser);
  host.RunUntil([&] { return host.detector.State() == 0; }, 120000);
  host.Advance(100);
}

struct TScenario {
  const char* pszName;
  const char* pszNat;
  uint32_t nType;
  int16_t nPrediction;
  const char* pszAddress;
};

// Each NAT the model can play is told apart by the detector; the server's
// type-3 report carries what the owner was told.
TEST(NatDetector, EveryModelledNatTypeIsDetectedAndReported) {
  const TScenario aScenarios[] = {
      {"no NAT, the host's address", "off", eNatPublic, 0, "127.0.0.1"},
      {"no NAT, another address", "off", eNatFixedMapping, 0, "127.0.0.1"},
      {"one mapping", "main=eim", eNatFixedMapping, 0, "198.51.100.7"},
      {"one mapping, filtered", "main=eim,filtered", eNatFilteredFixedMapping, 0, "198.51.100.7"},
      {"probe socket confirmed", "main=pdm other=eim", eNatConfirmedProbeMapping, 0, "198.51.100.7"},
      {"probe socket unconfirmed", "main=pdm other=eim,filtered", eNatUnconfirmedProbeMapping, 0, "198.51.100.7"},
      {"SIP-aware", "main=pdm other=pdm,step:2 alg", eNatSipVisible, 0, "198.51.100.7"},
      {"rising by 2", "main=pdm other=pdm,step:2", eNatPredictable, 2, "198.51.100.7"},
      {"falling by 3", "main=pdm other=pdm,step:-3", eNatPredictable, -3, "198.51.100.7"},
      {"steps of 11", "main=pdm other=pdm,step:11", eNatUnpredictable, 0, "198.51.100.7"},
      {"two addresses", "main=eim second=203.0.113.9", eNatSeveralAddresses, 0, "198.51.100.7"},
      {"first mapping keeps the port", "main=pdm,preserve", eNatPortPreservingFirst, 0, "198.51.100.7"},
  };
  for (const TScenario& scenario : aScenarios) {
    SCOPED_TRACE(scenario.pszName);
    CNatTestHost host;
    if (scenario.nType == eNatPublic) host.adapters.push_back("127.0.0.1");
    host.SetNat(scenario.pszNat);
    Detect(host);
    const TNatResult& result = host.detector.ReportedResult();
    EXPECT_EQ(scenario.nType, result.nNatType);
    EXPECT_EQ(scenario.nPrediction, result.nPortPrediction);
    EXPECT_STREQ(scenario.pszAddress, result.strPublicAddress);
    const std::string strReport = "zstun report type=" + std::to_string(scenario.nType) +
                                  " prediction=" + std::to_string(scenario.nPrediction) +
                                  " public=" + scenario.pszAddress;
    EXPECT_EQ(1u, host.CountLog(strReport)) << strReport;
    EXPECT_EQ(1u, host.CountLog("desc=Phonaro(4.2 build 500)|Usr:alice"));
    const auto detected = host.Events(kNat, eP2POk);
    const auto switched = host.Events(kNat, eP2POkSwitchSocket);
    ASSERT_EQ(1u, detected.size() + switched.size());
    // Types 4 and 6 ask the owner to make the probe socket its main socket.
    const bool bSwitch = scenario.nType == eNatConfirmedProbeMapping || scenario.nType == eNatUnconfirmedProbeMapping;
    EXPECT_EQ(bSwitch ? 1u : 0u, switched.size());
    const TNatDetectorEvent& event = bSwitch ? switched[0] : detected[0];
    EXPECT_EQ(scenario.nType, event.nNatType);
    EXPECT_EQ(result.nPublicPort, event.nPort);
    EXPECT_NE(std::string::npos,
              event.strText.Std().find("Type [Unknown] Prophecy [" + std::to_string(scenario.nPrediction) + "]"));
    const bool bDone = scenario.nType != eNatUnpredictable && scenario.nType != eNatSeveralAddresses;
    EXPECT_EQ(bDone ? 1u : 0u, host.Events(kNat, eP2PInfoDone).size());
  }
}

TEST(NatDetector, APortPreservingNatGetsAFreshMainSocket) {
  CNatTestHost host;
  host.SetNat("main=pdm,preserve");
  Detect(host);
  EXPECT_NE(CNatTestHost::kMainPort, host.SocketPort(INatDetectorHost::eSocketMain));
  EXPECT_EQ(host.SocketPort(INatDetectorHost::eSocketMain), host.detector.ReportedResult().nPublicPort);
}

// No reply at all: three basic cycles, the reply wait apart, then the
// failure, reported to the server with its cause, and a retry 5 s later
// that looks the server up again. Later failures are not reported again.
TEST(NatDetector, ASilentServerFailsAfterThreeCyclesAndIsRetriedWithABackOff) {
  CNatTestHost host;
  host.fnPass = [](uint16_t, bool bOutbound) { return bOutbound; };
  host.detector.StartDetection("bob");
  host.Advance(5);
  EXPECT_EQ((std::vector<std::string>{"Retrieving Z-Stun address.", "Detecting NAT type..."}), Texts(host.events));
  host.Advance(5990);
  EXPECT_EQ(3, host.sentTo[CNatTestHost::kBasePort]) << "three cycles";
  EXPECT_EQ(3, host.sentTo[CNatTestHost::kBasePort + 2]);
  EXPECT_TRUE(host.Events(kNat, eP2PError).empty());
  host.Advance(100);
  ASSERT_EQ(1u, host.Events(kNat, eP2PError).size());
  EXPECT_STREQ("NAT detection failed, because of no respond. Try another Z-Stun server.",
               host.Events(kNat, eP2PError)[0].strText);
  EXPECT_FALSE(host.detector.IsResultValid());
  EXPECT_EQ(1u, host.CountLog("zstun report type=0 prediction=0 public=:0 local=192.168.1.10:50000 "
                              "desc=Phonaro(4.2 build 500)|Usr:bob|Err:P2PDet(1159) ERR(Basic: No message received)"));

  host.Advance(4850);
  EXPECT_EQ(2u, host.Events(kNat, eP2PInfo).size()) << "not yet retried";
  host.Advance(100);
  EXPECT_EQ(4u, host.Events(kNat, eP2PInfo).size()) << "a new lookup and a new run";
  host.Advance(6200 + 10000);
  EXPECT_EQ(2u, host.Events(kNat, eP2PError).size());
  EXPECT_EQ(6u, host.Events(kNat, eP2PInfo).size()) << "the second retry came 10 s after the second failure";
  EXPECT_EQ(1u, host.CountLog("zstun report")) << "a failure is reported once";
}

// Replies 0 and 2 agree and reply 1 is filtered: type 3 is reported at
// once as an interim result, and the run ends after the third cycle.
TEST(NatDetector, AFilteredMappingIsReportedAtOnceAndSettledAfterThreeCycles) {
  CNatTestHost host;
  host.SetNat("main=eim,filtered");
  host.detector.StartDetection("carol");
  host.Advance(100);
  ASSERT_EQ(1u, host.Events(kNat, eP2POk).size());
  EXPECT_EQ(eNatFilteredFixedMapping, host.Events(kNat, eP2POk)[0].nNatType);
  EXPECT_EQ(0u, host.CountLog("zstun report"));
  host.Advance(3900);
  EXPECT_EQ(0u, host.CountLog("zstun report"));
  host.Advance(2100);
  EXPECT_EQ(1u, host.CountLog("zstun report type=3"));
  EXPECT_EQ(1u, host.Events(kNat, eP2POk).size()) << "the same result is not told twice";
  EXPECT_EQ(1u, host.Events(kNat, eP2PInfoDone).size());
}

// Unpredictable ports: every buckshot cycle after the first uses a fresh
// probe socket; the run is repeated after the refresh interval and an
// unchanged result tells nobody anything new.
TEST(NatDetector, UnpredictablePortsRenewTheProbeSocketAndAreRedetectedQuietly) {
  CNatTestHost host;
  host.SetNat("main=pdm other=pdm,step:11");
  Detect(host);
  EXPECT_EQ(eNatUnpredictable, host.detector.ReportedResult().nNatType);
  EXPECT_EQ(3, host.nProbeSocketOpens) << "the SIP probe's, then one for each later buckshot cycle";
  EXPECT_EQ(1u, host.CountLog("zstun report type=9"));
  const size_t nEvents = host.events.size();
  host.Advance(1800000 + 20000);
  EXPECT_EQ(0, host.detector.State());
  EXPECT_EQ(1u, host.CountLog("zstun report type=9")) << "no second report of the same result";
  EXPECT_EQ(1u, host.Events(kNat, eP2POk).size());
  EXPECT_LT(nEvents, host.events.size()) << "the second run went through its states";
}

// Too few buckshot replies: the error names the count, and the test runs
// its three cycles before the run ends without a result.
TEST(NatDetector, TooFewBuckshotRepliesEndTheRunWithTheCount) {
  CNatTestHost host;
  host.SetNat("main=pdm other=eim");
  // The SIP echo and only replies from P to P + 3 come back.
  host.fnPass = [](uint16_t nPort, bool bOutbound) {
    return bOutbound || nPort == 5060 || nPort < CNatTestHost::kBasePort + 4;
  };
  Detect(host);
  EXPECT_EQ(eNatNoResult, host.detector.ReportedResult().nNatType);
  EXPECT_EQ(1u,
            host.CountLog("|Err:P2PDet(1960) ERR(Buckshot: Received only 4 messages which is less than required 5)"));
  EXPECT_EQ(3, host.sentTo[CNatTestHost::kBasePort + 5]) << "three buckshot cycles";
}

TEST(NatDetector, AnEmptyBasicTestNamesTheMissingReplies) {
  CNatTestHost host;
  host.fnPass = [](uint16_t nPort, bool bOutbound) { return bOutbound || nPort != CNatTestHost::kBasePort + 2; };
  host.SetNat("main=eim,filtered");
  Detect(host);
  EXPECT_EQ(1u, host.CountLog("|Err:P2PDet(1159) ERR(Basic: Message received on port [1] only)"));
}

}  // namespace

namespace {

// A detection that resolved the server (no NAT in the way unless asked).
void Resolve(CNatTestHost& host, const char* pszNat = "main=eim") {
  host.SetNat(pszNat);
  Detect(host);
  ASSERT_TRUE(host.detector.IsServerResolved());
  host.events.clear();
}

// The Z-Stun channel probe: the record carries the reported NAT type, the
// public port seen from the channel's socket, and a port search shaped by
// the prediction (-3: 60 ports downwards).
TEST(NatChannelProbes, AZStunProbeDescribesTheChannelsPublicPort) {
  CNatTestHost host;
  Resolve(host, "main=pdm other=pdm,step:-3");
  ASSERT_EQ(eNatPredictable, host.detector.ReportedResult().nNatType);
  host.channels[5].abOptions[1] = 1;  // the channel answers in the codec form
  host.detector.StartChannelZStunProbe(5, 5000);
  host.Advance(100);
  const auto results = host.Events(kChannel);
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ(eP2POk, results[0].nKind);
  EXPECT_EQ(5, results[0].nParameter);
  const auto& info = results[0].addressInfo;
  EXPECT_EQ(eNatPredictable, info.nNatType);
  EXPECT_EQ(0u, info.dwPrivateAddress);
  EXPECT_EQ(host.ChannelSocketPort(5), info.nPrivatePort);
  EXPECT_EQ(inet_addr("198.51.100.7"), info.dwPublicAddress);
  EXPECT_GT(info.nPublicPort, 20000u);
  EXPECT_EQ(3u, info.nProbeMethod);
  EXPECT_EQ(60u, info.nPortSearchSpan);
  EXPECT_EQ(-1, info.nDirection);
  EXPECT_EQ(0x45u, info.nChannelByte);
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0}),
            (std::vector<int>{info.bShortForm, info.bCodecForm, info.bRtp, info.bGatewayRtp}));
  EXPECT_FALSE(host.IsTimerSet(CNatDetector::eTimerChannelZStun, 5));
}

TEST(NatChannelProbes, AZStunProbeThatCannotBeSentOrIsNotAnsweredReportsSo) {
  CNatTestHost host;
  Resolve(host);
  host.bSendFails = true;
  host.detector.StartChannelZStunProbe(2, 5000);
  ASSERT_EQ(1u, host.Events(kChannel).size());
  EXPECT_EQ(eP2PError, host.Events(kChannel)[0].nKind);
  EXPECT_FALSE(host.IsTimerSet(CNatDetector::eTimerChannelZStun, 2)) << "no time-out after a failed send";

  host.events.clear();
  host.bSendFails = false;
  host.fnPass = [](uint16_t, bool bOutbound) { return bOutbound; };
  host.detector.StartChannelZStunProbe(2, 5000);
  host.Advance(4990);
  EXPECT_TRUE(host.Events(kChannel).empty());
  host.Advance(20);
  ASSERT_EQ(1u, host.Events(kChannel).size());
  EXPECT_EQ(eP2PTimeout, host.Events(kChannel)[0].nKind);
  EXPECT_EQ(0u, host.Events(kChannel)[0].addressInfo.nChannelByte) << "a zero record";
}

// The SIP channel probe through a SIP-aware NAT: the public port is the
// one the echo's SDP names; the framing offers all three peer forms.
TEST(NatChannelProbes, ASipProbeTakesThePortOfTheEchoedSdp) {
  CNatTestHost host;
  Resolve(host, "main=pdm other=pdm,step:2 alg");
  ASSERT_EQ(eNatSipVisible, host.detector.ReportedResult().nNatType);
  host.detector.StartChannelSipProbe(7);
  host.Advance(100);
  const auto results = host.Events(kChannel);
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ(eP2POk, results[0].nKind);
  const auto& info = results[0].addressInfo;
  EXPECT_EQ(1u, info.nProbeMethod);
  EXPECT_EQ(1u, info.nPortSearchSpan);
  EXPECT_EQ(0, info.nDirection);
  EXPECT_EQ(0x47u, info.nChannelByte);
  EXPECT_NE(host.ChannelSocketPort(7), info.nPublicPort) << "the NAT's mapping, not the local port";
  EXPECT_GT(info.nPublicPort, 20000u);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}),
            (std::vector<int>{info.bShortForm, info.bCodecForm, info.bRtp, info.bGatewayRtp}));

  // Unanswered: after the reply wait, the same kind with a zero record.
  host.events.clear();
  host.fnPass = [](uint16_t, bool bOutbound) { return bOutbound; };
  host.detector.StartChannelSipProbe(7);
  host.Advance(2100);
  ASSERT_EQ(1u, host.Events(kChannel).size());
  EXPECT_EQ(eP2POk, host.Events(kChannel)[0].nKind);
  EXPECT_EQ(0u, host.Events(kChannel)[0].addressInfo.nPublicPort);
}

TEST(NatChannelProbes, AnEchoNamingNoChannelIsDropped) {
  CNatTestHost host;
  Resolve(host);
  host.channels[0].nRequestId = 99;
  const std::string strBeyond = "SIP/2.0 200 OK\r\nCall-ID: 99\r\nCSeq: 64 INVITE\r\n\r\nm=audio 4000 RTP\r\n";
  host.detector.OnSipDatagram(reinterpret_cast<const uint8_t*>(strBeyond.data()), uint32_t(strBeyond.size()));
  const std::string strOther = "SIP/2.0 200 OK\r\nCall-ID: 98\r\nCSeq: 0 INVITE\r\n\r\nm=audio 4000 RTP\r\n";
  host.detector.OnSipDatagram(reinterpret_cast<const uint8_t*>(strOther.data()), uint32_t(strOther.size()));
  EXPECT_TRUE(host.Events(kChannel).empty());
  const std::string strMatch = "SIP/2.0 200 OK\r\nCall-ID: 99\r\nCSeq: 0 INVITE\r\n\r\nm=audio 4000 RTP\r\n";
  host.detector.OnSipDatagram(reinterpret_cast<const uint8_t*>(strMatch.data()), uint32_t(strMatch.size()));
  ASSERT_EQ(1u, host.Events(kChannel).size());
  EXPECT_EQ(4000u, host.Events(kChannel)[0].addressInfo.nPublicPort);
}

std::vector<std::pair<int32_t, int32_t>> HeartbeatEvents(const CNatTestHost& host) {
  std::vector<std::pair<int32_t, int32_t>> events;
  for (const TNatDetectorEvent& event : host.Events(kHeartbeat)) events.emplace_back(event.nKind, event.nParameter);
  return events;
}

// Runs the determination to its end on the model's mapping lifetime.
std::vector<std::pair<int32_t, int32_t>> Determine(uint64_t nExpiryMs, uint32_t nIntervalMs) {
  CNatTestHost host;
  Resolve(host, ("main=eim other=eim expiry=" + std::to_string(nExpiryMs)).c_str());
  host.detector.StartHeartbeatDetermination(nIntervalMs);
  EXPECT_TRUE(host.detector.IsHeartbeatDeterminationRunning());
  host.RunUntil([&] { return !host.detector.IsHeartbeatDeterminationRunning(); }, 60 * 60 * 1000);
  return HeartbeatEvents(host);
}

TEST(HeartbeatDetermination, ConvergesOnTheLongestSurvivingIntervalLessTheMargin) {
  const int32_t kTime = eP2PHeartbeatTime, kResult = eP2PHeartbeatResult;
  // 15, 20, 30 survive; 50 fails; 40 and 45 survive.
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{
                {kTime, 10000}, {kTime, 15000}, {kTime, 25000}, {kTime, 35000}, {kResult, 40000}}),
            Determine(47500, 5000));
  // 50, 40 and 35 fail after 30: the step halves to nothing.
  EXPECT_EQ(
      (std::vector<std::pair<int32_t, int32_t>>{{kTime, 10000}, {kTime, 15000}, {kTime, 25000}, {kResult, 25000}}),
      Determine(32500, 5000));
  // A mapping that lives for ever: the trials climb to the cap.
  const auto forever = Determine(0, 5000);
  ASSERT_FALSE(forever.empty());
  EXPECT_EQ(std::make_pair(kResult, 300000), forever.back());
  // The first trial is the current interval (at least 5000) plus 10,000.
  EXPECT_EQ(std::make_pair(kTime, 25000), Determine(0, 20000).front());
  EXPECT_EQ(std::make_pair(kTime, 10000), Determine(0, 3000).front());
}

TEST(HeartbeatDetermination, AStartThatFailsOutrightRestartsAFewTimesThenGivesUp) {
  CNatTestHost host;
  Resolve(host, "main=eim other=eim expiry=10000");
  host.detector.StartHeartbeatDetermination(5000);
  host.RunUntil([&] { return !host.detector.IsHeartbeatDeterminationRunning(); }, 60 * 60 * 1000);
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{eP2PError, 0}}), HeartbeatEvents(host));
  EXPECT_EQ(2u * 4u, host.CountLog("zstun heartbeat registration")) << "the first trial and three restarts";
  EXPECT_EQ(3u * 4u, host.CountLog("mapping gone")) << "each trial's check, sent three times";
}

TEST(HeartbeatDetermination, RegistrationsWithoutAnswerEndIt) {
  CNatTestHost host;
  Resolve(host);
  host.fnPass = [](uint16_t, bool bOutbound) { return bOutbound; };
  host.detector.StartHeartbeatDetermination(5000);
  host.Advance(5900);
  EXPECT_TRUE(host.detector.IsHeartbeatDeterminationRunning());
  host.Advance(200);
  EXPECT_FALSE(host.detector.IsHeartbeatDeterminationRunning());
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{eP2PError, 0}}), HeartbeatEvents(host));
  EXPECT_EQ(6u, host.CountLog("zstun heartbeat registration"));
}

TEST(HeartbeatDetermination, WaitsForTheServersAddress) {
  CNatTestHost host;
  host.detector.StartHeartbeatDetermination(5000);
  host.Advance(1000);
  EXPECT_EQ(0u, host.CountLog("zstun heartbeat registration"));
  host.SetNat("main=eim other=eim expiry=22000");
  host.detector.StartDetection("dave");
  host.Advance(100);
  EXPECT_EQ(2u, host.CountLog("zstun heartbeat registration"));
}

}  // namespace
