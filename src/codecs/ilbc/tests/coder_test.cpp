// The iLBC coder end to end: quality of the round trip on speech, frames
// the decoder must treat as lost, concealment, independence of instances,
// and signals that stress the coder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "codecs/ilbc/ilbc.h"
#include "codecs/ilbc/tests/ilbc_test_support.h"
#include "codecs/tests/speech_fixture.h"

namespace {

using namespace Zel::Ilbc::Test;

int EnhancerDelay(int nMode) { return nMode == 20 ? 40 : 80; }

TEST(IlbcCoder, ModesOtherThan20And30AreRefused) {
  iLBC_Enc_Inst_t encoder;
  iLBC_Dec_Inst_t decoder;
  for (int nMode : {0, 10, 25, 40}) {
    EXPECT_EQ(0, initEncode(&encoder, nMode));
    EXPECT_EQ(0, initDecode(&decoder, nMode, 1));
  }
  EXPECT_EQ(160, initEncode(&encoder, 20));
  EXPECT_EQ(38, encoder.no_of_bytes);
  EXPECT_EQ(240, initDecode(&decoder, 30, 1));
  EXPECT_EQ(50, decoder.no_of_bytes);
}

TEST(IlbcCoder, RoundTripKeepsTheSpeechWaveform) {
  // Against the input through the coder's two high-pass filters, so that
  // only coding errors count. Measured on the fixture: 14.4 dB (20 ms) and
  // 13.8 dB (30 ms) without the enhancer, 12.6 and 12.2 with it. One
  // parameter read wrongly (the first gain of the 22/23-sample part
  // inverted in the decoder) gives 5.4 dB.
  const std::vector<int16_t> anSpeech = Zel::Codecs::Test::ReadSpeech(8000);
  ASSERT_FALSE(anSpeech.empty());
  const std::vector<float> afReference = HighPassedAsCoded(anSpeech);
  const struct {
    int nMode;
    bool bEnhancer;
    double dMinSnr;
  } aCases[] = {{20, false, 12.5}, {30, false, 12.0}, {20, true, 11.0}, {30, true, 10.5}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::to_string(c.nMode) + (c.bEnhancer ? " ms, enhancer" : " ms"));
    const std::vector<float> afDecoded = DecodeFrames(EncodeSignal(anSpeech, c.nMode), c.nMode, c.bEnhancer);
    const double dSnr = SegmentalSnr(afReference, afDecoded, c.bEnhancer ? EnhancerDelay(c.nMode) : 0);
    RecordProperty("segmental_snr_" + std::to_string(c.nMode) + (c.bEnhancer ? "_enh" : ""), std::to_string(dSnr));
    EXPECT_GT(dSnr, c.dMinSnr);
  }
}

TEST(IlbcCoder, UndecodableFramesAreConcealed) {
  // A corrupted frame must come out exactly as a lost one: compare with a
  // second decoder told that the frame was lost.
  const std::vector<int16_t> anSpeech = Zel::Codecs::Test::ReadSpeech(8000);
  ASSERT_FALSE(anSpeech.empty());
  const struct {
    int nMode;
    const char* pszWhat;
    void (*pfnCorrupt)(TFrame&);
  } aCases[] = {
      {20, "empty-frame bit", [](TFrame& f) { f.back() |= 1; }},
      {30, "empty-frame bit", [](TFrame& f) { f.back() |= 1; }},
      // The start position follows the LSF bits: 20 ms bits 20..21, 30 ms 40..42.
      {20, "start position 0", [](TFrame& f) { f[2] &= 0xF3; }},
      {30, "start position 0", [](TFrame& f) { f[5] &= 0x1F; }},
      {30, "start position 7", [](TFrame& f) { f[5] |= 0xE0; }},
      // 20 ms: the 23-sample part's first index has 126 vectors; its top 6
      // bits are class 1 (bits 29..34), its lowest follows the state
      // samples in class 3 (bit 226).
      {20, "first codebook index 127", [](TFrame& f) { f[3] |= 0x07; f[4] |= 0xE0; f[28] |= 0x20; }},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::to_string(c.nMode) + " ms: " + c.pszWhat);
    std::vector<TFrame> aFrames = EncodeSignal(anSpeech, c.nMode);
    constexpr size_t kCorrupted = 40;
    c.pfnCorrupt(aFrames[kCorrupted]);
    iLBC_Dec_Inst_t decoder, reference;
    const int nBlock = initDecode(&decoder, c.nMode, 1);
    initDecode(&reference, c.nMode, 1);
    for (size_t k = 0; k < kCorrupted + 3; ++k) {
      float afOut[240], afRef[240];
      const int nDecoded = iLBC_decode(afOut, aFrames[k].data(), &decoder, 1);
      iLBC_decode(afRef, aFrames[k].data(), &reference, k == kCorrupted ? 0 : 1);
      ASSERT_EQ(k == kCorrupted ? 0 : 1, nDecoded) << "frame " << k;
      for (int i = 0; i < nBlock; ++i) ASSERT_EQ(afRef[i], afOut[i]) << "frame " << k << " sample " << i;
    }
  }
}

TEST(IlbcCoder, InstancesShareNothing) {
  // Two encoders and two decoders interleaved, on different signals, give
  // what each gives alone.
  const std::vector<int16_t> anSpeech = Zel::Codecs::Test::ReadSpeech(8000);
  ASSERT_GE(anSpeech.size(), 240u * 100);
  const std::vector<int16_t> anFirst(anSpeech.begin(), anSpeech.begin() + 240 * 50);
  const std::vector<int16_t> anSecond(anSpeech.begin() + 240 * 50, anSpeech.begin() + 240 * 100);
  for (int nMode : {20, 30}) {
    SCOPED_TRACE(nMode);
    const std::vector<TFrame> aAlone = EncodeSignal(anFirst, nMode);
    const std::vector<float> afAlone = DecodeFrames(aAlone, nMode, true);
    iLBC_Enc_Inst_t encoders[2];
    iLBC_Dec_Inst_t decoders[2];
    const int nBlock = initEncode(&encoders[0], nMode);
    initEncode(&encoders[1], nMode);
    initDecode(&decoders[0], nMode, 1);
    initDecode(&decoders[1], nMode, 1);
    for (size_t k = 0; k < aAlone.size(); ++k) {
      float afIn[2][240], afOut[2][240];
      uint8_t abFrame[2][50];
      for (int i = 0; i < nBlock; ++i) {
        afIn[0][i] = anFirst[k * size_t(nBlock) + size_t(i)];
        afIn[1][i] = anSecond[k * size_t(nBlock) + size_t(i)];
      }
      iLBC_encode(abFrame[1], afIn[1], &encoders[1]);
      iLBC_encode(abFrame[0], afIn[0], &encoders[0]);
      ASSERT_TRUE(std::equal(aAlone[k].begin(), aAlone[k].end(), abFrame[0])) << "frame " << k;
      iLBC_decode(afOut[1], abFrame[1], &decoders[1], k % 7 == 3 ? 0 : 1);
      iLBC_decode(afOut[0], abFrame[0], &decoders[0], 1);
      for (int i = 0; i < nBlock; ++i) ASSERT_EQ(afAlone[k * size_t(nBlock) + size_t(i)], afOut[0][i]);
    }
  }
}

// A steady voiced sound: harmonics of f0 falling off as 1/h.
std::vector<int16_t> HarmonicTone(double dF0, int nSamples) {
  const double kPi = std::acos(-1.0);
  std::vector<int16_t> an(size_t(nSamples), 0);
  for (int i = 0; i < nSamples; ++i) {
    double dValue = 0;
    for (int h = 1; h * dF0 < 3500; ++h) dValue += std::cos(2 * kPi * h * dF0 * i / 8000 + 0.7 * h) / h;
    an[size_t(i)] = int16_t(std::lround(3000 * dValue));
  }
  return an;
}

double LargestStep(const std::vector<float>& af, size_t nFirst) {
  double dLargest = 0;
  for (size_t i = nFirst + 1; i < af.size(); ++i) dLargest = std::max(dLargest, std::fabs(double(af[i]) - af[i - 1]));
  return dLargest;
}

double Peak(const std::vector<float>& af, size_t nFirst) {
  double dPeak = 0;
  for (size_t i = nFirst; i < af.size(); ++i) dPeak = std::max(dPeak, std::fabs(double(af[i])));
  return dPeak;
}

TEST(IlbcCoder, ConcealmentJoinsWithoutClicks) {
  // Runs of 1 to 3 lost frames in a steady voiced sound: no sample step
  // and no peak larger than a quarter above those of the clean decoding
  // (measured: at most 3% above).
  for (int nMode : {20, 30}) {
    const size_t nSettled = 10 * size_t(nMode * 8);
    for (double dF0 : {110.0, 170.0, 240.0}) {
      const std::vector<TFrame> aFrames = EncodeSignal(HarmonicTone(dF0, 8000 * 2), nMode);
      for (bool bEnhancer : {false, true}) {
        const std::vector<float> afClean = DecodeFrames(aFrames, nMode, bEnhancer);
        for (int nRun : {1, 2, 3}) {
          SCOPED_TRACE(std::to_string(nMode) + " ms, enhancer " + std::to_string(bEnhancer) + ", f0 " +
                       std::to_string(dF0) + ", lost " + std::to_string(nRun));
          std::vector<bool> abLost(aFrames.size());
          for (size_t k = 10; k < aFrames.size(); ++k) abLost[k] = k % 8 < size_t(nRun);
          const std::vector<float> afConcealed = DecodeFrames(aFrames, nMode, bEnhancer, abLost);
          EXPECT_LT(LargestStep(afConcealed, nSettled), 1.25 * LargestStep(afClean, nSettled));
          EXPECT_LT(Peak(afConcealed, nSettled), 1.25 * Peak(afClean, nSettled));
        }
      }
    }
  }
}

TEST(IlbcCoder, LongLossesFadeToSilence) {
  const std::vector<int16_t> anSpeech = Zel::Codecs::Test::ReadSpeech(8000);
  ASSERT_FALSE(anSpeech.empty());
  for (int nMode : {20, 30}) {
    SCOPED_TRACE(nMode);
    const std::vector<TFrame> aFrames = EncodeSignal(anSpeech, nMode);
    const int nBlock = nMode * 8;
    // Lose everything after 1.44 s, in the middle of a word.
    const size_t nFirstLost = size_t(11520 / nBlock);
    std::vector<bool> abLost(aFrames.size(), false);
    for (size_t k = nFirstLost; k < aFrames.size(); ++k) abLost[k] = true;
    const std::vector<float> afOut = DecodeFrames(aFrames, nMode, true, abLost);
    auto rms = [&](size_t nFirstSample, size_t nSamples) {
      double dSum = 0;
      for (size_t i = nFirstSample; i < nFirstSample + nSamples; ++i) dSum += double(afOut[i]) * afOut[i];
      return std::sqrt(dSum / double(nSamples));
    };
    const double dBefore = rms(nFirstLost * size_t(nBlock) - 800, 800);
    ASSERT_GT(dBefore, 300.0);
    EXPECT_LT(rms(nFirstLost * size_t(nBlock) + 2400, 800), 0.01 * dBefore);  // after 300 ms
  }
}

TEST(IlbcCoder, StressSignalsStayFiniteAndBounded) {
  for (const auto& signal : Zel::Codecs::Test::StressSignals()) {
    for (int nMode : {20, 30}) {
      SCOPED_TRACE(std::string(signal.pszName) + ", " + std::to_string(nMode) + " ms");
      const std::vector<int16_t> an(signal.anSamples.begin(),
                                    signal.anSamples.begin() + signal.anSamples.size() / 480 * 480);
      const std::vector<float> afOut = DecodeFrames(EncodeSignal(an, nMode), nMode, true);
      for (float f : afOut) ASSERT_TRUE(std::isfinite(f));
      EXPECT_LT(Peak(afOut, 0), 2 * 32768.0);
    }
  }
}

// The level of each concealed block of a run of 1 to 5 lost blocks in a
// steady voiced sound, against the clean decoding of the same block. The
// first 320 lost samples keep their level, each further 320 are attenuated
// by 0.9, 0.7 and 0.5, and every concealed block repeats periods that fade
// within it, so the levels fall block by block (measured values, within
// 0.02). A run ends after any of its blocks alike, and the first block
// received after it comes back to within 15% of the clean level.
TEST(IlbcCoder, OutputLevelBlockByBlockOverLossesOfOneToFiveBlocks) {
  const struct {
    int nMode;
    double adLevel[5];  // of the 1st to 5th lost block
  } aCases[] = {
      {20, {0.908, 0.946, 0.783, 0.679, 0.466}},  // lost samples 160, 320 | 480, 640 (0.9) | 800 (0.7)
      {30, {0.948, 0.784, 0.519, 0.312, 0.147}},  // 240 | 480 (0.9) | 720, 960 (0.7) | 1200 (0.5)
  };
  for (const auto& c : aCases) {
    const size_t nBlock = size_t(c.nMode * 8);
    const std::vector<TFrame> aFrames = EncodeSignal(HarmonicTone(170.0, 8000 * 2), c.nMode);
    const std::vector<float> afClean = DecodeFrames(aFrames, c.nMode, false);
    constexpr size_t kFirstLost = 20;
    for (int nRun = 1; nRun <= 5; ++nRun) {
      std::vector<bool> abLost(aFrames.size(), false);
      for (int k = 0; k < nRun; ++k) abLost[kFirstLost + size_t(k)] = true;
      const std::vector<float> afOut = DecodeFrames(aFrames, c.nMode, false, abLost);
      auto level = [&](int k) {
        double dOut = 0, dClean = 0;
        for (size_t i = (kFirstLost + size_t(k)) * nBlock; i < (kFirstLost + size_t(k) + 1) * nBlock; ++i) {
          dOut += double(afOut[i]) * afOut[i];
          dClean += double(afClean[i]) * afClean[i];
        }
        return std::sqrt(dOut / dClean);
      };
      for (int k = 0; k < nRun; ++k)
        EXPECT_NEAR(c.adLevel[k], level(k), 0.02) << c.nMode << " ms, run of " << nRun << ", lost block " << k + 1;
      EXPECT_NEAR(1.0, level(nRun), 0.15) << c.nMode << " ms, the block after a run of " << nRun;
    }
  }
}

}  // namespace
