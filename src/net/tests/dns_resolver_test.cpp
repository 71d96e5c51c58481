// The resolver's stages against the test's DNS servers (dnsmasq: the
// system's and the operator's) and a DNS-over-HTTP page of the test's own.
#include "net/dns_resolver.h"

#include <wininet.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nettest/nettest.h"

namespace {

std::string Text(const sockaddr_in& address) {
  char sz[32];
  inet_ntop(AF_INET, &address.sin_addr, sz, sizeof sz);
  return std::string(sz) + ":" + std::to_string(ntohs(address.sin_port));
}

std::vector<std::string> Texts(const std::vector<sockaddr_in>& answers) {
  std::vector<std::string> texts;
  for (const sockaddr_in& address : answers) texts.push_back(Text(address));
  return texts;
}

class DnsResolverTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nettest::GetPeers(m_peers)) << "run this test through run-with-peers.sh";
    ASSERT_TRUE(m_page.Start(nettest::CTestServer::eHttp));
    m_page.SetHttpHandler([](const std::string& strTarget, nettest::THttpReply& reply) {
      reply.nStatus = 200;
      const std::string strAddress = "ADDRESS=127.0.30.1\r\n";
      if (strTarget == "/dnsserver.aspx?dnsrequest=httponly.phonaro.test") {
        reply.strBody = "ADDRESS=127.0.30.1\r\nNAME=httponly.po0po2.phonaro.test\r\nADDRESS=127.0.31.1\r\n";
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=nameonly.phonaro.test") {
        reply.strBody = "NAME=nameonly.po0.phonaro.test\r\n";
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=broken.phonaro.test") {
        reply.nStatus = 404;
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=huge.phonaro.test") {
        // 64 MiB of answers.
        for (size_t n = 0; n < (1u << 20) / strAddress.size(); ++n) reply.strBody += strAddress;
        reply.nRepeat = 64;
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=slow.phonaro.test") {
        // One byte every half second, for hours.
        reply.strBody = strAddress;
        reply.nRepeat = 100000;
        reply.nTrickleMs = 500;
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=wide.phonaro.test") {
        // Sixteen addresses and a port list of 16 KB, junk among it.
        reply.strBody = "NAME=wide.p0p65536p99999999pxp";
        for (int n = 0; reply.strBody.size() < 16384; ++n) reply.strBody += std::to_string(1000 + n % 60000) + "p";
        reply.strBody += "7.phonaro.test\r\n";
        for (int n = 1; n <= 16; ++n) reply.strBody += "ADDRESS=127.0.32." + std::to_string(n) + "\r\n";
      } else if (strTarget == "/dnsserver.aspx?dnsrequest=noports.phonaro.test") {
        // Sixteen addresses and a port list of empty tokens only.
        reply.strBody = "NAME=noports.popopopo.phonaro.test\r\n";
        for (int n = 1; n <= 16; ++n) reply.strBody += "ADDRESS=127.0.33." + std::to_string(n) + "\r\n";
      } else {
        reply.strBody = "ERRORCODE=3\r\nERRORMESSAGE=unknown name\r\n";
      }
    });
    m_strWeb = "127.0.0.1:" + std::to_string(m_page.Port());
  }

  bool Init(CDnsResolver& resolver, DnsResolveCallback pfn = nullptr, void* pContext = nullptr) {
    resolver.SetServerNames("dns.phonaro.test", m_strWeb.c_str());
    return resolver.Init(&m_lock, "Phonaro.TEST", pfn, pContext);
  }

  nettest::TPeers m_peers;
  nettest::CTestServer m_page;
  std::string m_strWeb;
  CCriticalSection m_lock;
};

// Each stage answers only when the one before had no usable answer; the
// CNAME's port list multiplies the addresses.
TEST_F(DnsResolverTest, StagesAndPortLists) {
  if (!m_peers.bSystemDns) GTEST_SKIP() << "the system resolver cannot be pointed at the test's server";
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver));
  const struct {
    const char* pszHost;
    uint32_t nMode;
    int nStage;
    std::vector<std::string> answers;
  } aCases[] = {
      // The system resolver's CNAME carries offsets: x:P, x:P+2, y:P, y:P+2.
      {"UDP", 1, 1, {"127.0.10.1:7000", "127.0.10.1:7002", "127.0.10.2:7000", "127.0.10.2:7002"}},
      {"tcp", 2, 1, {"127.0.11.1:5000", "127.0.11.1:5010"}},
      // The system resolver has no CNAME for it: the operator's server answers.
      {"plain", 1, 2, {"127.0.20.1:7001"}},
      // Neither DNS server knows it: the HTTP page answers.
      {"httponly", 1, 3, {"127.0.30.1:7000", "127.0.30.1:7002", "127.0.31.1:7000", "127.0.31.1:7002"}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszHost);
    CString strHost = c.pszHost;
    CString strName;
    ASSERT_TRUE(resolver.GetSearchName(strHost, strName));
    std::vector<sockaddr_in> answers;
    ASSERT_TRUE(resolver.FillAnswerArray(strName, strHost, c.nMode, 7000, answers, true, false));
    EXPECT_EQ(c.nStage, resolver.GetLastStage());
    EXPECT_EQ(c.answers, Texts(answers));
    sockaddr_in address = {};
    ASSERT_TRUE(resolver.GetRandomAddress(c.pszHost, c.nMode, 7000, &address, false));
    EXPECT_NE(c.answers.end(), std::find(c.answers.begin(), c.answers.end(), Text(address)));
  }
  EXPECT_EQ("/dnsserver.aspx?dnsrequest=httponly.phonaro.test", m_page.Requests().back());

  // A page that names no address leaves the plain lookup, which fails too.
  sockaddr_in address = {};
  EXPECT_FALSE(resolver.GetRandomAddress("nameonly", 1, 7000, &address, false));
  EXPECT_EQ(4, resolver.GetLastStage());
}

TEST_F(DnsResolverTest, RandomChoiceAvoidsTheFormerServer) {
  if (!m_peers.bSystemDns) GTEST_SKIP() << "the system resolver cannot be pointed at the test's server";
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver));
  // Both addresses share their first three octets with the former server:
  // only the other port is ever chosen.
  std::set<std::string> chosen;
  for (int i = 0; i < 20; ++i) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(7000);
    inet_pton(AF_INET, "127.0.10.9", &address.sin_addr);
    ASSERT_TRUE(resolver.GetRandomAddress("udp", 1, 7000, &address, false));
    chosen.insert(Text(address));
  }
  for (const std::string& str : chosen) EXPECT_NE(std::string::npos, str.find(":7002")) << str;
  uint32_t* pAddresses = nullptr;
  int nCount = 0;
  ASSERT_TRUE(resolver.GetAllAddresses("udp", &pAddresses, &nCount, false));
  ASSERT_EQ(2, nCount);
  EXPECT_EQ(htonl(0x7F000A01), pAddresses[0]);
  EXPECT_EQ(htonl(0x7F000A02), pAddresses[1]);
  EXPECT_FALSE(resolver.GetAllAddresses("udp", &pAddresses, &nCount, false));  // the array must start empty
  delete[] pAddresses;
}

TEST_F(DnsResolverTest, HttpStageErrors) {
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver));
  std::vector<Zel::Net::TDnsRecord> records;
  int32_t nError = -1;
  CString strError;
  EXPECT_FALSE(resolver.HttpDnsQuery(m_strWeb.c_str(), "broken.phonaro.test", records, &nError, &strError));
  EXPECT_EQ(404, nError);
  EXPECT_STREQ("QueryInfoStatusCode returned a http error", strError);
  EXPECT_FALSE(resolver.HttpDnsQuery(m_strWeb.c_str(), "other.phonaro.test", records, &nError, &strError));
  EXPECT_EQ(3, nError);
  EXPECT_STREQ("unknown name", strError);
  // Only NAME lines: a record, but no address.
  EXPECT_TRUE(resolver.HttpDnsQuery(m_strWeb.c_str(), "nameonly.phonaro.test", records, &nError, &strError));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(Zel::Net::TDnsRecord::eCname, records[0].nType);
}

// Records the worker's completions.
struct TCompletions {
  std::mutex mutex;
  std::vector<std::string> results;
  CEvent arrived;
  CCriticalSection* pLock = nullptr;

  static void OnResolved(void* pContext, const char* pszHost, int bFailed, sockaddr_in* pAddress) {
    auto* pThis = static_cast<TCompletions*>(pContext);
    // The completion runs under the owner lock: another thread cannot take it.
    bool bHeld = true;
    std::thread([&] {
      if (pThis->pLock->TryLock()) {
        bHeld = false;
        pThis->pLock->Unlock();
      }
    }).join();
    EXPECT_TRUE(bHeld);
    {
      std::lock_guard<std::mutex> lock(pThis->mutex);
      pThis->results.push_back(std::string(pszHost) + (bFailed ? " failed" : " " + Text(*pAddress)));
    }
    pThis->arrived.SetEvent();
  }
  bool WaitFor(size_t n) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (results.size() >= n) return true;
      }
      if (!arrived.Lock(60000)) return false;
    }
  }
};

TEST_F(DnsResolverTest, WorkerAnswersUntilCancelled) {
  TCompletions completions;
  completions.pLock = &m_lock;
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver, &TCompletions::OnResolved, &completions));
  sockaddr_in address = {};
  // Answered by the HTTP page whatever the system resolver says.
  EXPECT_FALSE(resolver.GetRandomAddress("httponly", CDnsResolver::kAsync | 1, 7000, &address, false));
  ASSERT_TRUE(completions.WaitFor(1));
  {
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_FALSE(resolver.GetRandomAddress("httponly", CDnsResolver::kAsync | 1, 7000, &address, false));
    resolver.CancelAll();
  }
  ASSERT_TRUE(resolver.GetAllAddressesAsync("httponly", false));
  ASSERT_TRUE(resolver.GetAllAddressesAsync("nameonly", false));
  ASSERT_TRUE(completions.WaitFor(4));
  resolver.Shutdown();
  // The cancelled lookup never reports; a list of all addresses has port 0.
  ASSERT_EQ(4u, completions.results.size());
  EXPECT_EQ(0u, completions.results[0].find("httponly 127.0.3")) << completions.results[0];
  EXPECT_EQ((std::vector<std::string>{"httponly 127.0.30.1:0", "httponly 127.0.31.1:0", "nameonly failed"}),
            std::vector<std::string>(completions.results.begin() + 1, completions.results.end()));
}

// DNS-over-HTTP pages that send too much, or too slowly: the body is cut at
// its limit, the whole exchange at its time limit.
TEST_F(DnsResolverTest, HostilePagesAreCutShort) {
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver));
  resolver.SetHttpTimeout(60000);
  std::vector<Zel::Net::TDnsRecord> records;
  int32_t nError = -1;
  CString strError;
  EXPECT_FALSE(resolver.HttpDnsQuery(m_strWeb.c_str(), "huge.phonaro.test", records, &nError, &strError));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, nError) << strError;
  // The page would take hours; the lookup gives up after its 5 s.
  resolver.SetHttpTimeout(5000);
  nettest::ExpectReturns("a lookup from a slow page", [&] {
    EXPECT_FALSE(resolver.HttpDnsQuery(m_strWeb.c_str(), "slow.phonaro.test", records, &nError, &strError));
  });
  EXPECT_EQ(ERROR_INTERNET_TIMEOUT, nError) << strError;
}

// Port lists from the page. One of 16 KB with junk among its ports gives
// only real ports, at most 64 of them, for each of the 16 addresses. One of
// empty tokens gives no address to connect to: the lookup fails in every
// port mode that takes its ports from the list (the plain lookup follows),
// and the address mode still lists the sixteen addresses.
TEST_F(DnsResolverTest, PortListsOfThePage) {
  if (!m_peers.bSystemDns) GTEST_SKIP() << "the system resolver cannot be pointed at the test's server";
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver));
  CString strHost = "wide";
  CString strName;
  ASSERT_TRUE(resolver.GetSearchName(strHost, strName));
  std::vector<sockaddr_in> answers;
  ASSERT_TRUE(resolver.FillAnswerArray(strName, strHost, 2, 7000, answers, true, false));
  EXPECT_EQ(3, resolver.GetLastStage());
  EXPECT_EQ(16u * 64u, answers.size());
  for (const sockaddr_in& address : answers) EXPECT_NE(0, address.sin_port);
  EXPECT_EQ("127.0.32.1:1000", Text(answers[0]));

  strHost = "noports";
  ASSERT_TRUE(resolver.GetSearchName(strHost, strName));
  for (uint32_t nMode : {1u, 2u}) {
    SCOPED_TRACE(nMode);
    EXPECT_FALSE(resolver.FillAnswerArray(strName, strHost, nMode, 7000, answers, true, false));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(0, resolver.GetLastStage());
    sockaddr_in address = {};
    EXPECT_FALSE(resolver.GetRandomAddress("noports", nMode, 7000, &address, false));
    EXPECT_EQ(4, resolver.GetLastStage());
  }
  uint32_t* pAddresses = nullptr;
  int nCount = 0;
  ASSERT_TRUE(resolver.GetAllAddresses("noports", &pAddresses, &nCount, false));
  EXPECT_EQ(16, nCount);
  delete[] pAddresses;
  EXPECT_EQ("/dnsserver.aspx?dnsrequest=noports.phonaro.test", m_page.Requests().back());
}

TEST_F(DnsResolverTest, ShutdownDoesNotWaitForASlowPage) {
  TCompletions completions;
  completions.pLock = &m_lock;
  CDnsResolver resolver;
  ASSERT_TRUE(Init(resolver, &TCompletions::OnResolved, &completions));
  resolver.SetHttpTimeout(600000);
  sockaddr_in address = {};
  EXPECT_FALSE(resolver.GetRandomAddress("slow", CDnsResolver::kAsync | 1, 7000, &address, false));
  ASSERT_TRUE(m_page.WaitForRequest("/dnsserver.aspx?dnsrequest=slow.phonaro.test", 60000));
  nettest::ExpectReturns("the resolver's Shutdown", [&] { resolver.Shutdown(); });
  EXPECT_TRUE(completions.results.empty());
}

}  // namespace
