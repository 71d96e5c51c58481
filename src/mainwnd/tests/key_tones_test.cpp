/*
 * Checks the generated key tones by measuring their samples rather than comparing them with stored
 * ones. Samples turns a sound's bytes into 16-bit values and Power measures how strongly one
 * frequency is present. With these the tests check the frequency pair of each key, the rise and
 * fall of the loudness, and that other characters have no tone.
 */
#include "mainwnd/key_tones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// nSize counts bytes and a sample takes two, so 1600 bytes give 800 samples.
std::vector<int16_t> Samples(const TCallSound& sound) {
  std::vector<int16_t> samples(sound.nSize / 2);
  std::memcpy(samples.data(), sound.pData, samples.size() * 2);
  return samples;
}

// The power of one frequency in the samples (Goertzel).
double Power(const std::vector<int16_t>& samples, double dHz) {
  const double k = 2.0 * std::cos(6.283185307179586 * dHz / kKeyToneSampleRate);
  double s1 = 0, s2 = 0;
  for (int16_t v : samples) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude, which does not depend on the phase the tone started with.
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// At 8000 samples a second the 800 samples last 100 ms, long enough to tell neighbours such as 697
// and 770 Hz apart.
TEST(KeyTones, EachKeyHoldsItsTwoFrequenciesAndNoOther) {
  const double adAll[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
  const struct {
    char chKey;
    double dRow, dColumn;
  } aCases[] = {{'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209},
                {'5', 770, 1336}, {'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336},
                {'9', 852, 1477}, {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.chKey);
    const TCallSound* pTone = KeyToneSound(c.chKey);
    ASSERT_NE(nullptr, pTone);
    EXPECT_EQ(1600u, pTone->nSize);
    EXPECT_EQ(8000u, pTone->nSampleRate);
    EXPECT_EQ(1, pTone->nChannels);
    EXPECT_EQ(16, pTone->nBitsPerSample);
    const std::vector<int16_t> samples = Samples(*pTone);
    const double dRow = Power(samples, c.dRow);
    const double dColumn = Power(samples, c.dColumn);
    // Equal amplitude: the two powers within 1 dB of each other.
    EXPECT_LT(std::fabs(10 * std::log10(dRow / dColumn)), 1.0);
    for (double dOther : adAll) {
      if (dOther == c.dRow || dOther == c.dColumn) continue;
      // Every other key frequency must stay below a hundredth (20 dB) of the weaker of the two
      // wanted ones.
      EXPECT_LT(Power(samples, dOther) * 100, std::min(dRow, dColumn)) << dOther << " Hz";
    }
  }
}

// The upper bound leaves room below the 16-bit limit of 32767; the lower one catches a tone that
// is too quiet.
TEST(KeyTones, RiseFromSilenceAndFallBackWithinTheirPeak) {
  const std::vector<int16_t> samples = Samples(*KeyToneSound('5'));
  EXPECT_EQ(0, samples.front());
  int nPeak = 0;
  for (int16_t v : samples) nPeak = std::max(nPeak, std::abs(int(v)));
  EXPECT_LE(nPeak, 16300);
  EXPECT_GE(nPeak, 14000);
  // The first and last 10 ms are quieter than the middle.
  auto peakOf = [&](size_t nFirst, size_t nCount) {
    int n = 0;
    for (size_t i = nFirst; i < nFirst + nCount; ++i) n = std::max(n, std::abs(int(samples[i])));
    return n;
  };
  // Each end is measured over 20 samples, which is 2.5 ms at 8000 Hz.
  EXPECT_LT(peakOf(0, 20), nPeak / 3);
  EXPECT_LT(peakOf(samples.size() - 20, 20), nPeak / 3);
  EXPECT_LT(std::abs(int(samples.back())), 200);
}

TEST(KeyTones, LettersAndOtherCharactersHaveNone) {
  // A to D belong to the 1633 Hz column of the standard keypad, yet get no tone here; the null
  // character must not match a key either.
  for (char ch : {'A', 'B', 'C', 'D', 'a', ' ', '\0', '+'}) {
    SCOPED_TRACE(int(ch));
    EXPECT_EQ(nullptr, KeyToneSound(ch));
    uint32_t nRow = 1, nColumn = 1;
    EXPECT_FALSE(KeyToneFrequencies(ch, nRow, nColumn));
  }
}

}  // namespace
