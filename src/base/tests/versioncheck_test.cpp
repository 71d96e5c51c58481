// The version-server check against a loopback fake version server that
// answers each connection from a script.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fileversion.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Fixture(const char* pszName) { return testkit::ModuleDirectory() + pszName; }

// One answer of the fake server: the bytes it sends back, or none until
// the client gives up.
struct TReply {
  Bytes bytes;
  bool bSilent = false;
};

// Four filler bytes, then the code with its high byte first: Code(9) ends in 00 00 00 09. The
// filler is not zero, so a client that reads the wrong half returns a number no test expects.
TReply Code(uint32_t nCode) {
  return {{0xAA, 0xBB, 0xCC, 0xDD, uint8_t(nCode >> 24), uint8_t(nCode >> 16), uint8_t(nCode >> 8), uint8_t(nCode)}};
}
// Half the length of a full answer. The bytes are zero, so a client that took them for a code
// would report 0 instead of asking again.
TReply Short() { return {{0, 0, 0, 0}}; }
TReply Silent() { return {{}, true}; }

// Serves one connection per scripted reply, in order, on its own thread. The replies are set
// before that thread starts and only read by it; the recorded requests are shared with the test
// and need m_mutex.
class CFakeVersionServer {
 public:
  explicit CFakeVersionServer(std::vector<TReply> replies) : m_replies(std::move(replies)) {
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int nLength = sizeof(address);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listener, 4);
    // The address was bound with port 0, which makes the system pick a free port; this call reads
    // back which one.
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &nLength);
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CFakeVersionServer() {
    // Must come before the join: with replies left over the thread sits in accept(), and closing
    // the listener makes that call fail and ends Serve().
    closesocket(m_listener);
    m_thread.join();
  }
  WORD Port() const { return m_nPort; }
  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

 private:
  void Serve() {
    for (const TReply& reply : m_replies) {
      SOCKET s = accept(m_listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      Bytes request(198);
      int nGot = 0;
      // TCP may deliver the record in pieces. If the client closes early, the request is kept at
      // its shorter length.
      while (nGot < 198) {
        const int n = recv(s, reinterpret_cast<char*>(request.data()) + nGot, 198 - nGot, 0);
        if (n <= 0) break;
        nGot += n;
      }
      request.resize(size_t(nGot));
      {
        // Recorded before the answer is sent, so a client that has its answer finds its request in
        // Requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      if (reply.bSilent) {
        char c;
        // Holds the connection open until the client closes it; the next one is accepted only
        // after that.
        while (recv(s, &c, 1, 0) > 0) {
        }
      } else {
        send(s, reinterpret_cast<const char*>(reply.bytes.data()), int(reply.bytes.size()), 0);
      }
      closesocket(s);
    }
  }

  std::vector<TReply> m_replies;
  SOCKET m_listener = INVALID_SOCKET;
  WORD m_nPort = 0;
  std::mutex m_mutex;
  std::vector<Bytes> m_requests;
  std::thread m_thread;
};

class VersionCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // The skip leaves SetUp() early, but TearDown() still runs and balances WSAStartup().
    if (s == INVALID_SOCKET) GTEST_SKIP() << "this account may not open raw ICMP sockets, so every check ends NOLINK";
    closesocket(s);
    SetEnvironmentVariableA("PHONARO_VERSION_SERVERS", "127.0.0.1");
  }
  void TearDown() override {
    SetEnvironmentVariableA("PHONARO_VERSION_SERVERS", nullptr);
    WSACleanup();
  }

  CFileVersion m_version{Fixture("resfixture.dll").c_str()};
};

TEST_F(VersionCheckTest, SendsTheRequestRecordAndTakesTheServersCode) {
  CFakeVersionServer server({Code(0)});
  CString strServer;
  EXPECT_EQ(0, m_version.CheckVersionServer("caller", "ABC", 7, "4.02 build 533", &strServer, server.Port(), testkit::kDeadlineMs));
  EXPECT_EQ(CString("127.0.0.1"), strServer);
  const std::vector<Bytes> requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  const Bytes& r = requests[0];
  ASSERT_EQ(198u, r.size());
  // 0xC2 is 194, the 198 bytes less the four of this length field. The offsets written as 4 + n
  // below count from its end.
  EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0xC2, 0x00, 0x02}), Bytes(r.begin(), r.begin() + 6));
  char szComputer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD dwComputer = sizeof(szComputer);
  ASSERT_TRUE(GetComputerNameA(szComputer, &dwComputer));
  EXPECT_STREQ(szComputer, reinterpret_cast<const char*>(&r[4 + 2]));
  EXPECT_EQ((Bytes{'A', 'B', 'C', 0, 0}), Bytes(r.begin() + 4 + 52, r.begin() + 4 + 57));
  EXPECT_EQ((Bytes{'c', 'a', 'l', 'l', 'e', 'r', 0}), Bytes(r.begin() + 4 + 152, r.begin() + 4 + 159));
  // The last ten bytes, high byte first: 7 in four bytes, then 4, 2 and 533 (0x0215) from the
  // version text in two bytes each.
  EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x07, 0x00, 0x04, 0x00, 0x02, 0x02, 0x15}), Bytes(r.begin() + 4 + 184, r.end()));
  // Every byte after a text's terminator is zero.
  for (size_t i = 4 + 52 + 3; i < 4 + 152; ++i) ASSERT_EQ(0, r[i]) << i;
}

TEST_F(VersionCheckTest, TheOtherServerIsAskedWhenTheFirstGivesNoUsableAnswer) {
  struct TCase {
    const char* pszWhat;
    std::vector<TReply> replies;
    int nExpected;
    size_t nConnections;
  };
  // A short reply, silence or code 6 leads to a second connection, while 0 or 9 as the first
  // answer ends the check. Two unusable answers give 1.
  const TCase aCases[] = {
      {"answer OK", {Code(0)}, 0, 1},
      {"answer NEWERVERSION", {Code(9)}, 9, 1},
      {"UNKNOWNERROR, then OK", {Code(6), Code(0)}, 0, 2},
      {"short reply, then REQUIREDVERSION", {Short(), Code(3)}, 3, 2},
      {"two short replies", {Short(), Short()}, 1, 2},
      {"silent, then WRONGVERSION", {Silent(), Code(4)}, 4, 2},
      {"both silent", {Silent(), Silent()}, 1, 2},
  };
  for (const TCase& c : aCases) {
    CFakeVersionServer server(c.replies);
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(c.nExpected, m_version.CheckVersionServer("", "ABC", 0, "4.02 build 533", nullptr, server.Port(), 1500))
        << c.pszWhat;
    // Two full timeouts of 1500 ms make 3000, well within the limit. The unsigned difference also
    // holds when the tick count wraps.
    EXPECT_LT(GetTickCount() - dwStart, 6000u) << c.pszWhat;
    EXPECT_EQ(c.nConnections, server.Requests().size()) << c.pszWhat;
  }
}

TEST_F(VersionCheckTest, VersionAndNameComeFromTheResourceWhenNotGiven) {
  // A four-part text is not read as a version: the resource's is sent.
  CFakeVersionServer server({Code(0), Code(0)});
  EXPECT_EQ(0, m_version.CheckVersionServer("", "", 0, "4.2.533.0", nullptr, server.Port(), testkit::kDeadlineMs));
  const std::vector<Bytes> requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_STREQ("Fixture Product", reinterpret_cast<const char*>(&requests[0][4 + 52]));
  EXPECT_EQ((Bytes{0x00, 0x04, 0x00, 0x02, 0x02, 0x15}), Bytes(requests[0].begin() + 4 + 188, requests[0].end()));

  // Without any version there is no request at all.
  CFileVersion plain(Fixture("plainfixture.dll").c_str());
  // The server still has its second reply to give, so a request sent here would be accepted and
  // recorded; the count staying at 1 shows there was none.
  EXPECT_EQ(6, plain.CheckVersionServer("", "ABC", 0, "", nullptr, server.Port(), 1000));
  EXPECT_EQ(1u, server.Requests().size());
}

TEST(VersionCheckResult, Names) {
  const char* const aNames[] = {"OK",           "NOLINK",       "PARAMETERERROR", "REQUIREDVERSION",
                                "WRONGVERSION", "UNKNOWNAPPLICATION", "UNKNOWNERROR", "GETSERVERERROR",
                                "GETHOSTERROR", "NEWERVERSION", "UNKNOWN"};
  for (int i = 0; i <= 10; ++i) EXPECT_STREQ(aNames[i], GetVersionCheckResultName(i)) << i;
  EXPECT_STREQ("UNKNOWN", GetVersionCheckResultName(-1));
  EXPECT_STREQ("UNKNOWN", GetVersionCheckResultName(11));
}

}  // namespace
