#include "operator/gateway_voice.h"

#include <cmath>

#include "codecs/codec_ids.h"
#include "testkit/tone_measures.h"

namespace loopop {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}  // namespace

CGatewayVoice::CGatewayVoice(int nCodec) : m_nCodec(nCodec), m_nRate(GetCodecSampleRate(nCodec)) {
  m_nFrameSamples = m_nRate / 50;
  m_bOpen = m_nRate > 0 && m_vocoder.Init(nCodec, m_nFrameSamples * 2, false);
  m_pcm.resize(size_t(m_nFrameSamples));
}

void CGatewayVoice::SetTone(double fHz, double fAmplitude) {
  m_fToneHz = fHz;
  m_fAmplitude = fAmplitude;
}

bool CGatewayVoice::NextFrame(std::vector<uint8_t>& encoded) {
  if (!m_bOpen || m_fToneHz <= 0) return false;
  const double fStep = kTwoPi * m_fToneHz / m_nRate;
  for (int16_t& sample : m_pcm) {
    sample = int16_t(std::lround(m_fAmplitude * std::sin(m_fPhase)));
    m_fPhase = std::fmod(m_fPhase + fStep, kTwoPi);
  }
  // An encoded frame never holds more bytes than its PCM.
  encoded.resize(m_pcm.size() * 2);
  int nEncoded = 0;
  m_vocoder.Encode(m_pcm.data(), int(m_pcm.size() * 2), encoded.data(), nEncoded);
  encoded.resize(size_t(nEncoded));
  return nEncoded > 0;
}

void CGatewayVoice::Hear(uint64_t nExtendedSequence, const uint8_t* pFrame, uint32_t nBytes) {
  if (!m_bOpen || nBytes == 0) return;
  std::vector<int16_t> pcm(static_cast<size_t>(m_nFrameSamples));
  int nDecoded = 0;
  if (!m_vocoder.Decode(pFrame, int(nBytes), pcm.data(), int(pcm.size() * 2), nDecoded) || nDecoded <= 0) return;
  pcm.resize(size_t(nDecoded) / 2);
  m_heard[nExtendedSequence] = std::move(pcm);
  while (m_heard.size() > kKeptFrames) m_heard.erase(m_heard.begin());
}

CGatewayVoice::THeard CGatewayVoice::Measure(int nMs, double fHz) const {
  THeard heard;
  if (m_heard.empty()) return heard;
  const uint64_t nFrames = uint64_t(nMs > 20 ? nMs / 20 : 1);
  const uint64_t nNewest = m_heard.rbegin()->first;
  const uint64_t nOldest = nNewest + 1 > nFrames ? nNewest + 1 - nFrames : 0;
  // The span as it was spoken: a frame that never came is silence.
  std::vector<int16_t> span;
  span.reserve(size_t(nFrames) * size_t(m_nFrameSamples));
  double fEnergy = 0;
  size_t nHeardSamples = 0;
  for (uint64_t n = nOldest; n <= nNewest; ++n) {
    auto it = m_heard.find(n);
    if (it == m_heard.end()) {
      span.insert(span.end(), size_t(m_nFrameSamples), int16_t(0));
      continue;
    }
    ++heard.nFrames;
    for (int16_t sample : it->second) fEnergy += double(sample) * sample;
    nHeardSamples += it->second.size();
    span.insert(span.end(), it->second.begin(), it->second.end());
  }
  heard.fRms = nHeardSamples > 0 ? std::sqrt(fEnergy / double(nHeardSamples)) : 0;
  heard.fDominantHz = testkit::DominantFrequency(span.data(), int(span.size()), m_nRate);
  heard.fShare = fHz > 0 ? testkit::ToneShare(span.data(), int(span.size()), fHz, m_nRate) : 0;
  return heard;
}

}  // namespace loopop
