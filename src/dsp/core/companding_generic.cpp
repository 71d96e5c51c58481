// G.711 companding, form 1: the encoders compute each code, the decoders
// look it up.

#include <array>

#include "dsp/core/companding_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// Upper bounds of the A-law segments as 16-bit values; compared with the
// 13-bit magnitude after a shift right by 3.
constexpr int16_t kALawSegmentEnd[8] = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

// Works on a 13-bit magnitude: for a negative x, -v - 1 is the one's complement, so -1 gives 0 and
// m stays within 0..4095, which the last segment bound always stops. Segments 0 and 1 share the
// same step width, hence the shift of 1 for both. Example: x = 1000 gives m = 125, g = 2, nStep =
// 15, and 0x2F ^ 0xD5 = 0xFA.
uint8_t LinToALaw(int16_t x) {
  const int v = x >> 3;
  const int m = x >= 0 ? v : -v - 1;
  const int nMask = x >= 0 ? 0xD5 : 0x55;
  int g = 0;
  while ((kALawSegmentEnd[g] >> 3) < m) ++g;
  const int nStep = (m >> (g < 2 ? 1 : g)) & 15;
  return static_cast<uint8_t>(((g << 4) | nStep) ^ nMask);
}

uint8_t LinToMuLaw(int16_t x) {
  // The bias of 33 puts the leading one of a at bit 5 or higher, so the segment is found from its
  // position: x = 1000 gives a = 283, g = 3, nStep = 1 and the code 0xCE.
  int a = ((x >= 0 ? x : ~x) >> 2) + 33;
  // The largest input reaches 8224; unclipped, its step bits would wrap from 15 to 0 in segment 7.
  if (a >= 8191) a = 8191;
  int g = 0;
  while (g < 7 && a >= (64 << g)) ++g;
  const int nStep = (a >> (g + 1)) & 15;
  return static_cast<uint8_t>(((g << 4) | nStep) ^ (x >= 0 ? 0xFF : 0x7F));
}

// Returns the middle of the code's interval, so no code decodes to 0: 0xD5 gives 8 and 0x55 gives
// -8. From segment 1 on, 264 is the implied leading 256 plus the half step of 8.
constexpr int16_t ALawToLin(uint8_t c) {
  const int cc = c ^ 0x55;
  const int g = (cc >> 4) & 7, nStep = cc & 15;
  const int nMagnitude = g == 0 ? 16 * nStep + 8 : (16 * nStep + 264) << (g - 1);
  return static_cast<int16_t>((cc & 0x80) ? nMagnitude : -nMagnitude);
}

// 132 is the encoder's bias of 33 at 16-bit scale, removed again after the shift; 0xFF and 0x7F
// both decode to 0.
constexpr int16_t MuLawToLin(uint8_t c) {
  const int cc = static_cast<uint8_t>(~c);
  const int g = (cc >> 4) & 7, nStep = cc & 15;
  const int t = (8 * nStep + 132) << g;
  return static_cast<int16_t>((cc & 0x80) ? 132 - t : t - 132);
}

template <int16_t (*Decode)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable() {
  std::array<int16_t, 256> a{};
  for (int c = 0; c < 256; ++c) a[c] = Decode(static_cast<uint8_t>(c));
  return a;
}
constexpr std::array<int16_t, 256> kALawTable = MakeTable<ALawToLin>();
constexpr std::array<int16_t, 256> kMuLawTable = MakeTable<MuLawToLin>();

template <typename TIn, typename TOut, typename TFn>
int Convert(const TIn* pSrc, TOut* pDst, int nLen, TFn fn) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) StoreAny(pDst, i, TOut(fn(LoadAny(pSrc, i))));
  return eDspOk;
}

}  // namespace

int ippsLinToALaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  return Convert(pSrc, pDst, nLen, LinToALaw);
}
int ippsLinToMuLaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  return Convert(pSrc, pDst, nLen, LinToMuLaw);
}
int ippsALawToLin_8u16s(const uint8_t* pSrc, Any16s* pDst, int nLen) {
  return Convert(pSrc, pDst, nLen, [](uint8_t c) { return kALawTable[c]; });
}
int ippsMuLawToLin_8u16s(const uint8_t* pSrc, Any16s* pDst, int nLen) {
  return Convert(pSrc, pDst, nLen, [](uint8_t c) { return kMuLawTable[c]; });
}

}  // namespace Zel::Dsp::Form1
