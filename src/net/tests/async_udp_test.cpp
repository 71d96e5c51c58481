// The UDP socket in both modes on loopback.
#include "net/async_udp.h"

#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testkit/wait.h"

namespace {

// Collects what the sockets deliver, and the local port each came to.
struct TInbox {
  std::mutex mutex;
  std::vector<std::string> datagrams;
  std::vector<uint16_t> ports;
  std::vector<std::string> errors;
  CEvent arrived;

  static void OnReceive(void* pUser, CAsyncUdp*, SOCKET, uint16_t nLocalPort, const sockaddr_in*,
                        const uint8_t* pData, int nLength) {
    auto* pThis = static_cast<TInbox*>(pUser);
    {
      std::lock_guard<std::mutex> lock(pThis->mutex);
      pThis->datagrams.emplace_back(reinterpret_cast<const char*>(pData), size_t(nLength));
      pThis->ports.push_back(nLocalPort);
    }
    pThis->arrived.SetEvent();
  }
  static void OnError(void* pUser, CAsyncUdp*, SOCKET, int nLocalPort, const char* pszText) {
    auto* pThis = static_cast<TInbox*>(pUser);
    {
      std::lock_guard<std::mutex> lock(pThis->mutex);
      pThis->errors.push_back(std::to_string(nLocalPort) + " " + pszText);
    }
    pThis->arrived.SetEvent();
  }
  // Waits until n datagrams have arrived.
  bool WaitFor(size_t n) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (datagrams.size() >= n) return true;
      }
      if (!arrived.Lock(60000)) return false;
    }
  }
  std::vector<std::string> Datagrams() {
    std::lock_guard<std::mutex> lock(mutex);
    return datagrams;
  }
  std::vector<uint16_t> Ports() {
    std::lock_guard<std::mutex> lock(mutex);
    return ports;
  }
};

sockaddr_in Loopback(uint16_t nPort) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(nPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Sends from a plain socket of its own.
void SendRaw(uint16_t nPort, const std::string& str) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const sockaddr_in to = Loopback(nPort);
  sendto(s, str.data(), int(str.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  closesocket(s);
}

class AsyncUdpTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    ASSERT_TRUE(m_udp.Init(GetParam(), &TInbox::OnReceive, &TInbox::OnError, &m_inbox, 2, THREAD_PRIORITY_NORMAL,
                           &m_nError, &m_nSysError));
  }
  void TearDown() override {
    m_udp.Shutdown();
    WSACleanup();
  }
  bool Open(SOCKET& s, uint16_t& nPort, uint16_t nWanted = 0, int nReceiveBuffer = 0) {
    return m_udp.OpenSocket(nWanted, &s, nReceiveBuffer, 4, IPPROTO_UDP, false, nullptr, &m_nError, &m_nSysError,
                            &nPort);
  }

  CAsyncUdp m_udp;
  TInbox m_inbox;
  int32_t m_nError = -1, m_nSysError = -1;
};

TEST_P(AsyncUdpTest, DatagramsTravelBetweenSockets) {
  SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
  uint16_t nPortA = 0, nPortB = 0;
  ASSERT_TRUE(Open(a, nPortA)) << CAsyncUdp::GetErrorText(m_nError, m_nSysError);
  ASSERT_TRUE(Open(b, nPortB));
  EXPECT_GE(nPortA, 10000);
  EXPECT_LE(nPortA, 65534);
  const sockaddr_in toB = Loopback(nPortB);
  size_t nSent = 0;
  for (const char* psz : {"one", "two", "three"}) {
    ASSERT_TRUE(m_udp.SendTo(a, &toB, psz, int(strlen(psz)), &m_nError, &m_nSysError))
        << CAsyncUdp::GetErrorText(m_nError, m_nSysError);
    ASSERT_TRUE(m_inbox.WaitFor(++nSent));
  }
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), m_inbox.Datagrams());
  // A fixed port that is taken fails at once.
  SOCKET c = INVALID_SOCKET;
  uint16_t nPortC = 0;
  EXPECT_FALSE(Open(c, nPortC, nPortA));
  EXPECT_EQ(CAsyncUdp::eBindFailed, m_nError);
  EXPECT_EQ(WSAEADDRINUSE, m_nSysError);
}

// Datagrams the socket cannot hand over, and the ICMP error that a send to
// a closed port brings back, leave the socket receiving.
TEST_P(AsyncUdpTest, ReceivingSurvivesOddDatagramsAndResets) {
  SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
  uint16_t nPortA = 0, nPortB = 0;
  ASSERT_TRUE(Open(a, nPortA));
  ASSERT_TRUE(Open(b, nPortB));
  SendRaw(nPortA, std::string(6000, 'x'));
  SendRaw(nPortA, "");
  // A closed port answers with "port unreachable".
  SOCKET closed = INVALID_SOCKET;
  uint16_t nClosedPort = 0;
  ASSERT_TRUE(Open(closed, nClosedPort));
  ASSERT_TRUE(m_udp.CloseSocket(closed, &m_nError, &m_nSysError));
  const sockaddr_in toClosed = Loopback(nClosedPort);
  m_udp.SendTo(a, &toClosed, "lost", 4, &m_nError, &m_nSysError);
  SendRaw(nPortA, "after");
  ASSERT_TRUE(m_inbox.WaitFor(1));
  EXPECT_EQ(std::vector<std::string>{"after"}, m_inbox.Datagrams());
  // Both sockets still receive.
  SendRaw(nPortA, "again");
  SendRaw(nPortB, "to b");
  ASSERT_TRUE(m_inbox.WaitFor(3));
  // Only the socket that was closed reports: its posted receives failed.
  std::lock_guard<std::mutex> lock(m_inbox.mutex);
  for (const std::string& strError : m_inbox.errors) {
    EXPECT_EQ(0u, strError.find(std::to_string(nClosedPort) + " Socket Closed(ReadSignal) with error ")) << strError;
  }
}

TEST_P(AsyncUdpTest, ReceiveBuffers) {
  for (int nSize : {8192, 8193, 2 * 1024 * 1024}) {
    SCOPED_TRACE(nSize);
    SOCKET s = INVALID_SOCKET;
    uint16_t nPort = 0;
    // Wine reads back exactly what was set, as Windows does, 2 MiB included.
    ASSERT_TRUE(Open(s, nPort, 0, nSize)) << CAsyncUdp::GetErrorText(m_nError, m_nSysError);
    int nValue = 0;
    int nLength = sizeof nValue;
    getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&nValue), &nLength);
    if (nSize > 8192) {
      EXPECT_EQ(nSize, nValue);
    }
  }
}

// A negative length is refused, not cast into a huge send.
TEST_P(AsyncUdpTest, SendToRefusesNegativeLengths) {
  SOCKET s = INVALID_SOCKET;
  uint16_t nPort = 0;
  ASSERT_TRUE(Open(s, nPort));
  const sockaddr_in to = Loopback(nPort);
  const char ab[4] = {1, 2, 3, 4};
  for (int nLength : {-1, -4096, INT_MIN}) {
    SCOPED_TRACE(nLength);
    m_nError = -1;
    m_nSysError = -1;
    EXPECT_FALSE(m_udp.SendTo(s, &to, ab, nLength, &m_nError, &m_nSysError));
    EXPECT_EQ(CAsyncUdp::eSendToFailed, m_nError);
    EXPECT_EQ(WSAEINVAL, m_nSysError);
  }
  // The socket still works.
  ASSERT_TRUE(m_udp.SendTo(s, &to, ab, 4, &m_nError, &m_nSysError)) << CAsyncUdp::GetErrorText(m_nError, m_nSysError);
  ASSERT_TRUE(m_inbox.WaitFor(1));
}

INSTANTIATE_TEST_SUITE_P(Modes, AsyncUdpTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sync" : "Async"; });

// The owner's lock, taken around each run of datagrams a receive thread
// hands over, and the runs counted.
struct TRunInbox : TInbox {
  std::mutex ownerLock;
  std::atomic<int> nBegun{0};
  std::atomic<int> nEnded{0};

  static void OnRun(void* pUser, bool bBegin) {
    auto* pThis = static_cast<TRunInbox*>(static_cast<TInbox*>(pUser));
    if (bBegin) {
      ++pThis->nBegun;
      pThis->ownerLock.lock();
    } else {
      pThis->ownerLock.unlock();
      ++pThis->nEnded;
    }
  }
};

// While another thread holds the owner's lock, the datagrams that pile up
// behind the first are handed over in the same run, in order, once the
// lock is free: the receive thread waits for it once, not once each.
TEST(AsyncUdpRunTest, DatagramsWaitingBehindTheLockArriveInOneRun) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  TRunInbox inbox;
  CAsyncUdp udp;
  int32_t nError = 0, nSysError = 0;
  ASSERT_TRUE(udp.Init(true, &TInbox::OnReceive, &TInbox::OnError, static_cast<TInbox*>(&inbox), 0,
                       THREAD_PRIORITY_NORMAL, &nError, &nSysError));
  udp.SetReceiveBatchCallback(&TRunInbox::OnRun);
  SOCKET s = INVALID_SOCKET;
  uint16_t nPort = 0;
  ASSERT_TRUE(udp.OpenSocket(0, &s, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nPort));
  std::vector<std::string> sent;
  {
    std::lock_guard<std::mutex> held(inbox.ownerLock);
    sent.push_back("0");
    SendRaw(nPort, sent.back());
    ASSERT_TRUE(testkit::WaitUntil([&] { return inbox.nBegun == 1; }));
    for (int i = 1; i < 10; ++i) {
      sent.push_back(std::to_string(i));
      SendRaw(nPort, sent.back());
    }
  }
  ASSERT_TRUE(inbox.WaitFor(sent.size()));
  ASSERT_TRUE(testkit::WaitUntil([&] { return inbox.nEnded == 1; }));
  EXPECT_EQ(1, inbox.nBegun);
  EXPECT_EQ(sent, inbox.Datagrams());
  // The socket still receives one by one afterwards.
  SendRaw(nPort, "after");
  ASSERT_TRUE(inbox.WaitFor(sent.size() + 1));
  ASSERT_TRUE(testkit::WaitUntil([&] { return inbox.nEnded == 2; }));
  EXPECT_EQ(2, inbox.nBegun);
  udp.Shutdown();
  WSACleanup();
}

TEST(AsyncUdpLifecycleTest, InitShutdownAndErrors) {
  CAsyncUdp udp;
  int32_t nError = -1, nSysError = -1;
  SOCKET s = INVALID_SOCKET;
  uint16_t nPort = 0;
  EXPECT_FALSE(udp.OpenSocket(0, &s, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nPort));
  EXPECT_EQ(CAsyncUdp::eNotInitialized, nError);
  EXPECT_EQ(0, udp.GetRandomPort());
  EXPECT_TRUE(udp.Shutdown());

  ASSERT_TRUE(udp.Init(false, nullptr, nullptr, nullptr, 20, THREAD_PRIORITY_NORMAL, &nError, &nSysError));
  EXPECT_EQ(16, udp.GetWorkerCount());
  EXPECT_FALSE(udp.Init(false, nullptr, nullptr, nullptr, 0, THREAD_PRIORITY_NORMAL, &nError, &nSysError));
  EXPECT_EQ(CAsyncUdp::eAlreadyInitialized, nError);
  EXPECT_FALSE(udp.GetHostName().IsEmpty());
  // The local table holds no loopback and no unspecified address.
  if (const MIB_IPADDRTABLE* pTable = udp.GetLocalAddressTable()) {
    for (DWORD i = 0; i < pTable->dwNumEntries; ++i) {
      EXPECT_NE(htonl(INADDR_LOOPBACK), pTable->table[i].dwAddr);
      EXPECT_NE(0u, pTable->table[i].dwAddr);
    }
  }
  // Receives posted on a few sockets all come back when the object shuts down.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(udp.OpenSocket(0, &s, 0, 8, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nPort));
  }
  int nInUse = 0, nFree = 0;
  TBlockPoolStats stats;
  udp.GetRecordStats(nInUse, nFree, stats);
  EXPECT_EQ(24, nInUse);
  EXPECT_TRUE(udp.Shutdown());
  udp.GetRecordStats(nInUse, nFree, stats);
  EXPECT_EQ(0, nInUse);
  EXPECT_EQ(24, nFree);
  // And the object starts again.
  ASSERT_TRUE(udp.Init(true, nullptr, nullptr, nullptr, 0, THREAD_PRIORITY_NORMAL, &nError, &nSysError));
  EXPECT_TRUE(udp.Shutdown());
}

// While held, the receive thread stays inside its callback until let go.
struct THoldingInbox : TInbox {
  std::atomic<bool> bHold{false};
  std::atomic<int> nHeld{0};

  static void OnReceive(void* pUser, CAsyncUdp* pUdp, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                        const uint8_t* pData, int nLength) {
    TInbox::OnReceive(pUser, pUdp, s, nLocalPort, pFrom, pData, nLength);
    auto* pThis = static_cast<THoldingInbox*>(static_cast<TInbox*>(pUser));
    if (!pThis->bHold) return;
    ++pThis->nHeld;
    while (pThis->bHold) Sleep(1);
  }
};

// A socket closed while its receive thread is inside a callback, and one
// opened right after it, which Wine gives the freed handle: the old thread
// reads nothing of the new socket, and Shutdown waits for the new one's.
TEST(AsyncUdpLifecycleTest, ASocketClosedAndOpenedAgainKeepsItsThreadApart) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  THoldingInbox inbox;
  CAsyncUdp udp;
  int32_t nError = 0, nSysError = 0;
  ASSERT_TRUE(udp.Init(true, &THoldingInbox::OnReceive, nullptr, static_cast<TInbox*>(&inbox), 0,
                       THREAD_PRIORITY_NORMAL, &nError, &nSysError));
  SOCKET first = INVALID_SOCKET, second = INVALID_SOCKET;
  uint16_t nFirstPort = 0, nSecondPort = 0;
  ASSERT_TRUE(udp.OpenSocket(0, &first, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nFirstPort));
  inbox.bHold = true;
  SendRaw(nFirstPort, "held");
  ASSERT_TRUE(testkit::WaitUntil([&] { return inbox.nHeld == 1; }));
  ASSERT_TRUE(udp.CloseSocket(first, &nError, &nSysError));
  ASSERT_TRUE(udp.OpenSocket(0, &second, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nSecondPort));
  EXPECT_EQ(first, second) << "the case needs the handle given again";
  inbox.bHold = false;
  for (size_t n = 2; n < 22; ++n) {
    SendRaw(nSecondPort, std::to_string(n));
    ASSERT_TRUE(inbox.WaitFor(n));
  }
  const std::vector<uint16_t> ports = inbox.Ports();
  EXPECT_EQ(std::vector<uint16_t>(20, nSecondPort), std::vector<uint16_t>(ports.begin() + 1, ports.end()));

  inbox.bHold = true;
  SendRaw(nSecondPort, "held again");
  ASSERT_TRUE(testkit::WaitUntil([&] { return inbox.nHeld == 2; }));
  std::atomic<bool> bShutDown{false};
  std::thread shutdown([&] {
    udp.Shutdown();
    bShutDown = true;
  });
  Sleep(200);  // time for a shutdown that does not wait to end
  EXPECT_FALSE(bShutDown);
  inbox.bHold = false;
  shutdown.join();
  WSACleanup();
}

// A socket closed while datagrams keep its receive thread going round, its
// handle given at once to a socket of another object: the thread never
// waits on that socket, so its own object's Shutdown returns. Each round
// closes the socket at another point of the thread's loop.
TEST(AsyncUdpLifecycleTest, AThreadNeverWaitsOnAnotherObjectsSocket) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  int nReused = 0;
  for (int nRound = 0; nRound < 300; ++nRound) {
    SCOPED_TRACE(nRound);
    TInbox firstInbox, secondInbox;
    CAsyncUdp first, second;
    int32_t nError = 0, nSysError = 0;
    ASSERT_TRUE(first.Init(true, &TInbox::OnReceive, nullptr, &firstInbox, 0, THREAD_PRIORITY_NORMAL, &nError,
                           &nSysError));
    ASSERT_TRUE(second.Init(true, &TInbox::OnReceive, nullptr, &secondInbox, 0, THREAD_PRIORITY_NORMAL, &nError,
                            &nSysError));
    SOCKET closed = INVALID_SOCKET, opened = INVALID_SOCKET;
    uint16_t nClosedPort = 0, nOpenedPort = 0;
    ASSERT_TRUE(first.OpenSocket(0, &closed, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nClosedPort));
    std::atomic<bool> bSending{true};
    std::thread sender([&] {
      SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      const sockaddr_in to = Loopback(nClosedPort);
      while (bSending) {
        sendto(s, "tick", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        std::this_thread::yield();
      }
      closesocket(s);
    });
    ASSERT_TRUE(firstInbox.WaitFor(size_t(1 + nRound % 7)));
    ASSERT_TRUE(first.CloseSocket(closed, &nError, &nSysError));
    ASSERT_TRUE(second.OpenSocket(0, &opened, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nOpenedPort));
    bSending = false;
    sender.join();
    if (opened == closed) ++nReused;
    std::atomic<bool> bShutDown{false};
    std::thread shutdown([&] {
      first.Shutdown();
      bShutDown = true;
    });
    const bool bReturned = testkit::WaitUntil([&] { return bShutDown.load(); }, 60000);
    second.Shutdown();  // frees a thread held on its socket, so that the test ends
    shutdown.join();
    ASSERT_TRUE(bReturned) << "Shutdown waited for a thread on the other object's socket";
  }
  EXPECT_GT(nReused, 0) << "the case needs the handle given again";
  WSACleanup();
}

TEST(AsyncUdpLifecycleTest, AddressesAndNames) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  sockaddr_in address = {};
  int32_t nError = -1, nSysError = -1;
  ASSERT_TRUE(CAsyncUdp::ResolveAddress("localhost", 5060, &address, &nError, &nSysError));
  CString strText = "some earlier text";
  uint16_t nPort = 0;
  EXPECT_TRUE(CAsyncUdp::AddressToText(&address, &nPort, strText));
  EXPECT_STREQ("127.0.0.1", strText);
  EXPECT_EQ(5060, nPort);
  if (getenv("PHONARO_NET_SYSTEM_DNS") != nullptr && getenv("PHONARO_NET_NO_SYSTEM_DNS") == nullptr) {
    EXPECT_FALSE(CAsyncUdp::ResolveAddress("nosuch.phonaro.test", 5060, &address, &nError, &nSysError));
    EXPECT_EQ(CAsyncUdp::eHostNameFailed, nError);
  }
  WSACleanup();
}

}  // namespace
