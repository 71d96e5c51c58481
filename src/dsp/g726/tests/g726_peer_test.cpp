// G.726 bit for bit beside an independent implementation (spandsp) at all
// four rates, the encoder from linear samples and the decoder in each of
// its three output laws.
#include <gtest/gtest.h>

#include <spandsp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"
#include "dsp/g726/g726.h"

namespace {

using Zel::Dsp::Test::CTestRandom;

struct TRate {
  int nRate;
  int nBitRate;
  int nBits;
};
constexpr TRate kRates[] = {{eG726Rate16k, 16000, 2},
                            {eG726Rate24k, 24000, 3},
                            {eG726Rate32k, 32000, 4},
                            {eG726Rate40k, 40000, 5}};

// A test signal in the 16-bit range: speech-like bursts of harmonics with
// a drifting pitch, noise, silence and a few full-scale steps.
std::vector<int16_t> TestSignal(uint32_t nSeed, int nSamples) {
  CTestRandom rnd(nSeed);
  std::vector<int16_t> an(nSamples);
  double fPhase = 0;
  for (int k = 0; k < nSamples; ++k) {
    const int nSegment = (k / 800) % 5;
    double v = 0;
    if (nSegment == 0 || nSegment == 2) {
      fPhase += 2 * 3.14159265 * (120 + 60 * ((k / 400) % 3)) / 8000;
      for (int h = 1; h <= 8; ++h) v += 4000.0 / h * std::sin(h * fPhase);
    } else if (nSegment == 1) {
      v = rnd.Sample() / (1 + (k / 200) % 16);
    } else if (nSegment == 4) {
      v = (k / 40) % 2 ? 32767 : -32768;
    }
    an[k] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
  return an;
}

TEST(G726Peer, EncoderMatchesAtEveryRate) {
  for (const TRate& r : kRates) {
    SCOPED_TRACE(r.nBitRate);
    const std::vector<int16_t> anPcm = TestSignal(static_cast<uint32_t>(r.nRate), 40000);
    std::vector<uint8_t> anPeer(anPcm.size());
    g726_state_t* pPeer = g726_init(nullptr, r.nBitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
    ASSERT_NE(nullptr, pPeer);
    ASSERT_EQ(static_cast<int>(anPcm.size()),
              g726_encode(pPeer, anPeer.data(), anPcm.data(), static_cast<int>(anPcm.size())));
    g726_free(pPeer);

    std::vector<int16_t> an14(anPcm.size());
    for (size_t i = 0; i < anPcm.size(); ++i) an14[i] = static_cast<int16_t>(anPcm[i] >> 2);
    std::vector<uint8_t> abState(88), anOurs(anPcm.size());
    auto* pState = reinterpret_cast<G726EncoderState*>(abState.data());
    ASSERT_EQ(0, ippsEncodeInit_G726_16s8u(pState, r.nRate));
    ASSERT_EQ(0, ippsEncode_G726_16s8u(pState, an14.data(), anOurs.data(), an14.size()));
    for (size_t i = 0; i < anOurs.size(); ++i) ASSERT_EQ(anPeer[i], anOurs[i]) << "sample " << i;
  }
}

TEST(G726Peer, DecoderMatchesInEveryLawAtEveryRate) {
  const struct {
    int nLaw;
    int nPeerCoding;
  } aLaws[] = {{eG726LawLinear, G726_ENCODING_LINEAR},
               {eG726LawMu, G726_ENCODING_ULAW},
               {eG726LawA, G726_ENCODING_ALAW}};
  for (const TRate& r : kRates) {
    // The codes of a real signal (which the decoder tracks) followed by
    // random codes (which drive it everywhere).
    std::vector<int16_t> anPcm = TestSignal(100u + r.nRate, 20000);
    for (int16_t& x : anPcm) x = static_cast<int16_t>(x >> 2);
    std::vector<uint8_t> anCodes(anPcm.size() + 20000);
    std::vector<uint8_t> abEnc(88);
    ASSERT_EQ(0, ippsEncodeInit_G726_16s8u(reinterpret_cast<G726EncoderState*>(abEnc.data()), r.nRate));
    ASSERT_EQ(0, ippsEncode_G726_16s8u(reinterpret_cast<G726EncoderState*>(abEnc.data()), anPcm.data(),
                                       anCodes.data(), anPcm.size()));
    CTestRandom rnd(static_cast<uint32_t>(r.nRate) * 7u);
    for (size_t i = anPcm.size(); i < anCodes.size(); ++i)
      anCodes[i] = static_cast<uint8_t>(rnd.Next() & ((1u << r.nBits) - 1));

    for (const auto& law : aLaws) {
      SCOPED_TRACE(testing::Message() << r.nBitRate << " law " << law.nLaw);
      g726_state_t* pPeer = g726_init(nullptr, r.nBitRate, law.nPeerCoding, G726_PACKING_NONE);
      ASSERT_NE(nullptr, pPeer);
      std::vector<int16_t> anPeer(anCodes.size());
      ASSERT_EQ(static_cast<int>(anCodes.size()),
                g726_decode(pPeer, anPeer.data(), anCodes.data(), static_cast<int>(anCodes.size())));
      g726_free(pPeer);

      std::vector<uint8_t> abDec(92);
      auto* pState = reinterpret_cast<G726DecoderState*>(abDec.data());
      ASSERT_EQ(0, ippsDecodeInit_G726_8u16s(pState, r.nRate, law.nLaw));
      std::vector<int16_t> anOurs(anCodes.size());
      ASSERT_EQ(0, ippsDecode_G726_8u16s(pState, anCodes.data(), anOurs.data(), anCodes.size()));
      // The peer gives one G.711 byte per code packed into its output
      // buffer, or the reconstructed sample times 4 in 16 bits. There it
      // wraps a reconstruction beyond 14 bits where ours is limited, so
      // samples at our limits are not compared (the states that follow
      // still are, through every later sample).
      const uint8_t* pPeerBytes = reinterpret_cast<const uint8_t*>(anPeer.data());
      for (size_t i = 0; i < anOurs.size(); ++i) {
        if (law.nLaw != eG726LawLinear) {
          ASSERT_EQ(pPeerBytes[i], anOurs[i]) << "code " << i;
        } else if (anOurs[i] == 8191 || anOurs[i] == -8192) {
          continue;
        } else {
          ASSERT_EQ(anPeer[i], anOurs[i] * 4) << "code " << i;
        }
      }
    }
  }
}

// Signals that set the tone detector and then the transition detector:
// steady pure tones (the second pole coefficient runs to its limit), an
// abrupt switch to another tone, louder or softer, and a tone that stops.
// The encoder runs beside the peer's, and the decoder on the codes.
std::vector<int16_t> ToneSignal(int nCase) {
  struct TPiece {
    double fHz;
    double fAmplitude;
    int nSamples;
  };
  const std::vector<std::vector<TPiece>> aCases = {
      {{1000, 8000, 4000}},                                            // one steady tone
      {{440, 3000, 3000}, {2600, 12000, 3000}},                        // a louder other tone
      {{2100, 12000, 3000}, {300, 2000, 3000}},                        // a softer other tone
      {{1800, 10000, 3000}, {0, 0, 2000}, {1800, 10000, 2000}},        // tone, silence, tone
      {{700, 6000, 1500}, {1400, 6000, 1500}, {700, 16000, 1500}, {3300, 16000, 1500}},
      {{200, 20000, 2500}, {3800, 20000, 2500}, {200, 400, 2500}},
  };
  std::vector<int16_t> an;
  double fPhase = 0;
  for (const TPiece& piece : aCases[size_t(nCase)]) {
    for (int k = 0; k < piece.nSamples; ++k) {
      fPhase += 2 * 3.14159265358979 * piece.fHz / 8000;
      an.push_back(static_cast<int16_t>(std::lround(piece.fAmplitude * std::sin(fPhase))));
    }
  }
  return an;
}

TEST(G726Peer, TonesAndSwitchesBetweenThemMatchAtEveryRate) {
  for (int nCase = 0; nCase < 6; ++nCase) {
    const std::vector<int16_t> anPcm = ToneSignal(nCase);
    for (const TRate& r : kRates) {
      SCOPED_TRACE(testing::Message() << "case " << nCase << " at " << r.nBitRate);
      std::vector<uint8_t> anPeer(anPcm.size());
      g726_state_t* pPeer = g726_init(nullptr, r.nBitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
      ASSERT_NE(nullptr, pPeer);
      g726_encode(pPeer, anPeer.data(), anPcm.data(), static_cast<int>(anPcm.size()));
      g726_free(pPeer);

      std::vector<int16_t> an14(anPcm.size());
      for (size_t i = 0; i < anPcm.size(); ++i) an14[i] = static_cast<int16_t>(anPcm[i] >> 2);
      std::vector<uint8_t> abEnc(88), anOurs(anPcm.size());
      ASSERT_EQ(0, ippsEncodeInit_G726_16s8u(reinterpret_cast<G726EncoderState*>(abEnc.data()), r.nRate));
      ASSERT_EQ(0, ippsEncode_G726_16s8u(reinterpret_cast<G726EncoderState*>(abEnc.data()), an14.data(),
                                         anOurs.data(), an14.size()));
      for (size_t i = 0; i < anOurs.size(); ++i) ASSERT_EQ(anPeer[i], anOurs[i]) << "sample " << i;

      pPeer = g726_init(nullptr, r.nBitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
      std::vector<int16_t> anPeerOut(anOurs.size());
      g726_decode(pPeer, anPeerOut.data(), anOurs.data(), static_cast<int>(anOurs.size()));
      g726_free(pPeer);
      std::vector<uint8_t> abDec(92);
      ASSERT_EQ(0, ippsDecodeInit_G726_8u16s(reinterpret_cast<G726DecoderState*>(abDec.data()), r.nRate,
                                             eG726LawLinear));
      std::vector<int16_t> anOut(anOurs.size());
      ASSERT_EQ(0, ippsDecode_G726_8u16s(reinterpret_cast<G726DecoderState*>(abDec.data()), anOurs.data(),
                                         anOut.data(), anOurs.size()));
      for (size_t i = 0; i < anOut.size(); ++i) {
        if (anOut[i] == 8191 || anOut[i] == -8192) continue;  // the peer wraps there, see above
        ASSERT_EQ(anPeerOut[i], anOut[i] * 4) << "code " << i;
      }
    }
  }
}

}  // namespace
