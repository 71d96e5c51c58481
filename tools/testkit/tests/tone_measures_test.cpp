// The strongest frequency of a block: every grid frequency is weighed as
// ToneShare weighs it alone, the last grid frequencies (which do not fill
// a whole pass of filters) included, and a silent block has none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "testkit/tone_measures.h"

namespace {

// A tone with a weaker one beside it and a deterministic hiss.
std::vector<int16_t> Mixture(int nRate, double fHz, double fWeakerHz) {
  std::vector<int16_t> samples = testkit::MakeTone(nRate, fHz, 6000.0, nRate);
  const std::vector<int16_t> weaker = testkit::MakeTone(nRate, fWeakerHz, 2500.0, nRate);
  uint32_t nNoise = 12345;
  for (size_t i = 0; i < samples.size(); ++i) {
    nNoise = nNoise * 1664525u + 1013904223u;
    samples[i] = int16_t(samples[i] + weaker[i] + int(nNoise >> 22) - 512);
  }
  return samples;
}

TEST(DominantFrequencyTest, FindsTheStrongestGridFrequencyAsToneShareWeighsEach) {
  struct TCase {
    int nRate;
    double fHz, fWeakerHz;
  };
  // 3990 Hz and 7990 Hz are among the last grid frequencies at 8 and 16 kHz.
  const TCase cases[] = {{8000, 600, 1000}, {8000, 1000, 600}, {8000, 3990, 10},
                         {16000, 600, 3000}, {16000, 7990, 1000}, {16000, 10, 7980}};
  for (const TCase& c : cases) {
    const std::vector<int16_t> samples = Mixture(c.nRate, c.fHz, c.fWeakerHz);
    const int nSamples = int(samples.size());
    double fBest = 0, fBestShare = 0;
    for (double fHz = 10; fHz < c.nRate / 2.0; fHz += 10) {
      const double fShare = testkit::ToneShare(samples.data(), nSamples, fHz, c.nRate);
      if (fShare > fBestShare) {
        fBestShare = fShare;
        fBest = fHz;
      }
    }
    EXPECT_EQ(c.fHz, fBest) << c.nRate << " Hz: the reference scan";
    EXPECT_EQ(fBest, testkit::DominantFrequency(samples.data(), nSamples, c.nRate)) << c.nRate << " Hz, " << c.fHz;
  }
  const std::vector<int16_t> silence(8000, 0);
  EXPECT_EQ(0.0, testkit::DominantFrequency(silence.data(), int(silence.size()), 8000));
}

}  // namespace
