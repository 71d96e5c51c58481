// The engine's own conference on the audio bench: three participants, one
// of them on G.711 at 8 kHz, each send a tone of their own and the
// microphone a fourth. Every participant must get the microphone and the
// others but not himself, the speaker must play every participant, and
// where the sum passes full scale the mix saturates instead of wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "afx/afxmt.h"
#include "codecs/vocoder.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

constexpr int kHeaderRoom = 12;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLegAmplitude = 16000.0;  // two of them pass full scale
// Tones whose intermodulation products (up to the third order, which the
// saturated sums make) stay 50 Hz or more from every tone.
constexpr double kMicHz = 750.0;

// The amplitude of one frequency in a block (Goertzel).
double ToneAmplitude(const int16_t* pSamples, int nSamples, double fHz, int nRate) {
  const double fCoeff = 2.0 * std::cos(2.0 * kPi * fHz / nRate);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < nSamples; ++i) {
    const double s0 = pSamples[i] + fCoeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - fCoeff * s1 * s2)) / nSamples;
}

// The median amplitude of a frequency over the 100 ms blocks of the last
// nMs of a signal that carry sound (a busy machine makes Wine's audio drop
// out now and then); -1 when fewer than half the blocks do.
double MedianAmplitude(const std::vector<int16_t>& samples, int nRate, double fHz, int nMs) {
  const int nBlock = nRate / 10;
  const int nBlocks = nMs / 100;
  if (int(samples.size()) < nBlock * nBlocks) return -1;
  std::vector<double> amplitudes;
  for (int b = 0; b < nBlocks; ++b) {
    const int16_t* pBlock = samples.data() + samples.size() - size_t(nBlock) * size_t(b + 1);
    if (Rms(pBlock, nBlock) > 500.0) amplitudes.push_back(ToneAmplitude(pBlock, nBlock, fHz, nRate));
  }
  if (int(amplitudes.size()) * 2 < nBlocks) return -1;
  std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2, amplitudes.end());
  return amplitudes[amplitudes.size() / 2];
}

// One participant: the tone it sends as its codec's frames, and what the
// engine sends to it, decoded.
struct TLeg {
  int nCodec;
  int nRate;
  double fHz;
  int nStream = 0;
  uint16_t nSequence = 0;
  uint32_t nSent = 0;  // samples of its tone sent so far
  CVocoder encoder;
  CVocoder decoder;
  std::mutex lock;
  std::vector<int16_t> received;
  int nFullScale = 0;      // received samples at full scale (A-law's is 32,256)

  TLeg(int nCodecId, int nSampleRate, double fToneHz) : nCodec(nCodecId), nRate(nSampleRate), fHz(fToneHz) {}

  // 20 ms of its tone, encoded.
  int NextFrame(uint8_t* pFrame) {
    const int nSamples = nRate / 50;
    std::vector<int16_t> pcm(size_t(nSamples), 0);
    for (int i = 0; i < nSamples; ++i, ++nSent)
      pcm[size_t(i)] = int16_t(std::lround(kLegAmplitude * std::sin(2.0 * kPi * fHz * nSent / nRate)));
    int nEncoded = 0;
    encoder.Encode(pcm.data(), nSamples * 2, pFrame, nEncoded);
    return nEncoded;
  }

  std::vector<int16_t> Received() {
    std::lock_guard<std::mutex> guard(lock);
    return received;
  }

  // The engine's frame-out callback, with the leg as the stream's user.
  static void OnFrame(void* pUser, int, uint8_t* pData, int nLength) {
    auto* pLeg = static_cast<TLeg*>(pUser);
    int16_t aPcm[640];
    int nBytes = 0;
    pLeg->decoder.Decode(pData + kHeaderRoom, nLength - kHeaderRoom, aPcm, int(sizeof(aPcm)), nBytes);
    std::lock_guard<std::mutex> guard(pLeg->lock);
    for (int i = 0; i < nBytes / 2; ++i) {
      if (std::abs(int(aPcm[i])) >= 32000) pLeg->nFullScale++;
      pLeg->received.push_back(aPcm[i]);
    }
  }
};

TEST(ConferenceOnTheBench, EveryoneHearsEveryoneElseAndTheSpeakerPlaysEveryParticipant) {
  if (!AudioBenchPresent()) {
    if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no audio bench";
    GTEST_SKIP() << "not in the test environment's audio bench";
  }
  // The first stream is the main one (the engine's own vocoder and speaker);
  // the 8 kHz leg runs through the conferencer's resamplers.
  TLeg legs[3] = {{eCodecLinear16k, 16000, 300.0}, {eCodecAlaw, 8000, 400.0}, {eCodecLinear16k, 16000, 550.0}};
  for (TLeg& leg : legs) {
    ASSERT_TRUE(leg.encoder.Init(leg.nCodec, leg.nRate / 50 * 2, false));
    ASSERT_TRUE(leg.decoder.Init(leg.nCodec, leg.nRate / 50 * 2, false));
  }
  CLogCapture log;
  CMutex frameLock;
  CVoiceEngine engine;
  ASSERT_TRUE(engine.InitConference(&log.Log(), &frameLock, nullptr, kHeaderRoom, 0, FindWaveIn(kMicName),
                                    FindWaveOut(kSpeakerName), nullptr, nullptr, &TLeg::OnFrame, false));
  // No echo on the bench: the canceller, facing loud tones in the reference
  // that never reach the microphone, would only shape what is sent.
  engine.EnableEchoCancellation(false);
  frameLock.Lock();
  for (TLeg& leg : legs) ASSERT_TRUE(engine.AddConferenceStream(&leg, leg.nCodec, leg.nStream));
  for (TLeg& leg : legs) engine.ActivateConferenceStream(leg.nStream);
  frameLock.Unlock();
  ASSERT_TRUE(engine.IsStarted());
  EXPECT_EQ(legs[0].nStream, engine.GetTransport()->GetMainConferenceStream());

  CWaveRecorder probe;
  ASSERT_TRUE(probe.Start(kProbeName));
  CWavePlayer mic;
  ASSERT_TRUE(mic.Play(kMicFeedName, 16000, MakeTone(16000, kMicHz, 12000.0, 16000 * 150)));

  // The participants' frames arrive every 20 ms, as from the network.
  std::atomic<bool> bStop{false};
  std::thread network([&] {
    auto next = std::chrono::steady_clock::now();
    uint8_t aFrame[700];
    while (!bStop) {
      next += std::chrono::milliseconds(20);
      const auto now = std::chrono::steady_clock::now();
      if (now > next + std::chrono::milliseconds(200)) next = now;  // a stall: no burst to catch up
      std::this_thread::sleep_until(next);
      frameLock.Lock();
      for (TLeg& leg : legs) {
        const int nLength = leg.NextFrame(aFrame);
        engine.WriteConferenceFrame(leg.nStream, aFrame, nLength, leg.nSequence++);
      }
      frameLock.Unlock();
    }
  });

  // Over the last two seconds: a tone is heard at a twentieth of a leg's
  // level at least, and missing below a fortieth of it (a participant who
  // got himself back would hear his tone at full level). The microphone's
  // level depends on the bench, so it counts as heard at 500.
  const double kHeard = kLegAmplitude / 20, kMicHeard = 500.0, kMissing = kLegAmplitude / 40;
  struct TCheck {
    const char* pszWho;
    double fHz;
    bool bHeard;
    double fAmplitude;
  };
  std::vector<TCheck> checks;
  const bool bAllHeard = testkit::WaitUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    checks.clear();
    for (TLeg& leg : legs) {
      const std::vector<int16_t> received = leg.Received();
      const char* pszWho = &leg == &legs[0] ? "leg 1 (main)" : &leg == &legs[1] ? "leg 2 (8 kHz)" : "leg 3";
      checks.push_back({pszWho, kMicHz, true, MedianAmplitude(received, leg.nRate, kMicHz, 2000)});
      for (const TLeg& other : legs)
        checks.push_back({pszWho, other.fHz, &other != &leg, MedianAmplitude(received, leg.nRate, other.fHz, 2000)});
    }
    const std::vector<int16_t> speaker = probe.Samples(1);
    for (const TLeg& leg : legs)
      checks.push_back({"speaker", leg.fHz, true, MedianAmplitude(speaker, probe.Rate(), leg.fHz, 2000)});
    checks.push_back({"speaker", kMicHz, false, MedianAmplitude(speaker, probe.Rate(), kMicHz, 2000)});
    for (const TCheck& check : checks) {
      if (check.fAmplitude < 0) return false;
      const double fHeard = check.fHz == kMicHz ? kMicHeard : kHeard;
      if (check.bHeard ? check.fAmplitude < fHeard : check.fAmplitude > kMissing) return false;
    }
    return true;
  });
  bStop = true;
  network.join();
  mic.Stop();
  probe.Stop();
  for (const TCheck& check : checks)
    std::printf("[ MIX      ] %-13s %4.0f Hz %s: %.0f\n", check.pszWho, check.fHz,
                check.bHeard ? "heard  " : "missing", check.fAmplitude);
  EXPECT_TRUE(bAllHeard) << "a participant or the speaker got the wrong mix";

  // Two legs at 16,000 and the microphone pass full scale: the mixes above
  // were heard through saturation (a wrapped sum would have buried the
  // tones in its jumps).
  for (TLeg& leg : legs) {
    std::lock_guard<std::mutex> guard(leg.lock);
    std::printf("[ SATURATE ] stream %d: %d samples at full scale\n", leg.nStream, leg.nFullScale);
    EXPECT_GT(leg.nFullScale, 0) << "stream " << leg.nStream;
  }

  // Each stream's receive record: the main one from the engine, the others
  // from the conferencer.
  for (const TLeg& leg : legs) {
    TConferenceStreamStatistics statistics{};
    frameLock.Lock();
    engine.GetConferenceStreamStatistics(leg.nStream, statistics);
    frameLock.Unlock();
    std::printf("[ STREAM   ] %d: %u packets, %u lost, %u late, speaker buffer %u ms, delay %d ms\n", leg.nStream,
                statistics.nPacketsReceived, statistics.nPacketsLost, statistics.nLatePackets,
                statistics.nSpeakerBufferMs, statistics.nDelayEstimateMs);
    EXPECT_GT(statistics.nPacketsReceived, 50u) << "stream " << leg.nStream;
  }

  frameLock.Lock();
  EXPECT_TRUE(engine.Stop());
  frameLock.Unlock();
}

}  // namespace
