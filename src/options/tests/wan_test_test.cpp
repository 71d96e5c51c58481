// The WAN quality test: its configuration texts, its probes and echoes, its
// ranking, and the whole test on a fake resolver and a fake echoing socket.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "options/testing/fake_test_timers.h"
#include "options/wan_testing.h"
#include "p2p/rtp_packet.h"
#include "testkit/wait.h"

namespace {

class CFakeTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return nNow; }
  // Stands still until a test moves it. It is atomic because the state machine's thread may read
  // it while the test's own thread runs.
  std::atomic<uint32_t> nNow{7};
};

class CFakeDns : public IWanDns {
 public:
  // An empty list counts as a failed query, so a test makes one resolver fail by leaving its texts
  // unset.
  bool QueryTexts(const char*, bool bOperatorServer, std::vector<CString>& texts) override {
    texts = bOperatorServer ? operatorTexts : systemTexts;
    ++nQueries;
    return !texts.empty();
  }
  bool ResolveAddresses(const char* pszHost, std::vector<uint32_t>& addresses) override {
    auto it = hosts.find(pszHost);
    if (it == hosts.end()) return false;
    addresses = {it->second};
    return true;
  }
  std::vector<CString> systemTexts, operatorTexts;
  std::map<std::string, uint32_t> hosts;
  std::atomic<int> nQueries{0};
};

// Echoes every probe at once from port 80, except those its loss rule drops.
class CEchoingUdp : public IWanUdp {
 public:
  bool Open(IWanUdpReceiver* p, CString&) override {
    pReceiver = p;
    return true;
  }
  // Answers inside the call: the receiver gets the same bytes back on the sender's thread before
  // SendTo returns, so no time passes on a fake clock between probe and echo.
  bool SendTo(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) override {
    EXPECT_EQ(80, nPort);
    EXPECT_EQ(172u, nLength);
    CRtpPacket packet;
    EXPECT_TRUE(packet.Parse(pData, nLength));
    EXPECT_EQ(8u, packet.m_nPayloadType);
    EXPECT_EQ(1u, packet.m_nSsrc);
    {
      std::lock_guard<std::mutex> lock(mutex);
      sent[nAddress]++;
    }
    const int nLossPercent = lossPercent.count(nAddress) ? lossPercent[nAddress] : 0;
    // Every tenth pass for each 10 % of loss.
    if (nLossPercent >= 100 || int(packet.m_nSequenceNumber % 10) < nLossPercent / 10) return true;
    pReceiver->OnReceive(nAddress, 80, pData, nLength);
    return true;
  }
  void Close() override {}
  IWanUdpReceiver* pReceiver = nullptr;
  std::map<uint32_t, int> lossPercent;
  std::map<uint32_t, int> sent;
  std::mutex mutex;
};

// A text may end after its index or go on with a host name. It is refused without a leading digit,
// which also rules out a minus sign, without a hyphen right after the first number, or without a
// digit after that hyphen.
TEST(WanConfig, TextsNameTheirWanAndIndex) {
  const struct {
    const char* pszText;
    bool bOk;
    uint32_t nWan, nIndex;
  } aCases[] = {{"3-1.probe.example.net", true, 3, 1}, {"12-0", true, 12, 0}, {"probe.example.net", false, 0, 0},
                {"3.1.example.net", false, 0, 0},     {"3-x.example.net", false, 0, 0}, {"-3-1", false, 0, 0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    uint32_t nWan = 99, nIndex = 99;
    EXPECT_EQ(c.bOk, ParseWanText(c.pszText, nWan, nIndex));
    if (c.bOk) {
      EXPECT_EQ(c.nWan, nWan);
      EXPECT_EQ(c.nIndex, nIndex);
    }
  }

  CFakeDns dns;
  dns.hosts = {{"7-1.p", 71}, {"7-0.p", 70}, {"2-0.p", 20}, {"junk.p", 1}};
  // Two texts drop out for different reasons: junk.p has an address but no numbers, 9-0.unresolved
  // has numbers but no address. 7-1 comes before 7-0 here, yet the servers must come out as 70,
  // 71.
  const TWanList list = BuildWanList({"7-1.p", "junk.p", "2-0.p", "7-0.p", "9-0.unresolved"}, dns);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(2u, list[0].nWan);
  EXPECT_EQ(std::vector<uint32_t>{20}, list[0].servers);
  EXPECT_EQ(7u, list[1].nWan);
  EXPECT_EQ((std::vector<uint32_t>{70, 71}), list[1].servers) << "by index";
}

TEST(WanRanking, LostProbesFirstThenAverageThenMaximumThenWan) {
  std::vector<TWanResult> results = {
      {1, 3, 6, 1, 5, 2}, {2, 0, 0, 50, 90, 70}, {3, 0, 0, 10, 90, 40}, {4, 0, 0, 10, 80, 40}, {5, 0, 0, 10, 80, 40}};
  // WAN 1 has the lowest average, 2, but comes last for its 3 lost probes. WAN 2 falls behind WAN
  // 3 with an average of 70 against 40, WAN 3 behind 4 and 5 with a maximum of 90 against 80, and
  // those two differ in their number alone.
  RankWanResults(results);
  std::vector<uint32_t> order;
  for (const auto& r : results) order.push_back(r.nWan);
  EXPECT_EQ((std::vector<uint32_t>{4, 5, 3, 2, 1}), order);
}

TEST(RtpTransceiver, OneServerIndexForEveryWanAndOnlyRealEchoesCount) {
  CFakeTicks ticks;  // 7: index 7 modulo 2 servers
  CEchoingUdp udp;
  udp.lossPercent[31] = 100;  // the test answers for this one itself
  // The chosen index has to exist in both WANs, so the shorter list of 2 servers sets the modulus:
  // 7 % 2 = 1 picks 11 and 21.
  const TWanList list = {{1, {10, 11, 12}}, {2, {20, 21}}};
  CRtpTransceiver transceiver(&udp, &ticks);
  CString strError;
  int32_t nIndex = -5;
  ASSERT_TRUE(transceiver.Start(&list, strError, nIndex));
  EXPECT_EQ(1, nIndex);

  while (!transceiver.SendNext()) ticks.nNow += 20;
  EXPECT_EQ((std::map<uint32_t, int>{{11, 50}, {21, 50}}), udp.sent);
  std::vector<TWanResult> results;
  ASSERT_EQ(CRtpTransceiver::eResultOk, transceiver.GetResults(results));
  EXPECT_EQ(0u, results[0].nLost);

  // A fresh test where echoes come back wrong.
  const TWanList one = {{4, {31}}};
  ASSERT_TRUE(transceiver.Start(&one, strError, nIndex));
  EXPECT_EQ(0, nIndex);
  for (int i = 0; i < 3; ++i) transceiver.SendNext();  // passes 0 to 2 went out
  // Hands a bare 12-byte header straight to the receiver, as if it came from the network, so that
  // each call below can spoil one property.
  auto Echo = [&](uint32_t nAddress, uint16_t nPort, uint32_t nVersion, uint32_t nSequence) {
    CRtpPacket packet;
    packet.m_nVersion = nVersion;
    packet.m_nSequenceNumber = nSequence;
    uint8_t ab[12];
    packet.WriteHeader(ab);
    transceiver.OnReceive(nAddress, nPort, ab, sizeof ab);
  };
  // The three passes went out at one tick, so the real echo below arrives 5 ms after its probe and
  // gives a latency above zero.
  ticks.nNow += 5;
  Echo(31, 80, 2, 50);  // no such pass
  Echo(31, 80, 1, 0);   // not RTP version 2
  Echo(99, 80, 2, 0);   // unknown server
  Echo(31, 81, 2, 0);   // not the probe port
  Echo(31, 80, 2, 7);   // a pass not sent yet
  Echo(31, 80, 2, 1);   // the one real echo
  while (!transceiver.SendNext()) ticks.nNow += 20;
  ASSERT_EQ(CRtpTransceiver::eResultOk, transceiver.GetResults(results));
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ(4u, results[0].nWan);
  // One echo for 50 passes leaves 49 lost, and 49 * 100 / 50 = 98 %. With a single sample the
  // minimum and the average coincide.
  EXPECT_EQ(49u, results[0].nLost);
  EXPECT_EQ(98u, results[0].nLossPercent);
  EXPECT_EQ(results[0].nMinLatencyMs, results[0].nAvgLatencyMs);
  EXPECT_GT(results[0].nAvgLatencyMs, 0u);
}

TEST(RtpTransceiver, RefusesAnEmptyConfiguration) {
  CEchoingUdp udp;
  CRtpTransceiver transceiver(&udp);
  const TWanList empty;
  CString strError;
  int32_t nIndex = 0;
  EXPECT_FALSE(transceiver.Start(&empty, strError, nIndex));
  EXPECT_EQ(-1, nIndex);
  EXPECT_NE(-1, strError.Find("does not contain a valid nr of Wans"));
}

struct TWanEvents {
  std::mutex mutex;
  std::vector<int> codes;
  std::vector<TWanResult> results;
  int32_t nServerIndex = -2;
};
// Runs on the state machine's thread while the test polls the same struct, hence the lock. The
// results are copied because n1 points into a buffer of CWanTesting that later results overwrite.
void CollectWan(void* pUser, int nCode, intptr_t n1, intptr_t n2) {
  auto* p = static_cast<TWanEvents*>(pUser);
  std::lock_guard<std::mutex> lock(p->mutex);
  p->codes.push_back(nCode);
  if (nCode == evtWanTestServerInfo) p->nServerIndex = int32_t(n1);
  if (nCode == evtWanTestFinished) {
    const auto* pResults = reinterpret_cast<const TWanResult*>(n1);
    p->results.assign(pResults, pResults + n2);
  }
}

TEST(WanTesting, RanksThreeServersByTheirLossAfterTheOperatorServerGaveTheList) {
  auto pDns = std::make_shared<CFakeDns>();  // the system resolver has nothing
  CFakeDns& dns = *pDns;
  dns.operatorTexts = {"1-0.probe", "2-0.probe", "3-0.probe"};
  dns.hosts = {{"1-0.probe", 0x0100007F}, {"2-0.probe", 0x0200007F}, {"3-0.probe", 0x0300007F}};
  CEchoingUdp udp;
  udp.lossPercent = {{0x0100007F, 100}, {0x0200007F, 10}, {0x0300007F, 0}};
  CFakeTicks ticks;
  auto pTimers = std::make_unique<CFakeTestTimers>();
  CFakeTestTimers* pClock = pTimers.get();
  CWanTesting wan(pDns, &udp, "wanquality.example.net", std::move(pTimers), &ticks);
  wan.Start(nullptr);
  TWanEvents events;
  wan.StartWanTest(&CollectWan, &events);
  ASSERT_TRUE(testkit::WaitUntil([&] { return wan.GetState() == CWanTesting::eSending; }));
  EXPECT_EQ(2, dns.nQueries.load());
  wan.StartWanTest(&CollectWan, &events);  // ignored while one runs

  // Advances the clock on each poll: the ticks are handled on another thread, and the timer is set
  // after the state has become eSending, so an early advance may find no timer yet.
  ASSERT_TRUE(testkit::WaitUntil([&] {
    pClock->Advance(CWanTesting::kTickMs);
    std::lock_guard<std::mutex> lock(events.mutex);
    return !events.results.empty();
  }));
  // Needs no wait, because the state changes before the finished event is sent.
  EXPECT_EQ(CWanTesting::eResultAvailable, wan.GetState());
  std::lock_guard<std::mutex> lock(events.mutex);
  EXPECT_EQ(0, events.nServerIndex);
  ASSERT_EQ(3u, events.results.size());
  EXPECT_EQ(3u, events.results[0].nWan);
  EXPECT_EQ(0u, events.results[0].nLost);
  EXPECT_EQ(2u, events.results[1].nWan);
  EXPECT_EQ(5u, events.results[1].nLost);
  EXPECT_EQ(1u, events.results[2].nWan);
  EXPECT_EQ(50u, events.results[2].nLost);
  EXPECT_EQ(evtWanTestServerInfo, events.codes.front());
  EXPECT_EQ(evtWanTestFinished, events.codes.back());
  const TWanResult* pResults = nullptr;
  int32_t nCount = 0;
  EXPECT_TRUE(wan.GetResult(pResults, nCount));
  EXPECT_EQ(3, nCount);
}

TEST(WanTesting, NoConfigurationAnywhereIsAnError) {
  CEchoingUdp udp;
  CWanTesting wan(std::make_shared<CFakeDns>(), &udp, "wanquality.example.net", std::make_unique<CFakeTestTimers>());
  wan.Start(nullptr);
  TWanEvents events;
  wan.StartWanTest(&CollectWan, &events);
  ASSERT_TRUE(testkit::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(events.mutex);
    return !events.codes.empty();
  }));
  std::lock_guard<std::mutex> lock(events.mutex);
  // The first failed lookup just starts the second, so a single error arrives. Sending did not
  // begin, hence no server info, and the state was back at idle before the error went out.
  EXPECT_EQ(std::vector<int>{evtWanTestError}, events.codes);
  EXPECT_EQ(CWanTesting::eIdle, wan.GetState());
}

// A name server that does not answer: each lookup waits until the test
// lets it go.
class CSilentDns : public IWanDns {
 public:
  bool QueryTexts(const char*, bool, std::vector<CString>&) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nWaiting;
    // The wait gives up the mutex, so Waiting and Release can get in while a lookup hangs here.
    // The flag stays set, so a lookup that comes after Release returns at once.
    m_released.wait(lock, [this] { return m_bReleased; });
    --m_nWaiting;
    return false;
  }
  bool ResolveAddresses(const char*, std::vector<uint32_t>&) override { return false; }
  int Waiting() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWaiting;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bReleased = true;
    m_released.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_bReleased = false;
  int m_nWaiting = 0;
};

TEST(WanTesting, ItsEndLeavesALookupWithoutAnswerBehindAndDropsItsAnswer) {
  auto pDns = std::make_shared<CSilentDns>();
  // Watches the resolver without keeping it alive, so it expires once the last shared pointer to
  // it is gone.
  const std::weak_ptr<CSilentDns> lookups = pDns;
  CEchoingUdp udp;
  auto pWan = std::make_unique<CWanTesting>(pDns, &udp, "wanquality.example.net", std::make_unique<CFakeTestTimers>());
  pWan->Start(nullptr);
  TWanEvents events;
  pWan->StartWanTest(&CollectWan, &events);
  ASSERT_TRUE(testkit::WaitUntil([&] { return pDns->Waiting() == 1; }));

  // The test goes, as at the program's exit, while its lookup waits.
  std::atomic<bool> bGone{false};
  // The destructor gets a thread of its own, so that one which waits for the lookup fails the
  // check below instead of blocking the test for good.
  std::thread ending([&] {
    pWan.reset();
    bGone = true;
  });
  const bool bGoneFirst = testkit::WaitUntil([&] { return bGone.load(); });
  // Read before Release, after which the count falls. Release follows whatever the outcome, so
  // that the join can return even if the destructor was waiting for the lookup.
  const int nStillWaiting = pDns->Waiting();
  pDns->Release();
  ending.join();
  EXPECT_TRUE(bGoneFirst) << "the end waited for the lookup";
  EXPECT_EQ(1, nStillWaiting) << "the lookup ended before the test did";

  // The worker ends with its lookup, lets the lookups go and reports to
  // nobody.
  pDns.reset();
  // The worker's fetch is the last holder by now. It is let go after the point where the worker
  // could report, so the check for events below cannot come too early.
  EXPECT_TRUE(testkit::WaitUntil([&] { return lookups.expired(); }));
  std::lock_guard<std::mutex> lock(events.mutex);
  EXPECT_TRUE(events.codes.empty());
}

}  // namespace
