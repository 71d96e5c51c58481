// The SAR layer and its receiver: byte-exact packets of both roles, the
// edge cases of numbering, windows and acknowledgements, and whole message
// streams over a simulated link that loses, repeats and reorders.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "p2p/sar_layer.h"
#include "p2p/tests/sar_harness.h"
#include "p2p/tests/test_bytes.h"

namespace sartest {
namespace {

using p2ptest::Hex;

Bytes Text(const std::string& str) { return Bytes(str.begin(), str.end()); }

// A packet padded with zeros to 18 bytes, as V2 packets leave.
Bytes Padded(Bytes bytes) {
  if (bytes.size() < 18) bytes.resize(18, 0);
  return bytes;
}

// A message as a V2 receiver delivers it: padding is never removed, so a
// last (or only) packet shorter than 18 bytes brings its zeros along.
Bytes AsDelivered(Bytes message, size_t nOffset, size_t nMaxPacket = 534) {
  const size_t nChunk = nMaxPacket - 5 - nOffset;
  const size_t nLastPiece = message.size() <= nChunk ? message.size() : (message.size() - 1) % nChunk + 1;
  const size_t nPacket = nOffset + 5 + nLastPiece;
  if (nPacket < 18) message.resize(message.size() + 18 - nPacket, 0);
  return message;
}

Bytes Pattern(size_t nLength, uint32_t nSeed) {
  Bytes bytes(nLength);
  for (size_t i = 0; i < nLength; ++i) bytes[i] = uint8_t(i * 31 + nSeed * 7 + (i >> 8));
  return bytes;
}

constexpr uint64_t kConn = 7;

class SarFixture : public ::testing::Test {
 protected:
  CFakeTicks ticks;
  CSarEndpoint::TConfig config;

  // The client sends its first message and gets the ResetAck, so that the
  // numbering is open; both endpoints' records are emptied.
  void Open(CSarEndpoint& client, CSarEndpoint& server) {
    client.Send(kConn, Text("x"));
    for (const Bytes& packet : client.TakeSent()) server.Receive(kConn, packet);
    for (const Bytes& packet : server.TakeSent()) client.Receive(kConn, packet);
    server.delivered.clear();
    ASSERT_FALSE(client.layer.HasOutstanding(kConn));
  }
};

TEST_F(SarFixture, ClientAndServerExchangeByteExactPackets) {
  CSarEndpoint client(ticks, config, 0x1233);
  CSarEndpoint server(ticks, config, 0x0100);

  // The first message: Reset + CompleteData, V2, the new reset id in AckId.
  ASSERT_TRUE(client.Send(kConn, Text("hi")));
  std::vector<Bytes> packets = client.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(Padded(Hex("52 0001 1234 6869")), packets[0]);
  CSarLayer::ESarRole eRole;
  ASSERT_TRUE(client.layer.HasRole(kConn, &eRole));
  EXPECT_EQ(CSarLayer::eRoleClientV2, eRole);

  // The server takes the V2 server role, answers ResetAck and delivers the
  // padded message as it came: padding is never removed.
  server.Receive(kConn, packets[0]);
  ASSERT_TRUE(server.layer.HasRole(kConn, &eRole));
  EXPECT_EQ(CSarLayer::eRoleServerV2, eRole);
  packets = server.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(Padded(Hex("60 0001 1234")), packets[0]);
  ASSERT_EQ(1u, server.delivered.size());
  Bytes expected = Text("hi");
  expected.resize(13, 0);
  EXPECT_EQ(expected, server.delivered[0].message);
  EXPECT_TRUE(server.delivered[0].bFirst);

  client.Receive(kConn, packets[0]);
  EXPECT_FALSE(client.layer.HasOutstanding(kConn));

  // The next message: CompleteData with the piggy-backed ack (none yet),
  // answered by a GroupAck.
  client.Send(kConn, Text("yo"));
  packets = client.TakeSent();
  EXPECT_EQ(Padded(Hex("42 0002 0000 796f")), packets.at(0));
  server.Receive(kConn, packets[0]);
  EXPECT_EQ(Padded(Hex("48 0002")), server.TakeSent().at(0));
  EXPECT_FALSE(server.delivered.back().bFirst);

  // The server's own first message starts its numbering with a Reset.
  server.Send(kConn, Text("ok"));
  packets = server.TakeSent();
  EXPECT_EQ(Padded(Hex("52 0001 0101 6f6b")), packets.at(0));
  client.Receive(kConn, packets[0]);
  packets = client.TakeSent();
  EXPECT_EQ(Padded(Hex("60 0001 0101")), packets.at(0));
  server.Receive(kConn, packets[0]);
  ASSERT_EQ(1u, client.delivered.size());

  // A Reset moves no piggy-backed ack: the next data packet still carries 0,
  // and after the server's next message, its MesId 2.
  client.Send(kConn, Text("z"));
  EXPECT_EQ(Padded(Hex("42 0003 0000 7a")), client.TakeSent().at(0));
  server.Send(kConn, Text("ok"));
  client.Receive(kConn, server.TakeSent().at(0));
  EXPECT_EQ(Padded(Hex("48 0002")), client.TakeSent().at(0));
  client.Send(kConn, Text("z"));
  EXPECT_EQ(Padded(Hex("42 0004 0002 7a")), client.TakeSent().at(0));
}

TEST_F(SarFixture, PrefixBytesAreLeftToTheOwnerAndCountTowardsPadding) {
  config.nHeaderOffset = 1;
  CSarEndpoint client(ticks, config, 0x0009);
  client.Send(kConn, Text("hi"));
  EXPECT_EQ(Padded(Hex("00 52 0001 000a 6869")), client.TakeSent().at(0));

  config.nHeaderOffset = 3;
  CSarEndpoint relay(ticks, config, 0x0009);
  relay.Send(kConn, Bytes(10, 0xAB));  // 3 + 5 + 10 = 18 bytes: not padded
  const Bytes packet = relay.TakeSent().at(0);
  EXPECT_EQ(18u, packet.size());
  EXPECT_EQ(Hex("000000 52 0001 000a"), Bytes(packet.begin(), packet.begin() + 8));
}

TEST_F(SarFixture, MessagesAreCutToTheMaximumPacket) {
  const struct {
    int32_t nOffset;
    size_t nMessage;
    std::vector<size_t> sizes;  // packets on the wire
    std::vector<uint8_t> flags;
  } aCases[] = {
      {0, 529, {534}, {0x42}},
      {0, 530, {534, 18}, {0x41, 0x42}},
      {1, 528, {534}, {0x42}},
      {1, 529, {534, 18}, {0x41, 0x42}},
      {0, 529 * 2 + 100, {534, 534, 105}, {0x41, 0x41, 0x42}},
      {0, 0, {18}, {0x42}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::to_string(c.nOffset) + "/" + std::to_string(c.nMessage));
    config.nHeaderOffset = c.nOffset;
    CSarEndpoint client(ticks, config, 1);
    CSarEndpoint server(ticks, config, 2);
    Open(client, server);
    const Bytes message = Pattern(c.nMessage, 3);
    client.Send(kConn, message);
    const std::vector<Bytes> packets = client.TakeSent();
    ASSERT_EQ(c.sizes.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(c.sizes[i], packets[i].size());
      EXPECT_EQ(c.flags[i], packets[i][size_t(c.nOffset)]);
      server.Receive(kConn, packets[i]);
    }
    ASSERT_EQ(1u, server.delivered.size());
    EXPECT_EQ(AsDelivered(message, size_t(c.nOffset)), server.delivered[0].message);
  }
}

TEST_F(SarFixture, TheFirstMessageHoldsItsOtherPacketsUntilTheResetAck) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  client.Send(kConn, Pattern(1200, 1));  // three packets
  client.Send(kConn, Text("second"));
  std::vector<Bytes> packets = client.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(0x51, packets[0][0]);  // Reset + Fragment

  // A DataAck while the Reset is unanswered changes nothing.
  client.Receive(kConn, Padded(Hex("44 0002")));
  server.Receive(kConn, packets[0]);
  const Bytes resetAck = server.TakeSent().at(0);

  // The timer retransmits only the Reset meanwhile.
  ticks.m_nNowMs += 4001;
  client.layer.OnTimer();
  packets = client.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(0x51, packets[0][0]);

  // The ResetAck releases the rest at once, AckId the piggy-backed ack.
  client.Receive(kConn, resetAck);
  packets = client.TakeSent();
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ(Hex("41 0002 0000"), Bytes(packets[0].begin(), packets[0].begin() + 5));
  EXPECT_EQ(Hex("42 0003 0000"), Bytes(packets[1].begin(), packets[1].begin() + 5));
  EXPECT_EQ(Hex("42 0004 0000"), Bytes(packets[2].begin(), packets[2].begin() + 5));
  for (const Bytes& packet : packets) server.Receive(kConn, packet);
  ASSERT_EQ(2u, server.delivered.size());
  EXPECT_EQ(Pattern(1200, 1), server.delivered[0].message);
  EXPECT_TRUE(server.delivered[0].bFirst);
  EXPECT_FALSE(server.delivered[1].bFirst);
}

TEST_F(SarFixture, AFullWindowQueuesUntilAnAcknowledgement) {
  config.nMaxOutstanding = 3;
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  Open(client, server);  // sequence 1 acknowledged by the ResetAck, acked sequence still 0
  for (int i = 0; i < 3; ++i) client.Send(kConn, Text("m"));  // sequences 2 to 4: 4 - 0 = 4 > 3 afterwards
  EXPECT_EQ(3u, client.TakeSent().size());
  EXPECT_EQ(0, client.layer.GetPendingCount(kConn));
  client.Send(kConn, Text("q"));  // last - acked = 4 > 3: queued
  EXPECT_EQ(0u, client.TakeSent().size());
  EXPECT_EQ(1, client.layer.GetPendingCount(kConn));
  ticks.m_nNowMs += 5000;
  client.layer.OnTimer();  // a retransmission does not move the queue
  client.TakeSent();
  EXPECT_EQ(1, client.layer.GetPendingCount(kConn));
  client.Receive(kConn, Padded(Hex("48 0004")));  // GroupAck up to 4
  const std::vector<Bytes> packets = client.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(Hex("42 0005"), Bytes(packets[0].begin(), packets[0].begin() + 3));
  EXPECT_EQ(0, client.layer.GetPendingCount(kConn));
}

TEST_F(SarFixture, QueuedMessagesLeaveInOrderWhenTheWindowOpens) {
  config.nMaxOutstanding = 2;
  config.bFixedTimeout = true;  // m3 acknowledged alone would send m2 again at once
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  Open(client, server);
  for (const char* psz : {"m2", "m3", "q4", "q5"}) client.Send(kConn, Text(psz));  // 3 - 0 > 2: the last two wait
  EXPECT_EQ(2u, client.TakeSent().size());
  EXPECT_EQ(2, client.layer.GetPendingCount(kConn));
  // A single acknowledgement above the lowest outstanding packet opens the
  // window only up to that packet (2; the Reset was 1): one message moves.
  client.Receive(kConn, Padded(Hex("44 0003")));
  EXPECT_EQ(1, client.layer.GetPendingCount(kConn));
  // The one that removes the last outstanding packet opens it all: the
  // other waiting message leaves, and a new one follows it in order.
  // (Counting the window only from GroupAcks, which now name nothing
  // outstanding, would keep it shut for ever.)
  client.Receive(kConn, Padded(Hex("44 0002")));
  client.Receive(kConn, Padded(Hex("48 0003")));
  client.Send(kConn, Text("n6"));
  std::vector<std::string> order;
  for (const Bytes& packet : client.TakeSent()) order.emplace_back(packet.begin() + 5, packet.begin() + 7);
  EXPECT_EQ((std::vector<std::string>{"q4", "q5", "n6"}), order);
}

TEST_F(SarFixture, WindowEdgeIsStrictlyAboveMaxOutstanding) {
  config.nMaxOutstanding = 100;
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  Open(client, server);
  for (int i = 0; i < 99; ++i) client.Send(kConn, Text("m"));  // last 100, acked 0
  client.Send(kConn, Text("m"));  // 100 - 0 = 100: still numbered, last 101
  EXPECT_EQ(0, client.layer.GetPendingCount(kConn));
  client.Send(kConn, Text("m"));  // 101 > 100: queued
  EXPECT_EQ(1, client.layer.GetPendingCount(kConn));
}

TEST_F(SarFixture, TheSenderPendingQueueIsBounded) {
  config.nMaxOutstanding = 0;
  CSarEndpoint client(ticks, config, 1);
  CSarLayer::TLimits limits;
  limits.nMaxPendingMessages = 5;
  client.layer.SetLimits(limits);
  int nTaken = 0;
  for (int i = 0; i < 10; ++i) nTaken += client.Send(kConn, Text("m")) ? 1 : 0;
  EXPECT_EQ(1 + 5, nTaken);  // the Reset (0 - 0 is not above 0), then five queued
  EXPECT_EQ(5, client.layer.GetPendingCount(kConn));
}

TEST_F(SarFixture, GroupAcksMapMesIdsAcrossThe16BitWrap) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  config.nMaxOutstanding = 32766;
  CSarEndpoint fast(ticks, config, 1);
  CSarEndpoint sink(ticks, config, 2);
  Open(fast, sink);
  // Sequences 2 to 65533 acknowledged, then 65534..65537 outstanding.
  for (uint32_t n = 2; n <= 65537; ++n) {
    fast.Send(kConn, Text("m"));
    if (n % 20000 == 0 || n == 65533) fast.Receive(kConn, Padded(Bytes{0x48, uint8_t(n >> 8), uint8_t(n)}));
  }
  fast.TakeSent();
  // A GroupAck outside the outstanding range or for a number already acked
  // changes nothing.
  fast.Receive(kConn, Padded(Hex("48 1000")));
  fast.Receive(kConn, Padded(Hex("48 fffd")));  // 65533 again
  ticks.m_nNowMs += 4001;
  fast.layer.OnTimer();
  EXPECT_EQ(4u, fast.TakeSent().size());
  // GroupAck 0 (= 65536) removes 65534, 65535 and 65536.
  fast.Receive(kConn, Padded(Hex("48 0000")));
  ticks.m_nNowMs += 4001;
  fast.layer.OnTimer();
  const std::vector<Bytes> packets = fast.TakeSent();
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(Hex("42 0001"), Bytes(packets[0].begin(), packets[0].begin() + 3));  // 65537
  // A DataAck names a packet by MesId the same way.
  fast.Receive(kConn, Padded(Hex("44 0001")));
  EXPECT_FALSE(fast.layer.HasOutstanding(kConn));
  (void)client;
  (void)server;
}

TEST_F(SarFixture, RetransmissionsEndAfterTheTriesWithTheConnectionDown) {
  config.bFixedTimeout = true;
  CSarEndpoint client(ticks, config, 1);
  ticks.m_nNowMs = 0xFFFFF000u;  // due times cross the tick count's wrap
  client.Send(kConn, Text("lost"));
  int nTransmissions = int(client.TakeSent().size());
  for (int nTick = 0; nTick < 40 && client.closed.empty(); ++nTick) {
    ticks.m_nNowMs += 1000;
    client.layer.OnTimer();
    nTransmissions += int(client.TakeSent().size());
  }
  EXPECT_EQ(4, nTransmissions);
  ASSERT_EQ(1u, client.closed.size());
  EXPECT_EQ(CSarLayer::eTooManyRetransmissions, client.closed[0].second);
  EXPECT_FALSE(client.layer.HasRole(kConn));
  EXPECT_EQ(0, client.layer.GetPagesInUse());
  // The next message starts a new numbering with a new reset id.
  client.Send(kConn, Text("again"));
  const Bytes packet = client.TakeSent().at(0);
  EXPECT_EQ(Hex("52 0001 0003"), Bytes(packet.begin(), packet.begin() + 5));
}

// The time-out follows the measured round trip, within 200 ms and the
// time-out given to Init.
TEST_F(SarFixture, TheTimeoutFollowsTheRoundTrip) {
  const struct {
    uint32_t nRoundTripMs;
    uint32_t nTimeoutMs;
  } aCases[] = {
      {40, 200},     // 40 + 4 x 20 is below the floor
      {300, 900},    // 300 + 4 x 150
      {2000, 4000},  // the ceiling
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nRoundTripMs);
    CSarEndpoint client(ticks, config, 1);
    CSarEndpoint server(ticks, config, 2);
    EXPECT_EQ(CSarLayer::kInitialTimeoutMs, client.layer.GetTimeoutMs(kConn));
    client.Send(kConn, Text("x"));
    for (const Bytes& packet : client.TakeSent()) server.Receive(kConn, packet);
    ticks.m_nNowMs += c.nRoundTripMs;
    for (const Bytes& packet : server.TakeSent()) client.Receive(kConn, packet);
    EXPECT_EQ(c.nTimeoutMs, client.layer.GetTimeoutMs(kConn));
  }
}

// A packet that is never answered: each wait doubles up to the ceiling, and
// the connection goes down only once the packet has been outstanding for
// tries times the time-out, as a peer on the fixed time-out would see it.
TEST_F(SarFixture, AdaptiveRetransmissionsBackOffAndGiveUpNoSoonerThanTheFixedTiming) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  ticks.m_nNowMs = 0xFFFFF000u;  // due times cross the tick count's wrap
  Open(client, server);          // a round trip of 0: the 200 ms floor
  client.Send(kConn, Text("lost"));
  const uint32_t nStart = ticks.m_nNowMs;
  std::vector<uint32_t> sentAt = {0};
  client.TakeSent();
  while (client.closed.empty() && ticks.m_nNowMs - nStart < 60000) {
    ticks.m_nNowMs += CSarLayer::kTimerIntervalMs;
    client.layer.OnTimer();
    for (size_t i = client.TakeSent().size(); i > 0; --i) sentAt.push_back(ticks.m_nNowMs - nStart);
  }
  ASSERT_EQ(1u, client.closed.size());
  EXPECT_EQ(CSarLayer::eTooManyRetransmissions, client.closed[0].second);
  const uint32_t nDownAt = ticks.m_nNowMs - nStart;
  EXPECT_GE(nDownAt, 4u * 4000u);
  EXPECT_LE(nDownAt, 4u * 4000u + 4000u + CSarLayer::kTimerIntervalMs);
  ASSERT_GE(sentAt.size(), 4u);
  EXPECT_LE(sentAt[1], 200u + CSarLayer::kTimerIntervalMs);  // the first retransmission after the floor
  for (size_t i = 2; i < sentAt.size(); ++i) {
    const uint32_t nWait = sentAt[i] - sentAt[i - 1], nBefore = sentAt[i - 1] - sentAt[i - 2];
    EXPECT_GE(nWait + CSarLayer::kTimerIntervalMs, nBefore < 2000 ? 2 * nBefore : 4000u) << "transmission " << i;
    EXPECT_LE(nWait, 4000u + CSarLayer::kTimerIntervalMs) << "transmission " << i;
  }
  EXPECT_EQ(0, client.layer.GetPagesInUse());
}

// A packet that later packets overtook goes out again when the peer
// acknowledges a later one, before its time-out; the first pieces of a
// message that the peer holds while the rest arrives are not overtaken.
TEST_F(SarFixture, OvertakenPacketsGoOutAgainAtOnce) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  Open(client, server);
  client.Send(kConn, Text("m2"));
  client.Send(kConn, Text("m3"));
  std::vector<Bytes> sent = client.TakeSent();
  ASSERT_EQ(2u, sent.size());
  server.Receive(kConn, sent[1]);  // m2 was lost
  const std::vector<Bytes> answers = server.TakeSent();
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(Padded(Hex("44 0003")), answers[0]);
  client.Receive(kConn, answers[0]);
  sent = client.TakeSent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(sent[0][2], 2);  // m2 again, with no time passed
  server.Receive(kConn, sent[0]);
  ASSERT_EQ(2u, server.delivered.size());
  for (const Bytes& packet : server.TakeSent()) client.Receive(kConn, packet);
  EXPECT_FALSE(client.layer.HasOutstanding(kConn));

  // A message of four pieces, all arriving in order: each piece goes out once.
  client.Send(kConn, Pattern(1600, 1));
  sent = client.TakeSent();
  ASSERT_EQ(4u, sent.size());
  for (const Bytes& packet : sent) {
    server.Receive(kConn, packet);
    for (const Bytes& answer : server.TakeSent()) client.Receive(kConn, answer);
    EXPECT_TRUE(client.TakeSent().empty());
  }
  EXPECT_EQ(3u, server.delivered.size());
  EXPECT_FALSE(client.layer.HasOutstanding(kConn));
}

TEST_F(SarFixture, CloseModes) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);

  client.layer.Close(99, 0);  // no sender state: no callback
  EXPECT_TRUE(client.closed.empty());

  Open(client, server);
  client.layer.Close(kConn, 0);  // nothing outstanding: closed at once
  ASSERT_EQ(1u, client.closed.size());
  EXPECT_EQ(CSarLayer::eNormalClose, client.closed[0].second);

  Open(client, server);
  client.Send(kConn, Text("pending"));
  const Bytes packet = client.TakeSent().at(0);
  client.layer.Close(kConn, 0);  // waits for the acknowledgement
  EXPECT_EQ(1u, client.closed.size());
  EXPECT_FALSE(client.Send(kConn, Text("refused")));
  client.layer.Close(kConn, 1);  // a second Close does nothing
  EXPECT_EQ(1u, client.closed.size());
  server.Receive(kConn, packet);
  client.Receive(kConn, server.TakeSent().at(0));
  ASSERT_EQ(2u, client.closed.size());
  EXPECT_EQ(CSarLayer::eNormalClose, client.closed[1].second);

  Open(client, server);
  client.Send(kConn, Text("unacked"));
  client.layer.Close(kConn, 1);
  ASSERT_EQ(3u, client.closed.size());
  EXPECT_EQ(CSarLayer::eEnforcedClose, client.closed[2].second);
  EXPECT_EQ(0, client.layer.GetPagesInUse());
}

TEST_F(SarFixture, RestartMattersOnlyInAServerRole) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 0x40);
  Open(client, server);
  // The client is told to restart: its numbering goes on.
  client.layer.Send(kConn, reinterpret_cast<const uint8_t*>("a"), 1, true);
  EXPECT_EQ(0x42, client.TakeSent().at(0)[0]);

  // The server sends one message that stays unacknowledged, then restarts
  // after the client's new Reset: a new Reset, the old packet gone.
  server.Send(kConn, Text("old"));
  const Bytes old = server.TakeSent().at(0);
  EXPECT_EQ(Hex("52 0001 0041"), Bytes(old.begin(), old.begin() + 5));
  client.layer.Close(kConn, 1);
  client.Send(kConn, Text("new"));
  server.Receive(kConn, client.TakeSent().at(0));
  ASSERT_TRUE(server.delivered.back().bFirst);
  server.TakeSent();
  server.Send(kConn, Text("fresh"));
  const Bytes fresh = server.TakeSent().at(0);
  EXPECT_EQ(Hex("52 0001 0042"), Bytes(fresh.begin(), fresh.begin() + 5));
  ticks.m_nNowMs += 4001;
  server.layer.OnTimer();
  EXPECT_EQ(1u, server.TakeSent().size());  // only the new Reset is outstanding
  EXPECT_TRUE(server.closed.empty());       // no callback for the restart
}

TEST_F(SarFixture, PaddingAppliesToShortV2PacketsOnly) {
  CSarEndpoint client(ticks, config, 1);
  CSarEndpoint server(ticks, config, 2);
  Open(client, server);
  client.Send(kConn, Bytes(12, 1));  // 17 bytes
  EXPECT_EQ(18u, client.TakeSent().at(0).size());
  client.Send(kConn, Bytes(13, 1));  // 18 bytes
  EXPECT_EQ(18u, client.TakeSent().at(0).size());

  // A peer without V2 gets a compatibility server: nothing padded.
  CSarEndpoint compat(ticks, config, 3);
  compat.Receive(kConn, Hex("12 0001 0009 41"));
  CSarLayer::ESarRole eRole;
  ASSERT_TRUE(compat.layer.HasRole(kConn, &eRole));
  EXPECT_EQ(CSarLayer::eRoleServerCompat, eRole);
  EXPECT_EQ(Hex("20 0001 0009"), compat.TakeSent().at(0));
  compat.Send(kConn, Text("b"));
  EXPECT_EQ(Hex("12 0001 0004 62"), compat.TakeSent().at(0));
}

// Packets fed to a synchronised receiver, and what it answers and delivers.
TEST_F(SarFixture, ReceiverAnswersAndDeliversInOrder) {
  struct TStep {
    const char* pszPacket;
    const char* pszAnswer;  // without the padding
    std::vector<std::string> delivered;
  };
  const struct {
    const char* pszName;
    std::vector<TStep> steps;
  } aCases[] = {
      {"ahead then the gap",
       {{"12 0001 0005 61", "20 0001 0005", {"a"}},
        {"02 0003 0000 63", "04 0003", {}},
        {"02 0002 0000 62", "08 0003", {"b", "c"}}}},
      {"fragments 7, 5, 6 after 4",
       {{"11 0001 0005 61", "20 0001 0005", {}},
        {"02 0002 0000 62", "08 0002", {"ab"}},
        {"02 0003 0000 63", "08 0003", {"c"}},
        {"02 0004 0000 64", "08 0004", {"d"}},
        {"02 0007 0000 67", "04 0007", {}},
        {"01 0005 0000 65", "08 0004", {}},
        {"01 0006 0000 66", "08 0007", {"efg"}}}},
      {"repeats",
       {{"12 0001 0005 61", "20 0001 0005", {"a"}},
        {"12 0001 0005 61", "20 0001 0005", {}},
        {"02 0002 0000 62", "08 0002", {"b"}},
        {"02 0002 0000 62", "04 0002", {}},
        {"02 0004 0000 64", "04 0004", {}},
        {"02 0004 0000 64", "04 0004", {}}}},
      {"a new Reset drops what is stored",
       {{"12 0001 0005 61", "20 0001 0005", {"a"}},
        {"02 0003 0000 63", "04 0003", {}},
        {"12 0001 0006 78", "20 0001 0006", {"x"}},
        {"02 0002 0000 79", "08 0002", {"y"}},
        {"02 0003 0000 7a", "08 0003", {"z"}}}},
      {"data before any Reset",
       {{"02 0002 0000 62", "", {}}, {"12 0001 0005 61", "20 0001 0005", {"a"}}}},
      {"shapes that are ignored",
       {{"12 0001 0005 61", "20 0001 0005", {"a"}},
        {"02 0002 00", "", {}},           // header offset + 4 bytes
        {"0c 0001", "", {}},              // both acknowledgements
        {"02 0002 0000", "", {}},         // 5 bytes without ResetAck: an empty message is never answered
        {"12 0002 0007 61", "", {}}}},    // a Reset whose MesId is not 1
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    CSarEndpoint receiver(ticks, config, 1);
    size_t nDelivered = 0;
    for (const TStep& step : c.steps) {
      SCOPED_TRACE(step.pszPacket);
      receiver.Receive(kConn, Hex(step.pszPacket));
      const std::vector<Bytes> answers = receiver.TakeSent();
      if (*step.pszAnswer == 0) {
        EXPECT_TRUE(answers.empty());
      } else {
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(Hex(step.pszAnswer), answers[0]);  // without V2 nothing is padded
      }
      std::vector<std::string> got;
      for (; nDelivered < receiver.delivered.size(); ++nDelivered) {
        const Bytes& message = receiver.delivered[nDelivered].message;
        got.emplace_back(message.begin(), message.end());
      }
      EXPECT_EQ(step.delivered, got);
    }
    // The first message after every Reset carries the first flag.
    for (size_t i = 0; i < receiver.delivered.size(); ++i)
      EXPECT_EQ(i == 0 || receiver.delivered[i].message == Text("x"), receiver.delivered[i].bFirst) << i;
  }
}

TEST_F(SarFixture, ReceiverOrderWrapsAt65536) {
  CSarEndpoint receiver(ticks, config, 1);
  CSarEndpoint sender(ticks, config, 1);
  Open(sender, receiver);
  // Sequences 2 .. 65535 arrive in order.
  for (uint32_t n = 2; n <= 65535; ++n) {
    sender.Send(kConn, Text("m"));
    receiver.Receive(kConn, sender.TakeSent().at(0));
    sender.Receive(kConn, receiver.TakeSent().at(0));
  }
  receiver.delivered.clear();
  // Last delivered 65535: MesId 0 is next, 32767 ahead (beyond the window:
  // dropped), 65534 behind.
  receiver.Receive(kConn, Hex("02 fffe 0000 62"));
  EXPECT_EQ(Hex("04 fffe"), receiver.TakeSent().at(0));
  receiver.Receive(kConn, Hex("02 7fff 0000 62"));
  EXPECT_TRUE(receiver.TakeSent().empty());
  receiver.Receive(kConn, Hex("02 0001 0000 62"));
  EXPECT_EQ(Hex("04 0001"), receiver.TakeSent().at(0));
  receiver.Receive(kConn, Hex("02 0000 0000 61"));
  EXPECT_EQ(Hex("08 0001"), receiver.TakeSent().at(0));
  ASSERT_EQ(2u, receiver.delivered.size());
  EXPECT_EQ(Text("a"), receiver.delivered[0].message);
}

TEST_F(SarFixture, ReceiverBoundsItsWindowAndReassembly) {
  CSarEndpoint receiver(ticks, config, 1);
  CSarLayer::TLimits limits;
  limits.nReceiveWindow = 4;
  limits.nMaxReassemblyBytes = 2 * 4096;
  receiver.layer.SetLimits(limits);
  receiver.Receive(kConn, Hex("11 0001 0005 6161"));         // a fragment: one page held
  receiver.TakeSent();
  receiver.Receive(kConn, Hex("01 0007 0000 62"));           // 6 ahead of 2: beyond the window
  EXPECT_TRUE(receiver.TakeSent().empty());
  receiver.Receive(kConn, Hex("01 0002 0000 63636363"));     // two pages held
  EXPECT_EQ(Hex("04 0002"), receiver.TakeSent().at(0));
  receiver.Receive(kConn, Hex("02 0003 0000 64"));           // a third page: unanswered
  EXPECT_TRUE(receiver.TakeSent().empty());
  EXPECT_TRUE(receiver.delivered.empty());
  receiver.Receive(kConn, Hex("12 0001 0009 65"));           // a new Reset frees what was held
  ASSERT_EQ(1u, receiver.delivered.size());
  receiver.layer.RemoveAll();
  EXPECT_EQ(0, receiver.layer.GetReceiverPagesInUse());
}

// One-byte fragments that never complete: each stored piece takes a whole
// page, and the reassembly limit counts those pages, not the payload.
TEST_F(SarFixture, HostileOneByteFragmentsHoldNoMoreThanTheLimit) {
  CSarEndpoint receiver(ticks, config, 1);
  const uint32_t nLimit = receiver.layer.GetLimits().nMaxReassemblyBytes;
  const uint32_t nPagesAllowed = nLimit / 4096;
  for (uint64_t nConn : {kConn, kConn + 1}) {
    receiver.Receive(nConn, Hex("11 0001 0005 61"));
    int nAnswered = 0;
    for (uint32_t nMesId = 2; nMesId <= 2049; ++nMesId) {
      receiver.Receive(nConn, {0x01, uint8_t(nMesId >> 8), uint8_t(nMesId), 0, 0, 0x62});
      nAnswered += receiver.TakeSent().empty() ? 0 : 1;
    }
    // The pieces kept are answered; those beyond the limit go unanswered,
    // so their sender keeps them.
    EXPECT_EQ(int(nPagesAllowed) - 1, nAnswered);
  }
  EXPECT_TRUE(receiver.delivered.empty());
  EXPECT_EQ(int32_t(2 * nPagesAllowed), receiver.layer.GetReceiverPagesInUse());
  receiver.layer.Close(kConn, 0);
  EXPECT_EQ(int32_t(nPagesAllowed), receiver.layer.GetReceiverPagesInUse());
}

TEST_F(SarFixture, ADeliveryThatClosesTheConnectionStopsTheReceiver) {
  CSarEndpoint receiver(ticks, config, 1);
  receiver.onDeliver = [&](const TDelivery&) { receiver.layer.Close(kConn, 1); };
  receiver.Receive(kConn, Hex("12 0001 0005 61"));
  receiver.Receive(kConn, Hex("02 0003 0000 63"));
  receiver.Receive(kConn, Hex("02 0002 0000 62"));  // unsynchronised again: dropped
  EXPECT_EQ(1u, receiver.delivered.size());
  EXPECT_EQ(0, receiver.layer.GetReceiverPagesInUse());
}

std::vector<std::string>* g_pTraceLines = nullptr;
void CaptureTrace(CZelBase*, const char*, int, int, const char* pszText) {
  if (g_pTraceLines != nullptr) g_pTraceLines->push_back(pszText != nullptr ? pszText : "");
}

TEST_F(SarFixture, TraceLinesNameWhatHappens) {
  std::vector<std::string> lines;
  g_pTraceLines = &lines;
  SetTraceCallback(CaptureTrace);
  CZelBase log("sar");
  log.EnableTrace(true);
  config.pLog = &log;
  CSarEndpoint client(ticks, config, 0x1233);
  CSarEndpoint server(ticks, config, 1);
  client.Send(kConn, Text("hi"));
  server.Receive(kConn, client.TakeSent().at(0));
  client.Receive(kConn, server.TakeSent().at(0));
  client.Send(kConn, Text("there"));
  client.layer.Close(kConn, 1);
  SetTraceCallback(nullptr);
  g_pTraceLines = nullptr;
  const std::vector<std::string> expected = {
      "[SAR 7] My role for this connection is being a client (V2)",
      "[SAR 7] ::MessageForTransmission()  Size   2",
      "[SAR 7] TransportTx() size  18 MesId=  1 AckId=4660 Flags[CompleteData Reset (V2) ]",
      "[SAR 7] My role for this connection is being a server V2",
      "[SAR 7] TransportRx() size  18 MesId=  1 AckId=4660 Flags[CompleteData Reset (V2)]",
      "[SAR 7] TransportTx() size  18 MesId=  1 AckId=  0 Flags[ResetAck (V2) ]",
      "[SAR 7] DeliverRxMes() size  13",
      "[SAR 7] TransportRx() size  18 MesId=  1 AckId=4660 Flags[ResetAck (V2)]",
      "[SAR 7] ::MessageForTransmission()  Size   5",
      "[SAR 7] TransportTx() size  18 MesId=  2 AckId=  0 Flags[CompleteData (V2) ]",
      "[SAR 7] ::Close (Terminate)",
      "[SAR 7] Closed (not all delivered)",
      "[SAR 7] SarReceiver::Close() still 0 4k pages in use",
      "[SAR 7] Role closed",
  };
  EXPECT_EQ(expected, lines);
}

// Random messages both ways over a link with the given faults; every one
// must arrive exactly once and in order.
void ExchangeOverFaultyLink(const Zel::LinkSim::TLinkFaults& faults, uint64_t nSeed, int nMessages,
                            size_t nMaxLength, const CSarEndpoint::TConfig& configA = CSarEndpoint::TConfig(),
                            const CSarEndpoint::TConfig& configB = CSarEndpoint::TConfig()) {
  CSarPair pair(faults, nSeed, configA, configB);
  std::mt19937 rng{uint32_t(nSeed)};
  std::vector<Bytes> fromA, fromB;
  for (int i = 0; i < nMessages; ++i) {
    const size_t nLength = std::uniform_int_distribution<size_t>(0, nMaxLength)(rng);
    fromA.push_back(Pattern(nLength, uint32_t(i)));
    fromB.push_back(Pattern(nMaxLength - nLength, uint32_t(i + 100000)));
  }
  // The client speaks first; then both send at random moments.
  int nA = 0, nB = 0;
  pair.a.Send(CSarPair::kConnection, fromA[size_t(nA++)]);
  while (nA < nMessages || nB < nMessages) {
    if (nA < nMessages && rng() % 2 == 0) pair.a.Send(CSarPair::kConnection, fromA[size_t(nA++)]);
    if (nB < nMessages && !pair.b.delivered.empty() && rng() % 2 == 0)
      pair.b.Send(CSarPair::kConnection, fromB[size_t(nB++)]);
    for (int i = 0; i < 3; ++i) pair.Step();
  }
  ASSERT_TRUE(pair.RunUntilQuiet(30 * 60 * 1000));
  ASSERT_TRUE(pair.a.closed.empty());
  ASSERT_TRUE(pair.b.closed.empty());
  auto Check = [](const std::vector<Bytes>& sent, const std::vector<TDelivery>& got) {
    ASSERT_EQ(sent.size(), got.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      ASSERT_EQ(AsDelivered(sent[i], 0), got[i].message) << "message " << i;
      EXPECT_EQ(i == 0, got[i].bFirst) << "message " << i;
    }
  };
  Check(fromA, pair.b.delivered);
  Check(fromB, pair.a.delivered);
  EXPECT_EQ(0, pair.a.layer.GetPagesInUse());
  EXPECT_EQ(0, pair.b.layer.GetReceiverPagesInUse());
}

TEST(SarLink, MessagesArriveOnceAndInOrderUnderFaults) {
  const struct {
    const char* pszFaults;
    uint64_t nSeed;
  } aCases[] = {
      {"", 1},
      {"loss=0.05", 2},
      {"dup=0.2", 3},
      {"reorder=0.3 delay=20 jitter=30", 4},
      {"loss=0.1 dup=0.1 reorder=0.2 delay=5 jitter=40", 5},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszFaults);
    Zel::LinkSim::TLinkFaults faults;
    ASSERT_TRUE(Zel::LinkSim::ParseFaults(c.pszFaults, faults));
    ExchangeOverFaultyLink(faults, c.nSeed, 150, 1600);
  }
}

// One side on the measured round trip, the other on the fixed time-out,
// either one the client: the same packets, so every message arrives once
// and in order, and neither side gives up on the other.
TEST(SarLink, AdaptiveAndFixedTimingInteroperate) {
  CSarEndpoint::TConfig adaptive, fixed;
  fixed.bFixedTimeout = true;
  Zel::LinkSim::TLinkFaults faults;
  ASSERT_TRUE(Zel::LinkSim::ParseFaults("loss=0.05 dup=0.02 reorder=0.05 delay=20 jitter=10", faults));
  {
    SCOPED_TRACE("adaptive client");
    ExchangeOverFaultyLink(faults, 11, 150, 1600, adaptive, fixed);
  }
  {
    SCOPED_TRACE("fixed client");
    ExchangeOverFaultyLink(faults, 12, 150, 1600, fixed, adaptive);
  }
}

// A link that carries nothing for a while: the adaptive side retransmits
// far more often, yet goes down only when the fixed side would, so an
// outage the fixed side survives does not end the connection.
TEST(SarLink, AnOutageEndsTheConnectionOnlyAfterTheFixedTiming) {
  CSarEndpoint::TConfig adaptive, fixed;
  fixed.bFixedTimeout = true;
  Zel::LinkSim::TLinkFaults clear, dead;
  clear.nDelayMs = dead.nDelayMs = 20;
  dead.dLoss = 1;
  const struct {
    uint64_t nOutageMs;
    bool bDown;
  } aCases[] = {{10000, false}, {60000, true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nOutageMs);
    CSarPair pair(clear, 13, adaptive, fixed);
    pair.a.Send(CSarPair::kConnection, Text("hello"));
    ASSERT_TRUE(pair.RunUntilQuiet(60000));
    pair.aToB.SetFaults(dead);
    pair.bToA.SetFaults(dead);
    const uint64_t nStart = pair.NowMs();
    pair.a.Send(CSarPair::kConnection, Text("into the outage"));
    pair.b.Send(CSarPair::kConnection, Text("back into it"));
    uint64_t nDownAt = 0;
    while (pair.NowMs() - nStart < c.nOutageMs) {
      pair.Step();
      if (nDownAt == 0 && !pair.a.closed.empty()) nDownAt = pair.NowMs() - nStart;
    }
    pair.aToB.SetFaults(clear);
    pair.bToA.SetFaults(clear);
    pair.RunUntilQuiet(60000);
    if (!c.bDown) {
      EXPECT_TRUE(pair.a.closed.empty());
      EXPECT_TRUE(pair.b.closed.empty());
      ASSERT_EQ(2u, pair.b.delivered.size());
      ASSERT_EQ(1u, pair.a.delivered.size());
    } else {
      ASSERT_EQ(1u, pair.a.closed.size());
      ASSERT_EQ(1u, pair.b.closed.size());
      EXPECT_GE(nDownAt, 4u * 4000u);
    }
  }
}

TEST(SarLink, NumberingRunsPastTheMesIdWrap) {
  Zel::LinkSim::TLinkFaults faults;
  ASSERT_TRUE(Zel::LinkSim::ParseFaults("loss=0.01 dup=0.01 reorder=0.02 delay=2 jitter=3", faults));
  ExchangeOverFaultyLink(faults, 6, 36000, 540);  // about 72,000 packets each way
}

TEST(SarLink, APeerThatForgetsItsStateMakesTheSenderStartOver) {
  Zel::LinkSim::TLinkFaults faults;
  faults.nDelayMs = 10;
  CSarPair pair(faults, 7);
  for (int i = 0; i < 20; ++i) pair.a.Send(CSarPair::kConnection, Pattern(700, uint32_t(i)));
  ASSERT_TRUE(pair.RunUntilQuiet(60000));
  ASSERT_EQ(20u, pair.b.delivered.size());

  pair.b.layer.RemoveAll();  // the server restarts and remembers nothing
  for (int i = 20; i < 25; ++i) pair.a.Send(CSarPair::kConnection, Pattern(700, uint32_t(i)));
  pair.RunUntilQuiet(120000);
  ASSERT_EQ(1u, pair.a.closed.size());
  EXPECT_EQ(CSarLayer::eTooManyRetransmissions, pair.a.closed[0].second);
  EXPECT_EQ(20u, pair.b.delivered.size());  // nothing was delivered twice or out of order

  // The owner's next message opens a new numbering, delivered as a first one.
  pair.a.Send(CSarPair::kConnection, Text("hello again"));
  ASSERT_TRUE(pair.RunUntilQuiet(60000));
  ASSERT_EQ(21u, pair.b.delivered.size());
  EXPECT_TRUE(pair.b.delivered.back().bFirst);
}

}  // namespace
}  // namespace sartest
