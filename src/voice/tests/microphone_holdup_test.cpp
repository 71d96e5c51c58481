// The wave-in microphone while its owner holds the frame lock: the owner
// (a call's kernel) may keep the lock for a second or more on a busy
// machine, and the capture thread, waiting for it, gives no buffer back to
// the device meanwhile. The device must still have buffers for the whole
// hold, so no sample is lost and the engine, once it has the lock again,
// sends every 20 ms of the stream: 50 frames a second of the sound card's
// clock, counted on that clock, not on the machine's.
//
// The simulated sound card runs on real time here (not paced by the
// engine), as a sound card does: a microphone buffer the engine has not
// given back is a buffer the card cannot fill.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "afx/afxmt.h"
#include "testkit/wait.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/echo_call.h"
#include "voice/tests/echo_room_devices.h"
#include "voice/tests/lock_turns.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

DWORD Xp() { return 5; }  // the engine records through the wave devices

constexpr int kRate = 48000;

// The simulated card at 48 kHz, its microphone hearing 30 s of near-end
// speech and the speaker 30 ms late, in the wave entry points the engine
// records through while it lives.
struct TTalkingRoom {
  CAudioApiScope scope;
  CEchoRoomDevices room{kRate * 30 / 1000, std::vector<float>(1, 0.25f), kRate};
  TTalkingRoom() {
    room.Install(scope.Api());
    scope.Api().GetWindowsMajorVersion = &Xp;
    room.SetNearEnd(ToPcm(SpeechLike(kRate, kRate * 30, 0.2, 3)));
  }
};

TEST(MicrophoneHeldUp, ASecondAndAHalfUnderTheOwnersLockLosesNoSampleAndEveryFrameIsSent) {
  constexpr int kHoldMs = 1500;
  constexpr int kHolds = 3;
  TTalkingRoom talking;
  CEchoRoomDevices& room = talking.room;

  TEchoEngine call;
  ASSERT_TRUE(call.Start(true));  // the echo canceller on, as users have it
  CMutex& frameLock = call.frameLock;
  TEchoOwner& owner = call.owner;

  // The call settles, then the owner holds the lock three times.
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.Frames() >= 50; })) << "the microphone sent nothing";
  const uint64_t nFirstSample = room.NowSample();
  const size_t nFirstFrame = owner.Frames();
  for (int i = 0; i < kHolds; ++i) {
    frameLock.Lock();
    Sleep(kHoldMs);
    frameLock.Unlock();
    Sleep(500);
  }
  // Then the frames sent catch up with the card's stream: every 20 ms it
  // recorded is sent, however late. A frame lost stays missing for good.
  size_t nSent = 0, nStreamFrames = 0;
  const bool bCaughtUp = testkit::WaitUntil([&] {
    nSent = owner.Frames() - nFirstFrame;
    nStreamFrames = size_t((room.NowSample() - nFirstSample) / uint64_t(kRate / 50));
    return nSent + 3 >= nStreamFrames;
  });
  call.Stop();

  std::printf("[ HOLD     ] %zu frames sent for %zu frames of the card's stream; %llu samples lost\n", nSent,
              nStreamFrames, static_cast<unsigned long long>(room.MicrophoneLostSamples()));
  EXPECT_EQ(0u, room.MicrophoneLostSamples()) << "the card had no buffer to record into";
  EXPECT_TRUE(bCaughtUp) << nSent << " frames sent for " << nStreamFrames << " frames of the stream";
}

// A wave-in driver starved of the processor returns its buffers in bursts
// and loses what it could not keep through a stall: 300 ms of every second
// held back, of which it keeps the last 100 ms. The stream still sends a
// frame for every 20 ms of the card's clock (silence for what was lost),
// so a call keeps 50 frames a second and the echo canceller's reader keeps
// its place against the speaker.
TEST(MicrophoneHeldUp, ADriverThatLosesSoundInItsStallsStillSendsAFrameForEvery20MsOfTheStream) {
  TTalkingRoom talking;
  CEchoRoomDevices& room = talking.room;

  TEchoEngine call;
  ASSERT_TRUE(call.Start(true));
  TEchoOwner& owner = call.owner;

  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.Frames() >= 50; })) << "the microphone sent nothing";
  const uint64_t nFirstSample = room.NowSample();
  const size_t nFirstFrame = owner.Frames();
  room.SetMicrophoneStalls(1000, 300, 100);  // loses 200 ms a second
  constexpr size_t kStallFrames = 10;
  ASSERT_TRUE(testkit::WaitUntil([&] { return room.NowSample() - nFirstSample >= uint64_t(kRate) * 6; }));
  room.SetMicrophoneStalls(0, 0, 0);
  // A loss shows half a second after it: the frames sent then catch up
  // with the card's stream.
  size_t nSent = 0, nStreamFrames = 0;
  const bool bCaughtUp = testkit::WaitUntil([&] {
    nSent = owner.Frames() - nFirstFrame;
    nStreamFrames = size_t((room.NowSample() - nFirstSample) / uint64_t(kRate / 50));
    return nSent + 3 >= nStreamFrames && room.NowSample() - nFirstSample >= uint64_t(kRate) * 8;
  });
  call.Stop();

  const uint64_t nDropped = room.MicrophoneDroppedSamples();
  std::printf("[ STALLS   ] %zu frames sent for %zu frames of the card's stream; the driver lost %llu samples\n",
              nSent, nStreamFrames, static_cast<unsigned long long>(nDropped));
  EXPECT_GE(nDropped, uint64_t(kRate)) << "the driver lost less than a second in six";
  EXPECT_TRUE(bCaughtUp) << nSent << " frames sent for " << nStreamFrames << " frames of the stream";
  // Frames the card recorded before counting began but handed over after
  // it are counted as sent: on a loaded machine a few. One stall's loss
  // filled twice would be ten more.
  EXPECT_LT(nSent, nStreamFrames + kStallFrames) << "more frames sent than the stream holds";
}

// The owner's other threads take the frame lock in turn with the
// microphone's thread (the playout every frame, a channel's frames), and on
// a loaded machine a turn may outlast a frame. A microphone that handed on
// one buffer per turn of the lock fell behind the card by a frame for
// every turn that long, for as long as the turns lasted; handing on every
// buffer already back under one turn, it keeps up.
TEST(MicrophoneHeldUp, BuffersBackWhileOtherThreadsTakeTheLockInTurnsGoOutUnderOneTurn) {
  constexpr int kTurnMs = 30;
  constexpr int kSeconds = 2;
  constexpr size_t kMostBehind = 25;  // half a second
  TTalkingRoom talking;
  CEchoRoomDevices& room = talking.room;

  TEchoEngine call;
  ASSERT_TRUE(call.Start(true));
  TEchoOwner& owner = call.owner;
  CMutex& frameLock = call.frameLock;

  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.Frames() >= 50; })) << "the microphone sent nothing";
  const uint64_t nFirstSample = room.NowSample();
  const size_t nFirstFrame = owner.Frames();
  size_t nMostBehind = 0;
  {
    const CLockTurns others(frameLock, 2, kTurnMs);  // the playout and a channel
    testkit::WaitUntil([&] {
      const size_t nSent = owner.Frames() - nFirstFrame;
      const size_t nStreamFrames = size_t((room.NowSample() - nFirstSample) / uint64_t(kRate / 50));
      if (nStreamFrames > nSent) nMostBehind = std::max(nMostBehind, nStreamFrames - nSent);
      return room.NowSample() - nFirstSample >= uint64_t(kRate) * kSeconds;
    });
  }
  call.Stop();

  std::printf("[ TURNS    ] the frames sent were at most %zu behind the card's stream\n", nMostBehind);
  EXPECT_LE(nMostBehind, kMostBehind);
  EXPECT_EQ(0u, room.MicrophoneLostSamples()) << "the card had no buffer to record into";
}

}  // namespace
