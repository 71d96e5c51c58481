// Two UDP transports on loopback exchanging reliable messages on the server
// link and on channels, and the transport's socket operations.
#include "p2p/p2p_udp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "p2p/tests/p2p_win_support.h"

namespace {

using p2ptest::Address;
using p2ptest::WaitUntil;

// One transport with an owner that plays the connection's part: datagrams
// from the far transport are SAR packets, of the server link when bLink,
// else of the channel their first byte names.
class CEndpoint {
 public:
  CEndpoint() {
    EXPECT_TRUE(udp.Init(&lock, this, OnReceive, OnError, OnClose, nullptr, false, 534, 4000, 4, 100));
  }

  static void OnReceive(void* pUser, CP2PUdp* pUdp, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                        const uint8_t* pData, int nLength, bool bReliable) {
    auto* pSelf = static_cast<CEndpoint*>(pUser);
    if (!bReliable) {
      ++pSelf->nRaw;
      if (pSelf->bLink) {
        pUdp->OnReliablePacket(s, nLocalPort, *pFrom, pData, nLength, CP2PUdp::kServerPeer, -1);
      } else if (nLength > 0) {
        const int nIndex = pData[0] & 0x3F;
        pUdp->OnReliablePacket(s, nLocalPort, *pFrom, pData, nLength, nIndex, pSelf->nFarChannel);
      }
      return;
    }
    std::lock_guard<std::mutex> guard(pSelf->mutex);
    pSelf->messages.emplace_back(reinterpret_cast<const char*>(pData), size_t(nLength));
  }
  static void OnError(void*, CP2PUdp*, SOCKET, int, const char*) {}
  static void OnClose(void* pUser, CP2PUdp*, SOCKET, const sockaddr_in*, int nPeer, CSarLayer::ECloseReasons eReason) {
    auto* pSelf = static_cast<CEndpoint*>(pUser);
    std::lock_guard<std::mutex> guard(pSelf->mutex);
    pSelf->closes.push_back(std::to_string(nPeer) + ":" + CSarLayer::GetCloseReasonText(eReason));
  }

  size_t MessageCount() {
    std::lock_guard<std::mutex> guard(mutex);
    return messages.size();
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> guard(mutex);
    return messages;
  }
  sockaddr_in MainAddress() { return Address("127.0.0.1", udp.GetMainPort()); }

  p2ptest::CTestLock lock;
  CP2PUdp udp;
  bool bLink = true;
  int nFarChannel = -1;
  std::atomic<int> nRaw{0};
  std::mutex mutex;
  std::vector<std::string> messages;
  std::vector<std::string> closes;
};

std::string Message(size_t nLength, int nSeed) {
  std::string str(nLength, '\0');
  for (size_t i = 0; i < nLength; ++i) str[i] = char('a' + (i * 7 + size_t(nSeed)) % 26);
  return str;
}

// What a V2 receiver delivers: a last packet below 18 bytes brings padding.
std::string AsDelivered(std::string str, size_t nOffset) {
  const size_t nChunk = 534 - 5 - nOffset;
  const size_t nLast = str.size() <= nChunk ? str.size() : (str.size() - 1) % nChunk + 1;
  if (nOffset + 5 + nLast < 18) str.append(18 - (nOffset + 5 + nLast), '\0');
  return str;
}

TEST(P2PUdp, ReliableMessagesBothWaysOnTheServerLink) {
  CEndpoint client, server;
  CString strError;
  ASSERT_TRUE(client.udp.OpenMainSocket(strError)) << strError.GetString();
  ASSERT_TRUE(server.udp.OpenMainSocket(strError)) << strError.GetString();
  std::vector<std::string> toServer, toClient;
  for (int i = 0; i < 60; ++i) toServer.push_back(Message(size_t(i * 97 % 2500), i));
  for (int i = 0; i < 40; ++i) toClient.push_back(Message(size_t(i * 131 % 1800), i + 500));

  const sockaddr_in serverAddress = server.MainAddress();
  for (const std::string& str : toServer)
    ASSERT_TRUE(client.udp.SendTo(client.udp.GetMainSocket(), serverAddress, reinterpret_cast<const uint8_t*>(str.data()),
                                  int(str.size()), nullptr, nullptr, true, CP2PUdp::kServerPeer, 0x40));
  ASSERT_TRUE(WaitUntil([&] { return server.MessageCount() >= 1; }));
  // The server answers on the link the client opened.
  const sockaddr_in clientAddress = client.MainAddress();
  for (const std::string& str : toClient)
    ASSERT_TRUE(server.udp.SendTo(server.udp.GetMainSocket(), clientAddress, reinterpret_cast<const uint8_t*>(str.data()),
                                  int(str.size()), nullptr, nullptr, true, CP2PUdp::kServerPeer, 0x40));
  ASSERT_TRUE(WaitUntil([&] { return server.MessageCount() == toServer.size() && client.MessageCount() == toClient.size(); }));
  const std::vector<std::string> atServer = server.Messages(), atClient = client.Messages();
  for (size_t i = 0; i < toServer.size(); ++i) EXPECT_EQ(AsDelivered(toServer[i], 0), atServer[i]) << i;
  for (size_t i = 0; i < toClient.size(); ++i) EXPECT_EQ(AsDelivered(toClient[i], 0), atClient[i]) << i;
  EXPECT_TRUE(client.closes.empty());
  EXPECT_TRUE(WaitUntil([&] {
    CP2PLockScope lock(&client.lock);
    return !client.udp.LinkLayer().HasOutstanding(CP2PUdp::kServerPeer);
  }));
}

TEST(P2PUdp, ChannelPacketsCarryTheFarChannelInFront) {
  CEndpoint a, b;
  a.bLink = b.bLink = false;
  a.nFarChannel = 7;  // b's channel for this conversation
  b.nFarChannel = 5;  // a's
  CString strError;
  ASSERT_TRUE(a.udp.OpenMainSocket(strError));
  ASSERT_TRUE(b.udp.OpenMainSocket(strError));
  // a's channel 5 talks to b's channel 7 and back.
  std::vector<std::string> sent;
  for (int i = 0; i < 25; ++i) {
    sent.push_back(Message(size_t(100 + i * 60), i));
    ASSERT_TRUE(a.udp.SendTo(a.udp.GetMainSocket(), b.MainAddress(), reinterpret_cast<const uint8_t*>(sent.back().data()),
                             int(sent.back().size()), nullptr, nullptr, true, 5, 7));
  }
  ASSERT_TRUE(WaitUntil([&] { return b.MessageCount() == sent.size(); }));
  const std::vector<std::string> got = b.Messages();
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(AsDelivered(sent[i], 1), got[i]) << i;
  const std::string strReply = "reply on channel 7";
  ASSERT_TRUE(b.udp.SendTo(b.udp.GetMainSocket(), a.MainAddress(), reinterpret_cast<const uint8_t*>(strReply.data()),
                           int(strReply.size()), nullptr, nullptr, true, 7, 5));
  ASSERT_TRUE(WaitUntil([&] { return a.MessageCount() == 1; }));
  EXPECT_EQ(strReply, a.Messages()[0]);

  // Closing the channel's SAR connection leaves the shared main socket open.
  {
    CP2PLockScope lock(&a.lock);
    a.udp.CloseConnection(5, true);
  }
  ASSERT_EQ(1u, a.closes.size());
  EXPECT_EQ("5:Normal close", a.closes[0]);
  // b's next packet still reaches a's socket (and, a having forgotten the
  // numbering, goes unanswered until b starts a new one).
  const int nRawBefore = a.nRaw;
  const std::string strAfter = "after the close";
  ASSERT_TRUE(b.udp.SendTo(b.udp.GetMainSocket(), a.MainAddress(), reinterpret_cast<const uint8_t*>(strAfter.data()),
                           int(strAfter.size()), nullptr, nullptr, true, 7, 5));
  EXPECT_TRUE(WaitUntil([&] { return a.nRaw > nRawBefore; }));
  EXPECT_EQ(1u, a.MessageCount());
}

// The server link's close takes the main socket with it. The transport
// then forgets that socket: the next socket opened may get its handle, and
// neither a send nor the next opening of the main socket may reach that one.
TEST(P2PUdp, TheServerLinksCloseTakesTheMainSocketAndTheTransportForgetsIt) {
  CEndpoint client, server;
  CString strError;
  ASSERT_TRUE(client.udp.OpenMainSocket(strError));
  ASSERT_TRUE(server.udp.OpenMainSocket(strError));
  const std::string strLogon = "logon";
  ASSERT_TRUE(client.udp.SendTo(client.udp.GetMainSocket(), server.MainAddress(),
                                reinterpret_cast<const uint8_t*>(strLogon.data()), int(strLogon.size()), nullptr, nullptr,
                                true, CP2PUdp::kServerPeer, 0x40));
  ASSERT_TRUE(WaitUntil([&] { return server.MessageCount() == 1; }));
  {
    CP2PLockScope lock(&client.lock);
    client.udp.CloseConnection(CP2PUdp::kServerPeer, true);
  }
  ASSERT_EQ(1u, client.closes.size());
  EXPECT_EQ(SOCKET(0), client.udp.GetMainSocket());
  EXPECT_EQ(0, client.udp.GetMainPort());

  SOCKET channel = 0;
  uint16_t nChannelPort = 0;
  ASSERT_TRUE(client.udp.ReopenSocket(channel, nChannelPort, strError)) << strError.GetString();
  ASSERT_TRUE(client.udp.OpenMainSocket(strError)) << strError.GetString();
  EXPECT_NE(channel, client.udp.GetMainSocket());
  EXPECT_NE(0, client.udp.GetMainPort());
  // Both sockets are open and send.
  const int nRawBefore = server.nRaw;
  const uint8_t abByte[1] = {0x40};
  for (SOCKET s : {channel, client.udp.GetMainSocket()}) {
    int32_t nError = 0, nSysError = 0;
    EXPECT_TRUE(client.udp.SendTo(s, server.MainAddress(), abByte, 1, &nError, &nSysError, false, -1, -1))
        << nError << " " << nSysError;
  }
  EXPECT_TRUE(WaitUntil([&] { return server.nRaw >= nRawBefore + 2; }));
}

TEST(P2PUdp, SocketsPortsAndRefusals) {
  CEndpoint endpoint, other;
  CString strError;
  endpoint.udp.SetLocalPort(70000);  // not a port: any port
  ASSERT_TRUE(endpoint.udp.OpenMainSocket(strError));
  EXPECT_NE(0, endpoint.udp.GetMainPort());

  other.udp.SetLocalPort(endpoint.udp.GetMainPort());  // busy
  EXPECT_FALSE(other.udp.OpenMainSocket(strError));
  EXPECT_EQ(0, std::string(strError.GetString()).rfind("P2PUdp(680) ERR(", 0)) << strError.GetString();

  other.udp.SetLocalPort(0);  // fixed at 0: a random port, reported as the main port
  ASSERT_TRUE(other.udp.OpenMainSocket(strError));
  EXPECT_NE(0, other.udp.GetMainPort());

  // Sends to this host's own address at the main port are refused; to
  // 127.0.0.1, which is not in the address table, they go.
  const MIB_IPADDRTABLE* pTable = endpoint.udp.GetLocalAddressTable();
  const char abByte[1] = {'x'};
  if (pTable != nullptr && pTable->dwNumEntries > 0) {
    sockaddr_in own = Address("0.0.0.0", endpoint.udp.GetMainPort());
    own.sin_addr.s_addr = pTable->table[0].dwAddr;
    EXPECT_FALSE(endpoint.udp.SendTo(endpoint.udp.GetMainSocket(), own, reinterpret_cast<const uint8_t*>(abByte), 1,
                                     nullptr, nullptr, false, 0, -1));
  }
  EXPECT_TRUE(endpoint.udp.SendTo(endpoint.udp.GetMainSocket(), endpoint.MainAddress(),
                                  reinterpret_cast<const uint8_t*>(abByte), 1, nullptr, nullptr, false, 0, -1));
  EXPECT_FALSE(endpoint.udp.SendTo(endpoint.udp.GetMainSocket(), other.MainAddress(),
                                   reinterpret_cast<const uint8_t*>(abByte), 1, nullptr, nullptr, true, 65, -1));

  // A reliable packet records a channel only from 0 to 63, and only once.
  CEndpoint recorder;
  ASSERT_TRUE(recorder.udp.OpenMainSocket(strError));
  const uint8_t abReset[] = {0x00, 0x52, 0x00, 0x01, 0x00, 0x07, 'h', 'i'};
  const sockaddr_in from = other.MainAddress();
  {
    CP2PLockScope lock(&recorder.lock);
    ASSERT_TRUE(recorder.udp.OnReliablePacket(recorder.udp.GetMainSocket(), recorder.udp.GetMainPort(), from, abReset,
                                              sizeof(abReset), 3, 70));
    ASSERT_TRUE(recorder.udp.OnReliablePacket(recorder.udp.GetMainSocket(), recorder.udp.GetMainPort(), from, abReset,
                                              sizeof(abReset), 3, 9));
    ASSERT_TRUE(recorder.udp.OnReliablePacket(recorder.udp.GetMainSocket(), recorder.udp.GetMainPort(), from, abReset,
                                              sizeof(abReset), 3, 11));
  }
  // Its answers went to the recorded address with channel 9 in front:
  // `other` received the ResetAck twice (the repeated Reset too).
  other.bLink = false;
  EXPECT_TRUE(WaitUntil([&] { return other.nRaw >= 3; }));

  // Closing a socket no peer uses closes it at once.
  SOCKET s = 0;
  uint16_t nPort = 0;
  ASSERT_TRUE(endpoint.udp.ReopenSocket(s, nPort, strError));
  EXPECT_TRUE(endpoint.udp.CloseSocket(s, nullptr, nullptr, false));
  endpoint.udp.Shutdown();
  endpoint.udp.Shutdown();
}

}  // namespace
