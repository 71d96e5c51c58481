// The bandwidth test's state machine against a fake socket layer, fake
// resolvers, a fake WAN test and a clock of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options/bandwidth_test.h"

namespace {

// Plays the network's part for CBandwidthTest. The fakes for sockets, resolver and WAN test note
// what they are asked and keep the object or callback to answer to; nothing comes back until a
// test raises it. A test calls OnStart, feeds in connection events, server texts and WAN codes in
// the order of a run, moves the tick value by hand, and checks the state's name, the noted
// requests and the collected signals. Connection handles count up from 1 for as long as the
// fixture lives, so the handles in a second run continue those of the first.
class CFakeTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return nNow; }
  uint32_t nNow = 1000;
};

struct TSent {
  uint32_t hConnection;
  std::string text;  // up to the first zero byte
  size_t nLength;
};

class CFakeSockets : public IBandwidthSockets {
 public:
  // Success here means that an attempt has begun and has a handle. Its outcome comes when the test
  // raises eBandwidthConnected or eBandwidthConnectError for that handle.
  bool Connect(const char* pszHost, uint16_t nPort, IBandwidthSocketOwner* p, uint32_t& h) override {
    connects.push_back(std::string(pszHost) + ":" + std::to_string(nPort));
    pOwner = p;
    if (bRefuse) return false;
    h = ++nLastHandle;
    return true;
  }
  bool Send(uint32_t h, const void* pData, uint32_t n) override {
    // strnlen stops at the given length, so a message without a zero byte is not read past its
    // end. The full length is kept beside the text: a data message reads "data" but may be 1000
    // bytes long.
    sent.push_back({h, std::string(static_cast<const char*>(pData), strnlen(static_cast<const char*>(pData), n)), n});
    return true;
  }
  // Notes the request and no more. The test has to raise eBandwidthClosed itself, and until then
  // the state machine stays in its waiting state.
  void Close(uint32_t h) override { closed.push_back(h); }
  CString PeerName(uint32_t h) override { return ("server" + std::to_string(h)).c_str(); }

  void Event(int nEvent, uint32_t h) { pOwner->OnSocketEvent(nEvent, h, nullptr, 0); }
  void Text(uint32_t h, const char* psz) {
    // The length includes the zero byte, as it does in the texts that CBandwidthTest sends.
    pOwner->OnSocketEvent(eBandwidthData, h, reinterpret_cast<const uint8_t*>(psz), uint32_t(std::strlen(psz) + 1));
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& s : sent) n += s.text == text;
    return n;
  }

  IBandwidthSocketOwner* pOwner = nullptr;
  std::vector<std::string> connects;
  std::vector<TSent> sent;
  std::vector<uint32_t> closed;
  uint32_t nLastHandle = 0;
  bool bRefuse = false;
};

class CFakeResolver : public IBandwidthResolver {
 public:
  // Returning true means the query is under way; the test answers later through pSink with the
  // same number. The note reads method, name, number.
  bool Query(int nMethod, const char* pszName, IBandwidthDnsSink* p, uint32_t nId) override {
    queries.push_back(std::to_string(nMethod) + " " + pszName + " " + std::to_string(nId));
    pSink = p;
    return true;
  }
  IBandwidthDnsSink* pSink = nullptr;
  std::vector<std::string> queries;
};

class CFakeWan : public IWanTest {
 public:
  void Start(CZelBase*) override { ++nStarts; }
  void StartWanTest(TCallback p, void* pUser) override {
    pCallback = p;
    pCallbackUser = pUser;
    ++nTests;
  }
  void StopWanTest() override { ++nStops; }
  void Shutdown() override { ++nShutdowns; }
  // Needs an earlier StartWanTest, since that call is what sets the callback.
  void Raise(int nCode, intptr_t n1 = 0, intptr_t n2 = 0) { pCallback(pCallbackUser, nCode, n1, n2); }
  TCallback pCallback = nullptr;
  void* pCallbackUser = nullptr;
  int nStarts = 0, nTests = 0, nStops = 0, nShutdowns = 0;
};

struct TSignal {
  int nCode;
  TBandwidthSignalData data;
};
std::vector<TSignal> g_signals;
// The signal's data is copied, but a pointer inside it, such as pWanResults, still points to the
// array of whoever raised it.
void Collect(uintptr_t nUser, int nCode, TBandwidthSignalData data) {
  EXPECT_EQ(42u, nUser);
  g_signals.push_back({nCode, data});
}

// 100 messages of 1000 bytes up and 50 down, sent in bursts of 10, with a new burst when fewer
// than 5 are unacknowledged. The Q items come back as the four words of the thresholds signal.
const char kConfig[] =
    "VERSION=2;CONNECTIONCOUNT=1;UPLOADCOUNT=100;DOWNLOADCOUNT=50;MESSAGESIZE=1000;BURSTCOUNT=10;"
    "MINOUTSTANDING=5;Q UPLOAD=800;Q DOWNLOAD=400;Q DELAY=150;Q LOSS=3";

class BandwidthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_signals.clear();
    auto pWan = std::make_unique<CFakeWan>();
    // Taken before the move, because CBandwidthTest then owns the WAN test.
    m_pWan = pWan.get();
    m_pTest = std::make_unique<CBandwidthTest>(&m_resolver, std::move(pWan), &m_ticks);
    // A fixed client number and a random source that gives 0 make the runs repeatable; the number
    // appears in the first text sent on a connection.
    m_pTest->SetClientIdSource([] { return uint64_t(12345678901234ull); });
    m_pTest->SetRandom([] { return 0; });
    ASSERT_TRUE(m_pTest->Init(&m_lock, &m_sockets, nullptr, &Collect, 42));
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& s : g_signals) codes.push_back(s.nCode);
    return codes;
  }
  // Searches from the newest signal backwards and gives null if the code never came. The pointer
  // leads into g_signals, so it must not be used after another signal has been collected, which
  // can move the elements.
  const TSignal* Last(int nCode) const {
    for (auto it = g_signals.rbegin(); it != g_signals.rend(); ++it)
      if (it->nCode == nCode) return &*it;
    return nullptr;
  }
  size_t DataSent() const { return size_t(m_sockets.Count("data")); }

  CCriticalSection m_lock;
  CFakeTicks m_ticks;
  CFakeSockets m_sockets;
  CFakeResolver m_resolver;
  CFakeWan* m_pWan = nullptr;
  std::unique_ptr<CBandwidthTest> m_pTest;
};

TEST_F(BandwidthTest, ADottedServerRunsTheWholeTestWithBurstsAndRates) {
  m_pTest->OnStart("10.1.2.3", 443);
  EXPECT_TRUE(m_resolver.queries.empty()) << "no DNS for an address";
  EXPECT_EQ(std::vector<std::string>{"10.1.2.3:443"}, m_sockets.connects);
  m_sockets.Event(eBandwidthConnected, 1);
  EXPECT_STREQ("server1", Last(evtBandwidthConnected)->data.szText);
  ASSERT_EQ(2u, m_sockets.sent.size());
  EXPECT_EQ("clientid=12345678901234", m_sockets.sent[0].text);
  EXPECT_EQ(m_sockets.sent[0].text.size() + 1, m_sockets.sent[0].nLength) << "texts carry their zero byte";
  EXPECT_EQ("VERSION=2", m_sockets.sent[1].text);

  m_sockets.Text(1, kConfig);
  const TSignal* pThresholds = Last(evtBandwidthThresholds);
  ASSERT_NE(nullptr, pThresholds);
  EXPECT_EQ((std::vector<int32_t>{800, 400, 150, 3}),
            std::vector<int32_t>(pThresholds->data.anWord, pThresholds->data.anWord + 4));
  EXPECT_STREQ("Uploading", m_pTest->GetStateName());
  EXPECT_EQ(10u, DataSent()) << "one burst to start";
  EXPECT_EQ(1000u, m_sockets.sent.back().nLength);

  // Another burst whenever fewer than five are outstanding after an ack,
  // never more than the upload count.
  size_t nMaxOutstanding = 0;
  // Ten messages are out at the start. The sixth ack leaves 4, which is below 5, so a burst of ten
  // makes 14: the highest value allowed below. The same happens at acks 16, 26 and so on up to 86,
  // which brings the total to 100.
  for (int nAck = 1; nAck <= 100; ++nAck) {
    m_ticks.nNow += 10;
    // In capitals here and in small letters in other tests; both count as an acknowledgement.
    m_sockets.Text(1, "ACK");
    if (nAck < 100) nMaxOutstanding = std::max(nMaxOutstanding, DataSent() - size_t(nAck));
  }
  EXPECT_EQ(100u, DataSent());
  EXPECT_LE(nMaxOutstanding, 14u);
  int nProgress = 0;
  for (const auto& s : g_signals) nProgress += s.nCode == evtBandwidthUploadProgress;
  // With 100 messages an ack is one percent. The last one brings the finished signal instead of
  // another progress signal.
  EXPECT_EQ(99, nProgress) << "one per change of the percentage";
  // 100 messages of 1000 bytes in 1000 ms.
  EXPECT_EQ(100, Last(evtBandwidthUploadFinished)->data.anWord[0]);
  EXPECT_EQ(100000, Last(evtBandwidthUploadFinished)->data.anWord[1]);
  EXPECT_STREQ("Downloading", m_pTest->GetStateName());

  m_sockets.Text(1, "ack");  // ignored while downloading
  // Emptied so that the acks counted below are those of the download.
  m_sockets.sent.clear();
  for (int i = 0; i < 50; ++i) {
    // 50 messages at 4 ms each take 200 ms. The rate counts the configured 1000 bytes a message
    // and not the five bytes that arrive here: 50000 bytes in 200 ms are 250000 a second.
    m_ticks.nNow += 4;
    m_sockets.Text(1, "data");
  }
  EXPECT_EQ(50, m_sockets.Count("ack"));
  EXPECT_EQ(250000, Last(evtBandwidthDownloadFinished)->data.anWord[1]);
  // After the last message the connection is closed, and the WAN test waits for the closed event
  // raised below.
  EXPECT_EQ(std::vector<uint32_t>{1}, m_sockets.closed);
  EXPECT_STREQ("Disconnecting", m_pTest->GetStateName());
  m_pTest->OnStop();  // ignored here
  m_sockets.Event(eBandwidthClosed, 1);
  EXPECT_STREQ("WanTesting", m_pTest->GetStateName());
  ASSERT_EQ(1, m_pWan->nTests);

  const TWanResult results[2] = {{7, 0, 0, 10, 30, 20}, {9, 3, 6, 10, 30, 20}};
  m_pWan->Raise(evtWanTestServerInfo, 1);
  m_pWan->Raise(evtWanTestProgress, 55);
  // The address of the results travels in the first number and their count in the second. The
  // signal passes on the same pointer, so the array must live until the checks are done.
  m_pWan->Raise(evtWanTestFinished, reinterpret_cast<intptr_t>(results), 2);
  EXPECT_EQ(1, Last(evtBandwidthWanServer)->data.anWord[25]);
  EXPECT_EQ(55, Last(evtBandwidthWanProgress)->data.anWord[0]);
  EXPECT_EQ(results, Last(evtBandwidthWanResults)->data.pWanResults);
  EXPECT_EQ(2, Last(evtBandwidthWanResults)->data.anWord[1]);
  EXPECT_EQ(evtBandwidthFinished, g_signals.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());
  // Accepted because the machine is back in Null; a running test refuses it.
  EXPECT_TRUE(m_pTest->Shutdown());
}

TEST_F(BandwidthTest, SeveralConnectionsShareTheClientIdAndTheMessages) {
  m_pTest->OnStart("10.1.2.3", 443);
  m_sockets.Event(eBandwidthConnected, 1);
  // The count of three includes the connection already made, so two more are opened before the
  // upload starts.
  m_sockets.Text(1, "VERSION=2;CONNECTIONCOUNT=3;UPLOADCOUNT=6;DOWNLOADCOUNT=3;MESSAGESIZE=20;BURSTCOUNT=6;"
                    "MINOUTSTANDING=3");
  EXPECT_STREQ("StartingAdditionalConnections", m_pTest->GetStateName());
  m_pTest->OnStop();  // ignored here
  m_sockets.Event(eBandwidthConnected, 2);
  m_sockets.Event(eBandwidthConnected, 3);
  EXPECT_STREQ("Uploading", m_pTest->GetStateName());
  EXPECT_EQ(3u, m_sockets.connects.size());
  EXPECT_EQ(3, m_sockets.Count("clientid=12345678901234"));
  // All three connections introduce themselves with the client number, but only the first asks for
  // the configuration.
  EXPECT_EQ(1, m_sockets.Count("VERSION=2"));
  std::vector<uint32_t> dataConnections;
  for (const auto& s : m_sockets.sent)
    if (s.text == "data") dataConnections.push_back(s.hConnection);
  // The messages go round the connections in turn. The burst of six covers the whole upload, so no
  // ack is needed to see them all.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 1, 2, 3}), dataConnections);
}

TEST_F(BandwidthTest, ServerConfigurationsAreCheckedAndClamped) {
  // Each case names one key to look at after parsing. Values that are too small refuse the
  // configuration: 11 bytes pass and 10 do not, a burst of 3 passes and 2 does not. Values that
  // are too large are cut to the maximum and accepted, and a connection count that is missing or
  // negative becomes 1.
  const struct {
    const char* pszText;
    bool bValid;
    int nKey;
    int32_t nValue;
  } aCases[] = {
      {kConfig, true, CBandwidthTest::eMessageSize, 1000},
      {"version=2;uploadcount=1;downloadcount=1;messagesize=11;burstcount=3;minoutstanding=3", true,
       CBandwidthTest::eConnectionCount, 1},
      {"VERSION=2;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=10;BURSTCOUNT=3;MINOUTSTANDING=3", false,
       CBandwidthTest::eMessageSize, 10},
      {"VERSION=2;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=11;BURSTCOUNT=2;MINOUTSTANDING=3", false,
       CBandwidthTest::eBurstCount, 2},
      {"VERSION=1;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=11;BURSTCOUNT=3;MINOUTSTANDING=3", false,
       CBandwidthTest::eVersion, 1},
      {"VERSION=2;UPLOADCOUNT=1;MESSAGESIZE=11;BURSTCOUNT=3;MINOUTSTANDING=3", false, CBandwidthTest::eDownloadCount,
       -1},
      // A server asking for more than is reasonable gets the most there is.
      {"VERSION=2;CONNECTIONCOUNT=1000;UPLOADCOUNT=2000000000;DOWNLOADCOUNT=99999;MESSAGESIZE=100000000;"
       "BURSTCOUNT=50000;MINOUTSTANDING=3",
       true, CBandwidthTest::eConnectionCount, CBandwidthTest::kMaxConnections},
      {"VERSION=2;UPLOADCOUNT=2000000000;DOWNLOADCOUNT=1;MESSAGESIZE=100000000;BURSTCOUNT=3;MINOUTSTANDING=3", true,
       CBandwidthTest::eUploadCount, CBandwidthTest::kMaxMessageCount},
      {"VERSION=2;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=100000000;BURSTCOUNT=3;MINOUTSTANDING=3", true,
       CBandwidthTest::eMessageSize, CBandwidthTest::kMaxMessageSize},
      {"VERSION=2;CONNECTIONCOUNT=-4;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=11;BURSTCOUNT=3;MINOUTSTANDING=3", true,
       CBandwidthTest::eConnectionCount, 1},
      // Unknown items are skipped, a repeated key keeps its last value.
      {"X=1;VERSION=2;UPLOADCOUNT=5;UPLOADCOUNT=7;DOWNLOADCOUNT=1;MESSAGESIZE=11;BURSTCOUNT=3;MINOUTSTANDING=3;", true,
       CBandwidthTest::eUploadCount, 7},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    int32_t anConfig[CBandwidthTest::eConfigCount];
    // Has to come before ParseConfig: a key missing from the text keeps its reset value, which is
    // how the absent download count shows as -1.
    CBandwidthTest::ResetConfig(anConfig);
    EXPECT_EQ(c.bValid, CBandwidthTest::ParseConfig(c.pszText, anConfig));
    // Checked for the refused texts as well, since the value read stays in the array even then.
    EXPECT_EQ(c.nValue, anConfig[c.nKey]);
  }

  m_pTest->OnStart("10.1.2.3", 443);
  m_sockets.Event(eBandwidthConnected, 1);
  // The same refusal through the running machine: it reports the bad configuration at once, closes
  // the connection, and reports the stop only when the closed event has come.
  m_sockets.Text(1, "VERSION=2;UPLOADCOUNT=1;DOWNLOADCOUNT=1;MESSAGESIZE=10;BURSTCOUNT=3;MINOUTSTANDING=3");
  EXPECT_EQ(evtBandwidthBadConfig, g_signals.back().nCode);
  EXPECT_STREQ("Stopping", m_pTest->GetStateName());
  m_sockets.Event(eBandwidthClosed, 1);
  EXPECT_EQ(evtBandwidthStopped, g_signals.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());
}

TEST_F(BandwidthTest, NamesFallBackThroughTheThreeResolvers) {
  m_pTest->OnStart("bw.example.net", 443);
  EXPECT_STREQ("WaitingForAddresses", m_pTest->GetStateName());
  // The answers carry the number of the query they belong to. A failure starts the query with the
  // next method, so each line here depends on the one before it.
  m_resolver.pSink->OnQueryFailed(1);
  m_resolver.pSink->OnQueryResult(2, {"10.0.0.1"}, {});  // no name: counts as failed
  m_resolver.pSink->OnQueryResult(3, {"10.0.0.1", "10.0.0.2"}, {"bw.example.net"});
  EXPECT_EQ((std::vector<std::string>{"1 bw.example.net 1", "2 bw.example.net 2", "3 bw.example.net 3"}),
            m_resolver.queries);
  EXPECT_STREQ("Connecting", m_pTest->GetStateName());
  // The next address after a failed connection, then the end.
  m_sockets.Event(eBandwidthConnectError, 1);
  // The second address is tried on a new connection, hence handle 2. With no address left the run
  // ends with evtBandwidthConnectFailed.
  m_sockets.Event(eBandwidthConnectError, 2);
  EXPECT_EQ((std::vector<std::string>{"10.0.0.1:443", "10.0.0.2:443"}), m_sockets.connects);
  EXPECT_EQ(evtBandwidthConnectFailed, g_signals.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());

  m_resolver.queries.clear();
  // The same object can start again after a failed run, and it begins with the first resolver and
  // query number 1 again.
  m_pTest->OnStart("bw.example.net", 443);
  m_resolver.pSink->OnQueryFailed(1);
  m_resolver.pSink->OnQueryFailed(2);
  m_resolver.pSink->OnQueryFailed(3);
  EXPECT_EQ(evtBandwidthDnsFailed, g_signals.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());
}

TEST_F(BandwidthTest, AStopWhileConnectingClosesTheConnectionBeingMade) {
  m_pTest->OnStart("10.1.2.3", 443);
  m_pTest->OnStop();
  EXPECT_EQ(std::vector<uint32_t>{1}, m_sockets.closed);
  EXPECT_STREQ("Stopping", m_pTest->GetStateName());
  EXPECT_FALSE(m_pTest->Shutdown()) << "refused while a test runs";
  // While stopping, a failed attempt ends the run just as a closed connection does: it is reported
  // as stopped and not as a failed connection, and it is the only signal of the run.
  m_sockets.Event(eBandwidthConnectError, 1);
  EXPECT_EQ((std::vector<int>{evtBandwidthStopped}), Codes());
  EXPECT_STREQ("Null", m_pTest->GetStateName());
}

TEST_F(BandwidthTest, ALostConnectionFailsThePhaseItHappensIn) {
  m_pTest->OnStart("10.1.2.3", 443);
  m_sockets.Event(eBandwidthConnected, 1);
  m_sockets.Text(1, kConfig);
  m_sockets.Text(1, "data");  // ignored while uploading
  EXPECT_EQ(0, m_sockets.Count("ack"));
  // It was the only connection, so there is nothing left to close and the machine goes straight to
  // Null.
  m_sockets.Event(eBandwidthClosed, 1);
  EXPECT_EQ(evtBandwidthUploadFailed, g_signals.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());

  // The same during the download, with two connections: the other closes.
  m_pTest->OnStart("10.1.2.3", 443);
  // Handle 1 belonged to the first run, so this run's connections are 2 and 3.
  m_sockets.Event(eBandwidthConnected, 2);
  m_sockets.Text(2, "VERSION=2;CONNECTIONCOUNT=2;UPLOADCOUNT=2;DOWNLOADCOUNT=5;MESSAGESIZE=20;BURSTCOUNT=3;"
                    "MINOUTSTANDING=3");
  m_sockets.Event(eBandwidthConnected, 3);
  // The upload has two messages, one on each connection, so these two acks finish it and start the
  // download.
  m_sockets.Text(2, "ack");
  m_sockets.Text(3, "ack");
  EXPECT_STREQ("Downloading", m_pTest->GetStateName());
  // Connection 2 is still open, so the failure is reported now but the machine waits in Stopping
  // until that one has closed. The stop signal then follows the failure; CBandwidthTestResults
  // keeps the first result of a run.
  m_sockets.Event(eBandwidthClosed, 3);
  EXPECT_EQ(evtBandwidthDownloadFailed, g_signals.back().nCode);
  EXPECT_STREQ("Stopping", m_pTest->GetStateName());
  m_sockets.Event(eBandwidthClosed, 2);
  EXPECT_EQ(evtBandwidthStopped, g_signals.back().nCode);
}

TEST(BandwidthRate, APhaseOfNoMeasurableTimeHasARate) {
  EXPECT_EQ(100000u, CBandwidthTest::Rate(100, 1000, 1000));
  // A time of 0 ms counts as one, which avoids a division by zero: 10 messages of 1000 bytes in 1
  // ms are 10000000 bytes a second. With no messages the rate is 0.
  EXPECT_EQ(10000000u, CBandwidthTest::Rate(10, 1000, 0));
  EXPECT_EQ(0u, CBandwidthTest::Rate(0, 1000, 0));
}

TEST(BandwidthDestination, FourNumbersAreAnAddress) {
  EXPECT_FALSE(CBandwidthTest::DestinationIsUrl("192.168.1.1"));
  EXPECT_TRUE(CBandwidthTest::DestinationIsUrl("bw.example.net"));
  // Three numbers are not enough for an address, so this text would go to the resolvers as a name.
  EXPECT_TRUE(CBandwidthTest::DestinationIsUrl("1.2.3"));
}

}  // namespace
