// G.729 Annex A beside bcg729, an independent implementation of the
// standard, on the speech fixture and stress signals: frames of each
// encoder decoded by bcg729, and bcg729's frames (speech alone, and speech
// with the SID frames its VAD sends in pauses) decoded by both decoders.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codecs/tests/speech_fixture.h"
#include "codecs/vocoder.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

namespace {

using namespace Zel::Codecs::Test;

std::string Hex(const uint8_t* p, int n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string str;
  for (int i = 0; i < n; ++i) str += std::string{kDigits[p[i] >> 4], kDigits[p[i] & 15], ' '};
  return str;
}

std::vector<TStressSignal> Signals() {
  std::vector<TStressSignal> a = {{"speech", ReadSpeech(8000)}};
  for (TStressSignal& s : StressSignals()) a.push_back(std::move(s));
  return a;
}

// bcg729's frames for a signal: 10 bytes per 10 ms with VAD off; with VAD
// on 10 (speech), 2 (SID) or 0 (nothing sent).
std::vector<std::vector<uint8_t>> Bcg729Frames(const std::vector<int16_t>& anSignal, bool bVad) {
  bcg729EncoderChannelContextStruct* pEncoder = initBcg729EncoderChannel(bVad ? 1 : 0);
  std::vector<std::vector<uint8_t>> aab;
  for (size_t i = 0; i + 80 <= anSignal.size(); i += 80) {
    uint8_t ab[10];
    uint8_t nLength = 0;
    bcg729Encoder(pEncoder, &anSignal[i], ab, &nLength);
    aab.emplace_back(ab, ab + nLength);
  }
  closeBcg729EncoderChannel(pEncoder);
  return aab;
}

// Our encoder's 10 ms frames for a signal, through the codec switch.
std::vector<std::vector<uint8_t>> OurFrames(const std::vector<int16_t>& anSignal) {
  std::vector<std::vector<uint8_t>> aab;
  CVocoderPtr vocoder;
  EXPECT_TRUE(vocoder.Init(eCodecG729, 320, false));
  for (size_t i = 0; i + 160 <= anSignal.size(); i += 160) {
    uint8_t ab[320];
    int nBytes = 0;
    vocoder.Encode(&anSignal[i], 320, ab, nBytes);
    EXPECT_EQ(20, nBytes);
    aab.emplace_back(ab, ab + 10);
    aab.emplace_back(ab + 10, ab + 20);
  }
  return aab;
}

// Bit-exact agreement with bcg729 on every signal is the goal and does not
// hold: its decoder's postfilter output and its encoder's searches round
// differently from the standard's fixed-point arithmetic in places (a
// sample or an index apart from the first loud subframe on), while our
// coder follows that arithmetic. These stay here, disabled, for the day
// the remaining differences are traced.
TEST(G729PeerTest, DISABLED_EncoderFramesEqualBcg729s) {
  for (const TStressSignal& signal : Signals()) {
    SCOPED_TRACE(signal.pszName);
    ASSERT_FALSE(signal.anSamples.empty());
    const std::vector<std::vector<uint8_t>> aabTheirs = Bcg729Frames(signal.anSamples, false);
    const std::vector<std::vector<uint8_t>> aabOurs = OurFrames(signal.anSamples);
    ASSERT_EQ(aabTheirs.size(), aabOurs.size());
    for (size_t f = 0; f < aabOurs.size(); ++f) {
      ASSERT_EQ(aabTheirs[f], aabOurs[f]) << "10 ms frame " << f << ": ours " << Hex(aabOurs[f].data(), 10)
                                          << "theirs " << Hex(aabTheirs[f].data(), int(aabTheirs[f].size()));
    }
  }
}

// Decodes bcg729's frames (the untransmitted ones left out, as a receiver
// never sees them) with both decoders, each 10 ms frame as a payload of its
// own: a payload holds its SID frame last, so a SID frame followed by
// speech cannot share one.
struct TDecodings {
  std::vector<int16_t> anOurs, anTheirs;
  std::vector<size_t> anFrameBytes;  // of each 10 ms frame decoded
};
TDecodings DecodeBoth(const std::vector<std::vector<uint8_t>>& aabAll) {
  TDecodings d;
  bcg729DecoderChannelContextStruct* pDecoder = initBcg729DecoderChannel();
  CVocoderPtr vocoder;
  EXPECT_TRUE(vocoder.Init(eCodecG729, 320, false));
  for (const std::vector<uint8_t>& ab : aabAll) {
    if (ab.empty()) continue;
    int16_t anOurs[80], anTheirs[80];
    int nBytes = 0;
    EXPECT_TRUE(vocoder.Decode(ab.data(), int(ab.size()), anOurs, sizeof(anOurs), nBytes));
    EXPECT_EQ(160, nBytes);
    bcg729Decoder(pDecoder, ab.data(), uint8_t(ab.size()), 0, ab.size() == 2, 0, anTheirs);
    d.anFrameBytes.push_back(ab.size());
    d.anOurs.insert(d.anOurs.end(), anOurs, anOurs + 80);
    d.anTheirs.insert(d.anTheirs.end(), anTheirs, anTheirs + 80);
  }
  closeBcg729DecoderChannel(pDecoder);
  return d;
}

void ExpectSameDecoding(const std::vector<std::vector<uint8_t>>& aab) {
  const TDecodings d = DecodeBoth(aab);
  for (size_t n = 0; n < d.anOurs.size(); ++n) {
    ASSERT_EQ(d.anTheirs[n], d.anOurs[n]) << "10 ms frame " << n / 80 << " (" << d.anFrameBytes[n / 80]
                                          << " bytes), sample " << n % 80;
  }
}

// How far apart two signals are: the energy of the reference over that of
// the difference, in dB.
double ApartDb(const std::vector<int16_t>& anReference, const std::vector<int16_t>& anOther, size_t nOffset = 0) {
  double dSignal = 0, dError = 0;
  for (size_t n = nOffset; n < anReference.size() && n - nOffset < anOther.size(); ++n) {
    const double r = anReference[n - nOffset], o = anOther[n];
    dSignal += r * r;
    dError += (r - o) * (r - o);
  }
  return 10 * std::log10(dSignal / dError);
}

// The decoding counterparts of the disabled encoder comparison above.
TEST(G729PeerTest, DISABLED_DecoderSamplesEqualBcg729sOnSpeech) {
  for (const TStressSignal& signal : Signals()) {
    SCOPED_TRACE(signal.pszName);
    ExpectSameDecoding(Bcg729Frames(signal.anSamples, false));
  }
}

TEST(G729PeerTest, DISABLED_DecoderSamplesEqualBcg729sWithSidFrames) {
  ExpectSameDecoding(Bcg729Frames(ReadSpeech(8000), true));
}

// Digital silence, where every sample comes from the smallest fixed-codebook
// contributions (a pulse scaled by a code gain of a few units): bcg729 writes
// a positive pulse as 8192, where the standard's fixed-point code writes
// 8191, as this decoder does, so the two are a unit or two apart here. With
// the pulse of +8192 they decode to the same samples.
TEST(G729PeerTest, DISABLED_DecoderSamplesEqualBcg729sOnSilence) {
  for (const TStressSignal& signal : StressSignals()) {
    if (std::string(signal.pszName) == "silence") ExpectSameDecoding(Bcg729Frames(signal.anSamples, false));
  }
}

// What holds: our decoder stays close to bcg729's on bcg729's frames, with
// and without SID frames, and bcg729 decodes our frames as faithfully to
// the input (which the coder delays by 40 samples) as its own.
TEST(G729PeerTest, DecoderStaysCloseToBcg729s) {
  const std::vector<int16_t> anSpeech = ReadSpeech(8000);
  const TDecodings speech = DecodeBoth(Bcg729Frames(anSpeech, false));
  EXPECT_GT(ApartDb(speech.anTheirs, speech.anOurs), 33.0);

  const std::vector<std::vector<uint8_t>> aabVad = Bcg729Frames(anSpeech, true);
  int nSid = 0;
  for (const std::vector<uint8_t>& ab : aabVad) nSid += ab.size() == 2;
  ASSERT_GT(nSid, 3) << "the fixture's pause should give SID frames";
  const TDecodings vad = DecodeBoth(aabVad);
  // Measured: 36.2 dB on speech, 35.5 dB with the comfort noise of SID frames.
  EXPECT_GT(ApartDb(vad.anTheirs, vad.anOurs), 33.0);
}

TEST(G729PeerTest, Bcg729DecodesOurFramesAsFaithfullyAsItsOwn) {
  for (const TStressSignal& signal : Signals()) {
    if (std::string(signal.pszName) == "silence") continue;
    SCOPED_TRACE(signal.pszName);
    const TDecodings ours = DecodeBoth(OurFrames(signal.anSamples));
    const TDecodings theirs = DecodeBoth(Bcg729Frames(signal.anSamples, false));
    EXPECT_GT(ApartDb(signal.anSamples, ours.anTheirs, 40), ApartDb(signal.anSamples, theirs.anTheirs, 40) - 0.5);
  }
}

}  // namespace
