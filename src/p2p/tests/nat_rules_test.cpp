// The pure rules of NAT traversal: what the replies of a probe cycle say,
// the SIP probe's text and the numbers read from its echo, and how a
// channel's offer, answer and probe targets follow from the NAT result.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "p2p/channel_offer.h"
#include "p2p/nat_evaluation.h"
#include "p2p/sip_probe.h"

namespace {

using namespace Zel::P2P;

constexpr uint32_t P = 6901;

// Replies written as "port offset:address:public port".
TNatReplyTable Replies(const std::vector<std::tuple<uint32_t, const char*, uint32_t>>& replies) {
  TNatReplyTable table;
  for (const auto& reply : replies)
    table[P + std::get<0>(reply)] = TNatResult{std::get<1>(reply), std::get<2>(reply), 0, 0};
  return table;
}

TEST(NatEvaluation, TheBasicTest) {
  const char* A = "198.51.100.7";
  struct TCase {
    const char* pszName;
    TNatReplyTable replies;
    uint32_t nType;
    uint32_t nPort;
    bool bDecided;
    bool bKill;
    const char* pszText;
  } aCases[] = {
      {"all agree, our own address and port",
       Replies({{0, "10.0.0.2", 5000}, {1, "10.0.0.2", 5000}, {2, "10.0.0.2", 5000}}), eNatPublic, 5000, true, true,
       ""},
      {"all agree", Replies({{0, A, 7000}, {1, A, 7000}, {2, A, 7000}}), eNatFixedMapping, 7000, true, true, ""},
      {"reply 1 filtered", Replies({{0, A, 7000}, {2, A, 7000}}), eNatFilteredFixedMapping, 7000, false, false, ""},
      {"reply 1 elsewhere", Replies({{0, A, 7000}, {1, A, 7001}, {2, A, 7000}}), eNatFilteredFixedMapping, 7000, false,
       false, ""},
      {"first keeps the local port", Replies({{0, A, 5000}, {2, A, 7002}}), eNatPortPreservingFirst, 5000, true, true,
       ""},
      {"new port per destination", Replies({{0, A, 7000}, {2, A, 7002}}), eNatSipVisible, 0, false, true, ""},
      {"two addresses", Replies({{0, A, 7000}, {2, "203.0.113.9", 7000}}), eNatSeveralAddresses, 0, false, true, ""},
      {"nothing", Replies({}), eNatNoResult, 0, false, false, "Basic: No message received"},
      {"only 1 and 3", Replies({{0, A, 0}, {2, A, 0}}), eNatNoResult, 0, false, false,
       "Basic: Message received on port [1;3] only"},
      {"only 2", Replies({{1, A, 7000}}), eNatNoResult, 0, false, false, "Basic: Message received on port [2] only"},
  };
  TBasicTestFacts facts;
  facts.nBasePort = P;
  facts.nMainPort = 5000;
  facts.adapterAddresses = {"10.0.0.2"};
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TNatResult current;
    const TNatEvaluation evaluation = EvaluateBasicTest(c.replies, facts, current);
    EXPECT_EQ(c.nType, current.nNatType);
    EXPECT_EQ(c.nPort, current.nPublicPort);
    EXPECT_EQ(c.bDecided, evaluation.bDecided);
    EXPECT_EQ(c.bKill, evaluation.bKillReplyWait);
    EXPECT_STREQ(c.pszText, evaluation.strText);
  }
}

// Buckshot replies from P + i, by their public ports (0: no reply).
TNatReplyTable Buckshot(const std::vector<uint32_t>& ports, const char* pszAddress = "198.51.100.7") {
  TNatReplyTable table;
  for (uint32_t i = 0; i < ports.size(); ++i)
    if (ports[i] != 0) table[P + i] = TNatResult{pszAddress, ports[i], 0, 0};
  return table;
}

std::vector<uint32_t> Stepping(uint32_t nFirst, int32_t nStep) {
  // Replies 0 and 1 answer one request; then one port per destination.
  std::vector<uint32_t> ports{nFirst, nFirst};
  for (int i = 1; i <= 14; ++i) ports.push_back(uint32_t(int32_t(nFirst) + i * nStep));
  return ports;
}

TEST(NatEvaluation, TheBuckshotTest) {
  const TNatResult noEcho;
  struct TCase {
    const char* pszName;
    TNatReplyTable replies;
    TNatResult echo;
    uint32_t nType;
    int16_t nPrediction;
    bool bDecided;
    bool bNewSocket;
  } aCases[] = {
      {"one port, confirmed", Buckshot(std::vector<uint32_t>(16, 7000)), noEcho, eNatConfirmedProbeMapping, 0, true,
       false},
      {"one port, unconfirmed", Buckshot({7000, 0, 7000, 7000, 7000, 7000}), noEcho, eNatUnconfirmedProbeMapping, 0,
       false, false},
      {"rising by 2", Buckshot(Stepping(7000, 2)), noEcho, eNatPredictable, 2, true, false},
      {"falling by 3", Buckshot(Stepping(7000, -3)), noEcho, eNatPredictable, -3, true, false},
      {"up by 100 and back", Buckshot({7000, 0, 7100, 7000, 7100, 7000}), noEcho, eNatPredictable, 1, true, false},
      {"steps of 11", Buckshot(Stepping(7000, 11)), noEcho, eNatUnpredictable, 0, false, true},
      {"as the SIP echo showed", Buckshot(Stepping(7000, 2)), TNatResult{"198.51.100.7", 7000, 0, 0}, eNatSipVisible, 0,
       true, false},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TNatResult current;
    const TNatEvaluation evaluation = EvaluateBuckshot(c.replies, P, c.echo, current);
    EXPECT_EQ(c.nType, current.nNatType);
    EXPECT_EQ(c.nPrediction, current.nPortPrediction);
    EXPECT_EQ(c.bDecided, evaluation.bDecided);
    EXPECT_EQ(c.bNewSocket, evaluation.bNewSocket);
    EXPECT_TRUE(evaluation.bKillReplyWait);
  }

  TNatResult current;
  TNatReplyTable mixed = Buckshot(Stepping(7000, 2));
  mixed[P + 9].strPublicAddress = "203.0.113.9";
  EvaluateBuckshot(mixed, P, noEcho, current);
  EXPECT_EQ(eNatSeveralAddresses, current.nNatType);

  current = TNatResult();
  EXPECT_STREQ("P2PDet(1940) ERR(Buckshot: Message from first port is empty)",
               EvaluateBuckshot(Buckshot({0, 7000, 7000, 7000, 7000, 7000}), P, noEcho, current).strText);
  EXPECT_STREQ("P2PDet(1960) ERR(Buckshot: Received only 4 messages which is less than required 5)",
               EvaluateBuckshot(Buckshot({7000, 7000, 7002, 7004}), P, noEcho, current).strText);
  EXPECT_EQ(eNatNoResult, current.nNatType);
}

TEST(NatEvaluation, RefreshAndRestore) {
  const TNatResult previous{"198.51.100.7", 7000, eNatUnconfirmedProbeMapping, 0};
  TNatResult current;
  EXPECT_FALSE(EvaluateRefresh(Buckshot({7000, 0, 7000}), P, previous, current));
  EXPECT_TRUE(EvaluateRefresh(Buckshot({7000, 7000, 7000}), P, previous, current));
  EXPECT_EQ(eNatConfirmedProbeMapping, current.nNatType);

  current = TNatResult();
  RestorePreviousResult(previous, current);
  EXPECT_EQ(previous, current);
  current = TNatResult{"198.51.100.7", 7100, eNatFilteredFixedMapping, 0};
  RestorePreviousResult(previous, current);
  EXPECT_EQ(eNatUnconfirmedProbeMapping, current.nNatType) << "a type 3 after a type 6 of the same address";
  current = TNatResult{"203.0.113.9", 7100, eNatFilteredFixedMapping, 0};
  RestorePreviousResult(previous, current);
  EXPECT_EQ(eNatFilteredFixedMapping, current.nNatType);
}

TEST(SipProbe, TheInviteAdvertisesTheAddressAndPortAndCountsItsBody) {
  TSipProbeText probe;
  probe.nLocalAddress = 0xC0A8010A;  // 192.168.1.10
  probe.nPort = 40002;
  probe.nCallId = 17;
  probe.nSequence = 5;
  probe.strServer = "127.0.0.9";
  probe.strProductName = "Phonaro";
  probe.strProductVersion = "4.2 build 500";
  const std::string strText = BuildSipProbe(probe);
  const std::string strBody =
      "v=0\r\no=- 495564224 495564279 IN IP4 192.168.1.10\r\ns=session\r\nc=IN IP4 192.168.1.10\r\nt=0 0\r\n"
      "m=audio 40002 RTP/AVP 0 8\r\na=rtpmap:0 pcmu/8000\r\na=rtpmap:8 pcma/8000\r\n";
  EXPECT_EQ(
      "INVITE sip:callednumber@127.0.0.9 SIP/2.0\r\n"
      "To: <sip:callednumber@127.0.0.9>\r\n"
      "From: User<sip:username@127.0.0.9>;tag=3232235786\r\n"
      "Via: SIP/2.0/UDP 192.168.1.10:40002;branch=z9hG4bK-d87543-520093765-1--d87543-;rport\r\n"
      "Call-ID: 17\r\n"
      "CSeq: 5 INVITE\r\n"
      "Contact: <sip:username@192.168.1.10:40002>\r\n"
      "Max-Forwards: 70\r\n"
      "Content-Type: application/sdp\r\n"
      "User-Agent: Phonaro 4.2 build 500\r\n"
      "Content-Length: " +
          std::to_string(strBody.size()) + "\r\n\r\n" + strBody,
      strText);
}

TEST(SipProbe, NumbersAreReadAfterTheirKeyword) {
  uint32_t n = 123;
  EXPECT_TRUE(ParseNumberAfter("VIA: X;RPORT=40001\r\n", "RPORT=", n));
  EXPECT_EQ(40001u, n);
  EXPECT_TRUE(ParseNumberAfter("CSEQ:   7 INVITE", "CSEQ:", n));
  EXPECT_EQ(7u, n);
  EXPECT_FALSE(ParseNumberAfter("VIA: X;RPORT=40001", "RPORT=", n)) << "digits running to the end";
  EXPECT_EQ(0u, n);
  EXPECT_FALSE(ParseNumberAfter("CALL-ID: 5\r\n", "TAG=", n));
  EXPECT_TRUE(ParseNumberAfter("TAG=99999999999 ", "TAG=", n));
  EXPECT_EQ(uint32_t(99999999999ull % 4294967296ull), n) << "modulo 2^32";
}

TOfferNat Nat(uint32_t nType, const char* pszAddress, uint32_t nPort, int16_t nPrediction) {
  TOfferNat nat;
  nat.bValid = true;
  nat.nNatType = nType;
  nat.nPublicAddress = inet_addr(pszAddress);
  nat.nPublicPort = nPort;
  nat.nPortPrediction = nPrediction;
  return nat;
}

TEST(ChannelOffer, OffersAndAnswersFromTheNatResult) {
  TP2PAddressInfo offer;
  StartOffer(offer, 9);
  FillFromNatResult(offer, Nat(2, "203.0.113.5", 40000, 0), 0, false);
  EXPECT_EQ(2u, offer.nNatType);
  EXPECT_EQ(inet_addr("203.0.113.5"), offer.dwPublicAddress);
  EXPECT_EQ(40000u, offer.nPublicPort);
  EXPECT_EQ(1u, offer.nProbeMethod);
  EXPECT_EQ(1u, offer.nPortSearchSpan);
  EXPECT_EQ(0, offer.nDirection);
  EXPECT_EQ(0x49u, offer.nChannelByte);
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0}),
            (std::vector<int>{offer.bShortForm, offer.bCodecForm, offer.bRtp, offer.bGatewayRtp}));

  FillFromNatResult(offer, Nat(2, "203.0.113.5", 0, 0), 0, false);
  EXPECT_EQ(2u, offer.nProbeMethod) << "no public port";
  FillFromNatResult(offer, Nat(11, "203.0.113.5", 40000, -2), 41234, false);
  EXPECT_EQ(41234u, offer.nPublicPort) << "the channel's own socket";
  EXPECT_EQ(-2, offer.nDirection);

  TP2PAddressInfo answer;
  answer.dwPublicAddress = 1;
  answer.nPublicPort = 2;
  FillFromNatResult(answer, TOfferNat(), 0, true);
  EXPECT_EQ(0u, answer.dwPublicAddress);
  EXPECT_EQ(0u, answer.nPublicPort);
  EXPECT_EQ(1u, answer.nPortSearchSpan);
  EXPECT_EQ(2u, answer.nProbeMethod);
  FillFromNatResult(offer, TOfferNat(), 0, false);
  EXPECT_EQ(0u, offer.nPortSearchSpan);
  EXPECT_EQ(0u, offer.nNatType);

  TP2PAddressInfo peer, record;
  peer.bCodecForm = peer.bRtp = 1;
  ASSERT_TRUE(ChooseAnswerFraming(peer, record));
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0}),
            (std::vector<int>{record.bShortForm, record.bCodecForm, record.bRtp, record.bGatewayRtp}));
  peer.bCodecForm = peer.bRtp = 0;
  peer.bGatewayRtp = 1;
  EXPECT_FALSE(ChooseAnswerFraming(peer, record));
}

TEST(ChannelOffer, TheProbesANatTypeCallsFor) {
  bool bBoth = false;
  EXPECT_EQ(eChannelProbeSip, OutgoingChannelProbe(7));
  EXPECT_EQ(eChannelProbeZStun, OutgoingChannelProbe(8));
  EXPECT_EQ(eChannelProbeOwnSocket, OutgoingChannelProbe(11));
  EXPECT_EQ(eChannelProbeNone, OutgoingChannelProbe(2));
  EXPECT_EQ(eChannelProbeSip, IncomingChannelProbe(7, 11, bBoth));
  EXPECT_EQ(eChannelProbeNone, IncomingChannelProbe(7, 2, bBoth));
  EXPECT_EQ(eChannelProbeZStun, IncomingChannelProbe(8, 6, bBoth));
  EXPECT_FALSE(bBoth);
  EXPECT_EQ(eChannelProbeZStun, IncomingChannelProbe(8, 8, bBoth));
  EXPECT_TRUE(bBoth);
  EXPECT_EQ(eChannelProbeNone, IncomingChannelProbe(8, 11, bBoth));
  EXPECT_EQ(eChannelProbeOwnSocket, IncomingChannelProbe(11, 3, bBoth));
  EXPECT_EQ(eChannelProbeNone, IncomingChannelProbe(4, 8, bBoth));
}

std::vector<uint16_t> Ports(const std::vector<TProbeTarget>& targets) {
  std::vector<uint16_t> ports;
  for (const TProbeTarget& target : targets) ports.push_back(target.nPort);
  return ports;
}

TEST(ChannelOffer, WhereAnUnknownPeerIsProbed) {
  TP2PAddressInfo record;
  record.dwPrivateAddress = inet_addr("10.0.0.7");
  record.nPrivatePort = 5000;
  record.dwPublicAddress = inet_addr("203.0.113.5");
  record.nPublicPort = 40000;
  record.nProbeMethod = 1;
  auto targets = ProbeTargets(record, false);
  ASSERT_EQ(2u, targets.size());
  EXPECT_TRUE(targets[0].bPrivate);
  EXPECT_EQ(inet_addr("10.0.0.7"), targets[0].nAddress);
  EXPECT_EQ((std::vector<uint16_t>{5000, 40000}), Ports(targets));
  record.nProbeMethod = 2;
  EXPECT_EQ((std::vector<uint16_t>{5000, 5000}), Ports(ProbeTargets(record, false)));
  EXPECT_EQ(inet_addr("203.0.113.5"), ProbeTargets(record, false)[1].nAddress);

  record.nProbeMethod = 3;
  record.nPublicPort = 65534;
  record.nPortSearchSpan = 5;
  record.nDirection = 1;
  EXPECT_EQ((std::vector<uint16_t>{5000, 65535}), Ports(ProbeTargets(record, false)));
  record.nPublicPort = 40000;
  record.nDirection = -3;
  EXPECT_EQ((std::vector<uint16_t>{5000, 39997, 39994, 39991, 39988, 39985}), Ports(ProbeTargets(record, false)));
  EXPECT_EQ((std::vector<uint16_t>{5000, 39997}), Ports(ProbeTargets(record, true))) << "single prediction";
  // A peer cannot make this side send a flood: span and step are clamped.
  record.nPortSearchSpan = 100000;
  record.nDirection = -1000;
  targets = ProbeTargets(record, false);
  EXPECT_EQ(1u + 200u, targets.size());
  EXPECT_EQ(39990, targets[1].nPort);
  EXPECT_EQ(39980, targets[2].nPort);
  record.nProbeMethod = 4;
  EXPECT_TRUE(ProbeTargets(record, false).empty());
}

}  // namespace
