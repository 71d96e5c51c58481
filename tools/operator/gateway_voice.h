// The voice of one media-gateway stream, as the far end of a call to a
// telephone number would have it: what the gateway plays (a tone, coded
// with the stream's codec one 20 ms frame at a time) and what it hears
// (the client's frames decoded and kept by sequence number, so that lost,
// late and reordered frames leave their gaps where they belong), with the
// measures a test asks for.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "codecs/vocoder.h"

namespace loopop {

class CGatewayVoice {
 public:
  explicit CGatewayVoice(int nCodec);
  CGatewayVoice(const CGatewayVoice&) = delete;
  CGatewayVoice& operator=(const CGatewayVoice&) = delete;

  // False when the codec number has no coder here.
  bool IsOpen() const { return m_bOpen; }
  int Codec() const { return m_nCodec; }
  int Rate() const { return m_nRate; }

  // The tone played from now on; 0 Hz plays nothing (the stream echoes).
  void SetTone(double fHz, double fAmplitude);
  double ToneHz() const { return m_fToneHz; }
  // The next 20 ms of the tone, encoded; false when there is none.
  bool NextFrame(std::vector<uint8_t>& encoded);

  // One frame the client sent, with its sequence number counted on past
  // the wrap. A bare header (no payload) is not sound.
  void Hear(uint64_t nExtendedSequence, const uint8_t* pFrame, uint32_t nBytes);

  struct THeard {
    int nFrames = 0;          // frames of the span that arrived
    double fDominantHz = 0;   // the strongest frequency of the span
    double fRms = 0;          // the level of the frames that arrived
    double fShare = 0;        // the span's share of energy at the asked frequency
  };
  // Over the last nMs of what was heard (up to the newest frame).
  THeard Measure(int nMs, double fHz) const;

 private:
  static constexpr size_t kKeptFrames = 500;  // 10 s

  CVocoder m_vocoder;
  bool m_bOpen = false;
  int m_nCodec = 0;
  int m_nRate = 0;
  int m_nFrameSamples = 0;
  double m_fToneHz = 0;
  double m_fAmplitude = 0;
  double m_fPhase = 0;
  std::vector<int16_t> m_pcm;  // one frame's work area
  std::map<uint64_t, std::vector<int16_t>> m_heard;  // by extended sequence
};

}  // namespace loopop
