// A room that changes under a converged filter in the middle of a call in
// a way no move of the echo explains: its reflections change while its
// direct path stays. Speech (the codecs' fixture, looped) plays through
// one room until the speech starts again for the second time (17 s), then
// through the other. Past its early steps, the filter took the echo 1-17
// dB down over the 11 s after the change (11 dB over the 7 s from 4 s
// after it; 20 dB first over a second 6.4 s after it) against 20 dB 2 s
// after the call's start; learning again at its early step sizes, it
// takes the new room as it took the first. The same room with the near
// end talking over the far end for 6 s from then (about as loud as the
// echo, or louder: the microphone was as little down as in the changed
// room) must not have it learn again: its steps would grow on what the
// near end says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/tests/speech_fixture.h"
#include "voice/dsp/echo_canceler.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000, kFrame = 160;
constexpr int kEchoLag = 30 * kRate / 1000;

// A room's response kEchoLag samples in: a direct path and a tail of
// reflections decaying over fDecayMs, drawn from nSeed.
std::vector<float> Room(double fDecayMs, uint32_t nSeed) {
  std::vector<float> h(size_t(kEchoLag), 0.0f);
  const std::vector<float> room = RoomImpulseResponse(kRate, 0, fDecayMs, 100 * kRate / 1000, nSeed);
  h.insert(h.end(), room.begin(), room.end());
  return h;
}

TEST(EchoRelearn, ARoomThatChangedUnderTheFilterIsLearntAgainButNotInDoubleTalk) {
  const std::vector<int16_t> speech = Zel::Codecs::Test::ReadSpeech(kRate);
  ASSERT_FALSE(speech.empty()) << "the speech fixture is missing";
  const int nChangeAt = 2 * int(speech.size());
  const int nSeconds = 11;
  const int n = nChangeAt + nSeconds * kRate;
  const int nMargin = kRate / 2;
  std::vector<float> farEnd(size_t(n + nMargin));
  for (size_t i = 0; i < farEnd.size(); ++i) farEnd[i] = speech[i % speech.size()] / 32768.0f;
  const std::vector<float> echoBefore = Convolve(farEnd, Room(2.0, 9));
  const std::vector<float> noise = WhiteNoise(n, 0.0003, 9);
  const struct {
    const char* pszName;
    uint32_t nSeedAfter;  // the room's after the change (9: no change)
    float fNearEnd;       // the near end's speech against the far end's, for 6 s from the change
  } cases[] = {
      {"the reflections change, the direct path stays", 21, 0.0f},
      {"the near end talks at 0.6 of the far end", 9, 0.6f},
      {"the near end talks at 1.5 times the far end", 9, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<float> echoAfter = c.nSeedAfter == 9 ? echoBefore : Convolve(farEnd, Room(2.0, c.nSeedAfter));
    std::vector<float> mic(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const bool bNear = c.fNearEnd > 0.0f && i >= nChangeAt && i < nChangeAt + 6 * kRate;
      const float fNear = bNear ? c.fNearEnd * farEnd[(size_t(i) + speech.size() / 3) % farEnd.size()] : 0.0f;
      mic[size_t(i)] = (i < nChangeAt ? echoBefore : echoAfter)[size_t(nMargin + i)] + noise[size_t(i)] + fNear;
    }
    CLogCapture log;
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(&log.Log(), kRate, kFrame));
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    for (int t = 0; t + kFrame <= n; t += kFrame) {
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + kFrame);
      double fRatio = 1.0;
      ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
    }
    std::string reductions;
    for (int s = 0; s < nSeconds; ++s) {
      char sz[16];
      const int nAt = nChangeAt + s * kRate;
      std::snprintf(sz, sizeof sz, " %.0f", ReductionDb(mic.data() + nAt, out.data() + nAt, kRate));
      reductions += sz;
    }
    int nRelearnt = 0;
    for (const std::string& line : log.Lines()) nRelearnt += line.find("it learns again") != std::string::npos;
    const double fStart = SecondsToReduction(mic, out, kRate, 0, 20.0);
    const double fAfter = SecondsToReduction(mic, out, kRate, nChangeAt, 20.0);
    const double fLater = ReductionDb(mic.data() + nChangeAt + 4 * kRate, out.data() + nChangeAt + 4 * kRate,
                                      n - nChangeAt - 4 * kRate);
    std::printf("[ RELEARN  ] %s: 20 dB down %.1f s after the start and %.1f s after the change; learnt again %d "
                "times; echo down %.1f dB from 4 s after it, each second after it (dB):%s\n",
                c.pszName, fStart, fAfter, nRelearnt, fLater, reductions.c_str());
    ASSERT_GT(fStart, 0.0);
    if (c.fNearEnd > 0.0f) {
      EXPECT_EQ(0, nRelearnt);
    } else {
      EXPECT_GT(nRelearnt, 0);
      EXPECT_GT(fAfter, 0.0);
      EXPECT_LE(fAfter, fStart + 3.0);
      EXPECT_GT(fLater, 20.0);
    }
  }
}

}  // namespace
