// CVideoSender: the sending side of the video engine. Captured pictures go
// into its frame queue; its send thread encodes them, cuts each frame into
// packets, queues the packets and sends them one by one through the
// owner's packet callback, paced at the rate TFRC allows.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "os/os.h"
#include "voice/video/frame_queue.h"
#include "voice/video/sar_video_encoder.h"
#include "voice/video/send_pacer.h"
#include "voice/video/tfrc_sender.h"

class CZelBase;

class CVideoSender {
 public:
  // (user data, packet, length); the packet starts with the header room.
  typedef void (*TPacketCallback)(void* pUser, const uint8_t* pPacket, int nBytes);

  static constexpr int kQueuedPackets = 20;
  static constexpr int kMaxPacketBytes = 1502;
  static constexpr int kMaxFrameBytes = 8192;
  static constexpr int kKeyFrameInterval = 10;

  // The tick source drives the rate control and the pacing (the multimedia
  // timer when null).
  explicit CVideoSender(ITickSource* pTicks = nullptr);
  CVideoSender(const CVideoSender&) = delete;
  CVideoSender& operator=(const CVideoSender&) = delete;
  ~CVideoSender();

  bool Init(CZelBase* pLog, int nResolution, int nInputBits, CString& errorText, void* pUser,
            TPacketCallback pPacket, int nHeaderRoom, int nPacketBytes);
  // Ends the send thread (packets still queued are dropped) and releases
  // everything; safe to call twice.
  void Stop();
  // A captured picture (capture thread).
  bool AddFrame(const uint8_t* pPicture, int nBytes);

  CTFrc_Sender& RateSender() { return m_rateSender; }
  float GetRate();
  uint16_t GetRoundTripTimeMs();

 private:
  struct TPacketItem {
    uint16_t nPacketNumber;
    uint8_t abBytes[kMaxPacketBytes];
    uint32_t nLength;
  };

  static unsigned SendThread(void* pSelf);
  void RunSendLoop();
  static void OnPacket(void* pSelf, uint16_t nPacketNumber, uint8_t* pPacket, int nBytes);
  void SendItem(const TPacketItem& item);

  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  CFrameQueue m_frames;
  CSarVideoEncoder m_packetiser;
  CTFrc_Sender m_rateSender;
  CCriticalSection m_lock;
  TPacketCallback m_pPacket = nullptr;
  void* m_pUser = nullptr;
  CMessageQueue<TPacketItem> m_packets;
  Zel::Os::CThread m_thread;
  Zel::Os::CEvent m_stop{true};
  std::atomic<bool> m_bStopping{false};
  CStopwatch m_clock;
  CSendPacer m_pacer;
};
