// The video receive path as sequences: packets in, what is delivered (with
// its lost count and resynchronisation flag), and which frames come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "afx/afxstr.h"
#include "voice/video/frame_assembler.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/video_packets.h"
#include "voice/video/video_receive_path.h"
#include "voice/video/video_rx.h"

namespace {

// A data packet with a payload of nBytes bytes, each the packet's number.
std::vector<uint8_t> Packet(uint16_t nNumber, int nIndex = 1, int nCount = 1, bool bKey = false, int nBytes = 4) {
  std::vector<uint8_t> packet(TVideoPacketHeader::kBytes + size_t(nBytes), uint8_t(nNumber));
  TVideoPacketHeader header;
  header.nType = bKey ? TVideoPacketHeader::kKeyFrameType : TVideoPacketHeader::kOtherFrameType;
  header.nPacketNumber = nNumber;
  header.nFragmentIndex = uint8_t(nIndex);
  header.nFragmentCount = uint8_t(nCount);
  header.nRoundTripMs = 65;
  header.nPayloadLength = uint16_t(nBytes);
  header.Write(packet.data());
  return packet;
}

// ---------------------------------------------------------------------------
// Reordering

struct TDelivery {
  uint16_t nNumber;
  int nLost;
  bool bResynchronised;
  bool operator==(const TDelivery& other) const {
    return nNumber == other.nNumber && nLost == other.nLost && bResynchronised == other.bResynchronised;
  }
};

std::ostream& operator<<(std::ostream& out, const TDelivery& d) {
  return out << "{" << d.nNumber << ", lost " << d.nLost << (d.bResynchronised ? ", resync" : "") << "}";
}

void Collect(void* pOwner, int nLost, bool bResynchronised, uint16_t nNumber, int, int, uint16_t, bool,
             const uint8_t* pPayload, int nBytes) {
  EXPECT_EQ(4, nBytes);
  EXPECT_EQ(uint8_t(nNumber), pPayload[0]);  // the payload travels with its packet
  static_cast<std::vector<TDelivery>*>(pOwner)->push_back({nNumber, nLost, bResynchronised});
}

TEST(VideoReorder, Sequences) {
  const struct {
    const char* pszName;
    std::vector<uint16_t> received;
    std::vector<TDelivery> delivered;
  } aCases[] = {
      {"in order", {1, 2, 3}, {{1, 0, true}, {2, 0, false}, {3, 0, false}}},
      {"1, 3, 2: 3 waits for 2", {1, 3, 2, 4}, {{1, 0, true}, {2, 0, false}, {3, 0, false}, {4, 0, false}}},
      {"a gap of 5: 7 comes with 5 lost", {1, 7, 8}, {{1, 0, true}, {7, 5, false}, {8, 0, false}}},
      {"a jump of more than 8 resynchronises", {1, 2, 3, 4, 20, 21}, {{1, 0, true}, {2, 0, false}, {3, 0, false},
                                                                      {4, 0, false}, {20, 0, true}, {21, 0, false}}},
      {"late and repeated packets are dropped", {5, 6, 7, 3, 7, 8}, {{5, 0, true}, {6, 0, false}, {7, 0, false},
                                                                     {8, 0, false}}},
      {"far behind resynchronises", {100, 101, 80}, {{100, 0, true}, {101, 0, false}, {80, 0, true}}},
      // 6 missing: 7 waits; it is not handed on before 6 (which then comes late).
      {"a missing packet holds the ones behind it", {5, 7, 6, 8}, {{5, 0, true}, {6, 0, false}, {7, 0, false},
                                                                  {8, 0, false}}},
      // 6 never comes: the gap flushes 7 and 8 with the loss counted once.
      {"a flush counts each gap once", {5, 7, 9, 11}, {{5, 0, true}, {7, 1, false}, {9, 1, false}, {11, 1, false}}},
      {"the window of four", {5, 7, 8, 9, 10, 6}, {{5, 0, true}, {6, 0, false}, {7, 0, false}, {8, 0, false},
                                                  {9, 0, false}, {10, 0, false}}},
      {"numbers wrap", {65534, 65535, 1, 0, 2}, {{65534, 0, true}, {65535, 0, false}, {0, 0, false}, {1, 0, false},
                                               {2, 0, false}}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    std::vector<TDelivery> delivered;
    CVideoRx rx;
    CString errorText;
    ASSERT_TRUE(rx.Init(nullptr, nullptr, errorText, &delivered, &Collect));
    for (uint16_t nNumber : c.received) {
      const std::vector<uint8_t> packet = Packet(nNumber);
      rx.OnPacket(packet.data(), int(packet.size()));
    }
    EXPECT_EQ(c.delivered, delivered);
  }
}

TEST(VideoReorder, MalformedAndOversizedPackets) {
  std::vector<TDelivery> delivered;
  CVideoRx rx;
  CString errorText;
  ASSERT_TRUE(rx.Init(nullptr, nullptr, errorText, &delivered, &Collect));
  std::vector<uint8_t> packet = Packet(1);
  rx.OnPacket(packet.data(), 9);  // header only
  packet[0] = 0x31;
  rx.OnPacket(packet.data(), int(packet.size()));
  rx.Free();
  packet = Packet(1);
  rx.OnPacket(packet.data(), int(packet.size()));  // freed
  EXPECT_TRUE(delivered.empty());

  // A waiting packet larger than a slot is not kept.
  ASSERT_TRUE(rx.Init(nullptr, nullptr, errorText, &delivered, &Collect));
  packet = Packet(1);
  rx.OnPacket(packet.data(), int(packet.size()));
  const std::vector<uint8_t> large = Packet(3, 1, 1, false, 1501);
  rx.OnPacket(large.data(), int(large.size()));
  packet = Packet(2);
  rx.OnPacket(packet.data(), int(packet.size()));
  const std::vector<TDelivery> expected = {{1, 0, true}, {2, 0, false}};
  EXPECT_EQ(expected, delivered);
}

// ---------------------------------------------------------------------------
// Frame assembly

struct TFrame {
  bool bKey;
  std::vector<uint8_t> bytes;
};

void CollectFrame(void* pOwner, bool bKey, const uint8_t* pFrame, int nBytes) {
  static_cast<std::vector<TFrame>*>(pOwner)->push_back({bKey, std::vector<uint8_t>(pFrame, pFrame + nBytes)});
}

// Fragment nIndex of nCount, from a frame whose byte i is i % 251.
void Fragment(CVideoFrameAssembler& assembler, uint16_t nNumber, int nIndex, int nCount, int nFragmentBytes,
              int nFrameBytes, bool bKey = true) {
  std::vector<uint8_t> payload;
  for (int i = (nIndex - 1) * nFragmentBytes; i < std::min(nIndex * nFragmentBytes, nFrameBytes); ++i)
    payload.push_back(uint8_t(i % 251));
  assembler.OnFragment(nNumber, nIndex, nCount, bKey, payload.data(), int(payload.size()));
}

std::vector<uint8_t> FrameBytes(int nBytes) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < nBytes; ++i) bytes.push_back(uint8_t(i % 251));
  return bytes;
}

TEST(VideoFrameAssembly, JoinsFragmentsAndDropsIncompleteFrames) {
  std::vector<TFrame> frames;
  CVideoFrameAssembler assembler;
  assembler.Init(nullptr, &frames, &CollectFrame);

  Fragment(assembler, 10, 1, 3, 461, 1000);
  Fragment(assembler, 11, 2, 3, 461, 1000);
  Fragment(assembler, 12, 3, 3, 461, 1000, false);  // the final fragment's key flag counts
  ASSERT_EQ(1u, frames.size());
  EXPECT_FALSE(frames[0].bKey);
  EXPECT_EQ(FrameBytes(1000), frames[0].bytes);

  // Fragment 2 lost: the frame never comes; the next frame starts afresh.
  Fragment(assembler, 13, 1, 3, 461, 1000);
  Fragment(assembler, 15, 3, 3, 461, 1000);
  EXPECT_EQ(1u, frames.size());
  Fragment(assembler, 16, 1, 2, 461, 600);
  Fragment(assembler, 17, 2, 2, 461, 600);
  ASSERT_EQ(2u, frames.size());
  EXPECT_EQ(FrameBytes(600), frames[1].bytes);

  // A one-fragment frame goes out at once, even in the middle of another.
  Fragment(assembler, 18, 1, 2, 461, 600);
  Fragment(assembler, 19, 1, 1, 461, 300);
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(FrameBytes(300), frames[2].bytes);
  Fragment(assembler, 20, 2, 2, 461, 600);  // its frame was dropped
  EXPECT_EQ(3u, frames.size());

  // Fragments that do not belong: not started, a number that does not
  // follow the first, index 0, index past the count, a count that changed.
  Fragment(assembler, 30, 2, 3, 461, 1000);
  Fragment(assembler, 40, 1, 3, 461, 1000);
  Fragment(assembler, 42, 2, 3, 461, 1000);
  Fragment(assembler, 43, 3, 3, 461, 1000);
  const uint8_t abPayload[8] = {};
  assembler.OnFragment(50, 0, 3, true, abPayload, 8);
  Fragment(assembler, 51, 1, 3, 461, 1000);
  Fragment(assembler, 52, 2, 3, 461, 1000);
  assembler.OnFragment(54, 4, 3, true, abPayload, 8);
  assembler.OnFragment(53, 4, 4, true, abPayload, 8);
  EXPECT_EQ(3u, frames.size());
  Fragment(assembler, 53, 3, 3, 461, 1000);
  EXPECT_EQ(4u, frames.size());

  // A frame larger than the buffer (10500 bytes) is dropped.
  for (int i = 1; i <= 24; ++i) Fragment(assembler, uint16_t(100 + i), i, 24, 461, 24 * 461);
  EXPECT_EQ(4u, frames.size());
  assembler.Clear();
  Fragment(assembler, 200, 1, 1, 461, 100);
  EXPECT_EQ(4u, frames.size());
}

TEST(VideoKeyFrameWait, WaitsForTheNextKeyFrameAfterALoss) {
  const struct {
    int nLost;
    bool bResync, bKey;
    int nIndex;
    bool bPassed, bReset;
    uint32_t nStateAfter;
  } aSteps[] = {
      {0, true, true, 1, true, true, 0},    // the first packet: a key frame's start
      {0, false, false, 1, true, false, 0},
      {2, false, false, 2, false, false, 1},  // a loss: wait
      {0, false, false, 1, false, false, 1},
      {0, false, true, 2, false, false, 1},   // a key frame, but not its start
      {0, false, true, 1, true, false, 0},    // the next key frame's start
      {1, false, true, 1, true, false, 0},    // a loss right before a key frame's start
      {0, true, false, 3, false, true, 1},    // a resynchronisation in the middle of a frame
  };
  CKeyFrameWait wait;
  for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i) {
    const auto& s = aSteps[i];
    bool bReset = false;
    EXPECT_EQ(s.bPassed, wait.Accept(s.nLost, s.bResync, s.bKey, s.nIndex, bReset)) << "step " << i;
    EXPECT_EQ(s.bReset, bReset) << "step " << i;
    EXPECT_EQ(s.nStateAfter, wait.GetState()) << "step " << i;
  }
}

// ---------------------------------------------------------------------------
// The path as a whole

struct TPathResult {
  std::vector<TFrame> frames;
  std::vector<std::vector<uint8_t>> feedback;
};

void PathFrame(void* pOwner, bool bKey, const uint8_t* pFrame, int nBytes) {
  static_cast<TPathResult*>(pOwner)->frames.push_back({bKey, std::vector<uint8_t>(pFrame, pFrame + nBytes)});
}

void PathFeedback(void* pOwner, const uint8_t* pPacket, int nBytes) {
  static_cast<TPathResult*>(pOwner)->feedback.emplace_back(pPacket, pPacket + nBytes);
}

TEST(VideoReceivePath, LossWaitsForTheNextKeyFrame) {
  // Frames of two fragments: key frames at packets 0 and 8. Packet 3 is
  // lost: frame 1 is lost, frames 2 and 3 wait for the key frame.
  TPathResult result;
  VideoTest::CFakeTicks ticks;
  CVideoReceivePath path(&ticks, false);
  CString errorText;
  ASSERT_TRUE(path.Init(nullptr, errorText, 6, nullptr, &result, &PathFeedback, &PathFrame));
  for (uint16_t nNumber = 0; nNumber < 12; ++nNumber) {
    if (nNumber == 3) continue;
    const bool bKey = nNumber / 2 == 0 || nNumber / 2 == 4;
    const std::vector<uint8_t> packet = Packet(nNumber, nNumber % 2 + 1, 2, bKey, 100);
    path.OnPacketReceived(packet.data(), int(packet.size()));
  }
  EXPECT_EQ(0u, path.GetKeyFrameWaitState());
  ASSERT_EQ(3u, result.frames.size());
  EXPECT_TRUE(result.frames[0].bKey);
  EXPECT_TRUE(result.frames[1].bKey);  // packets 8 and 9
  EXPECT_EQ(200u, result.frames[1].bytes.size());
  EXPECT_EQ(8, result.frames[1].bytes[0]);
  EXPECT_EQ(9, result.frames[1].bytes[199]);
  EXPECT_FALSE(result.frames[2].bKey);
  // The first packet's report and, when 6 shows 3 missing, the loss's,
  // behind the header room.
  ASSERT_EQ(2u, result.feedback.size());
  EXPECT_EQ(6u + 13, result.feedback[0].size());
  EXPECT_TRUE(TVideoFeedback::IsFeedback(result.feedback[0].data() + 6, 13));
  TVideoFeedback loss;
  loss.Parse(result.feedback[1].data() + 6);
  EXPECT_EQ(6, loss.nPacketNumber);
  path.StopReceiving();
  path.StopRateReceiver();
}

}  // namespace
