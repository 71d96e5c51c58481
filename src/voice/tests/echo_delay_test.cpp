// Where the echo lies against the reference, found from the two signals:
// speech through a room at lags before and behind the reference (as a
// speaker reporting its position late gives), with the nearSpeech end talking
// over it, and with no echo at all. Then the send path acting on it: the
// reader moved onto an echo found far behind the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "voice/dsp/audio_computation.h"
#include "voice/dsp/echo_delay_estimator.h"
#include "voice/dsp/take_back_check.h"
#include "voice/tests/loopback_transport.h"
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

// A microphone whose buffers come back some time after their sound was
// heard, as a loaded sound server's capture queue hands them on: each frame
// is stamped that much later than its sound, and the speaker's position at
// the stamp is that much further on than what the microphone heard. The
// speaker reports its position exactly: stream sample t plays at time t.
struct CQueuedCaptureTransport : CLogCapture, CLoopbackTransport {
  CQueuedCaptureTransport() : CLoopbackTransport(kRate, &Log(), true) {}
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override { return 2u * uint32_t(nCaptureTime); }
};

TEST(EchoDelay, AnEchoFarBehindTheReferenceIsLedOntoAndCancelled) {
  struct TQueued {
    const char* pszName;
    int nQueuedMs;  // the stamp behind the sound; negative: the sound after it
    bool bLed;      // the reader is expected to move onto the echo
  };
  // On the test bench's wave devices at a load above 20 the echo lay
  // 120-190 ms behind the device's position; sound heard well ahead of it
  // is the program's own coming back (a loop), which no lead follows.
  const TQueued cases[] = {
      {"buffers back 150 ms after their sound", 150, true},
      {"buffers back 190 ms after their sound", 190, true},
      {"sound heard 200 ms before the speaker reports it", -200, false},
  };
  const int n = kRate * 16;
  const int nPad = kRate / 2;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(kRate, n + 2 * nPad, 0.5, 11));
  for (const TQueued& c : cases) {
    const int nQueued = c.nQueuedMs * kRate / 1000;
    // The far end's stream starts nPad samples before the microphone's time 0.
    std::vector<float> played(size_t(n), 0.0f);
    for (int t = 0; t < n; ++t) played[size_t(t)] = farPcm[size_t(nPad + t + (nQueued < 0 ? -nQueued : 0))] / 32768.0f;
    const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(kRate, 30, 4.0, 80, 3)));
    CQueuedCaptureTransport transport;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, kRate, 2 * kFrame, "Mic", "S-M[8000]", false));
    size_t nWritten = 0;
    int nLedAt = -1;
    for (int i = 0; i + kFrame <= n; i += kFrame) {
      const uint32_t nStamp = uint32_t(nPad + i + kFrame + (nQueued > 0 ? nQueued : 0));
      while (nWritten < nStamp + 2000u) {
        transport.Play(farPcm.data() + nWritten, 2 * kFrame);
        nWritten += kFrame;
      }
      std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + kFrame);
      computation.ProcessFrame(frame.data(), 2 * kFrame, nStamp, 0, false);
      if (nLedAt < 0 && transport.Count("now leads") > 0) nLedAt = i;
    }
    const double fReduction = ReductionDb(micPcm.data() + 13 * kRate, transport.m_sent.data() + 13 * kRate, 3 * kRate);
    const double fEarly = ReductionDb(micPcm.data() + 4 * kRate, transport.m_sent.data() + 4 * kRate, 2 * kRate);
    std::printf("[ QUEUED   ] %s: leads taken %d, the first at %.1f s; echo down %.1f dB over seconds 4-6, %.1f dB over "
                "the last 3 s\n",
                c.pszName, transport.Count("now leads"), double(nLedAt) / kRate, fEarly, fReduction);
    if (c.bLed) {
      // Found in two windows that agree, and led onto once, within the
      // call's first seconds: waiting for the estimator's whole history,
      // the lead came at 5 s and the echo was 2.5-3.2 dB down over seconds
      // 4-6.
      EXPECT_EQ(1, transport.Count("now leads")) << c.pszName;
      EXPECT_GE(nLedAt, 0) << c.pszName;
      EXPECT_LE(nLedAt, 7 * kRate / 2) << c.pszName;
      EXPECT_GT(fEarly, 10.0) << c.pszName;
      EXPECT_GT(fReduction, 15.0) << c.pszName;
    } else {
      EXPECT_EQ(0, transport.Count("now leads")) << c.pszName;
    }
  }
}

// A speaker that holds no sound ahead of its reported position (each
// frame plays as it is written, as a loopback does): an echo found 5 ms in
// cannot be led further into the filter, since the reader would have to
// read sound not written yet. It stays where it lies, and stays cancelled.
TEST(EchoDelay, AnEchoNearTheReferenceIsNotLedIntoSoundTheSpeakerWasNotGiven) {
  const int n = kRate * 20;
  const std::vector<float> farEnd = SpeechLike(kRate, n, 0.5, 11);
  const std::vector<int16_t> farPcm = ToPcm(farEnd);
  const std::vector<int16_t> micPcm = ToPcm(Convolve(farEnd, RoomImpulseResponse(kRate, 40, 4.0, 80, 3)));
  CQueuedCaptureTransport transport;  // its position: the end of what was written
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, kRate, 2 * kFrame, "Mic", "S-M[8000]", false));
  for (int i = 0; i + kFrame <= n; i += kFrame) {
    transport.Play(farPcm.data() + i, 2 * kFrame);
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + kFrame);
    computation.ProcessFrame(frame.data(), 2 * kFrame, uint32_t(i + kFrame), 0, false);
  }
  std::string seconds;
  double fLeast = 1e9;
  for (int s = 8; s < 20; ++s) {
    const double f = ReductionDb(micPcm.data() + s * kRate, transport.m_sent.data() + s * kRate, kRate);
    seconds += " " + std::to_string(int(f));
    fLeast = std::min(fLeast, f);
  }
  std::printf("[ NO AHEAD ] leads taken %d; echo down (dB) each second from 8 s:%s\n", transport.Count("now leads"),
              seconds.c_str());
  EXPECT_EQ(0, transport.Count("now leads"));
  EXPECT_GT(fLeast, 25.0);
}

// A speaker whose reported position falls back some milliseconds while its
// sound plays on, as Wine's Core Audio clock now and then falls by whole
// 10 ms periods on the test bench: the device counts no stalls, so the
// reader takes the fall back as one, and the echo moves that much nearer
// the reference, or before it, where the filter holds nothing of it. The
// room puts the echo 8 ms behind the reference, which the reader's lead
// takes further in; the fall comes 7.5 s into the call. The canceller finds
// the echo moved with the take-back, and the reader gives it back: the
// echo returns under the taps that still hold it, with no lead moved. A
// speaker that really stood still as long (its sound stood too) keeps the
// echo where it was, and the take-back stays. A fall may come in steps,
// each taken back on its own.
constexpr uint32_t kFallAt = 8 * kRate;  // stamped time of the first step

struct TPositionStep {
  int nAfterFrames;  // frames after kFallAt
  int nFallMs;       // the reported position falls as much
  bool bSoundStood;  // the speaker really stood still that long
  // The position shows the step this many frames after the sound stood
  // (a sound server whose clock tells a stall late).
  int nSeenAfterFrames = 0;
  // The sound stood this long, though the step is longer (-1: as long as
  // the step, or not at all, as bSoundStood tells).
  int nSoundStoodMs = -1;
};
// A step whose position never falls in the call.
constexpr int kNeverSeen = 100000;

// A device that counts its stalls (bCounted), as the wave devices' done
// notices are read, shows each step as a stall instead: its position
// stands for the step's length, where it stood is told 5 ms in, and the
// count grows by the length a frame after it plays on. A notice's phase
// against the sound that moves on and stays reads just so, while the
// sound plays on.
struct CSteppingReportTransport : CLogCapture, CLoopbackTransport {
  std::vector<TPositionStep> steps;
  bool bCounted = false;
  uint32_t nNow = 0;  // the frame's stamp, for the count
  CSteppingReportTransport() : CLoopbackTransport(kRate, &Log(), true) {}
  static uint32_t StartOf(const TPositionStep& step) {
    return kFallAt + uint32_t((step.nAfterFrames + step.nSeenAfterFrames) * kFrame);
  }
  static uint32_t LengthOf(const TPositionStep& step) { return uint32_t(step.nFallMs * kRate / 1000); }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    const uint32_t t = uint32_t(nCaptureTime);
    uint32_t nPosition = t;
    for (const TPositionStep& step : steps)
      if (t >= StartOf(step)) nPosition -= bCounted ? std::min(t - StartOf(step), LengthOf(step)) : LengthOf(step);
    return 2u * nPosition;
  }
  bool TracksSpeakerStalls() override { return bCounted; }
  uint32_t GetSpeakerStalledBytes() override {
    uint32_t nBytes = 0;
    for (const TPositionStep& step : steps)
      if (bCounted && nNow >= StartOf(step) + LengthOf(step) + kFrame) nBytes += 2u * LengthOf(step);
    return nBytes;
  }
  uint32_t GetSpeakerStallPosition() override {
    uint32_t nAt = 0;
    for (const TPositionStep& step : steps)
      if (bCounted && nNow >= StartOf(step) + kRate / 200) nAt = GetLastSpeakerPlayOutPosition(StartOf(step));
    return nAt;
  }
};

struct TSteppedCall {
  int nTakenBack = 0;
  int nLeadsAfter = 0;
  // Seconds after the first step the sound did not make (after the first
  // step, when it made them all); 0: not undone.
  double fUndoneAfter = 0.0;
  // Seconds after the first step the comparison of the held taps first
  // found a take-back real; 0: never.
  double fConfirmedAfter = 0.0;
  std::vector<double> reductions;  // dB, a second each from 6 s
  // The echo's reduction over the microphone's sound from the first step
  // the sound did not make (the first step, when it made them all) to the
  // end of the frame a take-back was first given back or found real in
  // (dB; 0: neither).
  double fWaitingDb = 0.0;
  std::vector<std::string> log;
  int nFollowsAfter = 0;      // moves of the echo the taps followed after the first step
  std::vector<int16_t> mic;   // what the microphone heard
  std::vector<int16_t> sent;  // what was sent of it
};

// The far end of a stepped call: speech-like noise of a steady voice, or
// the speech fixture.
enum class EFarEnd { eSteadyVoice, eSpeechFixture };

// A call of 20 s of speech whose speaker's reported position steps as told
// (as stalls of a device that counts them: bCounted), its echo nEchoAt
// samples behind the sound. A step whose sound stands a negative length
// skips as much of the stream ahead: the echo lies that much earlier from
// then on. nearEnd, when given, is heard beside the echo (from the
// microphone's first sample).
TSteppedCall RunSteppedCall(const std::vector<TPositionStep>& steps, bool bCounted = false,
                            EFarEnd farEnd = EFarEnd::eSteadyVoice, int nEchoAt = 64,
                            const std::vector<float>& nearEnd = {}) {
  const int n = kRate * 20;
  const int nPad = kRate / 2;
  const std::vector<int16_t> farPcm = farEnd == EFarEnd::eSpeechFixture ? LoopedSpeech(n + 2 * nPad)
                                                                        : ToPcm(SpeechLike(kRate, n + 2 * nPad, 0.5, 11));
  // The stream sample the speaker plays at the microphone's sample t
  // (which is stamped nPad later).
  auto playing = [&](int t) {
    int nStream = nPad + t;
    for (const TPositionStep& step : steps) {
      const int nStoodMs = step.nSoundStoodMs >= 0 ? step.nSoundStoodMs : step.bSoundStood ? step.nFallMs : 0;
      const int nStood = int(kFallAt) + step.nAfterFrames * kFrame - nPad;
      const int nLength = nStoodMs * kRate / 1000;
      if (t >= nStood) nStream -= t < nStood + nLength ? t - nStood : nLength;
    }
    return nStream;
  };
  std::vector<float> played(size_t(n), 0.0f);
  for (int t = 0; t < n; ++t) played[size_t(t)] = farPcm[size_t(playing(t))] / 32768.0f;
  const std::vector<float> room = RoomImpulseResponse(kRate, nEchoAt, 4.0, nEchoAt + 16, 3);
  std::vector<float> heard = Convolve(played, room);
  for (size_t i = 0; i < nearEnd.size() && i < heard.size(); ++i) heard[i] += nearEnd[i];
  const std::vector<int16_t> micPcm = ToPcm(heard);
  CSteppingReportTransport transport;
  transport.steps = steps;
  transport.bCounted = bCounted;
  CAudioComputation computation;
  TSteppedCall call;
  EXPECT_TRUE(computation.Init(&transport, kRate, 2 * kFrame, "Mic", "S-M[8000]", false));
  size_t nWritten = 0;
  int nLeadsBefore = 0, nFollowsBefore = 0;
  auto falseStep =
      std::find_if(steps.begin(), steps.end(), [](const TPositionStep& step) { return !step.bSoundStood; });
  if (falseStep == steps.end()) falseStep = steps.begin();
  const uint32_t nFalseAt = CSteppingReportTransport::StartOf(*falseStep);
  for (int i = 0; i + kFrame <= n; i += kFrame) {
    const uint32_t nStamp = uint32_t(nPad + i + kFrame);
    while (nWritten < nStamp + 2000u) {
      transport.Play(farPcm.data() + nWritten, 2 * kFrame);
      nWritten += kFrame;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + kFrame);
    transport.nNow = nStamp;
    computation.ProcessFrame(frame.data(), 2 * kFrame, nStamp, 0, false);
    if (nStamp <= kFallAt) nLeadsBefore = transport.Count("now leads");
    if (nStamp <= kFallAt) nFollowsBefore = transport.Count("the taps follow");
    const bool bWasDecided = call.fUndoneAfter > 0.0 || call.fConfirmedAfter > 0.0;
    if (call.fUndoneAfter == 0.0 && transport.Contains("moved with the stall taken back"))
      call.fUndoneAfter = double(int32_t(nStamp - nFalseAt)) / kRate;
    if (call.fConfirmedAfter == 0.0 && transport.Contains("real, kept"))
      call.fConfirmedAfter = double(int32_t(nStamp - nFalseAt)) / kRate;
    if (!bWasDecided && (call.fUndoneAfter > 0.0 || call.fConfirmedAfter > 0.0)) {
      const int nFrom = int(nFalseAt) - nPad;
      call.fWaitingDb = ReductionDb(micPcm.data() + nFrom, transport.m_sent.data() + nFrom, i + kFrame - nFrom);
    }
  }
  call.nTakenBack = transport.Count("uncounted: taken back");
  call.nLeadsAfter = transport.Count("now leads") - nLeadsBefore;
  call.nFollowsAfter = transport.Count("the taps follow") - nFollowsBefore;
  for (int s = 6; s < 20; ++s)
    call.reductions.push_back(ReductionDb(micPcm.data() + s * kRate, transport.m_sent.data() + s * kRate, kRate));
  call.log = transport.Lines();
  call.mic = micPcm;
  call.sent = transport.m_sent;
  return call;
}

void PrintSteppedCall(const char* pszName, const TSteppedCall& call) {
  std::printf("[ FALL     ] %s: taken back %d; given back %.2f s after the fall (0: not), leads after it %d; "
              "echo down",
              pszName, call.nTakenBack, call.fUndoneAfter, call.nLeadsAfter);
  for (double f : call.reductions) std::printf(" %.0f", f);
  std::printf(" dB (a second each from 6 s)\n");
}

// No lead moved after the steps, and what was taken back was given back
// within fWithin seconds of the first step (0: never given back).
void ExpectUndoneWithin(const TSteppedCall& call, double fWithin) {
  EXPECT_EQ(0, call.nLeadsAfter);
  if (fWithin > 0.0) {
    EXPECT_GT(call.fUndoneAfter, 0.0);
    EXPECT_LE(call.fUndoneAfter, fWithin);
  } else {
    EXPECT_EQ(0.0, call.fUndoneAfter);
  }
}

// Every second of the call from nFrom up to nTo (the call's end: 20) has
// the echo fDb down.
void ExpectCancelledFrom(const TSteppedCall& call, int nFrom, double fDb = 20.0, int nTo = 20) {
  for (int s = nFrom; s < nTo; ++s) EXPECT_GT(call.reductions[size_t(s - 6)], fDb) << "second " << s;
}

TEST(EchoDelay, AStallTakenBackThatTheEchoDoesNotConfirmIsGivenBack) {
  struct TFall {
    const char* pszName;
    int nFallMs;
    bool bSoundStood;    // the speaker really stood still that long
    double fUndoneWithin;  // seconds after the fall; 0: never undone
    int nCancelledFrom;  // every second from this one 20 dB down
    int nSecondStepMs = 0;  // the position falls as much more 8 frames later
    bool bRecordedSpeech = false;  // the far end the speech fixture
    int nSoundStoodMs = -1;        // the speaker stood this long of the fall (-1: as bSoundStood tells)
  };
  const TFall cases[] = {
      {"position falls 20 ms, the sound plays on", 20, false, 1.0, 8},
      {"position falls 30 ms, the sound plays on (the echo before the reference)", 30, false, 1.0, 9},
      // Seen only as far as the echo lay in the filter, by the drift follower.
      {"position falls 40 ms, the sound plays on", 40, false, 2.5, 11},
      {"position falls 60 ms, the sound plays on", 60, false, 1.0, 9},
      {"the speaker stands still 20 ms", 20, true, 0.0, 8},
      {"the speaker stands still 40 ms", 40, true, 0.0, 8},
      // A fall seen in two steps is given back whole: the echo lay 24 ms in.
      {"position falls 20 ms and 12 ms more 8 frames later, the sound plays on", 20, false, 1.0, 9, 12},
      {"position falls 12 ms and 12 ms more 8 frames later, the sound plays on", 12, false, 1.0, 9, 12},
      // Varied speech matches the taps kept before the fall at no lag the
      // move finder believes, and the echo lies before the filter: only
      // the lag estimator finds it, 2.5 s after the fall.
      {"speech; position falls 40 ms, the sound plays on", 40, false, 3.0, 10, 0, true},
      {"speech; position falls 60 ms, the sound plays on", 60, false, 3.0, 10, 0, true},
      {"speech; the speaker stands still 40 ms", 40, true, 0.0, 8, 0, true},
      // The estimator's find is known to its spread: what it gives back
      // may leave the echo some samples off the taps put back, and the
      // move finder looks for the rest. Left to the filter, the echo was
      // 0-20 dB down for the 3 s after.
      {"speech; position falls 60 ms, the speaker stands 3 ms of it", 60, false, 3.0, 11, 0, true, 3},
  };
  for (const TFall& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::vector<TPositionStep> steps = {{0, c.nFallMs, c.bSoundStood, 0, c.nSoundStoodMs}};
    if (c.nSecondStepMs > 0) steps.push_back({8, c.nSecondStepMs, false});
    if (c.bRecordedSpeech && LoopedSpeech(1).empty()) {
      ADD_FAILURE() << "the speech fixture is missing";
      continue;
    }
    const TSteppedCall call =
        RunSteppedCall(steps, false, c.bRecordedSpeech ? EFarEnd::eSpeechFixture : EFarEnd::eSteadyVoice);
    PrintSteppedCall(c.pszName, call);
    EXPECT_EQ(int(steps.size()), call.nTakenBack);
    ExpectUndoneWithin(call, c.fUndoneWithin);
    ExpectCancelledFrom(call, c.nCancelledFrom);
  }
}

// One false fall, corrected once. The speaker really stood 20 ms, and 0.6 s
// later (while the move finder, which looked after that stall, may not
// look again) its position falls 10-14 ms while the sound plays on. The
// filter, learning again after the take-back, learns the echo in its false
// place before the drift follower sees the jump; the follower's jump moves
// the taps, and then the take-back is given back: the taps moved by both
// held the echo twice, the fall's length apart, and it came back 20 dB
// down only 2 s later. Given back, the echo lies where it lay at the
// take-back, and nothing moves the taps again for that fall. The taps put
// back cancel it at once: the reader, going forward, skips what it read
// again after the take-back, and a filter that learnt over that gap in its
// history (its echo heard, none estimated) lost what it put back and took
// the echo only 28-43 dB down in the two seconds after.
TEST(EchoDelay, AFalseFallTheDriftFollowerSawFirstIsCorrectedOnce) {
  struct TFalseFall {
    const char* pszName;
    int nFallMs;
  };
  const TFalseFall cases[] = {
      {"stood 20 ms, then the position falls 10 ms 0.6 s later", 10},
      {"stood 20 ms, then the position falls 14 ms 0.6 s later", 14},
  };
  // The false fall at 10.8 s stamped, 10.3 s into the microphone's sound.
  constexpr int kFalseFallSecond = 10;
  for (const TFalseFall& c : cases) {
    SCOPED_TRACE(c.pszName);
    const TSteppedCall call = RunSteppedCall({{110, 20, true}, {140, c.nFallMs, false}});
    PrintSteppedCall(c.pszName, call);
    size_t nUndo = call.log.size();
    int nMovesBefore = 0, nMovesAfter = 0;
    for (size_t i = 0; i < call.log.size(); ++i) {
      const std::string& line = call.log[i];
      if (nUndo == call.log.size() && line.find("moved with the stall taken back") != std::string::npos) nUndo = i;
      const bool bMove = line.find("taps follow") != std::string::npos;
      if (bMove) ++(i < nUndo ? nMovesBefore : nMovesAfter);
    }
    std::printf("[ FALL     ]   echo moves followed before the give-back %d, after it %d\n", nMovesBefore,
                nMovesAfter);
    EXPECT_EQ(2, call.nTakenBack);
    EXPECT_EQ(0, call.nLeadsAfter);
    ASSERT_LT(nUndo, call.log.size()) << "never given back";
    EXPECT_EQ(0, nMovesAfter);
    ExpectCancelledFrom(call, kFalseFallSecond + 1);
    ExpectCancelledFrom(call, kFalseFallSecond + 1, 40.0, kFalseFallSecond + 3);
  }
}

// The same on a device that counts its stalls. The wave devices' done
// notices time the speaker; their phase against the sound now and then
// moves 10-30 ms later and stays there for seconds while the sound plays
// on: counted as a stall and taken back, the echo moves that much earlier
// in the reference. Such a count is given back once the echo shows it;
// a stall the speaker really stood is not, also when it stands several
// times a second, as a loaded machine's device does.
TEST(EchoDelay, ACountedStallTheEchoDidNotMoveWithIsGivenBack) {
  struct TCounted {
    const char* pszName;
    std::vector<TPositionStep> steps;
    double fUndoneWithin;  // seconds after the first step the sound did not make; 0: never undone
    int nCancelledFrom;    // every second from this one 20 dB down
    int nDeepFrom = 0;     // every second from this one 50 dB down (0: not asked)
    EFarEnd farEnd = EFarEnd::eSteadyVoice;
  };
  const TCounted cases[] = {
      {"counted 12 ms, the sound plays on", {{0, 12, false}}, 1.0, 9},
      {"counted 20 ms, the sound plays on", {{0, 20, false}}, 1.0, 9},
      {"counted 30 ms, the sound plays on (the echo before the reference)", {{0, 30, false}}, 1.0, 9},
      // Counted longer than the speaker stood: the echo moved by the
      // difference, and that is given back.
      {"counted 6 ms, the speaker stands 1 ms of it", {{0, 6, false, 0, 1}}, 1.0, 9},
      // The echo's move by what the count had too much is found within a
      // few frames of the far end (over the whole window a stall's search
      // took 0.5 s, and the echo was 33-44 dB down over the next seconds).
      {"speech; counted 20 ms, the speaker stands 4 ms of it", {{0, 20, false, 0, 4}}, 0.3, 9, 50,
       EFarEnd::eSpeechFixture},
      // Counted longer than the echo lies in the filter, the speaker
      // standing over half of it: the echo, moved earlier by the rest, is
      // still well inside the filter, which follows it. Taken for an echo
      // put before the reference, the whole count was given back, and the
      // echo lay 15 ms off the taps: 1-13 dB for five seconds.
      {"speech; counted 27 ms, the speaker stands 15 ms of it", {{0, 27, false, 0, 15}}, 0.0, 9, 0,
       EFarEnd::eSpeechFixture},
      // The reader's lead at 5 s skips some stream: a filter that learnt
      // over the silence in its history where that stream belongs took
      // the echo only 43-49 dB down in the seconds after these stalls.
      {"the speaker stands still 20 ms", {{0, 20, true}}, 0.0, 8, 11},
      {"the speaker stands still 60 ms", {{0, 60, true}}, 0.0, 8, 11},
      {"the speaker stands still 30, 50, 20 and 70 ms, 0.3 s apart",
       {{0, 30, true}, {15, 50, true}, {30, 20, true}, {45, 70, true}},
       0.0,
       8,
       11},
      // The count given back, the taps held at the real stall cancel as
      // well as a filter that never saw the count.
      {"the speaker stands still 40 ms, then 20 ms more are counted 0.3 s later, the sound playing on",
       {{0, 40, true}, {15, 20, false}},
       1.0,
       9,
       11},
  };
  for (const TCounted& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (c.farEnd == EFarEnd::eSpeechFixture && LoopedSpeech(1).empty()) {
      ADD_FAILURE() << "the speech fixture is missing";
      continue;
    }
    const TSteppedCall call = RunSteppedCall(c.steps, true, c.farEnd);
    PrintSteppedCall(c.pszName, call);
    ExpectUndoneWithin(call, c.fUndoneWithin);
    ExpectCancelledFrom(call, c.nCancelledFrom);
    if (c.nDeepFrom > 0) ExpectCancelledFrom(call, c.nDeepFrom, 50.0);
  }
}

// The samples given back over the call, as the log tells them.
int SamplesGivenBack(const TSteppedCall& call) {
  int nSum = 0;
  for (const std::string& line : call.log) {
    const size_t nAt = line.find("moved with the stall taken back: ");
    if (nAt != std::string::npos) nSum += std::atoi(line.c_str() + nAt + 33);
  }
  return nSum;
}

// Over the far end's speech right after a take-back, the taps held at it
// leave far less of the echo one way than the other: a false fall or
// count is given back within a few hundred milliseconds (the echo's moves
// took 0.5-2.5 s), and a real stall that follows a false one while it
// waits is judged on its own (a later take-back dropped the one before,
// which was never given back). Also on the speech fixture, where the move
// finder does not find the echo's move, and with the echo nearer the
// reference than the take-back is long, where a real stall is found real
// as quickly. Until it is decided the echo stays 20 dB down either way:
// the filter, running over the reference as taken back, left a false
// take-back's echo 0-7 dB down for those frames, where the taps held at it
// over the reference read ahead still cancel it.
TEST(EchoDelay, ATakeBackIsJudgedWithinAFewHundredMillisecondsOfTheFarEnd) {
  struct TQuick {
    const char* pszName;
    std::vector<TPositionStep> steps;
    bool bCounted;
    EFarEnd farEnd;
    int nGivenBack;  // samples given back over the call; none: found real
    int nEchoAt = 64;  // samples behind the sound
    int nDeepFrom = 0;  // every second from this one 40 dB down (0: not asked)
    // The echo 20 dB down until decided (a fall seen late: not asked, the
    // echo moved before it was seen).
    bool bWaitAsked = true;
  };
  const TQuick cases[] = {
      {"counted 12 ms, the sound plays on", {{0, 12, false}}, true, EFarEnd::eSteadyVoice, 96},
      {"counted 20 ms, the sound plays on", {{0, 20, false}}, true, EFarEnd::eSteadyVoice, 160},
      {"position falls 20 ms, the sound plays on", {{0, 20, false}}, false, EFarEnd::eSteadyVoice, 160},
      {"speech; position falls 16 ms, the sound plays on", {{0, 16, false}}, false, EFarEnd::eSpeechFixture, 128},
      {"speech; counted 20 ms, the sound plays on", {{0, 20, false}}, true, EFarEnd::eSpeechFixture, 160},
      {"counted 20 ms while the sound plays on, then the speaker stands 40 ms 0.1 s later",
       {{0, 20, false}, {5, 40, true}},
       true,
       EFarEnd::eSteadyVoice,
       160},
      {"the position falls 12 ms while the sound plays on, then the speaker stands 30 ms 0.6 s later",
       {{0, 12, false}, {30, 30, true}},
       false,
       EFarEnd::eSteadyVoice,
       96},
      // The echo lies nearer the reference than the take-back is long (the
      // reader's lead puts an echo 18 ms behind the sound 16 ms into the
      // filter): moved back by it, the held taps lose their peak off the
      // front; over the reference read ahead they keep it.
      {"echo at 18 ms; counted 19 ms, the sound plays on", {{0, 19, false}}, true, EFarEnd::eSteadyVoice, 152, 144},
      {"echo at 18 ms; counted 30 ms, the sound plays on", {{0, 30, false}}, true, EFarEnd::eSteadyVoice, 240, 144},
      {"echo at 18 ms; position falls 26 ms, the sound plays on", {{0, 26, false}}, false, EFarEnd::eSteadyVoice, 208,
       144},
      {"echo at 18 ms; the speaker stands 19 ms, counted", {{0, 19, true}}, true, EFarEnd::eSteadyVoice, 0, 144},
      {"echo at 18 ms; the speaker stands 26 ms uncounted", {{0, 26, true}}, false, EFarEnd::eSteadyVoice, 0, 144},
      // A stall the positions show late (a sound server's clock, up to a
      // second): the echo moved first, and the taps followed it. Taken
      // back, it is judged with the taps from before the move, which then
      // go back in; a fall of another length after an unseen move of the
      // echo is judged with the taps that followed it.
      {"the speaker stands 20 ms, its position falls 0.6 s later", {{0, 20, true, 30}}, false, EFarEnd::eSteadyVoice, 0,
       64, 9, false},
      {"the speaker stands 30 ms, its position falls 1 s later", {{0, 30, true, 50}}, false, EFarEnd::eSteadyVoice, 0,
       64, 9, false},
      {"speech; the speaker stands 20 ms, its position falls 0.6 s later", {{0, 20, true, 30}}, false,
       EFarEnd::eSpeechFixture, 0, 64, 0, false},
      {"the speaker stands 12 ms unseen, its position falls 20 ms 0.6 s later while the sound plays on",
       {{0, 12, true, kNeverSeen}, {30, 20, false}}, false, EFarEnd::eSteadyVoice, 160, 64, 0, false},
      {"the speaker stands 20 ms unseen, its position falls 12 ms 0.6 s later while the sound plays on",
       {{0, 20, true, kNeverSeen}, {30, 12, false}}, false, EFarEnd::eSteadyVoice, 96, 64, 0, false},
  };
  for (const TQuick& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (c.farEnd == EFarEnd::eSpeechFixture && LoopedSpeech(1).empty()) {
      ADD_FAILURE() << "the speech fixture is missing";
      continue;
    }
    const TSteppedCall call = RunSteppedCall(c.steps, c.bCounted, c.farEnd, c.nEchoAt);
    PrintSteppedCall(c.pszName, call);
    std::printf("[ FALL     ]   given back %d samples; found real %.2f s after the fall (0: not); echo down "
                "%.1f dB until decided\n",
                SamplesGivenBack(call), call.fConfirmedAfter, call.fWaitingDb);
    ExpectUndoneWithin(call, c.nGivenBack > 0 ? 0.4 : 0.0);
    EXPECT_EQ(c.nGivenBack, SamplesGivenBack(call));
    if (c.bWaitAsked) {
      EXPECT_GT(call.fWaitingDb, 20.0) << "the echo until the take-back was decided";
    }
    if (c.nGivenBack == 0) {
      EXPECT_GT(call.fConfirmedAfter, 0.0);
      EXPECT_LE(call.fConfirmedAfter, 0.4);
    }
    ExpectCancelledFrom(call, 9);
    if (c.nDeepFrom > 0) ExpectCancelledFrom(call, c.nDeepFrom, 40.0);
  }
}

// The echo moves under a converged filter with nothing in the speaker's
// positions to tell (a device whose latency jumps by some milliseconds,
// its sound skipping ahead or standing unseen), or by other than what a
// counted stall took back. The canceller finds where the echo went within
// a few frames of the far end and moves the taps there: the second after
// the move keeps most of the echo out. A near end talking as the echo
// moves leads the taps nowhere but where the echo went, one talking while
// nothing moves moves no taps, and either is sent at its level.
TEST(EchoDelay, AnEchoThatMovesUnseenIsFollowedWithinAFewFrames) {
  struct TUnseen {
    const char* pszName;
    std::vector<TPositionStep> steps;
    bool bCounted;
    EFarEnd farEnd;
    bool bNearEnd;  // a near end talks from 7 s to 9 s
    double fMovedDb;  // the echo down over the second from 0.2 s after the move, and the next (0: not asked)
  };
  const TUnseen cases[] = {
      {"speech; the sound skips 8 ms ahead unseen", {{0, -8, true, kNeverSeen}}, false, EFarEnd::eSpeechFixture,
       false, 20.0},
      {"speech; the sound stands 14 ms unseen", {{0, 14, true, kNeverSeen}}, false, EFarEnd::eSpeechFixture, false,
       20.0},
      {"speech; the sound stands 5 ms unseen", {{0, 5, true, kNeverSeen}}, false, EFarEnd::eSpeechFixture, false,
       20.0},
      // A counted stall has the echo looked for anew over the reference it
      // leaves, judged quickly too: over the whole window the echo, moved
      // by what the count had too much, lay off the taps for half a second
      // (8.6 dB over the second from 0.2 s after the move).
      {"speech; counted 20 ms, the sound stood 12 ms", {{0, 20, true}, {0, -8, true, kNeverSeen}}, true,
       EFarEnd::eSpeechFixture, false, 10.0},
      // A steady voice's pitch matches the echo at several lags over a few
      // frames: the move is found later, and only where it went.
      {"the sound skips 8 ms ahead unseen", {{0, -8, true, kNeverSeen}}, false, EFarEnd::eSteadyVoice, false, 0.0},
      {"speech; the near end talks as the sound stands 14 ms unseen", {{0, 14, true, kNeverSeen}}, false,
       EFarEnd::eSpeechFixture, true, 0.0},
      {"speech; the near end talks, nothing moves", {{0, 0, true, kNeverSeen}}, false, EFarEnd::eSpeechFixture, true,
       0.0},
      // A device whose latency steps again soon after a step the taps
      // followed: the second is a move of its own.
      {"speech; the sound stands 2 ms unseen, then 1 ms 40 frames later",
       {{0, 2, true, kNeverSeen}, {40, 1, true, kNeverSeen}}, false, EFarEnd::eSpeechFixture, false, 20.0},
  };
  const int nNearFrom = 7 * kRate, nNearTo = 9 * kRate;
  for (const TUnseen& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (c.farEnd == EFarEnd::eSpeechFixture && LoopedSpeech(1).empty()) {
      ADD_FAILURE() << "the speech fixture is missing";
      continue;
    }
    std::vector<float> nearEnd;
    if (c.bNearEnd) {
      nearEnd.assign(size_t(nNearTo), 0.0f);
      const std::vector<float> talk = SpeechLike(kRate, nNearTo - nNearFrom, 0.3, 12);
      std::copy(talk.begin(), talk.end(), nearEnd.begin() + nNearFrom);
    }
    const TSteppedCall call = RunSteppedCall(c.steps, c.bCounted, c.farEnd, 64, nearEnd);
    PrintSteppedCall(c.pszName, call);
    // In the microphone's time, the echo's last move.
    const int nMoveAt = int(kFallAt) + c.steps.back().nAfterFrames * kFrame - kRate / 2;
    auto Down = [&](double fFrom, double fSeconds) {
      const int nFrom = nMoveAt + int(fFrom * kRate);
      return ReductionDb(call.mic.data() + nFrom, call.sent.data() + nFrom, int(fSeconds * kRate));
    };
    std::printf("[ UNSEEN   ]   echo down %.1f dB over 0.2 s after the move, %.1f over the second from then, "
                "%.1f over the next; taps moved %d times\n",
                Down(0.0, 0.2), Down(0.2, 1.0), Down(1.2, 1.0), call.nFollowsAfter);
    if (c.fMovedDb > 0.0) {
      EXPECT_GT(Down(0.2, 1.0), c.fMovedDb);
      EXPECT_GT(Down(1.2, 1.0), c.fMovedDb);
    }
    if (c.bNearEnd) {
      // The near end's share of what was sent, against its own level.
      double fCross = 0.0, fNear = 0.0;
      for (int i = nNearFrom; i < nNearTo; ++i) {
        const double fTalk = double(nearEnd[size_t(i)]) * 32768.0;
        fCross += fTalk * call.sent[size_t(i)];
        fNear += fTalk * fTalk;
      }
      const double fGainDb = 20.0 * std::log10(std::max(fCross / fNear, 1e-6));
      std::printf("[ UNSEEN   ]   the near end sent at %.1f dB of its level\n", fGainDb);
      EXPECT_GT(fGainDb, -3.0);
    }
    // Followed once each time the echo moved, never where it did not.
    int nMoves = 0;
    for (size_t k = 0; k < c.steps.size(); ++k)
      if (c.steps[k].nFallMs != 0 && (k == 0 || c.steps[k].nAfterFrames != c.steps[k - 1].nAfterFrames)) ++nMoves;
    EXPECT_EQ(nMoves, call.nFollowsAfter);
    ExpectCancelledFrom(call, 10);
  }
}

// Falls of the reported position spread over a second, the speaker really
// standing in some: what it stood stays taken back, and only the falls its
// sound played on through are given back. (Joining every take-back of such
// a second into one check gave back the real 20 ms stall with the false
// falls after it: the echo moved by less than half the sum, which reads as
// an echo that left the filter at its front.)
TEST(EchoDelay, FallsSpreadOverASecondGiveBackOnlyWhatTheSoundPlayedThrough) {
  struct TSequence {
    const char* pszName;
    std::vector<TPositionStep> steps;
    bool bUndone;        // some of it is given back
    int nCancelledFrom;  // every second from this one 20 dB down
  };
  const TSequence cases[] = {
      {"stands 18 ms, then 6 ms twice within the second", {{0, 18, true}, {14, 6, true}, {36, 6, true}}, false, 9},
      {"stands 18 ms, 6 ms and 6 ms, 0.6 and 0.8 s apart", {{0, 18, true}, {30, 6, true}, {40, 6, true}}, false, 9},
      {"stands 20 ms, then the position falls 8 ms twice while the sound plays on",
       {{0, 20, true}, {30, 8, false}, {40, 8, false}},
       true,
       10},
      // Taken back as one fall, the three put the echo 6 ms before the
      // reference, where only the lag estimator finds it.
      {"the position falls 10 ms three times within the second while the sound plays on",
       {{0, 10, false}, {20, 10, false}, {40, 10, false}},
       true,
       11},
  };
  for (const TSequence& c : cases) {
    SCOPED_TRACE(c.pszName);
    const TSteppedCall call = RunSteppedCall(c.steps);
    PrintSteppedCall(c.pszName, call);
    EXPECT_EQ(int(c.steps.size()), call.nTakenBack);
    EXPECT_EQ(0, call.nLeadsAfter);
    EXPECT_EQ(c.bUndone, call.fUndoneAfter > 0.0);
    ExpectCancelledFrom(call, c.nCancelledFrom);
  }
}

// The positions of a device that counts no stalls fall 144 samples (taken
// back as a stall) and rise 56 some frames later, as a sound server's
// clock does that fell back and caught up. A rise whose third frame above
// the line comes within the frames a rise is looked for is given back as
// far as it rose; one that comes later is not given back at all. A rise
// completed on the very frame the look ended was given as nothing: the
// caller gave back no samples but held its lock and told the canceller
// to learn again, and logged a give-back.
TEST(ReaderLock, ARiseIsGivenBackAsFarAsItRoseOrNotAtAll) {
  const int N = 160;
  for (int nRiseAfter = 1; nRiseAfter <= CReaderLock::kRiseFrames + 4; ++nRiseAfter) {
    SCOPED_TRACE(nRiseAfter);
    CReaderLock lock;
    lock.Reset(1.0, N);
    lock.SetStepsUncounted(true);
    double fDevice = 5000.0, fReader = 5000.0, fOffset = 0.0;
    int nStepFrame = -1;
    std::vector<double> rises;
    for (int i = 0; i < 400; ++i) {
      if (i == 300) fOffset -= 144.0;
      if (nStepFrame >= 0 && i == nStepFrame + nRiseAfter) fOffset += 56.0;
      // A sample of scatter, so the line has some.
      const double fScatter = (i * 7 % 5) * 0.5 - 1.0;
      fReader += N * lock.Update(fDevice + fOffset + fScatter - fReader);
      double fSamples = 0.0;
      if (lock.TakeStep(fSamples)) {
        fReader -= fSamples;
        nStepFrame = i;
      }
      if (lock.TakeRise(fSamples)) {
        fReader += fSamples;
        rises.push_back(fSamples);
      }
      fDevice += N;
    }
    ASSERT_GE(nStepFrame, 0) << "the fall was never given as a step";
    ASSERT_LE(rises.size(), 1u);
    if (!rises.empty()) {
      EXPECT_NEAR(56.0, rises[0], 3.0);
    }
    // Seen three frames above the line well within the look: given.
    if (nRiseAfter + CReaderLock::kStepFrames <= CReaderLock::kRiseFrames) {
      EXPECT_EQ(1u, rises.size());
    }
  }
}

// The rule that judges a take-back from the echo moves the canceller
// followed after it (at 8 kHz: 2 ms is 16 samples).
TEST(TakeBackCheck, GivesBackWhatTheEchoMovedWithTheTakeBackAndNothingElse) {
  struct TCheck {
    const char* pszName;
    int nTaken;        // samples taken back
    int nEchoAt;       // the strongest tap then
    double fShare;     // its share of the taps' energy
    double fMoved;     // the echo moves followed after it (earlier: negative)
    int nGivenByRise;  // given back by the positions before the moves
    int nUndo;         // expected
    int nTapsBack;     // expected
    int nBeyond = 0;   // expected
  };
  const TCheck cases[] = {
      {"moved with all of it", 160, 192, 0.4, -160.0, 0, 160, 0},
      {"moved with part of it: the speaker stood the rest", 320, 400, 0.4, -200.0, 0, 200, 0},
      {"moved by less than half of it", 320, 400, 0.4, -150.0, 0, 0, 0},
      {"moved by more than all of it", 160, 192, 0.4, -170.0, 0, 160, 0, 10},
      {"moved past the filter's front, seen as far as it lay in", 320, 192, 0.4, -158.0, 0, 320, 162},
      {"moved by less than half of it, found well inside the filter: the speaker stood the rest", 216, 192, 0.4,
       -96.0, 0, 0, 0},
      {"moved later", 160, 192, 0.4, 40.0, 0, 0, 0},
      {"moved by less than a still echo wanders", 20, 8, 0.4, -10.0, 0, 0, 0},
      {"the positions came back up first", 160, 192, 0.4, -160.0, 160, 0, 0},
      {"a filter that holds no echo", 287, 18, 0.04, -21.0, 0, 0, 0},
  };
  for (const TCheck& c : cases) {
    SCOPED_TRACE(c.pszName);
    CTakeBackCheck check;
    check.Init(kRate);
    // Checked on its own, unless the filter holds no echo to tell by.
    EXPECT_EQ(c.fShare >= CTakeBackCheck::kLeastPeakShare, check.TookBack(c.nTaken, c.nEchoAt, c.fShare, 1000.0));
    check.GaveBack(c.nGivenByRise);
    EXPECT_EQ(0, check.Undo(1000.0).nSamples);
    const CTakeBackCheck::TUndo undo = check.Undo(1000.0 + c.fMoved);
    EXPECT_EQ(c.nUndo, undo.nSamples);
    EXPECT_EQ(c.nTapsBack, undo.nTapsBack);
    EXPECT_EQ(c.nBeyond, undo.nBeyond);
    // Given back once.
    if (c.nUndo > 0) {
      EXPECT_EQ(0, check.Undo(1000.0 + 2.0 * c.fMoved).nSamples);
    }
  }
  // A move found after the check's time tells of something else.
  CTakeBackCheck check;
  check.Init(kRate);
  check.TookBack(160, 192, 0.4, 0.0);
  for (int i = 0; i < CTakeBackCheck::kCheckFrames; ++i) EXPECT_EQ(0, check.Undo(0.0).nSamples);
  EXPECT_EQ(0, check.Undo(-160.0).nSamples);
  // Take-backs wait side by side, each with its own baseline, and a move
  // found goes to the oldest it fits: fall 144, rise 56, falls 48 + 48
  // (one check), rise 48; the echo moves 88 earlier: the first fall's 88
  // is given back, not the later 48 with 40 beyond it, and the later 48
  // wait on until the echo moves by them too.
  {
    CTakeBackCheck pair;
    pair.Init(kRate);
    EXPECT_TRUE(pair.TookBack(144, 192, 0.4, 0.0));
    const int nFirstSet = pair.NewestSet();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, pair.Undo(0.0).nSamples);
    pair.GaveBack(56);
    for (int i = 0; i <= CTakeBackCheck::kStepsFrames; ++i) EXPECT_EQ(0, pair.Undo(0.0).nSamples);
    EXPECT_TRUE(pair.TookBack(48, 192, 0.4, 0.0));
    EXPECT_NE(nFirstSet, pair.NewestSet());
    EXPECT_EQ(0, pair.Undo(0.0).nSamples);
    EXPECT_FALSE(pair.TookBack(48, 192, 0.4, 0.0));
    pair.GaveBack(48);
    const CTakeBackCheck::TUndo first = pair.Undo(-88.0);
    EXPECT_EQ(88, first.nSamples);
    EXPECT_EQ(0, first.nBeyond);
    EXPECT_EQ(nFirstSet, first.nSet);
    EXPECT_TRUE(pair.IsWaiting());
    EXPECT_FALSE(pair.Holds(nFirstSet));
    EXPECT_EQ(0, pair.Undo(-88.0).nSamples);
    EXPECT_EQ(48, pair.Undo(-136.0).nSamples);
    EXPECT_FALSE(pair.IsWaiting());
  }
  // One fall of the positions taken back in two steps a few frames apart,
  // no move found in between: the echo moved with both.
  // The taps as they stood at the first step are where the echo returns.
  check.Forget();
  EXPECT_TRUE(check.TookBack(96, 192, 0.4, 0.0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, check.Undo(0.0).nSamples);
  EXPECT_FALSE(check.TookBack(96, 192, 0.4, 0.0));
  EXPECT_EQ(192, check.Undo(-192.0).nSamples);
  // Stalls a device counted are checked each alone, however soon one
  // follows another: a stall really stood and a false count 8 frames
  // later give back the false one's 160 (joined, the echo's move of 160
  // would have given back both, 480); a move that fits the later one's
  // echo inside the filter is not read as the earlier one's echo leaving
  // it at the front (400 given back). The same stall counted longer joins
  // its check.
  for (const int nStood : {320, 400}) {
    SCOPED_TRACE(nStood);
    CTakeBackCheck counted;
    counted.Init(kRate);
    EXPECT_TRUE(counted.TookBackCounted(nStood, 192, 0.4, 0.0, false));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(0, counted.Undo(0.0).nSamples);
    EXPECT_TRUE(counted.TookBackCounted(160, 192, 0.4, 0.0, false));
    EXPECT_EQ(160, counted.Undo(-160.0).nSamples);
  }
  check.Forget();
  EXPECT_TRUE(check.TookBackCounted(96, 192, 0.4, 0.0, false));
  EXPECT_FALSE(check.TookBackCounted(64, 192, 0.4, 0.0, true));
  EXPECT_EQ(160, check.Undo(-160.0).nSamples);
  // Counted again with nothing waiting, it begins nothing.
  EXPECT_FALSE(check.TookBackCounted(64, 192, 0.4, 0.0, true));
  EXPECT_FALSE(check.IsWaiting());
}

// The rule that judges a take-back from what the taps held at it leave
// of the microphone over frames of the far end, as they stand and moved
// back by the take-back (energies a frame; 160 taken back with the echo
// 192 samples in).
TEST(TakeBackCheck, JudgesATakeBackByWhatTheHeldTapsLeaveEitherWay) {
  struct TCompare {
    const char* pszName;
    double fMic, fAsTaken, fAsNot;  // each frame compared
    int nFrames;                    // frames compared
    int nUndo;                      // given back
    bool bWaiting;                  // still waits after (and no undo)
    bool bTold;                     // an outcome is told, once
    CTakeBackCheck::EJudged judged;
  };
  using EJudged = CTakeBackCheck::EJudged;
  const TCompare cases[] = {
      {"moved back, they leave far less: never stood", 1.0, 1.6, 0.05, CTakeBackCheck::kLeastCompared, 160, false,
       true, EJudged::eFalse},
      {"as they stand, they leave far less: stood", 1.0, 0.05, 1.6, CTakeBackCheck::kLeastCompared, 0, false, true,
       EJudged::eReal},
      {"too few frames to tell", 1.0, 1.6, 0.05, CTakeBackCheck::kLeastCompared - 1, 0, true, false, EJudged::eEnded},
      {"neither far less (the speaker stood part of it)", 1.0, 1.4, 0.9, CTakeBackCheck::kMostCompared, 0, true, true,
       EJudged::eUndecided},
      {"the near end talks over both", 10.0, 9.0, 8.0, CTakeBackCheck::kMostCompared + 3, 0, true, true,
       EJudged::eUndecided},
      {"moved back far less, but neither takes much out", 1.0, 3.0, 0.6, CTakeBackCheck::kMostCompared, 0, true, true,
       EJudged::eUndecided},
  };
  for (const TCompare& c : cases) {
    SCOPED_TRACE(c.pszName);
    CTakeBackCheck check;
    check.Init(kRate, kFrame);
    ASSERT_TRUE(check.TookBack(160, 192, 0.4, 0.0));
    const int nSet = check.NewestSet();
    int nMove = 0;
    // Not until the reference read after the take-back reaches past the
    // echo and the stall.
    EXPECT_FALSE(check.WantsComparison(nSet, nMove));
    int nFrames = 0;
    while (!check.WantsComparison(nSet, nMove)) {
      ASSERT_EQ(0, check.Undo(0.0).nSamples);
      ASSERT_LT(++nFrames, 10);
    }
    EXPECT_GE(nFrames * kFrame, 192 + 160);
    EXPECT_EQ(-160, nMove);
    for (int i = 0; i < c.nFrames; ++i) check.Compared(nSet, c.fMic, c.fAsTaken, c.fAsNot);
    const CTakeBackCheck::TUndo undo = check.Undo(0.0);
    EXPECT_EQ(c.nUndo, undo.nSamples);
    if (c.nUndo > 0) {
      EXPECT_EQ(c.nUndo, undo.nTapsBack);
      EXPECT_EQ(nSet, undo.nSet);
    }
    EXPECT_EQ(c.bWaiting, check.IsWaiting());
    // Past the most frames compared the echo moves decide.
    if (c.bWaiting && c.nFrames >= CTakeBackCheck::kMostCompared) {
      EXPECT_FALSE(check.WantsComparison(nSet, nMove));
    }
    // The outcome, with what was summed, is told once however long the
    // check goes on; one ended undecided is told as it ends.
    CTakeBackCheck::TJudged told;
    ASSERT_EQ(c.bTold, check.TakeJudged(told));
    if (c.bTold) {
      const int nCompared = std::min(c.nFrames, CTakeBackCheck::kMostCompared);
      EXPECT_EQ(c.judged, told.judged);
      EXPECT_EQ(160, told.nSamples);
      EXPECT_EQ(nCompared, told.nCompared);
      EXPECT_DOUBLE_EQ(c.fMic * nCompared, told.fMic);
      EXPECT_DOUBLE_EQ(c.fAsTaken * nCompared, told.fAsTaken);
      EXPECT_DOUBLE_EQ(c.fAsNot * nCompared, told.fAsNot);
    }
    for (int i = 0; i < 2 * CTakeBackCheck::kCheckFrames; ++i) check.Undo(0.0);
    EXPECT_FALSE(check.IsWaiting());
    EXPECT_EQ(!c.bTold, check.TakeJudged(told));
    if (!c.bTold) {
      EXPECT_EQ(EJudged::eEnded, told.judged);
    }
    EXPECT_FALSE(check.TakeJudged(told));
  }
}

// The same rule judging from where the lag estimator finds the echo (the
// strongest tap lay 192 samples in at the take-back; 4 ms is 32 samples).
TEST(TakeBackCheck, GivesBackWhatTheEstimatorFindsTheEchoMovedWith) {
  struct TFound {
    const char* pszName;
    int nTaken;       // samples taken back
    double fLag;      // the echo found behind the reference
    double fMoved;    // the echo moves the canceller followed before it
    int nUndo;        // expected
    int nTapsBack;    // expected
  };
  const TFound cases[] = {
      {"found where the take-back put it", 160, 32.0, 0.0, 160, 160},
      {"found before the reference, the whole fall out of the filter", 320, -128.0, 0.0, 320, 320},
      {"found where it lay", 160, 190.0, 0.0, 0, 0},
      {"found moved by less than the estimator tells", 40, 168.0, 0.0, 0, 0},
      {"found moved by less than half of it: the speaker stood the rest", 320, 72.0, 0.0, 0, 0},
      {"found before the reference, the taps followed part of the way", 240, -48.0, -60.0, 240, 180},
  };
  for (const TFound& c : cases) {
    SCOPED_TRACE(c.pszName);
    CTakeBackCheck check;
    check.Init(kRate);
    check.TookBack(c.nTaken, 192, 0.4, 1000.0);
    // A follow short of what the check gives back by its own rule.
    EXPECT_EQ(0, check.Undo(1000.0 + c.fMoved).nSamples);
    const CTakeBackCheck::TUndo undo = check.Found(c.fLag, 1000.0 + c.fMoved);
    EXPECT_EQ(c.nUndo, undo.nSamples);
    EXPECT_EQ(c.nTapsBack, undo.nTapsBack);
    EXPECT_EQ(0, undo.nBeyond);
    EXPECT_EQ(c.nUndo == 0, check.IsWaiting());
  }
  // Nothing waits: nothing is given back, wherever the echo is found.
  CTakeBackCheck check;
  check.Init(kRate);
  EXPECT_EQ(0, check.Found(-500.0, 0.0).nSamples);
}

}  // namespace
