// Where the echo lies against the reference, found from the two signals:
// speech through a room at lags before and behind the reference (as a
// speaker reporting its position late gives), with the nearSpeech end talking
// over it, and with no echo at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "voice/dsp/echo_delay_estimator.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000;
constexpr int kFrame = 160;

struct TCase {
  const char* pszName;
  int nLagMs;         // the echo behind the reference; negative: ahead of it
  float fEchoGain;    // 0: no echo path
  float fNearEnd;     // nearSpeech-end speech's amplitude, talking throughout
};

// Feeds nSeconds of farSpeech-end speech and its echo; the estimates made.
std::vector<double> FeedEcho(const TCase& c, int nSeconds) {
  const int nSamples = kRate * nSeconds;
  const int nPad = kRate;  // the reference ahead of and behind the echo
  const std::vector<float> farSpeech = SpeechLike(kRate, nSamples + 2 * nPad, 0.3, 11);
  const std::vector<float> nearSpeech = SpeechLike(kRate, nSamples, 0.3, 12);
  const std::vector<float> room = RoomImpulseResponse(kRate, 0, 4.0, kRate / 100, 3);
  const int nLag = c.nLagMs * kRate / 1000;
  std::vector<float> mic(size_t(nSamples), 0.0f);
  for (int i = 0; i < nSamples; ++i) {
    double f = 0.0;
    for (size_t k = 0; k < room.size(); ++k) f += room[k] * farSpeech[size_t(nPad + i - nLag - int(k))];
    mic[size_t(i)] = float(f) * c.fEchoGain + c.fNearEnd * nearSpeech[size_t(i)];
  }
  CEchoDelayEstimator estimator;
  estimator.Init(kRate, kFrame);
  std::vector<double> estimates;
  for (int i = 0; i + kFrame <= nSamples; i += kFrame) {
    double fLag = 0.0;
    if (estimator.Add(&mic[size_t(i)], &farSpeech[size_t(nPad + i)], fLag)) estimates.push_back(fLag * 1000.0 / kRate);
  }
  return estimates;
}

TEST(EchoDelay, FindsTheEchoBeforeAndBehindTheReferenceAndNothingWithoutOne) {
  const TCase cases[] = {
      {"echo 60 ms ahead of the reference", -60, 0.5f, 0.0f},
      {"echo 200 ms ahead", -200, 0.5f, 0.0f},
      {"echo 30 ms behind", 30, 0.5f, 0.0f},
      {"echo 180 ms behind, 20 dB down", 180, 0.1f, 0.0f},
      {"echo 90 ms behind, the nearSpeech end talking as loud", 90, 0.5f, 0.15f},
      {"no echo, the nearSpeech end talking", 0, 0.0f, 0.3f},
  };
  for (const TCase& c : cases) {
    const std::vector<double> estimates = FeedEcho(c, 20);
    if (c.fEchoGain == 0.0f) {
      EXPECT_TRUE(estimates.empty()) << c.pszName << ": " << estimates.size() << " estimates, first "
                                     << estimates.front() << " ms";
      continue;
    }
    ASSERT_FALSE(estimates.empty()) << c.pszName;
    // The direct path is the room response's strongest part, within its
    // first few milliseconds.
    for (double f : estimates) EXPECT_NEAR(f, double(c.nLagMs), 6.0) << c.pszName;
  }
}

}  // namespace
