// Conference mixing with fake participants on a clock the test advances:
// each participant sends a tone of its own through its codec, the
// microphone speaks a third, and the test listens to what the device
// speaker plays and to what each participant is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "codecs/vocoder.h"
#include "voice/conference/conference_mixer.h"
#include "voice/conference/frame_adder.h"
#include "voice/dsp/reference_reader.h"
#include "voice/tests/voice_test_support.h"

namespace {

using VoiceTest::CFakeTicks;
using VoiceTest::CLogCapture;

constexpr double kPi = 3.14159265358979323846;
constexpr int kMixRate = 16000;
constexpr int kFrameSamples = 320;
constexpr int kHeaderRoom = 12;

using CManualRunner = VoiceTest::CManualJitterRunner;

// A tone at a rate, continuous from frame to frame.
class CTone {
 public:
  CTone(double fHz, double fAmplitude, int nRate) : m_fHz(fHz), m_fAmplitude(fAmplitude), m_nRate(nRate) {}
  std::vector<int16_t> Next(int nSamples) {
    std::vector<int16_t> frame(static_cast<size_t>(nSamples));
    for (int i = 0; i < nSamples; ++i, ++m_nAt)
      frame[size_t(i)] = int16_t(std::lround(m_fAmplitude * std::sin(2 * kPi * m_fHz * double(m_nAt) / m_nRate)));
    return frame;
  }

 private:
  double m_fHz, m_fAmplitude;
  int m_nRate;
  int64_t m_nAt = 0;
};

// The amplitude of a frequency in a signal.
double AmplitudeAt(const std::vector<int16_t>& x, double fHz, int nRate) {
  double re = 0, im = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    re += x[n] * std::cos(2 * kPi * fHz * double(n) / nRate);
    im -= x[n] * std::sin(2 * kPi * fHz * double(n) / nRate);
  }
  return x.empty() ? 0 : 2 * std::hypot(re, im) / double(x.size());
}

// What is left of a signal beyond the best sum of tones at the given
// frequencies, in dB against the signal: a tone joined from pieces that
// skip or repeat samples leaves much, an unbroken one next to nothing.
double ResidualDb(const std::vector<int16_t>& x, const std::vector<double>& afHz, int nRate) {
  // Least squares over a cosine and a sine per tone (normal equations).
  const size_t M = 2 * afHz.size();
  std::vector<std::vector<double>> a(M, std::vector<double>(M + 1, 0.0));
  std::vector<double> basis(M);
  auto fill = [&](size_t n) {
    for (size_t k = 0; k < afHz.size(); ++k) {
      basis[2 * k] = std::cos(2 * kPi * afHz[k] * double(n) / nRate);
      basis[2 * k + 1] = std::sin(2 * kPi * afHz[k] * double(n) / nRate);
    }
  };
  for (size_t n = 0; n < x.size(); ++n) {
    fill(n);
    for (size_t i = 0; i < M; ++i) {
      for (size_t j = 0; j < M; ++j) a[i][j] += basis[i] * basis[j];
      a[i][M] += basis[i] * x[n];
    }
  }
  for (size_t i = 0; i < M; ++i)
    for (size_t r = 0; r < M; ++r) {
      if (r == i) continue;
      const double f = a[r][i] / a[i][i];
      for (size_t j = i; j <= M; ++j) a[r][j] -= f * a[i][j];
    }
  double fSignal = 0, fResidual = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    fill(n);
    double fFit = 0;
    for (size_t i = 0; i < M; ++i) fFit += a[i][M] / a[i][i] * basis[i];
    fSignal += double(x[n]) * x[n];
    fResidual += (x[n] - fFit) * (x[n] - fFit);
  }
  return 10 * std::log10(fResidual / fSignal);
}

std::vector<int16_t> Tail(const std::vector<int16_t>& x, size_t nSamples) {
  return std::vector<int16_t>(x.end() - long(std::min(nSamples, x.size())), x.end());
}

// One conference at 16000 Hz: the engine's side (device speaker, capture)
// and the participants' side, 20 ms a step.
class CConferenceBench {
 public:
  // A participant. The first one added is the main participant, whose audio
  // takes the engine's own path: the device speaker plays it, and the
  // microphone frame after the mix is what it is sent.
  struct TLeg {
    TLeg(TCodecId nCodecIn, int nRateIn, CTone toneIn) : nCodec(nCodecIn), nRate(nRateIn), tone(toneIn) {}
    TCodecId nCodec;
    int nRate;
    CTone tone;
    int nHandle = 0;
    CVocoderPtr encoder, decoder;
    uint16_t nSequence = 0;
    std::vector<int16_t> received;  // what it was sent, decoded at its rate
    std::vector<int> sentLengths;
  };

  // The capture reads what the device played at fCaptureStep samples of
  // the device for each of its own (its clock against the device's), as
  // the engine's reference reader does.
  explicit CConferenceBench(double fMicHz = 1500, double fMicAmplitude = 4000, double fCaptureStep = 1.0)
      : m_conferencer(&m_ticks, [this] { return NewRunner(); }),
        m_mic(fMicHz, fMicAmplitude, kMixRate),
        m_fCaptureStep(fCaptureStep) {
    EXPECT_TRUE(m_conferencer.Init(&m_log.Log(), nullptr, this, &OnSend, 3000, kMixRate, kFrameSamples, kHeaderRoom));
    EXPECT_TRUE(m_mainReader.Init(kFrameSamples));
  }

  TLeg& AddLeg(TCodecId nCodec, double fHz, double fAmplitude = 4000, bool bActivate = true) {
    const int nRate = GetCodecSampleRate(nCodec);
    m_legs.push_back(std::make_unique<TLeg>(nCodec, nRate, CTone(fHz, fAmplitude, nRate)));
    TLeg& leg = *m_legs.back();
    EXPECT_TRUE(leg.encoder.Init(nCodec, nRate * 40 / 1000, false));
    EXPECT_TRUE(leg.decoder.Init(nCodec, nRate * 40 / 1000, false));
    CJitterBufferPlayout* pSpeaker = nullptr;
    bool bMain = false;
    EXPECT_TRUE(m_conferencer.Add(nCodec, &leg, leg.nHandle, pSpeaker, bMain));
    EXPECT_EQ(m_legs.size() == 1, bMain);
    EXPECT_EQ(bMain, pSpeaker == nullptr);
    if (bActivate) m_conferencer.Activate(leg.nHandle);
    return leg;
  }

  // Runs nSteps of 20 ms.
  void Run(int nSteps) {
    for (int nStep = 0; nStep < nSteps; ++nStep) Step();
  }

  void Step() {
    // The participants other than the main one send their frames.
    for (size_t i = 1; i < m_legs.size(); ++i) {
      TLeg& leg = *m_legs[i];
      const std::vector<int16_t> pcm = leg.tone.Next(leg.nRate / 50);
      std::vector<uint8_t> encoded(pcm.size() * 2);
      int nEncoded = 0;
      leg.encoder.Encode(pcm.data(), int(pcm.size() * 2), encoded.data(), nEncoded);
      m_conferencer.WriteFrame(leg.nHandle, encoded.data(), nEncoded, leg.nSequence++);
    }
    // 20 ms pass; the jitter buffers' threads run.
    for (int nMs = 0; nMs < 20; ++nMs) {
      m_ticks.Advance(1);
      for (auto& pRunner : m_runners) pRunner->Turn(m_ticks);
    }
    // The device plays the main participant's frame, mixed.
    std::vector<int16_t> played =
        m_legs.empty() ? std::vector<int16_t>(kFrameSamples) : m_legs[0]->tone.Next(kFrameSamples);
    m_mainPlayed.insert(m_mainPlayed.end(), played.begin(), played.end());
    m_conferencer.MixSpeaker(played.data(), kFrameSamples * 2, m_nPosition);
    m_heard.insert(m_heard.end(), played.begin(), played.end());
    m_nPosition += kFrameSamples * 2;
    // The capture at its own position: the main participant's playout
    // there, the playout reference, then the send mix.
    const int nConsumed = m_mainReader.Needed(m_fCaptureStep);
    const int16_t* pMain = m_mainReader.Read(m_fCaptureStep, m_mainPlayed.data() + m_nCapturePosition / 2);
    const std::vector<int16_t> mainPlayout(pMain, pMain + kFrameSamples);
    std::vector<int16_t> reference = mainPlayout;
    m_conferencer.MixPlayout(uint32_t(m_nCapturePosition), m_mainReader, reference.data());
    m_reference.insert(m_reference.end(), reference.begin(), reference.end());
    std::vector<int16_t> mic = m_mic.Next(kFrameSamples);
    m_conferencer.MixSend(mic.data(), mainPlayout.data());
    m_toMain.insert(m_toMain.end(), mic.begin(), mic.end());
    m_nCapturePosition += uint64_t(nConsumed) * 2;
  }

  static void OnSend(void* pEngine, void* pUser, int nStream, uint8_t* pData, int nLength) {
    auto* pBench = static_cast<CConferenceBench*>(pEngine);
    auto* pLeg = static_cast<TLeg*>(pUser);
    EXPECT_EQ(pLeg->nHandle, nStream);
    EXPECT_EQ(pBench, pEngine);
    pLeg->sentLengths.push_back(nLength);
    std::vector<int16_t> pcm(size_t(pLeg->nRate / 50));
    int nPcm = 0;
    pLeg->decoder.Decode(pData + kHeaderRoom, nLength - kHeaderRoom, pcm.data(), int(pcm.size() * 2), nPcm);
    pLeg->received.insert(pLeg->received.end(), pcm.begin(), pcm.begin() + nPcm / 2);
  }

  IJitterBufferRunner* NewRunner() {
    m_runners.push_back(std::make_unique<CManualRunner>());
    return m_runners.back().get();
  }

  CLogCapture m_log;
  CFakeTicks m_ticks;
  std::vector<std::unique_ptr<CManualRunner>> m_runners;
  CConferencer m_conferencer;
  CTone m_mic;
  double m_fCaptureStep;
  CReferenceReader m_mainReader;
  std::vector<std::unique_ptr<TLeg>> m_legs;
  uint64_t m_nPosition = 0;          // the device's, in bytes
  uint64_t m_nCapturePosition = 0;  // the capture's reader's
  std::vector<int16_t> m_mainPlayed;
  std::vector<int16_t> m_heard;      // the device speaker
  std::vector<int16_t> m_reference;  // what the user heard at each capture
  std::vector<int16_t> m_toMain;     // the microphone frame after the mix
};

// ---------------------------------------------------------------------------

TEST(ConferenceMix, EachHearsTheOthersAndTheUserHearsAll) {
  // The main participant (440 Hz, its own path), one at 16000 Hz (700 Hz),
  // one over G.711 at 8000 Hz (1100 Hz), the microphone at 1500 Hz.
  CConferenceBench bench;
  CConferenceBench::TLeg& main = bench.AddLeg(eCodecLinear16k, 440);
  CConferenceBench::TLeg& wide = bench.AddLeg(eCodecLinear16k, 700);
  CConferenceBench::TLeg& narrow = bench.AddLeg(eCodecAlaw, 1100);
  EXPECT_EQ(1, main.nHandle);
  EXPECT_EQ(2, wide.nHandle);
  EXPECT_EQ(3, narrow.nHandle);
  bench.Run(150);  // 3 s

  struct TCheck {
    const char* pszWho;
    std::vector<int16_t> signal;
    int nRate;
    std::map<double, bool> tones;  // frequency -> heard
  };
  const std::vector<TCheck> checks = {
      {"the speaker", Tail(bench.m_heard, kMixRate), kMixRate, {{440, true}, {700, true}, {1100, true}, {1500, false}}},
      {"the playout reference", Tail(bench.m_reference, kMixRate), kMixRate,
       {{440, true}, {700, true}, {1100, true}, {1500, false}}},
      {"the main participant", Tail(bench.m_toMain, kMixRate), kMixRate,
       {{440, false}, {700, true}, {1100, true}, {1500, true}}},
      {"the 16 kHz participant", Tail(wide.received, kMixRate), kMixRate,
       {{440, true}, {700, false}, {1100, true}, {1500, true}}},
      {"the 8 kHz participant", Tail(narrow.received, 8000), 8000,
       {{440, true}, {700, true}, {1100, false}, {1500, true}}},
  };
  for (const TCheck& check : checks) {
    ASSERT_FALSE(check.signal.empty()) << check.pszWho;
    for (const auto& tone : check.tones) {
      const double fAmplitude = AmplitudeAt(check.signal, tone.first, check.nRate);
      if (tone.second)
        EXPECT_GT(fAmplitude, 2500) << check.pszWho << " hears " << tone.first << " Hz";
      else
        EXPECT_LT(fAmplitude, 200) << check.pszWho << " does not hear " << tone.first << " Hz";
    }
  }
  // Frames of 20 ms either way: 640 bytes at 16000 Hz, 160 of G.711.
  for (int nLength : wide.sentLengths) ASSERT_EQ(kHeaderRoom + 640, nLength);
  for (int nLength : narrow.sentLengths) ASSERT_EQ(kHeaderRoom + 160, nLength);
  EXPECT_EQ(150u, wide.sentLengths.size());
  EXPECT_EQ(size_t(150 * 160), narrow.received.size());
}

TEST(ConferenceMix, ParticipantsStayUnbrokenWhenTheCaptureReadsTheSpeakerOffItsClock) {
  // The capture's clock 1 % off the device's: the capture position moves
  // by 316 or 317 samples a frame. What each participant is sent of the
  // others is read at that step, pitch and all, without a break at the
  // frames' joins.
  constexpr double kStep = 0.99;
  CConferenceBench bench(1500, 4000, kStep);
  bench.AddLeg(eCodecLinear16k, 440);
  CConferenceBench::TLeg& wide = bench.AddLeg(eCodecLinear16k, 700);
  CConferenceBench::TLeg& other = bench.AddLeg(eCodecLinear16k, 1100);
  bench.Run(150);
  const double fWideDb = ResidualDb(Tail(wide.received, kMixRate / 2), {440 * kStep, 1100 * kStep, 1500}, kMixRate);
  const double fOtherDb = ResidualDb(Tail(other.received, kMixRate / 2), {440 * kStep, 700 * kStep, 1500}, kMixRate);
  const double fMainDb = ResidualDb(Tail(bench.m_toMain, kMixRate / 2), {700 * kStep, 1100 * kStep, 1500}, kMixRate);
  std::printf("[ STEP     ] left beyond the tones: %.1f, %.1f and %.1f dB\n", fWideDb, fOtherDb, fMainDb);
  EXPECT_LT(fWideDb, -40.0);
  EXPECT_LT(fOtherDb, -40.0);
  EXPECT_LT(fMainDb, -40.0);
}

TEST(ConferenceMix, FullScaleParticipantsSaturate) {
  // Two participants at full scale with the same tone: what the speaker
  // plays is clipped at the 16-bit limits, never wrapped around.
  CConferenceBench bench(1500, 0);
  bench.AddLeg(eCodecLinear16k, 300, 0);
  bench.AddLeg(eCodecLinear16k, 200, 32000);
  bench.AddLeg(eCodecLinear16k, 200, 32000);
  bench.Run(100);
  const std::vector<int16_t> heard = Tail(bench.m_heard, kMixRate);
  int nClipped = 0, nLargestStep = 0;
  for (size_t i = 1; i < heard.size(); ++i) {
    nClipped += heard[i] == 32767 || heard[i] == -32768;
    nLargestStep = std::max(nLargestStep, std::abs(int(heard[i]) - int(heard[i - 1])));
  }
  EXPECT_GT(nClipped, int(heard.size()) / 4);
  EXPECT_LT(nLargestStep, 16000);  // a wrap would jump by about 65536
}

TEST(ConferenceMix, InactiveParticipantIsHeardButSentNothing) {
  CConferenceBench bench;
  bench.AddLeg(eCodecLinear16k, 440);
  CConferenceBench::TLeg& active = bench.AddLeg(eCodecLinear16k, 700);
  CConferenceBench::TLeg& inactive = bench.AddLeg(eCodecLinear16k, 1100, 4000, false);
  int nActive = 0;
  ASSERT_TRUE(bench.m_conferencer.FindActiveStream(nActive));
  EXPECT_EQ(active.nHandle, nActive);
  bench.Run(100);
  EXPECT_TRUE(inactive.sentLengths.empty());
  EXPECT_GT(AmplitudeAt(Tail(active.received, kMixRate), 1100, kMixRate), 2500);
  EXPECT_GT(AmplitudeAt(Tail(bench.m_heard, kMixRate), 1100, kMixRate), 2500);
  EXPECT_GT(AmplitudeAt(Tail(bench.m_toMain, kMixRate), 1100, kMixRate), 2500);
}

TEST(ConferenceMix, WithoutOtherStreamsNothingChanges) {
  // Outside conference mode (no stream) and with only the main stream,
  // every frame stays as it is and nothing is sent.
  CConferenceBench bench;
  std::vector<int16_t> frame = CTone(500, 9000, kMixRate).Next(kFrameSamples);
  const std::vector<int16_t> original = frame;
  bench.m_conferencer.MixSpeaker(frame.data(), kFrameSamples * 2, 0);
  bench.m_conferencer.MixPlayout(0, bench.m_mainReader, frame.data());
  bench.m_conferencer.MixSend(frame.data(), original.data());
  EXPECT_EQ(original, frame);

  CConferenceBench::TLeg& main = bench.AddLeg(eCodecLinear16k, 440);
  bench.Run(20);
  const std::vector<int16_t> micOnly = Tail(bench.m_toMain, kMixRate / 5);
  EXPECT_LT(AmplitudeAt(micOnly, 440, kMixRate), 50);
  EXPECT_GT(AmplitudeAt(micOnly, 1500, kMixRate), 3900);
  EXPECT_TRUE(main.sentLengths.empty());
}

// ---------------------------------------------------------------------------

TEST(ConferenceStreams, HandlesAndTheMainStream) {
  CConferenceBench bench;
  CConferencer& conferencer = bench.m_conferencer;
  int nStream = 0;
  CJitterBufferPlayout* pSpeaker = reinterpret_cast<CJitterBufferPlayout*>(1);
  bool bMain = false;
  int nUser1 = 1, nUser2 = 2, nUser3 = 3;
  ASSERT_TRUE(conferencer.Add(eCodecLinear16k, &nUser1, nStream, pSpeaker, bMain));
  EXPECT_EQ(1, nStream);
  EXPECT_TRUE(bMain);
  EXPECT_EQ(nullptr, pSpeaker);
  ASSERT_TRUE(conferencer.Add(eCodecUlaw, &nUser2, nStream, pSpeaker, bMain));
  EXPECT_EQ(2, nStream);
  EXPECT_FALSE(bMain);
  EXPECT_NE(nullptr, pSpeaker);
  // A failed add (no such codec) uses a handle up.
  EXPECT_FALSE(conferencer.Add(8, &nUser3, nStream, pSpeaker, bMain));
  EXPECT_TRUE(
      bench.m_log.Contains("CConferenceInputStream::Init - Can not init resampler, probably not enough memory"));
  ASSERT_TRUE(conferencer.Add(eCodecLinear8k, &nUser3, nStream, pSpeaker, bMain));
  EXPECT_EQ(4, nStream);

  void* pUser = nullptr;
  int nCodec = 0;
  ASSERT_TRUE(conferencer.GetStreamInfo(2, pUser, nCodec, bMain));
  EXPECT_EQ(&nUser2, pUser);
  EXPECT_EQ(eCodecUlaw, nCodec);
  EXPECT_FALSE(conferencer.GetStreamInfo(3, pUser, nCodec, bMain));
  EXPECT_FALSE(conferencer.ChangeCodec(1, eCodecAlaw));  // the main stream
  EXPECT_FALSE(conferencer.ChangeCodec(9, eCodecAlaw));
  EXPECT_TRUE(conferencer.ChangeCodec(2, eCodecAlaw));
  ASSERT_TRUE(conferencer.GetStreamInfo(2, pUser, nCodec, bMain));
  EXPECT_EQ(eCodecAlaw, nCodec);
  EXPECT_FALSE(conferencer.FindActiveStream(nStream));

  // Without the main stream there is none until MakeMain or the next Add.
  ASSERT_TRUE(conferencer.Remove(1, &pUser));
  EXPECT_EQ(&nUser1, pUser);
  EXPECT_EQ(-1, conferencer.GetMainStream());
  conferencer.MakeMain(4);
  EXPECT_EQ(4, conferencer.GetMainStream());
  ASSERT_TRUE(conferencer.GetStreamInfo(4, pUser, nCodec, bMain));
  EXPECT_TRUE(bMain);
  ASSERT_TRUE(conferencer.Remove(4, nullptr));
  ASSERT_TRUE(conferencer.Add(eCodecLinear16k, &nUser1, nStream, pSpeaker, bMain));
  EXPECT_EQ(5, nStream);
  EXPECT_TRUE(bMain);
  ASSERT_TRUE(conferencer.Remove(2, &pUser));
  EXPECT_EQ(&nUser2, pUser);
  EXPECT_FALSE(conferencer.Remove(2, &pUser));

  conferencer.Stop();
  EXPECT_FALSE(conferencer.GetStreamInfo(5, pUser, nCodec, bMain));
  EXPECT_FALSE(conferencer.Add(eCodecLinear16k, &nUser1, nStream, pSpeaker, bMain));
}

TEST(ConferenceStreams, ReceivedFrameLengthsPerCodec) {
  const struct {
    TCodecId nCodec;
    int nLength;
    bool bTaken;
    const char* pszLine;
  } aCases[] = {
      {eCodecLinear8k, 320, true, nullptr},
      {eCodecLinear8k, 640, false, "Invalid datasize [640] received ignored, 320 bytes expected"},
      {eCodecLinear16k, 640, true, nullptr},
      {eCodecLinear16k, 320, false, "Invalid datasize [320] received ignored, 640 bytes expected"},
      {eCodecAlaw, 160, true, nullptr},
      {eCodecG726At32, 80, true, nullptr},
      {eCodecG726At16, 40, true, nullptr},
      {eCodecIlbc, 38, true, nullptr},
      {eCodecIlbc, 50, false, "Invalid datasize [50] received ignored, 38 bytes expected"},
      {eCodecG729, 20, true, nullptr},
      {eCodecG729, 12, true, nullptr},
      {eCodecG729, 15, false, "Invalid datasize [15] received ignored, up to 20 bytes of G.729 frames expected"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "codec " << c.nCodec << ", " << c.nLength << " bytes");
    CConferenceBench bench;
    bench.AddLeg(eCodecLinear16k, 440);
    int nStream = 0;
    CJitterBufferPlayout* pSpeaker = nullptr;
    bool bMain = false;
    ASSERT_TRUE(bench.m_conferencer.Add(c.nCodec, nullptr, nStream, pSpeaker, bMain));
    const std::vector<uint8_t> frame(size_t(c.nLength), 0x55);
    bench.m_conferencer.WriteFrame(nStream, frame.data(), c.nLength, 0);
    EXPECT_EQ(c.bTaken ? 1u : 0u, bench.m_runners.back()->m_queue.size());
    if (c.pszLine) {
      EXPECT_TRUE(bench.m_log.Contains(std::string("CConferenceInputStream::WriteFrame - ") + c.pszLine));
    }
  }
}

TEST(ConferenceStreams, FrameAdderSaturatesAndGrows) {
  CFrameAdder adder;
  ASSERT_TRUE(adder.Init(4));
  const int16_t aHigh[4] = {30000, -30000, 100, -32768};
  const int16_t aMore[4] = {30000, -30000, -200, -1};
  adder.Set(aHigh);
  adder.Add(aMore);
  const int16_t aSum[4] = {32767, -32768, -100, -32768};
  EXPECT_EQ(std::vector<int16_t>(aSum, aSum + 4), std::vector<int16_t>(adder.GetBuffer(), adder.GetBuffer() + 4));
  // A longer device frame grows the buffer; the frame length stays.
  std::vector<int16_t> longer(8, 1000);
  ASSERT_TRUE(adder.SetGrow(longer.data(), 8));
  adder.AddCurrent(longer.data());
  EXPECT_EQ(std::vector<int16_t>(8, 2000), std::vector<int16_t>(adder.GetBuffer(), adder.GetBuffer() + 8));
  EXPECT_EQ(4, adder.GetFrameLength());
  EXPECT_EQ(8, adder.GetCurrentLength());
  EXPECT_FALSE(adder.SetGrow(longer.data(), 0));
  adder.Free();
  EXPECT_EQ(nullptr, adder.GetBuffer());
}

}  // namespace
