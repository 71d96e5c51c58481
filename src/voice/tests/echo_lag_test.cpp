// How fast a new echo filter learns a speech echo at each place in its
// 128 ms: the codecs' speech fixture, looped, through a pure delay and a
// small room that lie from 5 to 95 ms in. White noise learns alike at
// every lag (15 dB in 1.0-1.8 s). Speech did so only early in the filter:
// while the filter's error estimate fell by the whole step at each word's
// start, an echo 45-95 ms in came 8.5-10.9 dB down over the 5-7th seconds
// (35.6 at 5 ms) and never 20 dB within 8 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "codecs/tests/speech_fixture.h"
#include "voice/dsp/stat_fdaf.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000, kFrame = 160, kBlock = 2048;

TEST(EchoFilter, LearnsASpeechEchoLateInItAsFastAsAnEarlyOne) {
  const std::vector<int16_t> speech = Zel::Codecs::Test::ReadSpeech(kRate);
  ASSERT_FALSE(speech.empty()) << "the speech fixture is missing";
  const int n = 8 * kRate, nMargin = kRate / 5;
  std::vector<float> farEnd(size_t(n + nMargin));
  for (size_t i = 0; i < farEnd.size(); ++i) farEnd[i] = speech[i % speech.size()] / 32768.0f;
  const std::vector<float> noise = WhiteNoise(n, 0.0003, 9);
  const struct {
    const char* pszName;
    std::vector<float> echo;
  } paths[] = {{"pure delay", farEnd},
               {"room", Convolve(farEnd, RoomImpulseResponse(kRate, 0, 10.0, 30 * kRate / 1000, 9))}};
  for (const auto& path : paths) {
    for (const int nLagMs : {5, 30, 45, 55, 70, 80, 95}) {
      const int nLag = nLagMs * kRate / 1000;
      std::vector<float> mic(static_cast<size_t>(n)), out(static_cast<size_t>(n), 0.0f);
      for (int i = 0; i < n; ++i) mic[size_t(i)] = 0.5f * path.echo[size_t(nMargin + i - nLag)] + noise[size_t(i)];
      CStatFdaf filter;
      ASSERT_TRUE(filter.Init(nullptr, kRate, kFrame, kBlock));
      for (int t = 0; t + kFrame <= n; t += kFrame) {
        std::vector<float> frame(mic.begin() + t, mic.begin() + t + kFrame);
        const float* pFar = farEnd.data() + nMargin + t;
        filter.Process(pFar, frame.data(), out.data() + t, Energy(pFar, kFrame) > 1e-6 * kFrame, nullptr);
      }
      const double f20 = SecondsToReduction(mic, out, kRate, 0, 20.0);
      const double fDb = ReductionDb(mic.data() + 5 * kRate, out.data() + 5 * kRate, 2 * kRate);
      std::printf("[ LAG      ] %s, %d ms in: 20 dB down after %.1f s; %.1f dB over 5-7 s\n", path.pszName, nLagMs,
                  f20, fDb);
      SCOPED_TRACE(std::string(path.pszName) + ", " + std::to_string(nLagMs) + " ms");
      EXPECT_GT(f20, 0.0);
      EXPECT_LT(f20, 4.5);
      EXPECT_GT(fDb, 30.0);
    }
  }
}

}  // namespace
