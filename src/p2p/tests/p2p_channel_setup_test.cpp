// The channel set-up of the P2P interface against raw sockets of the test:
// gateway and peer channels, the probes an unknown peer gets and their
// time-out, the keep-alive that replaces them and the media that ends it,
// and the look-ups.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sessioncrypto.h"
#include "p2p/tests/kernel_harness.h"

namespace {

using p2ptest::Address;
using p2ptest::CKernelHarness;
using p2ptest::WaitUntil;

class CPeerSocket {
 public:
  CPeerSocket() {
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = Address("127.0.0.1", 0);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int nLength = sizeof(m_address);
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &nLength);
    const DWORD dwTimeoutMs = 3000;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeoutMs), sizeof(dwTimeoutMs));
  }
  ~CPeerSocket() { closesocket(m_socket); }
  std::vector<uint8_t> Receive() {
    char abBuffer[2048];
    const int n = recv(m_socket, abBuffer, sizeof(abBuffer), 0);
    return n > 0 ? std::vector<uint8_t>(abBuffer, abBuffer + n) : std::vector<uint8_t>();
  }
  uint16_t Port() const { return ntohs(m_address.sin_port); }

 private:
  SOCKET m_socket = INVALID_SOCKET;
  sockaddr_in m_address = {};
};

class ChannelSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_kernel.Init(CP2PConnection::eMethodUdp, ""));  // no NAT detection
    ASSERT_TRUE(m_kernel.Connect(Address("127.0.0.1", 9)));
    m_kernel.fnChannelEvent = [this](int32_t nKind, int nChannel, const TP2PAddressInfo*) {
      m_events.emplace_back(nKind, nChannel);
    };
  }

  // A peer's offer: its address is the test's socket.
  TP2PAddressInfo Offer(uint16_t nPort, uint32_t nMethod = 1) {
    TP2PAddressInfo offer;
    offer.dwPrivateAddress = offer.dwPublicAddress = inet_addr("127.0.0.1");
    offer.nPrivatePort = offer.nPublicPort = nPort;
    offer.nProbeMethod = nMethod;
    offer.nChannelByte = 0x40 | 17;
    offer.bShortForm = offer.bCodecForm = offer.bRtp = 1;
    return offer;
  }

  CKernelHarness m_kernel;
  std::vector<std::pair<int32_t, int>> m_events;  // under the lock
};

// An incoming peer channel answers in one framing, probes the peer's two
// addresses every 250 ms, and reports its probe time-out once.
TEST_F(ChannelSetupTest, AnUnknownPeerIsProbedUntilTheTimeOut) {
  CPeerSocket peer;
  int nChannel = -1;
  TP2PAddressInfo answer;
  const uint32_t anClient[2] = {1, 2};
  {
    CP2PLockScope lock(&m_kernel.lock);
    ASSERT_EQ(eP2POk, m_kernel.itf.StartInboundP2PSession(&m_kernel, Offer(peer.Port()), anClient, 17, nChannel, answer,
                                                          1, nullptr, 5000, 700));
    EXPECT_EQ(uint32_t(nChannel) | 0x40u, answer.nChannelByte);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0}),
              (std::vector<int>{answer.bShortForm, answer.bCodecForm, answer.bRtp, answer.bGatewayRtp}));
    EXPECT_EQ(0u, answer.nNatType) << "no NAT result";
    EXPECT_EQ(nChannel, m_kernel.itf.FindChannelByPeer(anClient, 17));
    const uint32_t anOther[2] = {1, 3};
    EXPECT_EQ(-1, m_kernel.itf.FindChannelByPeer(anOther, 17));
    ASSERT_TRUE(m_kernel.itf.ConnectChannel(nChannel, nullptr));
  }
  // The private and the public address, each with state 0, repeatedly.
  for (int i = 0; i < 4; ++i) EXPECT_EQ((std::vector<uint8_t>{0x80 | 17, 0}), peer.Receive());
  ASSERT_TRUE(WaitUntil([&] {
    CP2PLockScope lock(&m_kernel.lock);
    return !m_events.empty();
  }));
  Sleep(600);
  CP2PLockScope lock(&m_kernel.lock);
  EXPECT_EQ((std::vector<std::pair<int32_t, int>>{{eP2PTimeout, nChannel}}), m_events);
  EXPECT_TRUE(m_kernel.itf.Channel(nChannel).bProbing) << "stays set until the timers are next stopped";
  m_kernel.itf.FreeChannel(nChannel, false);
}

// An offer without a peer framing is refused; the index stays for the
// caller's close.
TEST_F(ChannelSetupTest, AnOfferWithoutPeerFramingIsRefused) {
  TP2PAddressInfo offer = Offer(4000);
  offer.bShortForm = offer.bCodecForm = offer.bRtp = 0;
  offer.bGatewayRtp = 1;
  int nChannel = -1;
  TP2PAddressInfo answer;
  const uint32_t anClient[2] = {0, 0};
  CP2PLockScope lock(&m_kernel.lock);
  EXPECT_EQ(eP2PError,
            m_kernel.itf.StartInboundP2PSession(&m_kernel, offer, anClient, 3, nChannel, answer, 1, nullptr, 5000, -1));
  EXPECT_EQ(1, m_kernel.itf.GetChannelCount());
  m_kernel.itf.CloseChannel(nChannel, false, false);
  EXPECT_EQ(0, m_kernel.itf.GetChannelCount());
}

// Keep-alives go once a second to the known peer in place of the probes;
// the first media frame ends them.
TEST_F(ChannelSetupTest, KeepAlivesReplaceProbesUntilMediaFlows) {
  CPeerSocket peer;
  int nChannel = -1;
  TP2PAddressInfo offer;
  {
    CP2PLockScope lock(&m_kernel.lock);
    ASSERT_EQ(eP2POk, m_kernel.itf.StartOutboundP2PSession(&m_kernel, nChannel, offer, 5000, -1));
    EXPECT_EQ(0u, offer.nPortSearchSpan) << "no NAT result";
    EXPECT_EQ(2u, offer.nProbeMethod);
    ASSERT_TRUE(m_kernel.itf.ConnectChannelToPeer(nChannel, Offer(peer.Port()), nullptr, 1, nullptr));
    TP2PChannel& channel = m_kernel.itf.Channel(nChannel);
    channel.bPeerKnown = true;
    channel.peerAddress = Address("127.0.0.1", peer.Port());
    m_kernel.itf.StartKeepAlive(nChannel);
    EXPECT_FALSE(channel.bProbing);
  }
  std::vector<uint8_t> datagram;
  do datagram = peer.Receive();
  while (!datagram.empty() && datagram[1] != 3);
  EXPECT_EQ((std::vector<uint8_t>{0x80 | 17, 3}), datagram);
  const DWORD dwStart = GetTickCount();
  EXPECT_EQ((std::vector<uint8_t>{0x80 | 17, 3}), peer.Receive());
  EXPECT_GE(GetTickCount() - dwStart, 700u) << "one a second";
  {
    CP2PLockScope lock(&m_kernel.lock);
    uint8_t abFrame[12 + 20] = {};
    ASSERT_TRUE(m_kernel.itf.SendMedia(nChannel, 1, abFrame, int(sizeof abFrame)));
    EXPECT_FALSE(m_kernel.itf.Channel(nChannel).bKeepAlive);
  }
  EXPECT_EQ(0x40 | 17, peer.Receive().at(0)) << "the frame";
  EXPECT_TRUE(peer.Receive().empty()) << "no keep-alive after media";
  CP2PLockScope lock(&m_kernel.lock);
  m_kernel.itf.FreeChannel(nChannel, false);
}

TEST_F(ChannelSetupTest, GatewayChannelsAndLookups) {
  CP2PLockScope lock(&m_kernel.lock);
  CP2PInterface& itf = m_kernel.itf;
  int nOut = -1, nIn = -1, nClick = -1;
  TP2PAddressInfo offer, inboundOffer;
  ASSERT_TRUE(itf.OpenGatewayChannel(&m_kernel, nOut, offer));
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}),
            (std::vector<int>{offer.bShortForm, offer.bCodecForm, offer.bRtp, offer.bGatewayRtp}));
  ASSERT_TRUE(itf.OpenGatewayChannelForCallId(&m_kernel, 5, nIn, inboundOffer));
  EXPECT_EQ(0, inboundOffer.bShortForm) << "an incoming call's offer carries the channel byte only";
  EXPECT_FALSE(itf.OpenGatewayChannelForCallId(&m_kernel, 64, nClick, inboundOffer));
  ASSERT_TRUE(itf.OpenClick2CallChannel(&m_kernel, nClick));
  EXPECT_EQ(nIn, itf.FindChannelByCallId(5));
  EXPECT_EQ(-1, itf.FindChannelByCallId(200));
  EXPECT_EQ(-1, itf.FindChannelByCallId(6));

  // RTP with a first codec that RTP cannot carry is refused by bind, codec and update.
  TP2PAddressInfo gateway = Offer(4000);
  gateway.bShortForm = gateway.bCodecForm = 0;
  gateway.nCodecCount = 1;
  gateway.anCodecs[0] = 999;
  EXPECT_FALSE(itf.BindGatewayMedia(nOut, gateway, nullptr));
  gateway.anCodecs[0] = 1;  // G.711 A-law, payload type 8
  ASSERT_TRUE(itf.BindGatewayMedia(nOut, gateway, nullptr));
  EXPECT_FALSE(itf.SetChannelCodec(nOut, 999));
  sockaddr_in peer = {};
  ASSERT_TRUE(itf.GetPeerAddress(nOut, peer));
  EXPECT_EQ(4000, ntohs(peer.sin_port));
  // A moved gateway that enciphers needs a key.
  gateway.nPublicPort = 4002;
  gateway.bEncrypted = 1;
  EXPECT_FALSE(itf.UpdateGatewayMedia(nOut, gateway, nullptr));
  CSessionCrypto key;
  ASSERT_TRUE(itf.UpdateGatewayMedia(nOut, gateway, &key));
  ASSERT_TRUE(itf.GetPeerAddress(nOut, peer));
  EXPECT_EQ(4002, ntohs(peer.sin_port));
  EXPECT_FALSE(itf.SwitchToGateway(nOut, offer)) << "already a gateway channel";

  // The server link's close touches no channel.
  itf.CloseChannel(CP2PConnection::kServerIndex, false, false);
  EXPECT_EQ(3, itf.GetChannelCount());
  for (int nChannel : {nOut, nIn, nClick}) itf.CloseChannel(nChannel, false, false);
  EXPECT_EQ(0, itf.GetChannelCount());
}

}  // namespace
