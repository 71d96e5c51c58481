// The engine's echo cancellation on the audio bench: far-end speech that
// the engine plays comes back into its microphone through the bench's echo
// path (a microphone that hears the speaker), and the echo canceller takes
// it out of what the engine sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "afx/afxmt.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/echo_call.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

// Disabled: on the bench the sent level stays at about 60 dB with the
// canceller on or off, under Core Audio and the wave devices alike. The
// echo path the bench gives is not a fixed one: Wine's output to the
// PulseAudio sink stalls for tens of milliseconds at a time, so between
// two checks of the device position (every 250 frames) the echo slides
// against the speaker reference by some 10 to 25 ms a second, and each
// check then moves the reference by more than half the filter, which
// resets it. Even right after a check the wave path's echo comes 140 to
// 175 ms behind the reference, beyond the filter's 128 ms. The canceller
// on the engine's frame paths is shown on a steady echo path instead
// (EngineEchoRoom, voice_signal_test), and the engine playing and capturing
// on the bench at once by EngineSpeech; an "echo heard" check here would add
// nothing to those. Run it with
// --gtest_also_run_disabled_tests --gtest_filter=EngineEcho.*
TEST(EngineEcho, DISABLED_TheEchoCancellerTakesTheFarEndOutOfWhatIsSent) {
  if (!AudioBenchPresent()) {
    if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no audio bench";
    GTEST_SKIP() << "not in the test environment's audio bench";
  }
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8);
  TEchoEngine call;
  ASSERT_TRUE(call.Start(false, FindWaveIn(kEchoMicName), FindWaveOut(kSpeakerName)));
  TEchoOwner& owner = call.owner;
  CFarEnd farEnd;
  ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech));

  // Without the canceller the microphone sends the speaker's speech back;
  // with it, once it has adapted, far less. A busy machine may break the
  // echo path up for a while, so each phase is given until its level
  // settles, and the canceller a few chances.
  Sleep(8000);
  const double fOpenDb = owner.LevelDb(0, 200);
  call.EnableEchoCancellation(true);
  owner.nPhase = 1;
  double fCancelledDb = fOpenDb;
  for (int nTry = 0; nTry < 6 && fCancelledDb > fOpenDb - 10.0; ++nTry) {
    Sleep(6000);
    fCancelledDb = owner.LevelDb(1, 200);
    std::printf("[ ECHO     ] %s: sent %.1f dB without the canceller, %.1f dB with it after %d s\n",
                RunsOnCoreAudio() ? "Core Audio" : "wave devices", fOpenDb, fCancelledDb, 6 * (nTry + 1));
  }
  farEnd.Stop();
  call.Stop();

  EXPECT_GT(fOpenDb, 50.0) << "the echo path carried no speech";
  EXPECT_LT(fCancelledDb, fOpenDb - 10.0);
  RecordProperty("echo_reduction_db", int(fOpenDb - fCancelledDb));
}

}  // namespace
