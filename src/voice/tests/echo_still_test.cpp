// An echo that never moves, mostly with the canceller told that it may
// have (a stall of the speaker that the sound never made): the taps must
// stay where the echo is, neither moved nor turned by a slide, also while
// the filter is still learning it, after a start or a start again (a move
// of the reader's lead), over a voice of steady pitch, a reverberant room,
// a noisy microphone or a talking near end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "voice/dsp/echo_canceler.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000, kFrame = 160;
constexpr int kEchoLag = 28 * kRate / 1000;
constexpr int kSeconds = 12;
// Samples a frame: 60 ppm of the clock.
constexpr double kMostStillSlide = 0.01;

TEST(EchoStandingStill, TheTapsStayOnAnEchoThatNeverMoves) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_FALSE(speech.empty()) << "the speech fixture is missing";
  const int n = kSeconds * kRate;
  const int nMargin = kRate / 2;
  std::vector<float> spoken(size_t(n + nMargin));
  for (size_t i = 0; i < spoken.size(); ++i) spoken[i] = speech[i % speech.size()] / 32768.0f;
  // A voice whose pitch holds for a quarter of a second at a time.
  const std::vector<float> steady = SpeechLike(kRate, n + nMargin, 0.5, 11);
  const struct {
    const char* pszName;
    bool bSteadyPitch;
    double fDecayMs;       // the room's
    double fNearEnd;       // the near end's speech against the far end's
    double fNoise;
    int nRestartMs;        // the filter starts again here (0: never)
    int nFirstWordMs;      // the canceller is told first here, then every nEveryMs
    int nEveryMs;          // 0: never told
  } cases[] = {
      {"speech, told 1.1 s after the filter started again", false, 2.0, 0.0, 0.0003, 5000, 6100, 100000},
      {"steady pitch, told 0.5 s after the filter started again", true, 2.0, 0.0, 0.0003, 5000, 5500, 100000},
      {"speech, told every 0.7 s", false, 2.0, 0.0, 0.0003, 0, 700, 700},
      {"steady pitch in a reverberant room, no word", true, 30.0, 0.0, 0.0003, 0, 0, 0},
      {"speech in a reverberant room, noisy microphone, told every second", false, 30.0, 0.0, 0.01, 0, 1000, 1000},
      {"speech in a reverberant room, the near end talking, told every second", false, 30.0, 0.5, 0.0003, 0, 1000,
       1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<float>& farEnd = c.bSteadyPitch ? steady : spoken;
    const std::vector<float> echo =
        Convolve(farEnd, RoomImpulseResponse(kRate, 0, c.fDecayMs, 100 * kRate / 1000, 9));
    const std::vector<float> noise = WhiteNoise(n, c.fNoise, 9);
    std::vector<float> mic(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float fNear = float(c.fNearEnd * spoken[(size_t(i) + speech.size() / 3) % spoken.size()]);
      mic[size_t(i)] = echo[size_t(nMargin + i - kEchoLag)] + noise[size_t(i)] + fNear;
    }
    CLogCapture log;
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(&log.Log(), kRate, kFrame));
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    const int nRestart = c.nRestartMs * kRate / 1000;
    const int nFirst = c.nFirstWordMs * kRate / 1000, nEvery = c.nEveryMs * kRate / 1000;
    for (int t = 0; t + kFrame <= n; t += kFrame) {
      if (nRestart > 0 && t == nRestart) ec.ResetAdaptiveFilter();
      if (nEvery > 0 && t >= nFirst && (t - nFirst) % nEvery < kFrame) ec.FindEchoMove();
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + kFrame);
      double fRatio = 1.0;
      ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
    }
    std::string reductions;
    for (int s = 0; s < kSeconds; ++s) {
      char sz[16];
      std::snprintf(sz, sizeof sz, " %.0f", ReductionDb(mic.data() + s * kRate, out.data() + s * kRate, kRate));
      reductions += sz;
    }
    const double fSlide = ec.GetDriftFollower().GetSlide();
    std::printf("[ STILL    ] %s: taps moved by %.0f samples, turned by %.4f a frame; echo down (dB, each "
                "second):%s\n",
                c.pszName, ec.GetEchoMovesFollowed(), fSlide, reductions.c_str());
    // The follower's slide on a still echo: its points' scatter alone.
    EXPECT_LT(std::fabs(fSlide), kMostStillSlide);
    for (const std::string& line : log.Lines())
      if (line.find("the taps follow") != std::string::npos) ADD_FAILURE() << line;
  }
}

}  // namespace
