// The video stream's sending side up to the wire: the frame queue between
// capture and sender, the packetiser, both packet formats and the pacing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "afx/afxstr.h"
#include "voice/video/frame_queue.h"
#include "voice/video/sar_video_encoder.h"
#include "voice/video/send_pacer.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/video_packets.h"

namespace {

struct TSentPacket {
  uint16_t nNumber;
  std::vector<uint8_t> bytes;
};

void CollectPacket(void* pUser, uint16_t nNumber, uint8_t* pPacket, int nBytes) {
  static_cast<std::vector<TSentPacket>*>(pUser)->push_back({nNumber, std::vector<uint8_t>(pPacket, pPacket + nBytes)});
}

std::vector<uint8_t> Bytes(int nCount, uint8_t nFirst = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(nCount));
  for (int i = 0; i < nCount; ++i) bytes[size_t(i)] = uint8_t(nFirst + i);
  return bytes;
}

TEST(VideoPacketiser, CutsFramesIntoNumberedPackets) {
  // Packet size 470 with no header room: 461 bytes of payload a packet.
  const struct {
    int nFrameBytes;
    std::vector<int> segments;
  } aCases[] = {{922, {461, 461}}, {923, {461, 461, 1}}, {1, {1}}, {461, {461}}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nFrameBytes);
    std::vector<TSentPacket> sent;
    CSarVideoEncoder packetiser;
    CString errorText;
    ASSERT_TRUE(packetiser.Init(nullptr, errorText, 8192, 470, 0, &sent, &CollectPacket));
    EXPECT_EQ(461, packetiser.GetPayloadBytes());
    const std::vector<uint8_t> frame = Bytes(c.nFrameBytes);
    packetiser.SendFrame(true, 65, frame.data(), int(frame.size()));
    ASSERT_EQ(c.segments.size(), sent.size());
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < sent.size(); ++i) {
      ASSERT_EQ(470u, sent[i].bytes.size());  // always the full packet size
      TVideoPacketHeader header;
      ASSERT_TRUE(header.Parse(sent[i].bytes.data(), sent[i].bytes.size()));
      EXPECT_TRUE(header.IsKeyFrame());
      EXPECT_EQ(i, header.nPacketNumber);
      EXPECT_EQ(sent[i].nNumber, header.nPacketNumber);
      EXPECT_EQ(i + 1, header.nFragmentIndex);
      EXPECT_EQ(c.segments.size(), header.nFragmentCount);
      EXPECT_EQ(65, header.nRoundTripMs);
      EXPECT_EQ(c.segments[i], header.nPayloadLength);
      joined.insert(joined.end(), sent[i].bytes.begin() + 9, sent[i].bytes.begin() + 9 + header.nPayloadLength);
    }
    EXPECT_EQ(frame, joined);
  }
}

TEST(VideoPacketiser, HeaderRoomNumberingAndLimits) {
  std::vector<TSentPacket> sent;
  CSarVideoEncoder packetiser;
  CString errorText;
  ASSERT_TRUE(packetiser.Init(nullptr, errorText, 8192, 100, 12, &sent, &CollectPacket));
  EXPECT_EQ(79, packetiser.GetPayloadBytes());
  const std::vector<uint8_t> frame = Bytes(100, 7);
  packetiser.SendFrame(false, 300, frame.data(), int(frame.size()));
  packetiser.SendFrame(false, 300, frame.data(), int(frame.size()));
  ASSERT_EQ(4u, sent.size());
  const uint8_t aSecondHeader[9] = {0x21, 0x00, 0x01, 2, 2, 0x01, 0x2C, 0x00, 21};
  EXPECT_EQ(0, memcmp(aSecondHeader, sent[1].bytes.data() + 12, 9));
  EXPECT_EQ(3, sent[3].nNumber);  // numbers run on across frames
  // Behind a short last segment the packet keeps the earlier packet's bytes.
  EXPECT_EQ(sent[0].bytes[12 + 9 + 21], sent[1].bytes[12 + 9 + 21]);

  // A frame that would need more than 255 packets is not sent.
  sent.clear();
  const std::vector<uint8_t> huge = Bytes(256 * 79);
  packetiser.SendFrame(true, 0, huge.data(), int(huge.size()));
  EXPECT_TRUE(sent.empty());

  // 255 x (packet size - header room - 9) must hold the largest frame:
  // for 8192 bytes, packet size - header room is at least 42.
  for (const auto& c : {std::pair<int, bool>{42, true}, {41, false}, {9, false}}) {
    CSarVideoEncoder other;
    CString text;
    EXPECT_EQ(c.second, other.Init(nullptr, text, 8192, c.first + 10, 10, nullptr, nullptr)) << c.first;
    EXPECT_EQ(c.second ? "" : "CSarVideoEncoder::Init - MaxMessageSize should be less than 256*(PacketSize-HeaderSize+9)",
              std::string(text.GetString()));
  }
}

TEST(VideoPacketFormats, DataHeaderChecks) {
  std::vector<uint8_t> packet(20, 0);
  TVideoPacketHeader header;
  header.nType = TVideoPacketHeader::kKeyFrameType;
  header.nPacketNumber = 0xBEEF;
  header.nFragmentIndex = 2;
  header.nFragmentCount = 3;
  header.nRoundTripMs = 65;
  header.nPayloadLength = 11;
  header.Write(packet.data());
  TVideoPacketHeader parsed;
  ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
  EXPECT_EQ(0xBEEF, parsed.nPacketNumber);
  EXPECT_EQ(11, parsed.nPayloadLength);

  const struct {
    size_t nBytes;
    uint8_t nType;
    uint16_t nLength;
    bool bOk;
  } aCases[] = {{20, 0x11, 11, true}, {20, 0x21, 0, true}, {19, 0x11, 11, false},
                {9, 0x11, 0, false},  {20, 0x31, 0, false}, {20, 0x10, 0, false}};
  for (const auto& c : aCases) {
    std::vector<uint8_t> bytes = packet;
    bytes[0] = c.nType;
    bytes[7] = uint8_t(c.nLength >> 8);
    bytes[8] = uint8_t(c.nLength);
    EXPECT_EQ(c.bOk, parsed.Parse(bytes.data(), c.nBytes)) << c.nBytes << " " << int(c.nType);
  }
}

TEST(VideoPacketFormats, FeedbackMessage) {
  TVideoFeedback feedback;
  feedback.nPacketNumber = 0x1234;
  feedback.nDelayMs = 0x0203;
  feedback.fReceiveRate = 48000.5f;
  feedback.fLossEventRate = 0.25f;
  uint8_t abBuffer[40] = {};
  EXPECT_EQ(12 + 13, feedback.Write(abBuffer, sizeof(abBuffer), 12));
  const uint8_t aExpected[13] = {'1', 0x12, 0x34, 0x02, 0x03, 0x80, 0x80, 0x3B, 0x47, 0x00, 0x00, 0x80, 0x3E};
  EXPECT_EQ(0, memcmp(aExpected, abBuffer + 12, 13));
  EXPECT_EQ(0, feedback.Write(abBuffer, 24, 12));  // does not fit

  EXPECT_TRUE(TVideoFeedback::IsFeedback(abBuffer + 12, 13));
  EXPECT_FALSE(TVideoFeedback::IsFeedback(abBuffer + 12, 12));
  EXPECT_FALSE(TVideoFeedback::IsFeedback(abBuffer + 12, 14));
  abBuffer[12] = 0x11;
  EXPECT_FALSE(TVideoFeedback::IsFeedback(abBuffer + 12, 13));
  abBuffer[12] = '1';
  TVideoFeedback parsed;
  parsed.Parse(abBuffer + 12);
  EXPECT_EQ(0x1234, parsed.nPacketNumber);
  EXPECT_EQ(0x0203, parsed.nDelayMs);
  EXPECT_EQ(48000.5f, parsed.fReceiveRate);
  EXPECT_EQ(0.25f, parsed.fLossEventRate);
}

TEST(VideoFrameQueue, KeyFramesAndTheTwoWaitingPictures) {
  CFrameQueue queue;
  CString errorText;
  ASSERT_TRUE(queue.Init(nullptr, 0, 24, errorText, 10));
  const std::vector<uint8_t> picture = VideoTest::MakePicture(160, 120, 24, 0);

  // Two pictures wait; a third is refused until one is taken.
  EXPECT_TRUE(queue.AddFrame(picture.data(), int(picture.size())));
  EXPECT_TRUE(queue.AddFrame(picture.data(), int(picture.size())));
  EXPECT_FALSE(queue.AddFrame(picture.data(), int(picture.size())));
  std::vector<bool> keys;
  for (int i = 0; i < 25; ++i) {
    const uint8_t* pCoded = nullptr;
    CFrameQueue::TFrameBuffer* pBuffer = nullptr;
    bool bKey = false;
    int nBytes = 0;
    ASSERT_TRUE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes)) << i;
    EXPECT_EQ(bKey ? 0 : 1, pCoded[12]);  // the frame's own inter flag agrees
    keys.push_back(bKey);
    queue.ReleaseFrame(pBuffer);
    EXPECT_TRUE(queue.AddFrame(picture.data(), int(picture.size())));
  }
  for (int i = 0; i < 25; ++i) EXPECT_EQ(i % 10 == 0, keys[size_t(i)]) << "picture " << i + 1;

  // Too large, empty queue, and pictures too short to encode.
  const std::vector<uint8_t> large(120001);
  EXPECT_FALSE(queue.AddFrame(large.data(), int(large.size())));
  const uint8_t* pCoded = nullptr;
  CFrameQueue::TFrameBuffer* pBuffer = nullptr;
  bool bKey = false;
  int nBytes = 0;
  EXPECT_TRUE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes));
  queue.ReleaseFrame(pBuffer);
  EXPECT_TRUE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes));
  queue.ReleaseFrame(pBuffer);
  EXPECT_FALSE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes));
  EXPECT_TRUE(queue.AddFrame(picture.data(), 1000));
  EXPECT_FALSE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes));

  queue.Close();
  EXPECT_FALSE(queue.AddFrame(picture.data(), int(picture.size())));
}

TEST(VideoFrameQueue, InitErrorsAndTheLargePicture) {
  CFrameQueue queue;
  CString errorText;
  EXPECT_FALSE(queue.Init(nullptr, 2, 24, errorText, 10));
  EXPECT_STREQ("CFrameQueue::Init - Unsupported resolution specified [2]", errorText.GetString());
  // 320 x 240 at 24 bits is larger than 120000 bytes and still taken.
  ASSERT_TRUE(queue.Init(nullptr, 1, 24, errorText, 10));
  const std::vector<uint8_t> picture = VideoTest::MakePicture(320, 240, 24, 0);
  EXPECT_TRUE(queue.AddFrame(picture.data(), int(picture.size())));
  const uint8_t* pCoded = nullptr;
  CFrameQueue::TFrameBuffer* pBuffer = nullptr;
  bool bKey = false;
  int nBytes = 0;
  EXPECT_TRUE(queue.GetEncodedFrame(pCoded, pBuffer, bKey, nBytes));
  EXPECT_TRUE(bKey);
  queue.ReleaseFrame(pBuffer);
}

TEST(VideoSendPacer, PacketsFollowTheRate) {
  // 470-byte packets at 50000 bytes per second: one every 10240 us, the
  // sender sleeping in whole milliseconds.
  CSendPacer pacer;
  uint64_t nNowUs = 1000000;
  const uint64_t nStartUs = nNowUs;
  for (int i = 0; i < 100; ++i) nNowUs += pacer.OnPacketSent(nNowUs, 470, 50000.0f);
  EXPECT_NEAR(10240.0, double(nNowUs - nStartUs) / 100, 20.0);

  // Behind the schedule (a pause): no sleep until it is caught up; the
  // schedule is not reset.
  CSendPacer late;
  EXPECT_EQ(10000u, late.OnPacketSent(0 + 1, 470, 50000.0f));
  nNowUs = 100000;  // 100 ms later
  int nBackToBack = 0;
  while (late.OnPacketSent(nNowUs, 470, 50000.0f) == 0) ++nBackToBack;
  EXPECT_EQ(9, nBackToBack);
  // Within the slack (half an interval, at most 5 ms) it goes on at once.
  CSendPacer slack;
  EXPECT_EQ(0u, slack.OnPacketSent(1, 470, 1e9f));
}

}  // namespace
