// Media through the loopback operator's gateway stub in the four forms,
// checked against golden headers in its log and echoed back deciphered,
// RTP across sequence 65,535; and a relayed channel pair over TCP 443.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "operator/client/operator_process.h"
#include "p2p/tests/kernel_harness.h"

namespace {

using p2ptest::CKernelHarness;
using p2ptest::TReceived;
using p2ptest::WaitUntil;

std::string Payload(uint16_t nSequence) {
  std::string str(20, '\0');
  for (size_t i = 0; i < str.size(); ++i) str[i] = char(nSequence * 7 + i * 13 + 1);
  return str;
}

std::string HexOf(uint64_t nValue, int nDigits) {
  char sz[20];
  std::snprintf(sz, sizeof(sz), "%0*llx", nDigits, static_cast<unsigned long long>(nValue));
  return sz;
}

class MediaLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    loopoperator::TOperatorOptions options;
    options.nSeed = GetTickCount();
    std::string strError;
    ASSERT_TRUE(m_operator.Start(options, strError)) << strError;
  }

  // The media frames the kernel received on a channel: sequence -> payload.
  std::vector<TReceived> MediaOn(CKernelHarness& kernel, int nChannel) {
    std::vector<TReceived> media;
    for (const TReceived& received : kernel.Received())
      if (received.nKind == 0x40 && received.nChannel == nChannel) media.push_back(received);
    return media;
  }

  bool SendFrame(CKernelHarness& kernel, int nChannel, uint16_t nSequence) {
    const std::string strPayload = Payload(nSequence);
    std::vector<uint8_t> buffer(12, 0);
    buffer.insert(buffer.end(), strPayload.begin(), strPayload.end());
    CP2PLockScope lock(&kernel.lock);
    CString strError;
    const bool bSent = kernel.itf.SendMedia(nChannel, nSequence, buffer.data(), int(buffer.size()), &strError);
    EXPECT_TRUE(bSent) << strError.GetString();
    return bSent;
  }

  loopoperator::COperatorProcess m_operator;
};

TEST_F(MediaLinkTest, GatewayMediaInAllFourFormsWithGoldenHeaders) {
  CKernelHarness kernel;
  ASSERT_TRUE(kernel.Init(CP2PConnection::eMethodUdp));
  ASSERT_TRUE(kernel.Connect(p2ptest::Address(m_operator.ServerAddress(), m_operator.UdpPort())));

  const struct {
    const char* pszForm;
    bool bPeerToPeer;
    bool bShort, bCodec, bGatewayRtp;
    uint32_t nCodec;
    uint16_t nFirst;  // the first sequence number
  } aCases[] = {
      {"gateway", false, false, false, false, 4, 100},
      {"codec", false, false, true, false, 1, 200},
      {"rtp", false, false, false, true, 16, 65528},  // runs past 65,535
      {"short", true, true, false, false, 1, 300},
  };
  constexpr int kFrames = 16;
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszForm);
    std::unique_ptr<CSessionCrypto> pKey;
    std::string strPublic, strReply;
    ASSERT_TRUE(CKernelHarness::NewChannelKey(pKey, strPublic));
    int nChannel = -1;
    {
      CP2PLockScope lock(&kernel.lock);
      ASSERT_TRUE(kernel.itf.AllocateChannel(nChannel));
    }
    ASSERT_TRUE(m_operator.Ok(std::string("gateway ") + c.pszForm + " udp " + std::to_string(nChannel) + " " +
                                  std::to_string(c.nCodec) + " " + strPublic,
                              &strReply));
    std::istringstream reply(strReply);
    unsigned nPort = 0, nWord = 0;
    std::string strWrapped;
    reply >> nPort >> nWord >> strWrapped;
    ASSERT_TRUE(CKernelHarness::ImportWrappedKey(*pKey, strWrapped));
    const uint32_t nStubIndex = 5;  // the stub's own channel index, for the short form's channel byte
    {
      CP2PLockScope lock(&kernel.lock);
      TP2PChannel& channel = kernel.itf.Channel(nChannel);
      channel.bPeerToPeer = c.bPeerToPeer;
      channel.pKey = pKey.get();
      channel.peerAddress = p2ptest::Address(m_operator.MediaAddress(), uint16_t(nPort));
      channel.bPeerKnown = true;
      channel.addressInfo.nChannelByte = c.bPeerToPeer ? (nStubIndex | 0x40) : nWord;
      channel.addressInfo.bShortForm = c.bShort;
      channel.addressInfo.bCodecForm = c.bCodec;
      channel.addressInfo.bGatewayRtp = c.bGatewayRtp;
      channel.addressInfo.nCodecCount = 1;
      channel.addressInfo.anCodecs[0] = c.nCodec;
    }
    // A gateway hears only bare headers until its own media comes back.
    uint16_t nSequence = c.nFirst;
    if (!c.bPeerToPeer) {
      ASSERT_TRUE(SendFrame(kernel, nChannel, nSequence++));
      ASSERT_TRUE(WaitUntil([&] {
        CP2PLockScope lock(&kernel.lock);
        return kernel.itf.Channel(nChannel).bMediaReceived;
      }));
      EXPECT_TRUE(m_operator.WaitForLog({"in " + std::string(c.pszForm), "len=0"}));
    }
    const size_t nBefore = MediaOn(kernel, nChannel).size();
    const uint16_t nFirstFull = nSequence;
    for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(SendFrame(kernel, nChannel, nSequence++));
    ASSERT_TRUE(WaitUntil([&] { return MediaOn(kernel, nChannel).size() >= nBefore + kFrames; }));
    const std::vector<TReceived> media = MediaOn(kernel, nChannel);
    for (size_t i = nBefore; i < media.size(); ++i) {
      SCOPED_TRACE(media[i].nSequence);
      EXPECT_EQ(Payload(media[i].nSequence), media[i].strBytes);
      EXPECT_EQ(c.bPeerToPeer, media[i].bFromPeer);
      if (c.bGatewayRtp) {
        EXPECT_EQ(16, media[i].nCodecId);
      }
    }
    // What the stub read, header by header.
    for (uint16_t n = nFirstFull; n != nSequence; ++n) {
      std::string strHead;
      const std::string strSeq = HexOf(n, 4);
      if (std::string(c.pszForm) == "gateway") strHead = HexOf(nWord, 4) + strSeq;
      if (std::string(c.pszForm) == "codec") strHead = HexOf(c.nCodec, 2) + strSeq;
      if (std::string(c.pszForm) == "short") strHead = HexOf(0x40 | nStubIndex, 2) + strSeq;
      if (std::string(c.pszForm) == "rtp") {
        const uint64_t nExtended = n >= c.nFirst ? n : uint64_t(n) + 65536;
        strHead = "8076" + strSeq + HexOf(uint32_t(nExtended * 20), 8) + "00000001";
      }
      EXPECT_TRUE(m_operator.WaitForLog({"seq=" + std::to_string(n) + " len=20 head=" + strHead}))
          << c.pszForm << " seq " << n << " head " << strHead;
    }
    CP2PLockScope lock(&kernel.lock);
    kernel.itf.FreeChannel(nChannel, true);
  }
}

TEST_F(MediaLinkTest, RelayedChannelsOverTcp443) {
  CKernelHarness kernel;
  ASSERT_TRUE(kernel.Init(CP2PConnection::eMethodUdp));
  {
    CP2PLockScope lock(&kernel.lock);
    kernel.itf.SetCommunicationMethod(CP2PConnection::eMethodHttps);
  }
  ASSERT_TRUE(kernel.Connect(p2ptest::Address(m_operator.ServerAddress(), m_operator.UdpPort())));
  ASSERT_TRUE(kernel.WaitForEvent([](const p2ptest::TLinkEvent& event) { return event.nKind == eP2POk; }));

  // One session key for the pair, as both ends of a session would hold it.
  CSessionCrypto key;
  ASSERT_TRUE(key.AcquireContext(CKernelHarness::kContainer, CSessionCrypto::kProviderType));
  BYTE abPublic[256], abWrapped[256];
  DWORD dwPublic = 0, dwWrapped = 0;
  ASSERT_TRUE(key.GetPublicKeyBlob(abPublic, sizeof(abPublic), &dwPublic));
  ASSERT_TRUE(key.CreateSessionKey(abPublic, dwPublic, abWrapped, sizeof(abWrapped), &dwWrapped));
  ASSERT_TRUE(key.ImportSessionKey(abWrapped, &dwWrapped));

  int anChannel[2] = {-1, -1};
  {
    CP2PLockScope lock(&kernel.lock);
    ASSERT_TRUE(kernel.itf.AllocateChannel(anChannel[0]));
    ASSERT_TRUE(kernel.itf.AllocateChannel(anChannel[1]));
    for (int i = 0; i < 2; ++i) {
      TP2PChannel& channel = kernel.itf.Channel(anChannel[i]);
      const int nFar = anChannel[1 - i];
      channel.bPeerToPeer = true;
      channel.bRelayed = true;
      channel.nRelayValue = 0x01020000;  // relay token 0x0102
      channel.peerAddress = p2ptest::Address(m_operator.MediaAddress(), 443);
      channel.bPeerKnown = true;
      channel.nLearnedTransport = CP2PConnection::eTransportTcp;
      channel.nPeerChannel = nFar;
      channel.addressInfo.nChannelByte = uint32_t(nFar) | 0x40;
      channel.addressInfo.bShortForm = 1;
      channel.pKey = &key;
      ASSERT_TRUE(kernel.itf.Connection().ConnectChannelHttps(anChannel[i]));
    }
  }
  ASSERT_TRUE(WaitUntil([&] {
    CP2PLockScope lock(&kernel.lock);
    return kernel.itf.Channel(anChannel[0]).bTcpConnected && kernel.itf.Channel(anChannel[1]).bTcpConnected;
  }));

  // A control datagram from each end makes the relay pair their connections.
  {
    CP2PLockScope lock(&kernel.lock);
    kernel.itf.SendProbe(anChannel[0]);
    kernel.itf.SendProbe(anChannel[1]);
  }
  ASSERT_TRUE(WaitUntil([&] {
    size_t nPaired = 0;
    for (const std::string& strLine : m_operator.Log()) nPaired += strLine.find("relay token 258 on tcp#") != std::string::npos;
    return nPaired == 2;
  }));

  // A message each way, reliable over the relay's SAR path, enciphered.
  for (int i = 0; i < 2; ++i) {
    CVoipSignalingMessageV2 message;
    message.m_ieHeaderV2.nMessageType = MT_SESSION_DATA;
    message.m_ieHeaderV2.bPeerToPeer = true;
    ASSERT_TRUE(kernel.SendOnChannel(anChannel[i], message, true, CP2PInterface::eRoutePeer));
    size_t nFrom = 0;
    EXPECT_TRUE(kernel.WaitForMessage(anChannel[1 - i], MT_SESSION_DATA, nullptr, nFrom)) << "to channel " << anChannel[1 - i];
  }
  // Media with the relay token in front, read by the other channel.
  ASSERT_TRUE(SendFrame(kernel, anChannel[0], 77));
  ASSERT_TRUE(WaitUntil([&] { return !MediaOn(kernel, anChannel[1]).empty(); }));
  const TReceived frame = MediaOn(kernel, anChannel[1])[0];
  EXPECT_EQ(77, frame.nSequence);
  EXPECT_EQ(Payload(77), frame.strBytes);
  EXPECT_TRUE(m_operator.WaitForLog({"relay 23 bytes kind=64"}));

  // Freeing a channel ends its TCP connection.
  CP2PLockScope lock(&kernel.lock);
  kernel.itf.FreeChannel(anChannel[0], true);
  kernel.itf.FreeChannel(anChannel[1], true);
}

}  // namespace
