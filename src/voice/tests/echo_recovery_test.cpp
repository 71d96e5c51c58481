// How long the canceller takes to cancel again after the echo moved under
// its filter in the middle of a call, against how long it takes at the
// call's start. Speech (the codecs' fixture, looped) plays through a near
// room and a reverberant one; once the filter has converged, the echo moves
// by a few samples or milliseconds with no word of it (a sound server that
// stood longer or shorter than its positions showed), or the filter starts
// again as a move of the reader's lead resets it, the echo staying or
// moving to where the lead puts it (24 ms). Each event comes where the far
// end's speech starts again from its beginning, so the seconds after it
// hear what the call's first seconds did.
//
// A converged filter moved 2 or 7 samples from its echo took 12-17 s (near
// room) and 6-14 s (reverberant) to take it 15 dB down again, against
// 3.4 and 4.5 s from the start; one started again mid-call took 8.4 s.
// Told to look for a move 300 ms before the echo moved 7 samples (a
// stall, or a drop that was none), the canceller never found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "codecs/tests/speech_fixture.h"
#include "voice/dsp/echo_canceler.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000, kFrame = 160;
constexpr int kEchoLag = 30 * kRate / 1000;

TEST(EchoRecovery, AMoveMidCallCostsNoMoreThanTheCallsStart) {
  const std::vector<int16_t> speech = Zel::Codecs::Test::ReadSpeech(kRate);
  ASSERT_FALSE(speech.empty()) << "the speech fixture is missing";
  // The event where the speech starts again for the second time (17 s).
  const int nEventAt = 2 * int(speech.size());
  const int n = nEventAt + 10 * kRate;
  const int nMargin = kRate / 2;
  std::vector<float> farEnd(size_t(n + nMargin));
  for (size_t i = 0; i < farEnd.size(); ++i) farEnd[i] = speech[i % speech.size()] / 32768.0f;
  const struct {
    const char* pszName;
    double fDecayMs;
  } rooms[] = {{"near room", 2.0}, {"reverberant room", 30.0}};
  const struct {
    const char* pszName;
    int nMoved;  // samples the echo lies later after the event
    bool bReset;
    int nLookingMs = 0;  // the canceller was told to look for a move this long before it came
  } events[] = {
      {"moved 2 samples later", 2, false},         {"moved 7 samples earlier", -7, false},
      {"moved 5 ms later", 40, false},              {"moved 12 ms later", 96, false},
      {"moved 25 ms earlier", -200, false},         {"filter reset, the echo staying", 0, true},
      {"filter reset, the echo 6 ms earlier", -48, true},
      {"moved 7 samples earlier while a search looked", -7, false, 300},
  };
  const std::vector<float> noise = WhiteNoise(n, 0.0003, 9);
  for (const auto& room : rooms) {
    const std::vector<float> echo =
        Convolve(farEnd, RoomImpulseResponse(kRate, 0, room.fDecayMs, 100 * kRate / 1000, 9));
    for (const auto& event : events) {
      std::vector<float> mic(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const int nLag = kEchoLag + (i < nEventAt ? 0 : event.nMoved);
        mic[size_t(i)] = echo[size_t(nMargin + i - nLag)] + noise[size_t(i)];
      }
      CEchoCanceler ec;
      ASSERT_TRUE(ec.Init(nullptr, kRate, kFrame));
      std::vector<float> out(static_cast<size_t>(n), 0.0f);
      for (int t = 0; t + kFrame <= n; t += kFrame) {
        if (t == nEventAt && event.bReset) ec.ResetAdaptiveFilter();
        if (event.nLookingMs > 0 && t == nEventAt - event.nLookingMs * kRate / 1000) ec.FindEchoMove();
        std::vector<float> frame(mic.begin() + t, mic.begin() + t + kFrame);
        double fRatio = 1.0;
        ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
      }
      const double fStart15 = SecondsToReduction(mic, out, kRate, 0, 15.0);
      const double fStart20 = SecondsToReduction(mic, out, kRate, 0, 20.0);
      const double fAfter15 = SecondsToReduction(mic, out, kRate, nEventAt, 15.0);
      const double fAfter20 = SecondsToReduction(mic, out, kRate, nEventAt, 20.0);
      std::printf("[ RECOVERY ] %s, %s: 15 dB down %.1f s after the start and %.1f s after the event; "
                  "20 dB %.1f and %.1f s\n",
                  room.pszName, event.pszName, fStart15, fAfter15, fStart20, fAfter20);
      SCOPED_TRACE(std::string(room.pszName) + ", " + event.pszName);
      ASSERT_GT(fStart15, 0.0);
      ASSERT_GT(fStart20, 0.0);
      EXPECT_GT(fAfter15, 0.0);
      EXPECT_LE(fAfter15, fStart15 + 0.5);
      EXPECT_GT(fAfter20, 0.0);
      EXPECT_LE(fAfter20, fStart20 + 0.5);
    }
  }
}

}  // namespace
