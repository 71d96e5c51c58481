// The diagnostics over real sockets under Wine: the WAN test against UDP
// echo servers on port 80 of loopback addresses, and the bandwidth test
// against the lab's bandwidth server, through the program's socket layers.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diaglab/bandwidth_server.h"
#include "options/bandwidth_page.h"
#include "options/bandwidth_results.h"
#include "options/optionsres.h"
#include "options/bandwidth_test.h"
#include "options/net_adapters.h"
#include "options/testing/recording_stats_sender.h"
#include "options/wan_testing.h"
#include "testkit/wait.h"

namespace {

// The WAN list as the operator's DNS would give it: one server per WAN.
class CListedWans : public IWanDns {
 public:
  bool QueryTexts(const char*, bool, std::vector<CString>& texts) override {
    for (const auto& host : hosts) texts.push_back(host.first.c_str());
    return true;
  }
  bool ResolveAddresses(const char* pszHost, std::vector<uint32_t>& addresses) override {
    addresses = {hosts.at(pszHost)};
    return true;
  }
  std::map<std::string, uint32_t> hosts;
};

struct TWanOutcome {
  std::mutex mutex;
  std::vector<int> codes;
  std::vector<TWanResult> results;
};
void CollectWan(void* pUser, int nCode, intptr_t n1, intptr_t n2) {
  auto* p = static_cast<TWanOutcome*>(pUser);
  std::lock_guard<std::mutex> lock(p->mutex);
  p->codes.push_back(nCode);
  if (nCode == evtWanTestFinished && n1) {
    const auto* pResults = reinterpret_cast<const TWanResult*>(n1);
    p->results.assign(pResults, pResults + n2);
  }
}

// The three probe servers that with-echo-servers.sh runs beside this
// program: one losing nothing, one losing a probe in ten, one losing all.
// The WAN numbers run against the ranking, so the order comes from the losses.
class CThreeWans {
 public:
  bool Start() {
    const char* pszServers = std::getenv("PHONARO_WAN_ECHO_SERVERS");
    if (!pszServers) return false;
    std::map<int, uint32_t> byLoss;
    std::string strItems = pszServers;
    size_t nStart = 0;
    while (nStart < strItems.size()) {
      size_t nEnd = strItems.find(',', nStart);
      if (nEnd == std::string::npos) nEnd = strItems.size();
      const std::string item = strItems.substr(nStart, nEnd - nStart);
      const size_t nSlash = item.find('/');
      byLoss[std::atoi(item.c_str() + nSlash + 1)] = inet_addr(item.substr(0, nSlash).c_str());
      nStart = nEnd + 1;
    }
    if (!byLoss.count(0) || !byLoss.count(10) || !byLoss.count(100)) return false;
    m_pDns->hosts = {{"1-0.dead", byLoss[100]}, {"2-0.lossy", byLoss[10]}, {"3-0.lossless", byLoss[0]}};
    return true;
  }
  std::shared_ptr<IWanDns> Dns() { return m_pDns; }

 private:
  std::shared_ptr<CListedWans> m_pDns = std::make_shared<CListedWans>();
};

TEST(DiagnosticsNet, EchoServersOfNoSomeAndAllLossRankInThatOrder) {
  CThreeWans wans;
  ASSERT_TRUE(wans.Start()) << "run through tools/diaglab/with-echo-servers.sh";
  CWanUdpSocket udp;
  CWanTesting wan(wans.Dns(), &udp, "wanquality.test");
  wan.Start(nullptr);
  TWanOutcome outcome;
  wan.StartWanTest(&CollectWan, &outcome);
  ASSERT_TRUE(testkit::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(outcome.mutex);
    return !outcome.codes.empty() && (outcome.codes.back() == evtWanTestFinished ||
                                      outcome.codes.back() == evtWanTestError);
  }));
  std::lock_guard<std::mutex> lock(outcome.mutex);
  ASSERT_EQ(3u, outcome.results.size());
  EXPECT_EQ(3u, outcome.results[0].nWan);
  EXPECT_EQ(0u, outcome.results[0].nLost);
  EXPECT_EQ(2u, outcome.results[1].nWan);
  EXPECT_EQ(5u, outcome.results[1].nLost);
  EXPECT_GE(outcome.results[1].nMinLatencyMs, 2u) << "the server's delay";
  EXPECT_EQ(1u, outcome.results[2].nWan);
  EXPECT_EQ(50u, outcome.results[2].nLost);
  EXPECT_EQ(100u, outcome.results[2].nLossPercent);
  wan.Shutdown();
}

TEST(DiagnosticsNet, TheOperatorsNameServerGivesTheWanTexts) {
  const char* pszServer = std::getenv("PHONARO_WAN_DNS_SERVER");
  ASSERT_NE(nullptr, pszServer) << "run through tools/diaglab/with-echo-servers.sh";
  CWanDns dns(pszServer);
  std::vector<CString> texts;
  ASSERT_TRUE(dns.QueryTexts("wanquality.phonaro.test", true, texts));
  std::vector<std::string> sorted;
  for (const CString& strText : texts) sorted.emplace_back(strText.GetString());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{"1-0.dead.phonaro.test", "2-0.lossy.phonaro.test", "3-0.lossless.phonaro.test"}),
            sorted);
  uint32_t nWan = 0, nIndex = 0;
  EXPECT_TRUE(ParseWanText(texts[0], nWan, nIndex));
}

// The questions the lab's name server left unanswered: it never answers a
// name that begins with "silent."; -1 when it does not say.
int SilentQuestions(CWanDns& dns) {
  std::vector<CString> texts;
  if (!dns.QueryTexts("silent-questions", true, texts) || texts.size() != 1) return -1;
  return std::atoi(texts[0].GetString());
}

// The WAN test goes, as at the program's exit, while its lookup waits for a
// name server that does not answer: its end does not wait for the resolver
// to ask again, and the worker it leaves behind ends with its lookup.
TEST(DiagnosticsNet, TheWanTestsEndLeavesALookupWithoutAnswerBehind) {
  const char* pszServer = std::getenv("PHONARO_WAN_DNS_SERVER");
  ASSERT_NE(nullptr, pszServer) << "run through tools/diaglab/with-echo-servers.sh";
  CWanDns counter(pszServer);
  const int nBefore = SilentQuestions(counter);
  ASSERT_GE(nBefore, 0) << "the lab's name server gives no count";
  auto pDns = std::make_shared<CWanDns>(pszServer);
  const std::weak_ptr<CWanDns> lookups = pDns;
  CWanUdpSocket udp;
  auto pWan = std::make_unique<CWanTesting>(std::move(pDns), &udp, "silent.wanquality.phonaro.test");
  pWan->Start(nullptr);
  TWanOutcome outcome;
  pWan->StartWanTest(&CollectWan, &outcome);
  // The system's resolver knows no such name; the operator's is asked next.
  ASSERT_TRUE(testkit::WaitUntil([&] { return SilentQuestions(counter) > nBefore; }))
      << "the operator's name server was not asked";
  pWan.reset();
  EXPECT_EQ(nBefore + 1, SilentQuestions(counter)) << "the end waited until the resolver asked again";
  EXPECT_TRUE(testkit::WaitUntil([&] { return lookups.expired(); })) << "the lookup never ended";
  std::lock_guard<std::mutex> lock(outcome.mutex);
  EXPECT_TRUE(outcome.codes.empty()) << "a test that ended reported";
}

// What the page does with each signal, on the signalling thread here.
struct TPage {
  std::mutex mutex;
  CBandwidthTestResults* pResults = nullptr;
  std::vector<int> signals;
  int nErrorBoxes = 0;
};
void OnSignal(uintptr_t nUser, int nSignal, TBandwidthSignalData data) {
  auto* p = reinterpret_cast<TPage*>(nUser);
  std::lock_guard<std::mutex> lock(p->mutex);
  p->signals.push_back(nSignal);
  const uint32_t nChange = p->pResults->OnSignal(nSignal, data, GetTickCount());
  if (nChange & CBandwidthTestResults::eChangeShowError) ++p->nErrorBoxes;
}

TEST(DiagnosticsNet, TheBandwidthTestAgainstItsServerIsRatedAndReportedOnce) {
  CThreeWans wans;
  ASSERT_TRUE(wans.Start());
  // No upload can beat the first threshold; everything else passes. One
  // connection keeps the server's messages in order.
  diaglab::CBandwidthServer server(diaglab::CBandwidthServer::TConfig::OneConnection(
      200, 150, 1400, 20, 10, "Q UPLOAD=2000000000;Q DOWNLOAD=1;Q DELAY=1000;Q LOSS=3"));
  ASSERT_TRUE(server.Start());

  CZelAsyncSocket socket;
  ASSERT_TRUE(socket.Init());
  CBandwidthSockets sockets(&socket);
  CWanUdpSocket udp;
  CCriticalSection lock;
  CBandwidthTest test(nullptr, std::make_unique<CWanTesting>(wans.Dns(), &udp, "wanquality.test"));
  CRecordingStatsSender sender;
  CBandwidthTestResults results(&sender, 1);
  TPage page;
  page.pResults = &results;
  ASSERT_TRUE(test.Init(&lock, &sockets, nullptr, &OnSignal, reinterpret_cast<uintptr_t>(&page)));
  results.Start(CTime::GetCurrentTime(), GetTickCount());
  test.OnStart(server.AddressText().c_str(), server.Port());

  ASSERT_TRUE(testkit::WaitUntil([&] {
    std::lock_guard<std::mutex> guard(page.mutex);
    return results.Result() != CBandwidthTestResults::eRunning;
  }));
  ASSERT_TRUE(testkit::WaitUntil([&] { return test.IsIdle(); }));
  {
    std::lock_guard<std::mutex> guard(page.mutex);
    EXPECT_EQ(CBandwidthTestResults::eFinished, results.Result());
    EXPECT_EQ(4, results.Rating());
    EXPECT_EQ(0, page.nErrorBoxes);
    EXPECT_GT(results.DownloadKbps(), 1);
    EXPECT_EQ(0, results.LostPackets());
  }
  EXPECT_EQ(1u, server.ClientIds());
  EXPECT_EQ(1u, server.Configurations());
  EXPECT_EQ(200u, server.DataReceived());
  EXPECT_EQ(150u, server.AcksReceived());
  ASSERT_TRUE(testkit::WaitUntil([&] { return server.Closed() == 1; })) << "the client closes after the download";
  std::lock_guard<std::mutex> guard(sender.mutex);
  ASSERT_EQ(1u, sender.sent.size());
  EXPECT_EQ(CBandwidthTestResults::eFinished, sender.sent[0].nState);
  EXPECT_EQ(3u, sender.sent[0].nCount);
  EXPECT_EQ(server.AddressText(), std::string(sender.sent[0].strText.GetString())) << "the server's peer name";
  EXPECT_TRUE(test.Shutdown());
  socket.Shutdown();
}

}  // namespace

namespace {

// The host dialog run as the user runs it: Start, wait for the end, look
// at what it shows, Close.
class CScriptedHost : public CBandwidthTestParentDlg {
 public:
  int m_nTicks = 0;
  // The rating's marks, filled or not; the banner's picture seen in the
  // band left of the page; the rating link's address.
  std::vector<bool> m_filledMarks;
  bool m_bBannerShown = false;
  std::string m_strLinkUrl;

 protected:
  BOOL OnInitDialog() override {
    CBandwidthTestParentDlg::OnInitDialog();
    PostMessage(WM_COMMAND, IDC_BANDWIDTH_START, 0);
    ::SetTimer(m_hWnd, 77, 250, &CScriptedHost::Poll);
    return TRUE;
  }
  static void CALLBACK Poll(HWND hWnd, UINT, UINT_PTR, DWORD) {
    auto* pThis = static_cast<CScriptedHost*>(CWnd::FromHandlePermanent(hWnd));
    // A minute and more of polling before it gives up and closes anyway.
    if (pThis->Page().IsSucceeded() || pThis->Page().IsFailed() || ++pThis->m_nTicks > 480) {
      ::KillTimer(hWnd, 77);
      pThis->Look();
      pThis->PostMessage(WM_COMMAND, IDOK, 0);
    }
  }
  void Look() {
    CBandwidthTestDlg& page = Page();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CRect rcMarks;
    page.GetDlgItem(IDC_BANDWIDTH_RATING)->GetWindowRect(&rcMarks);
    page.ScreenToClient(&rcMarks);
    HDC hPage = ::GetDC(page.m_hWnd);
    // The middle of each mark, 23 pixels apart; a filled one is gold.
    for (int i = 0; i < 5; ++i) {
      const COLORREF colour = ::GetPixel(hPage, rcMarks.left + i * 23 + 10, rcMarks.top + 10);
      m_filledMarks.push_back(GetRValue(colour) > 200 && GetGValue(colour) > 140 && GetBValue(colour) < 100);
    }
    ::ReleaseDC(page.m_hWnd, hPage);
    // The gauge's blue face below its needle, the picture drawn at (5, 5).
    HDC hHost = ::GetDC(m_hWnd);
    const COLORREF face = ::GetPixel(hHost, 5 + 48, 5 + 80);
    m_bBannerShown = GetRValue(face) < 80 && GetBValue(face) > 140;
    ::ReleaseDC(m_hWnd, hHost);
    CString strUrl;
    if (page.RatingLink().GetLink(0, strUrl)) m_strLinkUrl = strUrl.GetString();
  }
};

TEST(DiagnosticsNet, TheBandwidthPageShowsItsRatingAndReportsTheRunOnce) {
  // The program registers the common controls at start-up.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  CThreeWans wans;
  ASSERT_TRUE(wans.Start()) << "run through tools/diaglab/with-echo-servers.sh";
  diaglab::CBandwidthServer server(diaglab::CBandwidthServer::TConfig::OneConnection(
      50, 50, 1000, 10, 5, "Q UPLOAD=2000000000;Q DOWNLOAD=1;Q DELAY=1000;Q LOSS=3"));
  ASSERT_TRUE(server.Start());
  CZelAsyncSocket socket;
  ASSERT_TRUE(socket.Init());
  CBandwidthSockets sockets(&socket);
  CWanUdpSocket udp;
  CCriticalSection lock;
  CRecordingStatsSender sender;
  {
    CScriptedHost host;
    host.Page().SetParameters(&lock, &sockets, nullptr, std::make_unique<CWanTesting>(wans.Dns(), &udp, "wanquality.test"),
                              &sender, 1, nullptr, server.AddressText().c_str(), server.Port());
    host.Page().SetRatingPageUrl("http://www.example.test/qualityrating&lang=en");
    ASSERT_EQ(IDOK, host.DoModal());
    ASSERT_NE(nullptr, host.Page().Results());
    EXPECT_EQ(CBandwidthTestResults::eFinished, host.Page().Results()->Result());
    EXPECT_EQ(4, host.Page().Results()->Rating());
    EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), host.m_filledMarks);
    EXPECT_TRUE(host.m_bBannerShown);
    // The link keeps the quotes of its tag; opening it takes them off.
    EXPECT_EQ("\"http://www.example.test/qualityrating&lang=en\"", host.m_strLinkUrl);
  }
  std::lock_guard<std::mutex> guard(sender.mutex);
  ASSERT_EQ(1u, sender.sent.size());
  EXPECT_EQ(1, sender.sent[0].nValue1) << "the stand-alone host";
  EXPECT_EQ(0u, sender.sent[0].nValue2) << "the first run";
  socket.Shutdown();
}

}  // namespace
