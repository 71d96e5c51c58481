// The two paths of one conference participant other than the main one.
//
// CConferenceInputStream: what the participant sends us. Each received
// codec frame is checked, decoded, resampled to the mix rate and put into
// the stream's own jitter buffer, whose thread plays it into the stream's
// conference speaker.
//
// CConferenceOutputStream: what we send the participant. Each mixed frame
// is resampled to the codec rate, encoded behind the header room and handed
// to the send callback.
#pragma once

#include <cstdint>

#include "base/ticksource.h"
#include "codecs/vocoder.h"
#include "voice/conference/conference_speaker.h"
#include "voice/conferencer.h"
#include "voice/dsp/integer_resampler.h"
#include "voice/jitter_buffer.h"

class CSyncObject;
class CZelBase;

class CConferenceInputStream {
 public:
  // The tick source and the runner drive the jitter buffer (the platform's
  // when null).
  explicit CConferenceInputStream(ITickSource* pTicks = nullptr, IJitterBufferRunner* pRunner = nullptr)
      : m_speaker(pTicks), m_jitterBuffer(pTicks, pRunner) {}
  CConferenceInputStream(const CConferenceInputStream&) = delete;
  CConferenceInputStream& operator=(const CConferenceInputStream&) = delete;
  ~CConferenceInputStream() { Stop(); }

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, TCodecId nCodec, int nMixRate, int nSpeakerBufferMs,
            int nHeaderRoom);
  void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence);
  void ChangeCodec(TCodecId nCodec);
  // The frame it played at a device position (what the user heard of it).
  const int16_t* GetPlayoutFrame(uint32_t nDevicePosition) { return m_speaker.GetLastFrame(nDevicePosition); }
  // The speaker's buffer in ms and the jitter buffer's figures.
  void GetStatistics(TConferenceStreamStatistics& statistics);
  void Stop();

  CSpeaker_conference& Speaker() { return m_speaker; }

 private:
  void FreeBuffers();

  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  CSpeaker_conference m_speaker;
  CIntegerResampler m_resampler;
  CJitterBuffer m_jitterBuffer;
  CVocoderPtr m_vocoder;
  TCodecId m_nCodec = 0;
  int16_t* m_pFrame = nullptr;     // one mix-rate frame of 20 ms
  int16_t* m_pResampled = nullptr;  // the same, only when resampling
  int m_nFrameSamples = 0;
  bool m_bResample = false;
  int m_nCodecFrameBytes = 0;  // 20 ms of 16-bit samples at the codec rate
  int m_nHeaderRoom = 0;
};

class CConferenceOutputStream {
 public:
  // Gets each encoded frame with the header room in front.
  typedef IConferencer::TSendCallback TSendCallback;

  CConferenceOutputStream() = default;
  CConferenceOutputStream(const CConferenceOutputStream&) = delete;
  CConferenceOutputStream& operator=(const CConferenceOutputStream&) = delete;
  ~CConferenceOutputStream() { Stop(); }

  bool Init(CZelBase* pLog, void* pEngine, void* pUser, TSendCallback pSend, TCodecId nCodec, int nStream,
            int nMixRate, int nHeaderRoom);
  // One frame of mix-rate samples.
  void SendFrame(const int16_t* pSamples);
  void ChangeCodec(TCodecId nCodec);
  void* GetUser() const { return m_pUser; }
  void Stop();

 private:
  void FreeBuffers();

  bool m_bInitialised = false;
  CZelBase* m_pLog = nullptr;
  void* m_pEngine = nullptr;
  void* m_pUser = nullptr;
  TSendCallback m_pSend = nullptr;
  int m_nStream = 0;
  CIntegerResampler m_resampler;
  CVocoderPtr m_vocoder;
  bool m_bResample = false;
  int m_nHeaderRoom = 0;
  int m_nFrameSamples = 0;  // at the mix rate
  int m_nCodecFrameBytes = 0;
  uint8_t* m_pEncoded = nullptr;   // header room + codec frame bytes
  int16_t* m_pResampled = nullptr;  // codec frame bytes
};
