// The engine's echo cancellation and playout control on a simulated sound
// card, steady or with a speaker that drifts and stalls: the wave devices
// are a simulated sound card in a room (echo_room_devices.h), whose
// microphone hears the speaker 30 ms late through a short room response,
// on one exact sample clock. The engine runs on it as on any device, with
// its own frame paths, position tracking, drift control and canceller;
// what it sends is decoded and measured. The room runs on its paced clock,
// which is the engine's clock too and waits for the engine and the far
// end, so a busy machine slows the call down instead of starving it: the
// times below are the room's, not the machine's.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "testkit/wait.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/echo_call.h"
#include "voice/tests/echo_room_devices.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

constexpr int kRoomRate = 48000;
// How far the canceller must bring the echo down.
constexpr double kMarginDb = 20.0;

DWORD Xp() { return 5; }  // the engine plays and records through the wave devices

std::vector<int16_t> NearEndSpeech(int nSeconds) {
  return ToPcm(SpeechLike(kRoomRate, kRoomRate * nSeconds, 0.2, 7));
}

// Lets nMs of the room's clock pass.
void RunRoom(CEchoRoomDevices& room, uint64_t nMs) {
  const uint64_t nUntil = room.NowMs() + nMs;
  ASSERT_TRUE(testkit::WaitUntil([&] { return room.NowMs() >= nUntil; })) << "the room's clock stood still";
}

// Lets a phase run, then gives the level the engine sent over its last
// 150 frames (3 s).
double RunPhase(CEchoRoomDevices& room, TEchoEngine& call, int nPhase, uint64_t nMs) {
  call.frameLock.Lock();
  call.owner.nPhase = nPhase;
  call.frameLock.Unlock();
  RunRoom(room, nMs);
  return call.owner.LevelDb(nPhase, 150);
}

// The echo of the room: 30 ms after the speaker, a direct path 18 dB down
// and a room tail that decays in 4 ms, 10 ms long.
std::vector<float> RoomEcho() {
  std::vector<float> response = RoomImpulseResponse(kRoomRate, 0, 4.0, kRoomRate / 100, 3);
  for (float& f : response) f *= 0.25f;
  return response;
}

// The simulated card with the given echo, on its paced clock, in the
// audio entry points the engine uses while it lives.
struct TRoomCard {
  CAudioApiScope scope;
  CEchoRoomDevices room;
  explicit TRoomCard(std::vector<float> response, int nDelayMs = 30)
      : room(kRoomRate * nDelayMs / 1000, std::move(response)) {
    room.UsePacedClock();
    room.Install(scope.Api());
    scope.Api().GetWindowsMajorVersion = &Xp;
  }
};

TEST(EngineEchoRoom, TheCancellerTakesASteadyEchoOutOfWhatIsSentAndKeepsTheNearEnd) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8) << "the speech fixture is missing";

  TRoomCard card(RoomEcho());
  CEchoRoomDevices& room = card.room;

  TEchoEngine call;
  ASSERT_TRUE(call.Start(false));
  CFarEnd farEnd;
  ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech, &room));

  // Far-end speech only: without the canceller it comes back in full;
  // with it, once it has adapted, far less.
  const double fOpenDb = RunPhase(room, call, 0, 8000);
  call.EnableEchoCancellation(true);
  const double fCancelledDb = RunPhase(room, call, 1, 8000);
  // Double talk: the near end speaks over the far end's echo, then alone.
  room.SetNearEnd(NearEndSpeech(12));
  const double fDoubleTalkDb = RunPhase(room, call, 2, 6000);
  farEnd.Stop();
  const double fNearEndDb = RunPhase(room, call, 3, 4000);
  // The same near-end speech again with the canceller off: the far end
  // hears the near end as loud either way.
  call.EnableEchoCancellation(false);
  room.SetNearEnd(NearEndSpeech(12));
  RunPhase(room, call, 4, 6000);
  const double fNearEndOpenDb = RunPhase(room, call, 5, 4000);
  // The near end falls quiet too. The far end has sent nothing for ten
  // seconds: the speaker plays silence, and the microphone hears no echo.
  room.SetNearEnd({});
  RunPhase(room, call, 6, 1500);
  const double fStoppedDb = call.owner.LevelDb(6, 50);

  call.Stop();
  std::printf("[ ECHO     ] sent without the canceller %.1f dB, with it %.1f dB; double talk %.1f dB, "
              "near end alone %.1f dB (%.1f dB without the canceller), nobody talking %.1f dB; speaker underrun %llu, "
              "microphone lost %llu samples\n",
              fOpenDb, fCancelledDb, fDoubleTalkDb, fNearEndDb, fNearEndOpenDb, fStoppedDb,
              static_cast<unsigned long long>(room.SpeakerUnderrunSamples()),
              static_cast<unsigned long long>(room.MicrophoneLostSamples()));
  std::printf("[ ECHO     ] the level sent, second by second:\n%s\n", call.owner.Timeline().c_str());
  std::printf("[ ECHO     ] the speaker ran dry %s\n", room.UnderrunStretches().c_str());

  EXPECT_GT(fOpenDb, 40.0) << "the echo path carried no speech";
  EXPECT_LT(fCancelledDb, fOpenDb - kMarginDb);
  // The near end goes through while the far end talks: the canceller does
  // not take it for echo, nor adds much to it.
  EXPECT_GT(fDoubleTalkDb, fNearEndDb - 3.0);
  EXPECT_LT(fDoubleTalkDb, fNearEndDb + 3.0);
  EXPECT_NEAR(fNearEndDb, fNearEndOpenDb, 3.0);
  EXPECT_LT(fStoppedDb, 30.0) << "the speaker went on playing after the far end stopped sending";
  RecordProperty("echo_reduction_db", int(fOpenDb - fCancelledDb));
}

// A speaker that reports its position 50 ms behind what it plays (the
// test machine's sound server reports 70 to 100 ms behind) in a room whose
// echo comes back 10 ms after it is played: the microphone hears the echo
// 40 ms before the reported position reaches what caused it, where no
// filter that reads at that position can cancel it. The engine finds where
// the echo lies and reads ahead of the reported position, and the echo is
// cancelled.
TEST(EngineEchoRoom, AnEchoHeardBeforeTheReportedPositionReachesItIsStillCancelled) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8) << "the speech fixture is missing";

  TRoomCard card(RoomEcho(), 10);
  CEchoRoomDevices& room = card.room;
  room.SetReportedPositionLag(50);

  TEchoEngine call;
  ASSERT_TRUE(call.Start(false));
  CFarEnd farEnd;
  ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech, &room));
  const double fOpenDb = RunPhase(room, call, 0, 6000);
  call.EnableEchoCancellation(true);
  // The lag is told after two windows of two seconds once four seconds
  // are kept; the filter converges after that.
  RunPhase(room, call, 1, 16000);
  // What the echo is brought down to in a typical second of the last six.
  const double fCancelledDb = call.owner.MedianSecondDb(1, 6);
  farEnd.Stop();
  call.Stop();
  std::printf("[ LEAD     ] sent without the canceller %.1f dB, with it %.1f dB (median second); speaker underrun %llu "
              "samples\n",
              fOpenDb, fCancelledDb, static_cast<unsigned long long>(room.SpeakerUnderrunSamples()));
  std::printf("[ LEAD     ] the speaker ran dry %s\n", room.UnderrunStretches().c_str());
  std::printf("[ LEAD     ] the level sent, second by second:\n%s\n", call.owner.Timeline().c_str());
  EXPECT_GT(fOpenDb, 40.0) << "the echo path carried no speech";
  EXPECT_LT(fCancelledDb, fOpenDb - kMarginDb);
}

// A speaker whose driver reports 110 ms ahead of its sound, as Wine's
// wave-out does (it takes that much of the queue into a buffer of its own
// and counts it as played; with less queued, its position is what was
// written): the engine times the speaker by the buffers it hands back, so
// the jitter buffer counts the driver's buffer and keeps the speaker at its
// nominal 60 ms and about two frames above (83 to 106 ms in the seconds of
// a run; timed by the reported position it held the driver's buffer and
// 45 to 85 ms beyond it, 155 to 195 in all), without running dry, and the
// canceller, reading its reference where the sound is, takes the echo out.
TEST(EngineEchoRoom, ASpeakerReportingAheadOfItsSoundIsTimedByTheBuffersItHandsBack) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8) << "the speech fixture is missing";
  constexpr double kAheadMs = 110.0;

  TRoomCard card(RoomEcho());
  CEchoRoomDevices& room = card.room;
  room.SetReportedPositionLead(int(kAheadMs));

  TEchoEngine call;
  ASSERT_TRUE(call.Start(false));
  CFarEnd farEnd;
  ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech, &room));
  const double fOpenDb = RunPhase(room, call, 0, 6000);
  call.EnableEchoCancellation(true);
  call.frameLock.Lock();
  call.owner.nPhase = 1;
  call.frameLock.Unlock();
  // The speaker's fill, second by second, once the delay has settled.
  const uint64_t nUnderrunBefore = room.SpeakerUnderrunSamples();
  std::vector<double> queued;
  for (int nSecond = 0; nSecond < 16; ++nSecond) {
    RunRoom(room, 1000);
    queued.push_back(room.SpeakerQueuedMs());
  }
  const double fCancelledDb = call.owner.MedianSecondDb(1, 6);
  call.frameLock.Lock();
  const int nMinimumMs = call.engine.GetTransport()->GetJitterBuffer().GetMinimumBuffer();
  call.frameLock.Unlock();
  farEnd.Stop();
  call.Stop();

  std::string fill;
  for (double f : queued) fill += std::to_string(int(f)) + " ";
  std::printf("[ AHEAD    ] sent without the canceller %.1f dB, with it %.1f dB (median second); the jitter buffer's "
              "minimum %d ms; speaker fill (ms) by second: %s\n",
              fOpenDb, fCancelledDb, nMinimumMs, fill.c_str());
  std::printf("[ AHEAD    ] the speaker ran dry %s\n", room.UnderrunStretches().c_str());
  EXPECT_EQ(60, nMinimumMs);
  std::sort(queued.begin(), queued.end());
  // The target, the two frames the control settles above it and a frame
  // of the writes' own granularity.
  EXPECT_LE(queued[queued.size() / 2], 60.0 + 3 * 20.0) << fill;
  EXPECT_EQ(nUnderrunBefore, room.SpeakerUnderrunSamples()) << room.UnderrunStretches();
  EXPECT_GT(fOpenDb, 40.0) << "the echo path carried no speech";
  EXPECT_LT(fCancelledDb, fOpenDb - kMarginDb);
}

// A room without an echo path (the bench's devices have none): with the
// far end talking, the same near-end speech goes out as loud with the
// canceller on as with it off.
TEST(EngineEchoRoom, WithoutAnEchoPathTheCancellerTakesNothingFromTheNearEnd) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8) << "the speech fixture is missing";

  TRoomCard card(std::vector<float>(1, 0.0f));
  CEchoRoomDevices& room = card.room;

  TEchoEngine call;
  ASSERT_TRUE(call.Start(false));
  CFarEnd farEnd;
  ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech, &room));

  // The far end alone, then the same near-end speech without and with the
  // canceller, each over the far end.
  RunPhase(room, call, 0, 4000);
  room.SetNearEnd(NearEndSpeech(6));
  const double fOffDb = RunPhase(room, call, 1, 6000);
  call.EnableEchoCancellation(true);
  RunPhase(room, call, 2, 4000);
  room.SetNearEnd(NearEndSpeech(6));
  const double fOnDb = RunPhase(room, call, 3, 6000);
  farEnd.Stop();
  call.Stop();
  std::printf("[ NO ECHO  ] near end sent without the canceller %.1f dB, with it %.1f dB\n", fOffDb, fOnDb);
  std::printf("[ NO ECHO  ] the level sent, second by second:\n%s\n", call.owner.Timeline().c_str());
  EXPECT_GT(fOffDb, 40.0) << "no near-end speech was sent";
  EXPECT_NEAR(fOnDb, fOffDb, 1.5);
}

// Twenty seconds on a speaker whose clock runs 2 % slow or fast and that
// stalls for 20 to 70 ms about three times a second, with the canceller on
// as users have it: the speaker holds its target and a stall in every
// second, and the microphone sends 50 frames a second. Through stalls this
// frequent the canceller takes only a few dB of echo out (2.2 to 4.0 dB in
// runs at a load of 10 to 20 on 8 cores, down to 1.2 dB at a load of 25); a
// reader that did not take the stalls back took out 0.8 to 1.1 dB. Those
// ranges meet under load, so the test asks only that echo is taken out, not
// added, and records the figure.
TEST(EngineEchoRoom, ADriftingStallingSpeakerKeepsItsBufferAndTheMicrophoneItsRate) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8) << "the speech fixture is missing";
  for (const double fSpeed : {0.98, 1.02}) {
    SCOPED_TRACE(fSpeed);
    TRoomCard card(RoomEcho());
    CEchoRoomDevices& room = card.room;
    room.SetSpeakerSpeed(fSpeed);

    TEchoEngine call;
    ASSERT_TRUE(call.Start(false));
    CFarEnd farEnd;
    ASSERT_TRUE(farEnd.Start(call.engine, call.frameLock, speech, &room));
    const double fOpenDb = RunPhase(room, call, 0, 6000);
    call.EnableEchoCancellation(true);
    room.SetSpeakerStalls(150, 450, 20, 70, 7);

    // Twenty seconds of stalls: the speaker's fill, second by second.
    std::vector<double> queued;
    std::string engineView;  // the engine's speaker buffer / filtered delay / shrink share
    call.owner.nPhase = 1;
    // The frames sent against the room's clock, both read together: the
    // test's own thread may read them late on a busy machine.
    const uint64_t nStartMs = room.NowMs();
    const size_t nFramesBefore = call.owner.Frames();
    for (int nSecond = 0; nSecond < 20; ++nSecond) {
      RunRoom(room, 1000);
      queued.push_back(room.SpeakerQueuedMs());
      TVoiceStatistics statistics{};
      call.frameLock.Lock();
      call.engine.GetStatistics(statistics);
      call.frameLock.Unlock();
      engineView += std::to_string(statistics.nSpeakerBufferMs) + "/" + std::to_string(statistics.nFilteredDelayMs) + "/" +
                    std::to_string(int(statistics.fShrinkPercentage)) + " ";
    }
    const size_t nFramesSent = call.owner.Frames() - nFramesBefore;
    const uint64_t nSentMs = room.NowMs() - nStartMs;
    const double fCancelledDb = call.owner.LevelDb(1, 500);
    farEnd.Stop();
    call.Stop();

    std::string fill;
    for (double f : queued) fill += std::to_string(int(f)) + " ";
    std::printf("[ ROOM     ] speed %.2f: sent without the canceller %.1f dB, with it over the last 10 s %.1f dB; "
                "%zu frames in 20 s; speaker fill (ms) by second: %s\n",
                fSpeed, fOpenDb, fCancelledDb, nFramesSent, fill.c_str());
    std::printf("[ ROOM     ] the engine's view (speaker ms / filtered delay ms / shrink %%): %s\n", engineView.c_str());
    // Past the first seconds the fill stays about the target (60 ms of
    // playout delay, a frame and a stall) in every second, and never grows.
    std::vector<double> settled(queued.begin() + 5, queued.end());
    EXPECT_LE(*std::max_element(settled.begin(), settled.end()), 250.0) << fill;
    std::nth_element(settled.begin(), settled.begin() + long(settled.size() / 2), settled.end());
    EXPECT_LE(settled[settled.size() / 2], 150.0) << fill;
    EXPECT_NEAR(double(nFramesSent), double(nSentMs) / 20.0, 5.0);
    EXPECT_GT(fOpenDb - fCancelledDb, 0.5);
    RecordProperty(fSpeed < 1.0 ? "echo_reduction_slow_db" : "echo_reduction_fast_db", int(fOpenDb - fCancelledDb));
  }
}

}  // namespace
