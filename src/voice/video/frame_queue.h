// CFrameQueue: the pictures between the capture and the video sender.
//
// The capture side drops a picture in (AddFrame, at most two wait; more
// are refused); the sender thread takes the oldest, has it encoded
// (GetEncodedFrame, every n-th one as a key frame), sends the coded frame
// and gives the buffer back (ReleaseFrame). Two thread-safe queues of
// buffer pointers, the filled and the free, are the only shared state.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "voice/video/video_codec_object.h"

class CZelBase;

class CFrameQueue {
 public:
  // One picture and its coded frame; lent to the caller between
  // GetEncodedFrame and ReleaseFrame.
  struct TFrameBuffer {
    uint8_t* pPicture;
    uint8_t* pCoded;
    int nPictureBytes;
  };

  static constexpr int kMaxQueued = 2;
  static constexpr int kMaxPictureBytes = 120000;

  CFrameQueue() = default;
  CFrameQueue(const CFrameQueue&) = delete;
  CFrameQueue& operator=(const CFrameQueue&) = delete;
  ~CFrameQueue();

  // Resolution 0 (160 x 120) or 1 (320 x 240), input of 16 or 24 bits, a
  // key frame every nKeyFrameInterval pictures taken. On failure the error
  // text says why.
  bool Init(CZelBase* pLog, int nResolution, int nInputBits, CString& errorText, int nKeyFrameInterval);
  // Closes both queues, frees their buffers and the encoder.
  void Close();

  // Capture side: false when not initialised, when two pictures wait, or
  // when the picture is larger than the queue takes.
  bool AddFrame(const uint8_t* pPicture, int nBytes);
  // Sender side: the oldest picture, encoded; false when none waits or the
  // encoding failed (the picture is then dropped).
  bool GetEncodedFrame(const uint8_t*& pCoded, TFrameBuffer*& pBuffer, bool& bKeyFrame, int& nCodedBytes);
  void ReleaseFrame(TFrameBuffer* pBuffer);

  int GetMaxPictureBytes() const { return m_nMaxPictureBytes; }

 private:
  TFrameBuffer* NewBuffer();
  static void FreeBuffer(TFrameBuffer* pBuffer);
  void FreeQueued(CMessageQueue<TFrameBuffer*>& queue);

  std::atomic<bool> m_bInitialised{false};  // read by both threads
  CZelBase* m_pLog = nullptr;
  int m_nMaxQueued = kMaxQueued;
  int m_nMaxPictureBytes = kMaxPictureBytes;
  CMessageQueue<TFrameBuffer*> m_filled;
  CMessageQueue<TFrameBuffer*> m_free;
  CVideoCodec m_encoder;
  uint32_t m_nFrames = 0;
  int m_nKeyFrameInterval = 10;
};
