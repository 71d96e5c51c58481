// The video stream end to end on the real clock, without the camera and
// the window: pictures into the sender (its thread encodes, packetises and
// paces), packets over a link that loses one of them, the receive path
// with its rate control's feedback going back to the sender, and the
// frames decoded as the renderer decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "afx/afxstr.h"
#include "os/os.h"
#include "voice/video/tests/video_test_pictures.h"
#include "voice/video/video_codec_object.h"
#include "voice/video/video_receive_path.h"
#include "voice/video/video_sender.h"

namespace {

constexpr int kHeaderRoom = 8;  // the owner's own header in front of each packet

// Messages in flight in one direction.
class CLinkQueue {
 public:
  void Push(const uint8_t* pPacket, int nBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packets.emplace_back(pPacket, pPacket + nBytes);
  }
  bool Pop(std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_packets.empty()) return false;
    packet = std::move(m_packets.front());
    m_packets.pop_front();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::deque<std::vector<uint8_t>> m_packets;
};

void ToLink(void* pQueue, const uint8_t* pPacket, int nBytes) {
  static_cast<CLinkQueue*>(pQueue)->Push(pPacket, nBytes);
}

struct TShownFrame {
  bool bKey;
  int nPicture;  // the sent picture it matches best
  double dPsnr;
};

class CScreen {
 public:
  explicit CScreen(const std::vector<std::vector<uint8_t>>& pictures) : m_pictures(pictures) {
    m_codec.InitDecoder();
  }
  static void OnFrame(void* pSelf, bool bKey, const uint8_t* pFrame, int nBytes) {
    auto* pScreen = static_cast<CScreen*>(pSelf);
    if (!pScreen->m_codec.IsDecoderStarted() && !bKey) return;  // as the renderer does
    const uint8_t* pPicture = nullptr;
    if (!pScreen->m_codec.Decode(pFrame, nBytes, pPicture)) {
      ++pScreen->m_nFailed;
      return;
    }
    const std::vector<uint8_t> shown(pPicture, pPicture + 160 * 120 * 3);
    TShownFrame frame{bKey, -1, 0};
    for (size_t i = 0; i < pScreen->m_pictures.size(); ++i) {
      const double dPsnr = VideoTest::PicturePsnr(pScreen->m_pictures[i], shown);
      if (dPsnr > frame.dPsnr) frame = {bKey, int(i), dPsnr};
    }
    pScreen->m_frames.push_back(frame);
  }

  CVideoCodec m_codec;
  const std::vector<std::vector<uint8_t>>& m_pictures;
  std::vector<TShownFrame> m_frames;
  int m_nFailed = 0;
};

// The receiving engine's owner: feedback to the link, frames to the screen.
struct TReceiverOwner {
  CScreen* pScreen;
  CLinkQueue* pFeedback;
  static void Feedback(void* pSelf, const uint8_t* pPacket, int nBytes) {
    static_cast<TReceiverOwner*>(pSelf)->pFeedback->Push(pPacket, nBytes);
  }
  static void Frame(void* pSelf, bool bKey, const uint8_t* pFrame, int nBytes) {
    CScreen::OnFrame(static_cast<TReceiverOwner*>(pSelf)->pScreen, bKey, pFrame, nBytes);
  }
};

TEST(VideoPipeline, PicturesReachTheScreenAndALossWaitsForAKeyFrame) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 24; ++i) pictures.push_back(VideoTest::MakePicture(160, 120, 24, i, 5));

  CLinkQueue toReceiver, toSender;
  CScreen screen(pictures);
  TReceiverOwner owner{&screen, &toSender};
  CVideoSender sender;
  CVideoReceivePath senderSide, receiver;
  CString errorText;
  ASSERT_TRUE(sender.Init(nullptr, 0, 24, errorText, &toReceiver, &ToLink, kHeaderRoom, 470)) << errorText.GetString();
  ASSERT_TRUE(senderSide.Init(nullptr, errorText, kHeaderRoom, &sender.RateSender(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(receiver.Init(nullptr, errorText, kHeaderRoom, nullptr, &owner, &TReceiverOwner::Feedback,
                            &TReceiverOwner::Frame));

  // The link loses one data packet, in the first stretch of inter frames.
  constexpr uint16_t kDropped = 12;
  size_t nShownBeforeDrop = 0;
  bool bDropped = false;
  auto pump = [&]() {
    std::vector<uint8_t> packet;
    while (toReceiver.Pop(packet)) {
      const uint8_t* pMessage = packet.data() + kHeaderRoom;
      const uint16_t nNumber = uint16_t(pMessage[1] << 8 | pMessage[2]);
      if (nNumber == kDropped && !bDropped) {
        bDropped = true;
        nShownBeforeDrop = screen.m_frames.size();
        continue;
      }
      receiver.OnPacketReceived(pMessage, int(packet.size()) - kHeaderRoom);
    }
    while (toSender.Pop(packet))
      senderSide.OnPacketReceived(packet.data() + kHeaderRoom, int(packet.size()) - kHeaderRoom);
  };

  // Eight pictures a second, as the camera gives them; then until the
  // sender has measured a round trip from the feedback.
  for (const std::vector<uint8_t>& picture : pictures) {
    sender.AddFrame(picture.data(), int(picture.size()));
    for (int nStep = 0; nStep < 25; ++nStep) {
      pump();
      Zel::Os::SleepMs(5);
    }
  }
  const uint32_t nDeadline = Zel::Os::TickCountMs() + 60000;
  while (sender.GetRoundTripTimeMs() == CTFrc_Sender::kNoRoundTripMs && Zel::Os::TickCountMs() < nDeadline) {
    pump();
    Zel::Os::SleepMs(5);
  }
  const uint16_t nRoundTripMs = sender.GetRoundTripTimeMs();
  const float fReceiveRate = receiver.GetReceiveRate();
  sender.Stop();
  pump();
  receiver.StopReceiving();
  receiver.StopRateReceiver();
  senderSide.StopReceiving();
  senderSide.StopRateReceiver();

  // Every frame shown is one of the pictures, at the codec's quality, in
  // the order sent.
  ASSERT_GE(screen.m_frames.size(), 4u);
  EXPECT_EQ(0, screen.m_nFailed);
  EXPECT_TRUE(screen.m_frames[0].bKey);
  EXPECT_EQ(0, screen.m_frames[0].nPicture);
  for (size_t i = 0; i < screen.m_frames.size(); ++i) {
    EXPECT_GT(screen.m_frames[i].dPsnr, 30.0) << "frame " << i;
    if (i > 0) {
      EXPECT_GT(screen.m_frames[i].nPicture, screen.m_frames[i - 1].nPicture) << "frame " << i;
    }
  }
  printf("[          ] %zu of %zu pictures shown (%zu before the loss), lowest PSNR %.1f dB; round trip %u ms, "
         "receive rate %.0f bytes/s\n",
         screen.m_frames.size(), pictures.size(), nShownBeforeDrop,
         std::min_element(screen.m_frames.begin(), screen.m_frames.end(),
                          [](const TShownFrame& a, const TShownFrame& b) { return a.dPsnr < b.dPsnr; })->dPsnr,
         unsigned(nRoundTripMs), double(fReceiveRate));
  // After the loss nothing is shown until a key frame.
  ASSERT_TRUE(bDropped);
  ASSERT_LT(nShownBeforeDrop, screen.m_frames.size());
  EXPECT_TRUE(screen.m_frames[nShownBeforeDrop].bKey);
  EXPECT_LT(screen.m_frames.size(), pictures.size());
  // The feedback reached the sender's rate control.
  EXPECT_NE(CTFrc_Sender::kNoRoundTripMs, nRoundTripMs);
  EXPECT_GT(fReceiveRate, 0.0f);
}

}  // namespace
