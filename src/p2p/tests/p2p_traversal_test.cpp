// NAT detection and the heartbeat-interval determination of the client
// against the loopback operator's Z-Stun server, whose NAT model plays the
// NAT in front of the client: each NAT type the model can show is found
// and reported, and the heartbeat determination converges on the mapping
// lifetime the model keeps (a short variant with a 500 ms unit; the real
// one runs for minutes and is labelled slow).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "p2p/tests/kernel_harness.h"
#include "p2p/tests/operator_fixture.h"

namespace {

using p2ptest::CKernelHarness;
using p2ptest::WaitUntil;

class TraversalTest : public p2ptest::OperatorTest {
 protected:
  void Connect(CKernelHarness& client) {
    ASSERT_TRUE(client.Init(CP2PConnection::eMethodUdp));
    client.zstunPort = m_operator.ZStunPort();
    ASSERT_TRUE(client.Connect(Server()));
  }

  // Waits until the heartbeat determination reported its result or gave up.
  static bool WaitForHeartbeatEnd(CKernelHarness& client, uint32_t nDeadlineMs) {
    return WaitUntil(
        [&] {
          // The result is raised just before the determination stops, so
          // the end is the event and the stop, read under the lock.
          bool bEnded = false;
          for (const auto& event : client.HeartbeatEvents())
            if (event.first == eP2PHeartbeatResult || event.first == eP2PError) bEnded = true;
          if (!bEnded) return false;
          CP2PLockScope lock(&client.lock);
          return !client.itf.IsHeartbeatDeterminationRunning();
        },
        nDeadlineMs);
  }
};

struct TScenario {
  const char* pszName;
  const char* pszNat;
  uint32_t nType;
  int nPrediction;
};

// Each NAT the model plays is told apart by the client; the report that
// reaches the server carries the type and the prediction.
TEST_F(TraversalTest, EveryModelledNatTypeIsDetectedAndReported) {
  const TScenario aScenarios[] = {
      {"one mapping", "main=eim", 2, 0},
      {"one mapping, filtered", "main=eim,filtered", 3, 0},
      {"probe socket confirmed", "main=pdm other=eim", 4, 0},
      {"probe socket unconfirmed", "main=pdm other=eim,filtered", 6, 0},
      {"SIP-aware", "main=pdm other=pdm,step:2 alg", 7, 0},
      {"rising by 2", "main=pdm other=pdm,step:2", 8, 2},
      {"falling by 3", "main=pdm other=pdm,step:-3", 8, -3},
      {"steps of 11", "main=pdm other=pdm,step:11", 9, 0},
      {"two addresses", "main=eim second=203.0.113.9", 10, 0},
      {"first mapping keeps the port", "main=pdm,preserve", 11, 0},
  };
  // The SIP probe advertises an adapter's address; where the host has none
  // but loopback it cannot go, and the SIP-aware NAT looks like the one
  // rising by 2 (the host tests cover type 7 on every machine).
  uint32_t nAdapter = 0;
  const bool bAdapter = CP2PInterface::GetIpAddress(nAdapter);
  if (!bAdapter) std::printf("no adapter address here: the SIP-aware NAT is expected as type 8\n");
  for (TScenario scenario : aScenarios) {
    SCOPED_TRACE(scenario.pszName);
    if (scenario.nType == 7 && !bAdapter) {
      scenario.nType = 8;
      scenario.nPrediction = 2;
    }
    ASSERT_TRUE(m_operator.Ok(std::string("nat ") + scenario.pszNat));
    const std::string strReport = "zstun report type=" + std::to_string(scenario.nType) +
                                  " prediction=" + std::to_string(scenario.nPrediction) + " public=198.51.100.7:";
    const size_t nReports = CountLog("zstun report");
    const size_t nMatching = CountLog(strReport);
    CKernelHarness client;
    Connect(client);
    ASSERT_TRUE(WaitUntil([&] { return CountLog("zstun report") > nReports; })) << LogTail();
    EXPECT_EQ(nMatching + 1, CountLog(strReport)) << LogTail();
    {
      CP2PLockScope lock(&client.lock);
      EXPECT_TRUE(client.itf.IsNatResultValid());
      EXPECT_EQ(scenario.nType, client.itf.GetNatType());
      EXPECT_STREQ("198.51.100.7", client.itf.GetPublicAddressText());
    }
    // Types 4 and 6 ask the kernel to make the probe socket the main socket.
    bool bSwitch = false;
    for (const CKernelHarness::TNatEvent& event : client.NatEvents())
      bSwitch = bSwitch || event.nKind == eP2POkSwitchSocket;
    EXPECT_EQ(scenario.nType == 4 || scenario.nType == 6, bSwitch);
    ASSERT_TRUE(m_operator.Ok("nat off"));
  }
}

// The client's own NAT result follows into the offers of its channels.
TEST_F(TraversalTest, ChannelOffersCarryTheNatResultAndItsProbes) {
  ASSERT_TRUE(m_operator.Ok("nat main=pdm other=pdm,step:-3"));
  CKernelHarness client;
  Connect(client);
  ASSERT_TRUE(WaitUntil([&] { return CountLog("zstun report type=8") == 1; })) << LogTail();
  std::vector<std::pair<int32_t, TP2PAddressInfo>> results;
  client.fnChannelEvent = [&](int32_t nKind, int, const TP2PAddressInfo* pInfo) {
    results.emplace_back(nKind, *pInfo);
  };
  int nChannel = -1;
  TP2PAddressInfo offer;
  {
    CP2PLockScope lock(&client.lock);
    EXPECT_EQ(eP2PWaitForResult, client.itf.StartOutboundP2PSession(&client, nChannel, offer, 5000, -1));
  }
  ASSERT_TRUE(WaitUntil([&] {
    CP2PLockScope lock(&client.lock);
    return !results.empty();
  }));
  CP2PLockScope lock(&client.lock);
  EXPECT_EQ(eP2POk, results[0].first);
  const TP2PAddressInfo& record = results[0].second;
  EXPECT_EQ(8u, record.nNatType);
  EXPECT_EQ(3u, record.nProbeMethod);
  EXPECT_EQ(60u, record.nPortSearchSpan);
  EXPECT_EQ(-1, record.nDirection);
  EXPECT_EQ(uint32_t(nChannel) | 0x40u, record.nChannelByte);
  EXPECT_EQ(client.itf.Channel(nChannel).nSocketPort, record.nPrivatePort) << "the channel's own socket";
  client.itf.FreeChannel(nChannel, false);
}

// The mapping lifetime, scaled down tenfold: a 500 ms unit against a model
// that forgets idle mappings after 4.75 s. On an idle machine the result is
// 4000 ms; a loaded one can only make trials fail early.
TEST_F(TraversalTest, HeartbeatDeterminationConvergesOnTheMappingLifetime) {
  ASSERT_TRUE(m_operator.Ok("nat main=eim other=eim expiry=4750"));
  CKernelHarness client;
  Connect(client);
  ASSERT_TRUE(WaitUntil([&] { return CountLog("zstun report type=2") == 1; })) << LogTail();
  CNatDetector::THeartbeatTimings timings;
  timings.nUnitMs = 500;
  {
    CP2PLockScope lock(&client.lock);
    client.itf.Connection().SetHeartbeatTimings(timings);
    client.itf.StartHeartbeatDetermination(500);
  }
  ASSERT_TRUE(WaitForHeartbeatEnd(client, 180000))
      << LogTail();
  const auto events = client.HeartbeatEvents();
  ASSERT_EQ(eP2PHeartbeatResult, events.back().first) << LogTail();
  const int32_t nResult = events.back().second;
  EXPECT_EQ(0, nResult % 500);
  EXPECT_GE(nResult, 2000);
  EXPECT_LE(nResult, 4000) << "beyond the mapping lifetime less the margin";
  for (size_t i = 1; i + 1 < events.size(); ++i)
    EXPECT_LT(events[i - 1].second, events[i].second) << "interim results rise";
  EXPECT_FALSE(client.itf.IsHeartbeatDeterminationRunning());
  EXPECT_TRUE(client.itf.IsHeartbeatDeterminationFinished());
  EXPECT_GE(CountLog("mapping gone"), 1u) << "a trial outlived the mapping";
}

// The same at full scale: trials of 15 s and more against 47.5 s. Minutes
// long; registered as its own test with the label "slow".
TEST_F(TraversalTest, DISABLED_HeartbeatDeterminationInRealTime) {
  ASSERT_TRUE(m_operator.Ok("nat main=eim other=eim expiry=47500"));
  CKernelHarness client;
  Connect(client);
  ASSERT_TRUE(WaitUntil([&] { return CountLog("zstun report type=2") == 1; })) << LogTail();
  {
    CP2PLockScope lock(&client.lock);
    client.itf.StartHeartbeatDetermination(5000);
  }
  ASSERT_TRUE(WaitForHeartbeatEnd(client, 900000));
  const auto events = client.HeartbeatEvents();
  ASSERT_EQ(eP2PHeartbeatResult, events.back().first);
  EXPECT_EQ(40000, events.back().second);
}

}  // namespace
