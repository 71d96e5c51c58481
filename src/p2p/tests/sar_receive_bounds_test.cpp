// The SAR receiver's bounds: the receive window at its edge and one past it,
// and the reassembly budget, which must be whole again after any mix of
// completed messages, partial ones dropped by a new Reset and closed
// connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "p2p/sar_layer.h"
#include "p2p/sar_packet.h"
#include "p2p/tests/sar_harness.h"
#include "p2p/tests/test_bytes.h"

namespace sartest {
namespace {

using namespace Zel::Sar;
using p2ptest::Hex;

constexpr uint64_t kConnection = CSarPair::kConnection;

Bytes Packet(uint8_t nFlags, uint16_t nMesId, uint16_t nAckId, const Bytes& payload) {
  Bytes packet(kHeaderBytes);
  WriteHeader(packet.data(), nFlags, nMesId, nAckId);
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

Bytes Ack(uint8_t nKind, uint16_t nMesId) {
  Bytes packet(kAckBytes);
  packet[0] = nKind;
  WriteU16BE(packet.data() + 1, nMesId);
  return packet;
}

TEST(SarReceiveWindow, APieceExactlyAtTheWindowEdgeIsKeptOnePastItIsDropped) {
  const struct {
    uint32_t nWindow;
    uint16_t nAhead;  // of the next expected MesId
    bool bKept;
  } aCases[] = {
      {0, 0, true},       {0, 1, false},      {1, 1, true},     {1, 2, false},
      {4, 4, true},       {4, 5, false},      {2048, 2048, true}, {2048, 2049, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(::testing::Message() << "window " << c.nWindow << ", " << c.nAhead << " ahead");
    CFakeTicks ticks;
    CSarEndpoint receiver(ticks, CSarEndpoint::TConfig(), 1);
    CSarLayer::TLimits limits;
    limits.nReceiveWindow = c.nWindow;
    receiver.layer.SetLimits(limits);
    receiver.Receive(kConnection, Hex("12 0001 0005 61"));  // MesId 1 delivered: 2 is next
    receiver.TakeSent();
    receiver.delivered.clear();

    const uint16_t nMesId = uint16_t(2 + c.nAhead);
    receiver.Receive(kConnection, Packet(kFlagCompleteData, nMesId, 0, Bytes{0x7a}));
    const std::vector<Bytes> answers = receiver.TakeSent();
    if (!c.bKept) {
      EXPECT_TRUE(answers.empty());
    } else {
      ASSERT_EQ(1u, answers.size());
      EXPECT_EQ(c.nAhead == 0 ? Ack(kFlagGroupAck, nMesId) : Ack(kFlagDataAck, nMesId), answers[0]);
    }
    // Filling the gap delivers the piece only when it was kept.
    for (uint16_t nId = 2; nId != nMesId; ++nId)
      receiver.Receive(kConnection, Packet(kFlagCompleteData, nId, 0, Bytes{0x61}));
    ASSERT_FALSE(receiver.delivered.empty());
    EXPECT_EQ(c.bKept, receiver.delivered.back().message == Bytes{0x7a});
    EXPECT_EQ(c.bKept ? c.nAhead + 1u : c.nAhead + 0u, receiver.delivered.size());
  }
}

// One connection as a sender would number it: messages cut into pieces,
// MesIds from 1 after each Reset, pieces sent in any order inside the
// receiver's window, acknowledgements moving the window on.
class CNumberingModel {
 public:
  CNumberingModel(uint64_t nConnection, std::mt19937& random) : m_nConnection(nConnection), m_random(random) {}

  // Starts a numbering with a new reset id and nMessages messages.
  void Restart(uint16_t nResetId, int nMessages, size_t nMaxPiece) {
    m_nResetId = nResetId;
    m_pieces.clear();
    m_messages.clear();
    m_nBase = 1;
    for (int i = 0; i < nMessages; ++i) {
      const size_t nPieces = 1 + m_random() % 4;
      Bytes message;
      for (size_t p = 0; p < nPieces; ++p) {
        const Bytes piece(1 + m_random() % nMaxPiece, uint8_t(m_random()));
        message.insert(message.end(), piece.begin(), piece.end());
        m_pieces.push_back({piece, p + 1 == nPieces});
      }
      m_messages.push_back(message);
    }
  }

  // Feeds the Reset until it is answered.
  void SendReset(CSarEndpoint& receiver) {
    const TPiece& first = m_pieces[0];
    receiver.Receive(m_nConnection,
                     Packet(uint8_t(kFlagReset | (first.bLast ? kFlagCompleteData : kFlagFragment)), 1, m_nResetId,
                            first.payload));
  }

  // Sends one piece picked at random from the window; false when every
  // piece is acknowledged.
  bool SendOne(CSarEndpoint& receiver, uint32_t nWindow) {
    if (m_nBase > m_pieces.size()) return false;
    const size_t nLast = std::min<size_t>(m_pieces.size(), m_nBase + nWindow);
    const size_t nMesId = m_nBase + m_random() % (nLast - m_nBase + 1);
    if (nMesId == 1) {
      SendReset(receiver);
      return true;
    }
    const TPiece& piece = m_pieces[nMesId - 1];
    receiver.Receive(m_nConnection, Packet(piece.bLast ? kFlagCompleteData : kFlagFragment, uint16_t(nMesId), 0,
                                           piece.payload));
    return true;
  }

  // A GroupAck or ResetAck from the receiver moves the window on.
  void OnAnswer(const Bytes& answer) {
    if (answer.empty()) return;
    const uint16_t nMesId = ReadU16BE(answer.data() + 1);
    if (answer[0] & kFlagGroupAck) m_nBase = std::max<size_t>(m_nBase, size_t(nMesId) + 1);
    if (answer[0] & kFlagResetAck) m_nBase = std::max<size_t>(m_nBase, 2);
  }

  // The MesId after the last piece.
  uint16_t NextMesId() const { return uint16_t(m_pieces.size() + 1); }

  // The messages whose every piece lies below the window: delivered.
  std::vector<Bytes> Acknowledged() const {
    std::vector<Bytes> messages;
    size_t nPiece = 0;
    for (const Bytes& message : m_messages) {
      size_t nBytes = 0;
      while (nBytes < message.size()) nBytes += m_pieces[nPiece++].payload.size();
      if (nPiece >= m_nBase) break;
      messages.push_back(message);
    }
    return messages;
  }

 private:
  struct TPiece {
    Bytes payload;
    bool bLast;
  };
  uint64_t m_nConnection;
  std::mt19937& m_random;
  uint16_t m_nResetId = 0;
  std::vector<TPiece> m_pieces;
  std::vector<Bytes> m_messages;
  size_t m_nBase = 1;
};

// With nothing held, the connection's whole budget is free: a piece whose
// pages fill exactly the budget is kept ahead of order (a piece of n bytes
// takes n / 4096 + 1 whole pages), and one byte more after it is not. The
// probe stays held until the next Reset drops it.
void ExpectBudgetWhole(CSarEndpoint& receiver, uint64_t nConnection, uint16_t nNext, uint32_t nBudget) {
  SCOPED_TRACE(::testing::Message() << "connection " << nConnection);
  receiver.Receive(nConnection, Packet(kFlagFragment, uint16_t(nNext + 1), 0, Bytes(nBudget - 1, 0x33)));
  const std::vector<Bytes> answers = receiver.TakeSent();
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(Ack(kFlagDataAck, uint16_t(nNext + 1)), answers[0]);
  receiver.Receive(nConnection, Packet(kFlagCompleteData, uint16_t(nNext + 2), 0, Bytes{0x34}));
  EXPECT_TRUE(receiver.TakeSent().empty());
}

TEST(SarReassemblyBudget, IsWholeAgainAfterASoakOfPartialAndCompletedMessages) {
  constexpr uint32_t kWindow = 12;
  constexpr size_t kMaxPiece = 40;
  // Every piece takes one page, and the window holds the next piece and
  // kWindow beyond it: never reached.
  constexpr uint32_t kBudget = (kWindow + 1) * CSarPagePool::kPageBytes;
  CFakeTicks ticks;
  CSarEndpoint receiver(ticks, CSarEndpoint::TConfig(), 1);
  CSarLayer::TLimits limits;
  limits.nReceiveWindow = kWindow;
  limits.nMaxReassemblyBytes = kBudget;
  receiver.layer.SetLimits(limits);

  std::mt19937 random(46);
  std::map<uint64_t, std::vector<Bytes>> delivered;
  receiver.onDeliver = [&](const TDelivery& delivery) {
    std::vector<Bytes>& messages = delivered[delivery.nConnection];
    EXPECT_EQ(messages.empty(), delivery.bFirst);
    messages.push_back(delivery.message);
  };
  const uint64_t aConnections[] = {kConnection, kConnection + 1};
  std::map<uint64_t, CNumberingModel> models;
  for (uint64_t nConnection : aConnections) models.emplace(nConnection, CNumberingModel(nConnection, random));
  uint16_t nResetId = 100;

  for (int nRound = 0; nRound < 60; ++nRound) {
    SCOPED_TRACE(nRound);
    for (uint64_t nConnection : aConnections) {
      CNumberingModel& model = models.at(nConnection);
      model.Restart(++nResetId, 1 + int(random() % 12), kMaxPiece);
      delivered[nConnection].clear();
      model.SendReset(receiver);
      for (const Bytes& answer : receiver.TakeSent()) model.OnAnswer(answer);
    }
    // Both connections' pieces interleaved; a round ends early (partial
    // messages left held for the next Reset to drop), or runs to the end
    // (nothing held: the whole budget free), or the first connection closes.
    const int nEnd = int(random() % 3);
    const int nSends = nEnd == 0 ? int(random() % 40) : 20000;
    for (int nSend = 0; nSend < nSends; ++nSend) {
      bool bBusy = false;
      for (uint64_t nConnection : aConnections) {
        CNumberingModel& model = models.at(nConnection);
        bBusy |= model.SendOne(receiver, kWindow);
        for (const Bytes& answer : receiver.TakeSent()) model.OnAnswer(answer);
      }
      if (!bBusy) break;
    }
    for (uint64_t nConnection : aConnections) {
      const std::vector<Bytes> expected = models.at(nConnection).Acknowledged();
      EXPECT_EQ(expected, delivered[nConnection]) << "connection " << nConnection;
      if (nEnd != 0) ExpectBudgetWhole(receiver, nConnection, models.at(nConnection).NextMesId(), kBudget);
      if (nEnd == 2 && nConnection == kConnection) {
        receiver.layer.Close(nConnection, 1);
        receiver.TakeSent();
      }
    }
  }
  receiver.layer.RemoveAll();
  EXPECT_EQ(0, receiver.layer.GetReceiverPagesInUse());
}

}  // namespace
}  // namespace sartest
