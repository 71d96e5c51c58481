/*
 * Maps a dial pad character to its place in kKeys, from which the row (index / 3) and column
 * (index % 3) of the frequency tables follow. KeyToneFrequencies returns just the numbers, while
 * KeyToneSound hands out a sound from a set that is computed whole on the first request and reused
 * after that.
 */
#include "mainwnd/key_tones.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr char kKeys[] = "123456789*0#";
constexpr uint32_t kRowsHz[] = {697, 770, 852, 941};
constexpr uint32_t kColumnsHz[] = {1209, 1336, 1477};
// Each of the two sines peaks at half of this, so the pair stays below it.
constexpr double kPeak = 16300.0;
constexpr uint32_t kFadeSamples = kKeyToneSampleRate / 100;  // 10 ms

struct TKeyTone {
  std::array<int16_t, kKeyToneSamples> samples;
  TCallSound sound;
};

int KeyIndex(char chKey) {
  // strchr also matches the closing zero, which would give index 12, past the tables, so a zero
  // character is ruled out first.
  const char* p = chKey ? std::strchr(kKeys, chKey) : nullptr;
  return p ? int(p - kKeys) : -1;
}

void Build(TKeyTone& tone, uint32_t nRowHz, uint32_t nColumnHz) {
  const double kTwoPi = 6.283185307179586;
  for (uint32_t i = 0; i < kKeyToneSamples; ++i) {
    const double t = double(i) / kKeyToneSampleRate;
    double dGain = 1.0;
    if (i < kFadeSamples) dGain = double(i) / kFadeSamples;
    const uint32_t nFromEnd = kKeyToneSamples - 1 - i;
    if (nFromEnd < kFadeSamples) dGain = double(nFromEnd) / kFadeSamples;
    const double v = std::sin(kTwoPi * nRowHz * t) + std::sin(kTwoPi * nColumnHz * t);
    // The sine sum lies within -2 to 2, so halving it keeps the sample within 16300. At i = 40 the
    // gain is 40 / 80 = 0.5.
    tone.samples[i] = int16_t(std::lround(v * dGain * kPeak / 2.0));
  }
  tone.sound.pData = reinterpret_cast<const uint8_t*>(tone.samples.data());
  tone.sound.nSize = uint32_t(sizeof(tone.samples));
  tone.sound.nChannels = 1;
  tone.sound.nSampleRate = kKeyToneSampleRate;
  tone.sound.nBitsPerSample = 16;
}

const std::array<TKeyTone, 12>& Tones() {
  static const std::array<TKeyTone, 12> tones = [] {
    std::array<TKeyTone, 12> built{};
    // Index 9, the star, gives row 3 and column 0: 941 and 1209 Hz.
    for (int i = 0; i < 12; ++i) Build(built[size_t(i)], kRowsHz[i / 3], kColumnsHz[i % 3]);
    return built;
  }();
  return tones;
}

}  // namespace

bool KeyToneFrequencies(char chKey, uint32_t& nRowHz, uint32_t& nColumnHz) {
  const int nIndex = KeyIndex(chKey);
  if (nIndex < 0) return false;
  nRowHz = kRowsHz[nIndex / 3];
  nColumnHz = kColumnsHz[nIndex % 3];
  return true;
}

const TCallSound* KeyToneSound(char chKey) {
  const int nIndex = KeyIndex(chKey);
  return nIndex < 0 ? nullptr : &Tones()[size_t(nIndex)].sound;
}
