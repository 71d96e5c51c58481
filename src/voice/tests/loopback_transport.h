// An engine side for the send path in tests and benchmarks: the speaker's
// frames from a real speaker buffer whose device takes everything, the
// play position at the end of what was written, a calibration profile, and
// (when asked) a record of what the send path did.
#pragma once

#include <cstdint>
#include <vector>

#include "voice/audio_transport.h"
#include "voice/calibration_profile.h"
#include "voice/devices/speaker_buffers.h"

namespace VoiceTest {

class CLoopbackTransport : public IAudioTransport {
 public:
  CLoopbackTransport(int nRate, CZelBase* pLog, bool bRecord);
  // Plays one far-end frame into the speaker buffer.
  void Play(const int16_t* pFrame, int nBytes) { m_speaker.WriteFrame(reinterpret_cast<const uint8_t*>(pFrame), nBytes); }

  CZelBase* GetLog() override { return m_pLog; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t) override { return uint32_t(m_speaker.GetTotalWritten()); }
  bool GetMicClockRatio(double&) override { return false; }
  bool GetSpeakerClockRatio(double&) override { return false; }
  const int16_t* GetLastSpeakerFrame(uint32_t p, bool* pBeyond, bool* pUnderrun) override {
    return m_speaker.GetLastSpeakerFrame(p, pBeyond, pUnderrun);
  }
  const int16_t* GetLastSpeakerFrameMix(uint32_t p, bool* pBeyond, bool* pUnderrun) override {
    return m_speaker.GetLastSpeakerFrameMix(p, pBeyond, pUnderrun);
  }
  bool SpeakerWasGivenUpTo(uint32_t p) override { return m_speaker.WasGivenUpTo(p); }
  void SetMicVolume(uint16_t n) override;
  void SetMicBoost(bool b) override;
  bool MicHasBoost() override { return m_bRecord; }
  void SendEncodedFrame(int16_t* p, int n) override;
  void WriteReceivedFrame(const int16_t* p, int n, uint16_t nSequence, int) override;
  IConferenceMixing* GetConferenceMixing() override { return nullptr; }
  CCalibrationProfile& GetCalibrationProfile() override { return m_profile; }
  bool UsesFineDriftThreshold() override { return false; }

  CCalibrationProfile m_profile;
  std::vector<uint16_t> m_volumes;
  std::vector<bool> m_boosts;
  std::vector<int16_t> m_sent;
  std::vector<uint16_t> m_received;
  double m_receivedEnergy = 0;

 private:
  static bool Accept(void*, const uint8_t*, int nLength, int* pWritten, bool* pUnderrun);

  CZelBase* m_pLog;
  bool m_bRecord;
  CSpeakerBufBase m_speaker;
};

}  // namespace VoiceTest
