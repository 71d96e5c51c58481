// The first-stage preselection of the LSP quantiser, form 3 (SSE2): the
// distances of four codebook rows at a time.

#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"
#include "dsp/g729/kernels/sse2_support.h"

namespace Zel::Dsp::Form3 {
namespace {

using ::Zel::Dsp::G729::kLspCb1;

// Within this distance of every row in every coordinate, a squared
// distance sums to at most 10 * 14654^2 < 2^31: no term saturates or wraps,
// and each difference fits 16 bits.
constexpr int32_t kNear = 14654;

// The first-stage codebook by coordinate pairs: word [p][j] holds row j's
// coordinates 2p and 2p + 1, so that one load brings one pair of four rows.
// Also each coordinate's least and greatest value.
struct TPairTable {
  alignas(16) int32_t an[5][128];
  int32_t anMin[10], anMax[10];
};

TPairTable BuildPairTable() {
  TPairTable t{};
  for (int i = 0; i < 10; ++i) {
    t.anMin[i] = 32767;
    t.anMax[i] = -32768;
  }
  for (int j = 0; j < 128; ++j)
    for (int p = 0; p < 5; ++p) {
      const int16_t a = kLspCb1[j][2 * p], b = kLspCb1[j][2 * p + 1];
      t.an[p][j] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(a)) |
                                        (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
      for (int i = 2 * p; i <= 2 * p + 1; ++i) {
        const int32_t v = kLspCb1[j][i];
        if (v < t.anMin[i]) t.anMin[i] = v;
        if (v > t.anMax[i]) t.anMax[i] = v;
      }
    }
  return t;
}

}  // namespace

int G729LspPreselect(const int16_t* pTarget) {
  // Built on first use, so that only a process running this form runs it.
  static const TPairTable kTable = BuildPairTable();
  for (int i = 0; i < 10; ++i)
    if (pTarget[i] - kTable.anMin[i] > kNear || kTable.anMax[i] - pTarget[i] > kNear)
      return Form1::G729LspPreselect(pTarget);

  __m128i anTarget[5];
  for (int p = 0; p < 5; ++p)
    anTarget[p] = PairOf(pTarget[2 * p], pTarget[2 * p + 1]);
  alignas(16) int32_t anDist[128];
  for (int j = 0; j < 128; j += 4) {
    __m128i s = _mm_setzero_si128();
    for (int p = 0; p < 5; ++p) {
      const __m128i d = _mm_sub_epi16(anTarget[p], _mm_load_si128(reinterpret_cast<const __m128i*>(&kTable.an[p][j])));
      s = _mm_add_epi32(s, _mm_madd_epi16(d, d));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(anDist + j), s);
  }
  int nBest = 0;
  for (int j = 1; j < 128; ++j)
    if (anDist[j] < anDist[nBest]) nBest = j;
  return nBest;
}

}  // namespace Zel::Dsp::Form3
