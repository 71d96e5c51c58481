// Speech through the engine on the audio bench: espeak-ng speech fed to the
// microphone comes back through a G.729 self-loop with its shape.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "afx/afxmt.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/echo_call.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

constexpr int kHeaderRoom = 12;

// The speech fixture of the codecs' tests (espeak-ng, 8000 Hz, 8.5 s).
// Energy in dB of 100 ms blocks, floored 40 dB below the loudest, so that
// the noise floors of the two sides do not count.
std::vector<double> Envelope(const std::vector<int16_t>& samples, int nRate, int nFrom = 0) {
  std::vector<double> envelope;
  const int nBlock = nRate / 10;
  for (int i = nFrom; i + nBlock <= int(samples.size()); i += nBlock)
    envelope.push_back(20.0 * std::log10(Rms(&samples[size_t(i)], nBlock) + 1.0));
  double fMax = 0;
  for (double f : envelope) fMax = std::max(fMax, f);
  for (double& f : envelope) f = std::max(f, fMax - 40.0);
  return envelope;
}

// The best correlation of b against a over lags of 0 to nMaxLag blocks.
double BestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int nMaxLag, int& nBestLag) {
  double fBest = -1.0;
  for (int nLag = 0; nLag <= nMaxLag; ++nLag) {
    const int n = int(std::min(a.size(), b.size() > size_t(nLag) ? b.size() - size_t(nLag) : 0));
    if (n < 20) break;
    double ma = 0, mb = 0;
    for (int i = 0; i < n; ++i) ma += a[size_t(i)], mb += b[size_t(i + nLag)];
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < n; ++i) {
      const double da = a[size_t(i)] - ma, db = b[size_t(i + nLag)] - mb;
      sab += da * db;
      saa += da * da;
      sbb += db * db;
    }
    const double r = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
    if (r > fBest) {
      fBest = r;
      nBestLag = nLag;
    }
  }
  return fBest;
}

struct TLoop {
  CVoiceEngine* pEngine = nullptr;
  uint16_t nSequence = 0;
  static void OnFrame(void* pUser, uint8_t* pData, int nLength) {
    auto* p = static_cast<TLoop*>(pUser);
    p->pEngine->WriteFrame(pData + kHeaderRoom, nLength - kHeaderRoom, p->nSequence++);
  }
};

bool BenchOrSkip() {
  if (AudioBenchPresent()) return true;
  if (voice_test::AudioDevicesPromised()) ADD_FAILURE() << "the test environment has no audio bench";
  return false;
}

TEST(EngineSpeech, SpeechThroughAG729SelfLoopKeepsItsShape) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_GT(speech.size(), 8000u * 8);
  CMutex frameLock;
  CVoiceEngine engine;
  TLoop loop;
  loop.pEngine = &engine;
  ASSERT_TRUE(engine.Init(nullptr, &frameLock, nullptr, nullptr, kHeaderRoom, 0, FindWaveIn(kMicName),
                          FindWaveOut(kSpeakerName), nullptr, nullptr, &TLoop::OnFrame, false));
  // The canceller on, as users have it: the loop plays the speech back a
  // speaker buffer and more after the microphone took it, and speech is
  // not foretold by what it was that long before, so the canceller must
  // leave it whole.
  engine.EnableEchoCancellation(true);
  ASSERT_TRUE(engine.Start(16, &loop));
  CWaveRecorder probe;
  ASSERT_TRUE(probe.Start(kProbeName));
  // The speech five times: a busy machine (or a cold sound server) may
  // spoil a pass, so the test takes the best.
  constexpr int kCopies = 5;
  constexpr int kMaxLagMs = 4000;
  std::vector<int16_t> feed(8000, 0);
  for (int nCopy = 0; nCopy < kCopies; ++nCopy) {
    feed.insert(feed.end(), speech.begin(), speech.end());
    feed.insert(feed.end(), 8000, 0);
  }
  CWavePlayer player;
  ASSERT_TRUE(player.Play(kMicFeedName, 8000, feed));
  const int R = probe.Rate();
  const int nCopySamples = int(uint64_t(speech.size() + 8000) * uint64_t(R) / 8000);
  double fBest = -1.0;
  int nBestLag = 0, nCopies = 0;
  testkit::WaitUntil(
      [&] {
        Sleep(500);
        const std::vector<int16_t> fed = probe.Samples(0);
        const std::vector<int16_t> heard = probe.Samples(1);
        const int nStart = Onset(fed, R, 300.0);
        if (nStart < 0) return false;
        // Each copy once it has been heard whole. On a loaded machine Wine's
        // output can hold a few seconds of sound, so the copy is looked for
        // up to kMaxLagMs after it was fed.
        for (; nCopies < kCopies && nStart + (nCopies + 1) * nCopySamples + kMaxLagMs * R / 1000 <= int(heard.size());
             ++nCopies) {
          const int nFrom = nStart + nCopies * nCopySamples;
          const std::vector<int16_t> fedCopy(fed.begin() + nFrom, fed.begin() + nFrom + nCopySamples);
          const std::vector<int16_t> heardCopy(heard.begin() + nFrom, heard.begin() + nFrom + nCopySamples + kMaxLagMs * R / 1000);
          int nLag = 0;
          const double r = BestCorrelation(Envelope(fedCopy, R), Envelope(heardCopy, R), kMaxLagMs / 100, nLag);
          std::printf("[ SPEECH   ] G.729 loop: envelope correlation %.2f at %d ms\n", r, nLag * 100);
          if (r > fBest) fBest = r, nBestLag = nLag;
        }
        return fBest > 0.6 || nCopies == kCopies;
      },
      testkit::kDeadlineMs);
  probe.Stop();
  player.Stop();
  frameLock.Lock();
  engine.Stop();
  frameLock.Unlock();
  EXPECT_GT(nCopies, 0) << "the speech was never heard whole";
  EXPECT_GT(fBest, 0.6);
  RecordProperty("speech_lag_ms", nBestLag * 100);
}

}  // namespace
