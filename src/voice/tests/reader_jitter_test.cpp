// How far the canceller's taps moved beyond the turns given them; and the
// send path over a room whose echo never moves, with the speaker's
// play position read as the wave devices of the test bench report it: a
// sawtooth that falls 4-8 samples a frame and climbs back in two steps of
// about 36, now and then a stretch of frames some 80 samples ahead, and a
// mean that wanders by a dozen samples over seconds. None of it is the
// echo moving: the canceller should take out as much as it does when the
// positions are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "voice/dsp/audio_computation.h"
#include "voice/dsp/fft_pair.h"
#include "voice/dsp/tap_slide_meter.h"
#include "voice/tests/loopback_transport.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000;
constexpr int kFrame = 160;

// How far each frame's reported position lies off the device's clock, in
// samples: deterministic, from a seed.
std::vector<double> BenchLikeJitter(int nFrames, uint32_t nSeed) {
  const double pi = 3.14159265358979323846;
  std::vector<double> jitter(size_t(nFrames), 0.0);
  uint32_t s = nSeed;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % 100u;
  };
  double fSaw = 36.0;
  int nRising = 0;
  int nAheadLeft = 0, nUntilAhead = 150;
  for (int k = 0; k < nFrames; ++k) {
    if (nRising > 0) {
      fSaw += 36.0;
      --nRising;
    } else {
      const uint32_t r = next();
      fSaw -= r < 45 ? 4.0 : r < 80 ? 8.0 : r < 92 ? 0.0 : 12.0;
      if (fSaw < -36.0) nRising = 2;
    }
    if (nAheadLeft > 0) {
      --nAheadLeft;
    } else if (--nUntilAhead == 0) {
      nAheadLeft = 16 + int(next() % 8u);
      nUntilAhead = 150 + int(next()) * 2;
    }
    const double fWander = 12.0 * std::sin(2.0 * pi * k / 350.0) + 8.0 * std::sin(2.0 * pi * k / 850.0 + 1.0);
    jitter[size_t(k)] = fSaw + (nAheadLeft > 0 ? 80.0 : 0.0) + fWander;
  }
  return jitter;
}

// A speaker on a clock fSpeed times the microphone's, whose position at a
// capture time is read off by the frame's jitter (none: exact). Its device
// counts its stalls (it has none), as the wave devices do.
struct CJitteringSpeaker : CLogCapture, CLoopbackTransport {
  CJitteringSpeaker() : CLoopbackTransport(kRate, &Log(), true) {}
  double fSpeed = 1.0;
  std::vector<double> jitter;
  bool TracksSpeakerStalls() override { return true; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    const size_t k = size_t(nCaptureTime / kFrame);
    const double fOff = k < jitter.size() ? jitter[k] : 0.0;
    return 2u * uint32_t(std::floor(fSpeed * double(nCaptureTime) + fOff));
  }
};

struct TCase {
  const char* pszName;
  double fSpeed;
  bool bJitter;
  // The clock ratio an earlier call stored for the devices (0: none), and
  // the second the canceller is switched on (as the bench does, after a
  // stretch of the call without it).
  double fStoredRatio = 0.0;
  int nCancelFrom = 0;
  // The far end speaks the speech fixture (looped) rather than speech-like
  // noise.
  bool bSpeech = false;
  // From this second on (0: never) the reported positions lie fStepSamples
  // further on, the sound unmoved.
  int nStepFrom = 0;
  double fStepSamples = 0.0;
  // From this second on (0: never) the reported positions drift off the
  // sound by these many samples a second, one figure a second in turn.
  int nDriftFrom = 0;
  std::vector<double> positionDrift = {};
  // Each of the seconds kEarlyFrom to kEarlyTo after the switch-on is to
  // be at least this far down (0: not asked).
  double fEarlyLeastDb = 0.0;
};

// The echo's reduction over each 2 s of a call, and the clock the
// canceller's taps were turned against at its end; and from the second
// the canceller was switched on, the pace the taps were turned at as each
// second began (the clock less the echo's slide along the taps that the
// canceller turned them by), off the speaker's clock.
constexpr int kCallSeconds = 26;
struct TCall {
  std::vector<double> reductions;
  std::vector<double> seconds;  // each second's
  double fTapClock = 0.0;
  std::vector<double> paceOff;
};
TCall RunCall(const TCase& c) {
  const int n = kRate * kCallSeconds;
  const int nPad = kRate / 2;  // the stream the speaker plays before the microphone's time 0
  const int nFar = int((n + 2 * nPad) * 1.03);
  const std::vector<int16_t> farPcm = c.bSpeech ? LoopedSpeech(nFar) : ToPcm(SpeechLike(kRate, nFar, 0.5, 11));
  std::vector<float> stream(farPcm.begin(), farPcm.end());
  for (float& f : stream) f /= 32768.0f;
  // What the speaker played from the microphone's time 0 on.
  std::vector<float> played = PlayedAtSpeed(stream, c.fSpeed, n + nPad);
  played.erase(played.begin(), played.begin() + nPad);
  // The echo lies 25 ms behind the sound played, inside the filter's span.
  const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(kRate, 200, 10.0, 500, 3)));
  CJitteringSpeaker speaker;
  speaker.fSpeed = c.fSpeed;
  if (c.bJitter) speaker.jitter = BenchLikeJitter((n + 2 * nPad) / kFrame, 7);
  if (c.nStepFrom > 0) {
    speaker.jitter.resize(size_t((n + 2 * nPad) / kFrame), 0.0);
    for (size_t k = size_t((nPad + c.nStepFrom * kRate) / kFrame); k < speaker.jitter.size(); ++k)
      speaker.jitter[k] += c.fStepSamples;
  }
  if (c.nDriftFrom > 0 && !c.positionDrift.empty()) {
    speaker.jitter.resize(size_t((n + 2 * nPad) / kFrame), 0.0);
    double fOff = 0.0;
    const size_t nFirst = size_t((nPad + c.nDriftFrom * kRate) / kFrame);
    for (size_t k = nFirst; k < speaker.jitter.size(); ++k) {
      const size_t nSecond = (k - nFirst) * kFrame / kRate;
      fOff += c.positionDrift[nSecond % c.positionDrift.size()] * kFrame / kRate;
      speaker.jitter[k] += fOff;
    }
  }
  if (c.fStoredRatio != 0.0)
    speaker.m_profile.StoreDevice("S-M[8000]", Zel::Tables::TDeviceCalibration{c.fStoredRatio, 20000, 20000, false});
  CAudioComputation computation;
  EXPECT_TRUE(computation.Init(&speaker, kRate, 2 * kFrame, "Mic", "S-M[8000]", false));
  computation.EnableEchoCancellation(c.nCancelFrom == 0);
  size_t nWritten = 0;
  TCall call;
  for (int i = 0; i + kFrame <= n; i += kFrame) {
    if (c.nCancelFrom > 0 && i == c.nCancelFrom * kRate) computation.EnableEchoCancellation(true);
    if (i % kRate == 0 && i >= c.nCancelFrom * kRate) {
      const double fSlide = computation.GetEchoCanceler().GetDriftFollower().GetSlide();
      call.paceOff.push_back(computation.GetTapClock() - fSlide * c.fSpeed / kFrame - c.fSpeed);
    }
    const uint32_t nStamp = uint32_t(nPad + i + kFrame);
    while (nWritten < size_t(c.fSpeed * nStamp) + 2000u) {
      speaker.Play(farPcm.data() + nWritten, 2 * kFrame);
      nWritten += kFrame;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + kFrame);
    computation.ProcessFrame(frame.data(), 2 * kFrame, nStamp, 0, false);
  }
  for (int s = 0; s + 2 <= kCallSeconds; s += 2)
    call.reductions.push_back(ReductionDb(micPcm.data() + s * kRate, speaker.m_sent.data() + s * kRate, 2 * kRate));
  for (int s = 0; s < kCallSeconds; ++s)
    call.seconds.push_back(ReductionDb(micPcm.data() + s * kRate, speaker.m_sent.data() + s * kRate, kRate));
  call.fTapClock = computation.GetTapClock();
  return call;
}

// The figures from the first on, each with the format given, one after
// another.
std::string Series(const std::vector<double>& figures, size_t nFirst, const char* pszFormat, double fScale = 1.0) {
  std::string line;
  for (size_t i = nFirst; i < figures.size(); ++i) {
    char sz[24];
    std::snprintf(sz, sizeof sz, pszFormat, figures[i] * fScale);
    line += sz;
  }
  return line;
}

// Seconds after the switch-on from which the taps' pace must lie within
// the clock's bound of the speaker's.
constexpr size_t kPaceSettleSeconds = 4;
// The seconds after the switch-on a case's fEarlyLeastDb asks of: the
// third to the fifth.
constexpr int kEarlyFrom = 2, kEarlyTo = 5;

// Prints each case's reduction over every 2 s of its call, and in each
// second from the switch-on beside the taps' pace; asks every window from
// nFromWindow on to be at least fLeastDb down; and, where fMostClockOff is
// given, the taps' clock to end within it of the speaker's and their pace
// to lie within it from kPaceSettleSeconds after the switch-on.
void ExpectCancelled(const std::vector<TCase>& cases, size_t nFromWindow, double fLeastDb, double fMostClockOff = 0.0) {
  for (const TCase& c : cases) {
    const TCall call = RunCall(c);
    const std::vector<double>& reductions = call.reductions;
    double fLeast = 1e9;
    for (size_t w = nFromWindow; w < reductions.size(); ++w) fLeast = std::min(fLeast, reductions[w]);
    std::printf("[ JITTER   ] %s: echo down (dB, each 2 s):%s; taps' clock %.6f\n", c.pszName,
                Series(reductions, 0, " %.0f").c_str(), call.fTapClock);
    std::printf("[ JITTER   ]   from the switch-on, each second: echo down (dB)%s; taps' pace off (ppm)%s\n",
                Series(call.seconds, size_t(c.nCancelFrom), " %.0f").c_str(),
                Series(call.paceOff, 0, " %+.0f", 1e6).c_str());
    EXPECT_GE(fLeast, fLeastDb) << c.pszName;
    if (c.fEarlyLeastDb > 0.0) {
      for (int s = kEarlyFrom; s < kEarlyTo; ++s)
        EXPECT_GE(call.seconds[size_t(c.nCancelFrom + s)], c.fEarlyLeastDb)
            << c.pszName << ", second " << s << " after the switch-on";
    }
    if (fMostClockOff > 0.0) {
      EXPECT_NEAR(c.fSpeed, call.fTapClock, fMostClockOff) << c.pszName;
      for (size_t s = kPaceSettleSeconds; s < call.paceOff.size(); ++s)
        EXPECT_LE(std::fabs(call.paceOff[s]), fMostClockOff) << c.pszName << ", second " << s << " after the switch-on";
    }
  }
}

TEST(ReaderJitter, AStillEchoStaysCancelledThroughPositionsJitteringAsTheBenchsDo) {
  // Converged (from 18 s on), every 2 s: exact positions give 46-57 dB.
  ExpectCancelled({{"exact positions", 1.0, false},
                   {"jittering positions", 1.0, true},
                   {"jittering positions, speaker 1 % slow", 0.99, true},
                   {"jittering positions, speaker 2 % fast", 1.02, true}},
                  9, 30.0);
}

// The reported positions step 7.5 ms on, the sound unmoved (a sound
// server that changed what it reports): within the drift check's reach,
// the reader makes the distance up by reading faster than the speaker's
// clock for some seconds. The echo lies 25 ms into the filter, and the
// stream under it was read at the ratio of two frames before: the taps,
// turned at the newest frame's ratio instead, stood 0.2 samples off the
// echo for every 0.1 % the catch-up changed by.
TEST(ReaderJitter, AReadersCatchUpToPositionsThatSteppedKeepsTheEchoDown) {
  ASSERT_FALSE(LoopedSpeech(1).empty()) << "the speech fixture";
  const TCase cases[] = {{"speech, exact positions stepping 60 samples at 10 s", 1.0, false, 0.0, 0, true, 10, 60.0},
                         {"speech, jittering positions stepping 40 samples at 10 s", 1.0, true, 0.0, 0, true, 10, 40.0}};
  for (const TCase& c : cases) {
    const TCall call = RunCall(c);
    std::string line;
    double fLeast = 1e9;
    for (size_t s = 8; s < 18; ++s) {
      char sz[16];
      std::snprintf(sz, sizeof sz, " %.0f", call.seconds[s]);
      line += sz;
      if (s >= 10) fLeast = std::min(fLeast, call.seconds[s]);
    }
    std::printf("[ CATCH-UP ] %s: echo down (dB, each second from 8 s):%s\n", c.pszName, line.c_str());
    // Before the step the filter holds the echo 49-66 dB down.
    EXPECT_GE(fLeast, 30.0) << c.pszName;
  }
}

// Speech, unlike speech-like noise, lets the canceller measure the echo's
// slide along the taps within seconds. Early in a call the lock's ratio
// swings by up to 0.2 %, and the taps' clock follows a swing beyond 0.1 %
// and comes back: the slide measured against it must go with it, or the
// taps turn away from a still echo for as long as the measure takes to
// learn it anew. The taps' own corrections of the clock must not be taken
// back by that measure either. A canceller switched on only after some
// seconds (as the bench does) finds the lock's ratio some hundreds of ppm
// off the speaker's (a stored clock puts the lock's early swings
// elsewhere): its clock starts at 1 instead, and the echo is down within
// seconds (started at the lock's ratio, it stayed 2-13 dB down over the
// third to fifth seconds). A speaker that far off 1 itself (0.05-0.07 %)
// is told the clock by the echo: the slide measured must come into the
// clock, not carry its error for the rest of the call, and the taps must
// turn at the speaker's pace within seconds of the switch-on (until the
// slide is measured the echo slides along them).
TEST(ReaderJitter, ASpokenFarEndsStillEchoIsCancelledThoughTheLocksFirstRatiosSwing) {
  ASSERT_FALSE(LoopedSpeech(1).empty()) << "the speech fixture";
  // From 16 s on, every 2 s (exact positions give 67-83 dB), the clock
  // within 100 ppm, as is the taps' pace from 4 s after the switch-on;
  // switched on at 10 s, from 20 s on.
  TCase onFrom6{"speech, jittering positions, a stored clock 0.08 % fast, the canceller on from 6 s", 1.0, true,
                1.0008, 6, true};
  onFrom6.fEarlyLeastDb = 25.0;
  ExpectCancelled({{"speech, jittering positions", 1.0, true, 0.0, 0, true}, onFrom6}, 8, 25.0, 100e-6);
  TCase onFrom10{"speech, jittering positions, a stored clock 0.06 % fast, the canceller on from 10 s", 1.0, true,
                 1.0006, 10, true};
  onFrom10.fEarlyLeastDb = 25.0;
  ExpectCancelled({onFrom10,
                   {"speech, jittering positions, the speaker 0.05 % fast, the canceller on from 10 s", 1.0005, true,
                    0.0, 10, true},
                   {"speech, jittering positions, the speaker 0.07 % slow, the canceller on from 10 s", 0.9993, true,
                    0.0, 10, true}},
                  10, 25.0, 100e-6);
}

// A speaker whose clock runs well off the microphone's (0.3-2 %) over
// positions that jitter as the bench's do: until the lock's fit finds its
// clock, and the taps' clock moves there, the echo slides along the taps
// by samples a second, and the filter learns a smeared path of it. Once
// the clock is found, the echo must come down within seconds, not after
// the 10-15 s a filter at its late step sizes takes to unlearn that path.
TEST(ReaderJitter, ASpeakerWellOffTheMicrophonesClockIsCancelledSoonAfterItsClockIsFound) {
  ASSERT_FALSE(LoopedSpeech(1).empty()) << "the speech fixture";
  // From 10 s on, every 2 s; the taps' pace within 100 ppm from 4 s on.
  ExpectCancelled({{"speech, jittering positions, the speaker 0.3 % fast", 1.003, true, 0.0, 0, true},
                   {"speech, jittering positions, the speaker 0.45 % fast", 1.0045, true, 0.0, 0, true},
                   {"speech, jittering positions, the speaker 1 % slow", 0.99, true, 0.0, 0, true},
                   {"speech, jittering positions, the speaker 2 % fast", 1.02, true, 0.0, 0, true}},
                  5, 30.0, 100e-6);
}

// A device's reported positions may drift off the sound it plays: in one
// bench call a wave-out's positions ran 2.0e-4 slower than the echo of
// its sound (0.99969 against 0.99989 of the microphone's clock), and the
// reader, which follows the positions, read slower or faster than the
// sound by up to 3 samples a second, changing every second. The taps must
// turn at the sound's own pace, not the positions': the clock they turn
// against settles at the sound's ratio, and the echo stays down through
// every change of the reader's pace, also while it catches up with
// positions running away from the sound by 12 samples a second, for some
// seconds or for good (0.15 % off: a lock that far from a clock the echo
// has told no longer moves it).
TEST(ReaderJitter, TheTapsTurnAtTheSoundsPaceWhereThePositionsDriftOffIt) {
  ASSERT_FALSE(LoopedSpeech(1).empty()) << "the speech fixture";
  std::vector<TCase> cases;
  TCase drifting{"speech, the sound at 0.99989, jittering positions drifting off it 1.6 samples a second slower",
                 0.99989, true, 0.0, 0, true};
  drifting.nDriftFrom = 6;
  drifting.positionDrift = {-1.6};
  cases.push_back(drifting);
  TCase changing = drifting;
  changing.pszName = "speech, the sound at 0.99989, the positions drifting off it by +1.0 +0.9 +0.6 -1.3 +0.3 +1.1 "
                     "samples a second in turn";
  changing.positionDrift = {1.0, 0.9, 0.6, -1.3, 0.3, 1.1};
  cases.push_back(changing);
  TCase away = drifting;
  away.pszName = "speech, the sound at 0.99989, the positions running 12 samples a second slower for 4 s in every 10";
  away.positionDrift = {-12.0, -12.0, -12.0, -12.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  cases.push_back(away);
  TCase longAway = drifting;
  longAway.pszName = "speech, the sound at 0.99989, the positions running 12 samples a second slower from 6 s on";
  longAway.positionDrift = {-12.0};
  cases.push_back(longAway);
  // From 8 s on, every 2 s (49-75 dB a second but in the fixture's pauses);
  // the clock within 20 ppm of the sound's (9 ppm or less).
  ExpectCancelled(cases, 4, 25.0, 20e-6);
}

// The taps of a room's echo path, moved by fractions of a sample and by
// turns given them: the meter tells the move less the turns, and refuses
// a move beyond its reach.
TEST(TapSlideMeter, TellsHowFarTheTapsMovedBeyondTheTurnsGiven) {
  const int L = 2048, K = L / 2 + 1;
  const double pi = 3.14159265358979323846;
  std::vector<float> taps = RoomImpulseResponse(kRate, 200, 10.0, 500, 3);
  taps.resize(size_t(L), 0.0f);
  CFft fft;
  ASSERT_TRUE(fft.Init(11, L));
  std::vector<TComplex32f> spectrum(static_cast<size_t>(L));
  ASSERT_TRUE(fft.Forward(taps.data(), spectrum.data()));
  auto moved = [&](double fSamples) {
    std::vector<TComplex32f> out(spectrum.begin(), spectrum.begin() + K);
    for (int k = 0; k < K; ++k) {
      const double a = -2.0 * pi * k * fSamples / L;
      const TComplex32f v = out[size_t(k)];
      out[size_t(k)].re = float(v.re * std::cos(a) - v.im * std::sin(a));
      out[size_t(k)].im = float(v.re * std::sin(a) + v.im * std::cos(a));
    }
    return out;
  };
  struct TMove {
    double fTurned;  // given the taps since the last look
    double fMoved;   // the taps' own move beside it
  };
  const TMove moves[] = {{0.0, 0.0}, {0.0, 0.07}, {1.3, -0.4}, {-7.5, 2.5}, {0.2, -3.6}, {25.0, 0.0}};
  for (const TMove& m : moves) {
    CTapSlideMeter meter;
    meter.Init(K);
    double fMeasured = 0.0;
    EXPECT_FALSE(meter.Look(moved(0.0).data(), 100.0, fMeasured)) << "no look before";
    ASSERT_TRUE(meter.Look(moved(m.fTurned + m.fMoved).data(), 100.0 + m.fTurned, fMeasured)) << m.fMoved;
    EXPECT_NEAR(m.fMoved, fMeasured, 0.01) << m.fTurned << " turned";
  }
  CTapSlideMeter meter;
  meter.Init(K);
  double fMeasured = 0.0;
  meter.Look(moved(0.0).data(), 0.0, fMeasured);
  EXPECT_FALSE(meter.Look(moved(CTapSlideMeter::kMostMove + 2.0).data(), 0.0, fMeasured)) << fMeasured;
  // Taps that hold nothing tell nothing.
  const std::vector<TComplex32f> none(static_cast<size_t>(K), TComplex32f{0.0f, 0.0f});
  meter.Look(none.data(), 0.0, fMeasured);
  EXPECT_FALSE(meter.Look(none.data(), 0.0, fMeasured));
}

}  // namespace
