// The transform core of form 2: the four-lane direct and mid paths of the
// other vector forms up to 1024 points; above that the decomposition of
// form 1 (1024-point pieces merged radix 2 for 2048 and 4096 points, rows
// and columns beyond), with every intermediate vector in planar quads.
#include <cassert>
#include <xmmintrin.h>

#include <initializer_list>

#include "dsp/fft/fft_core.h"
#include "dsp/fft/fft_quad.h"
#include "dsp/fft/fft_tables.h"

namespace Zel::Dsp::Fft::V2 {

namespace {

// The record's scale when the direction asks for it, else null.
struct TScaling {
  const Any32f* pScale;
};

// u * w, or u * conj(w) for the inverse, in four lanes.
template <bool kInv>
inline void Mul(__m128 ur, __m128 ui, __m128 wr, __m128 wi, __m128& yr, __m128& yi) {
  if (kInv) {
    yr = _mm_add_ps(_mm_mul_ps(ur, wr), _mm_mul_ps(ui, wi));
    yi = _mm_sub_ps(_mm_mul_ps(ui, wr), _mm_mul_ps(ur, wi));
  } else {
    yr = _mm_sub_ps(_mm_mul_ps(ur, wr), _mm_mul_ps(ui, wi));
    yi = _mm_add_ps(_mm_mul_ps(ui, wr), _mm_mul_ps(ur, wi));
  }
}

// One radix-2 merge of the two planar halves of n values with the section
// of W_n^k (k < n/4); the upper quarter takes W_n^k * (-j). bTop writes
// interleaved values.
template <bool kInv>
void MergeRadix2(Any32f* pVec, size_t n, const Any32f* pSection, bool bTop) {
  Any32f* pE = pVec;
  Any32f* pO = pVec + n;
  for (size_t k = 0; k < n / 2; k += 4) {
    const Any32f* pW = pSection + 2 * (k % (n / 4));
    __m128 wr = _mm_load_ps(pW), wi = _mm_load_ps(pW + 4);
    if (k >= n / 4) {
      const __m128 t = wi;
      wi = _mm_xor_ps(wr, _mm_set1_ps(-0.0f));
      wr = t;
    }
    const __m128 er = _mm_loadu_ps(pE + 2 * k), ei = _mm_loadu_ps(pE + 2 * k + 4);
    __m128 yr, yi;
    Mul<kInv>(_mm_loadu_ps(pO + 2 * k), _mm_loadu_ps(pO + 2 * k + 4), wr, wi, yr, yi);
    const __m128 ar = _mm_add_ps(er, yr), ai = _mm_add_ps(ei, yi);
    const __m128 br = _mm_sub_ps(er, yr), bi = _mm_sub_ps(ei, yi);
    if (bTop) {
      _mm_storeu_ps(pE + 2 * k, _mm_unpacklo_ps(ar, ai));
      _mm_storeu_ps(pE + 2 * k + 4, _mm_unpackhi_ps(ar, ai));
      _mm_storeu_ps(pO + 2 * k, _mm_unpacklo_ps(br, bi));
      _mm_storeu_ps(pO + 2 * k + 4, _mm_unpackhi_ps(br, bi));
    } else {
      _mm_storeu_ps(pE + 2 * k, ar);
      _mm_storeu_ps(pE + 2 * k + 4, ai);
      _mm_storeu_ps(pO + 2 * k, br);
      _mm_storeu_ps(pO + 2 * k + 4, bi);
    }
  }
}

// 2048 or 4096 points from 1024-point halves or quarters, merged.
template <bool kInv>
void Blocked(const TFftSpec& spec, Any32f* pVec, size_t n, const Any32f* pSection, Any32f* pWork,
             TScaling scaling, bool bTop) {
  const size_t h = n / 2;
  for (Any32f* pHalf : {pVec, pVec + n}) {
    if (h == 1024) {
      Quad::RadixQuad_32fc<kInv>(pHalf, 10, spec.twiddles, pWork, false, scaling.pScale);
    } else {
      Blocked<kInv>(spec, pHalf, h, pSection + n / 2, pWork, scaling, false);
    }
  }
  MergeRadix2<kInv>(pVec, n, pSection, bTop);
}

// Rows (planar quads), then the columns four at a time: gathered into the
// work buffer with their cross factors, transformed, scattered back.
template <bool kInv, int d>
void Split(const TFftSpec& spec, Any32f* pVec, int m, Any32f* pWork, TScaling scaling) {
  const int t = ColumnOrder(2, m);
  const size_t R = size_t(1) << t, a = size_t(1) << (m - t);
  for (size_t i = 0; i < R; ++i) {
    Any32f* pRow = pVec + 2 * i * a;
    if (m - t <= 10) {
      Quad::RadixQuad_32fc<kInv>(pRow, m - t, spec.twiddles, pWork, false, scaling.pScale);
    } else if (ColumnOrder(2, m - t) != 0) {
      if constexpr (d + 1 < 3)
        Split<kInv, d + 1>(spec, pRow, m - t, pWork, scaling);
      else
        assert(!"no split plan goes this deep");
    } else {
      Blocked<kInv>(spec, pRow, a, spec.quarterTwiddles, pWork, scaling, false);
    }
  }
  const Any32f* pCross = spec.levelCrossTwiddles[d];
  for (size_t g = 0; g < a / 4; ++g) {
    // Gather: four rows at a time, transposed so that each column receives
    // four consecutive interleaved values.
    for (size_t r = 0; r < R; r += 4) {
      __m128 re[4], im[4];
      for (size_t j = 0; j < 4; ++j, pCross += 8) {
        const Any32f* pIn = pVec + 2 * ((r + j) * a + 4 * g);
        Mul<kInv>(_mm_loadu_ps(pIn), _mm_loadu_ps(pIn + 4), _mm_load_ps(pCross),
                  _mm_load_ps(pCross + 4), re[j], im[j]);
      }
      _MM_TRANSPOSE4_PS(re[0], re[1], re[2], re[3]);
      _MM_TRANSPOSE4_PS(im[0], im[1], im[2], im[3]);
      for (size_t c = 0; c < 4; ++c) {
        Any32f* pOut = pWork + 2 * (c * R + r);
        _mm_store_ps(pOut, _mm_unpacklo_ps(re[c], im[c]));
        _mm_store_ps(pOut + 4, _mm_unpackhi_ps(re[c], im[c]));
      }
    }
    for (size_t c = 0; c < 4; ++c) {
      Quad::RadixQuad_32fc<kInv>(pWork + 2 * c * R, t, spec.levelTwiddles[d], nullptr, false, nullptr);
    }
    // Scatter: output q of column c goes to row q, column 4g + c.
    for (size_t q = 0; q < R; q += 4) {
      __m128 re[4], im[4];
      for (size_t c = 0; c < 4; ++c) {
        re[c] = _mm_load_ps(pWork + 2 * (c * R + q));
        im[c] = _mm_load_ps(pWork + 2 * (c * R + q) + 4);
      }
      _MM_TRANSPOSE4_PS(re[0], re[1], re[2], re[3]);
      _MM_TRANSPOSE4_PS(im[0], im[1], im[2], im[3]);
      for (size_t j = 0; j < 4; ++j) {
        Any32f* pOut = pVec + 2 * ((q + j) * a + 4 * g);
        if (d == 0) {
          _mm_storeu_ps(pOut, _mm_unpacklo_ps(re[j], im[j]));
          _mm_storeu_ps(pOut + 4, _mm_unpackhi_ps(re[j], im[j]));
        } else {
          _mm_storeu_ps(pOut, re[j]);
          _mm_storeu_ps(pOut + 4, im[j]);
        }
      }
    }
  }
}

template <bool kInv>
void ComplexCore(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  const size_t n = size_t(1) << m;
  const TScaling scaling = {(kInv ? spec.scaleInv : spec.scaleFwd) ? &spec.scale : nullptr};
  if (m <= 9) {
    Quad::PermRadix_32fc<kInv>(pSrc, pDst, m, spec.twiddles, spec.bitRevTable, pWork, scaling.pScale);
    return;
  }
  BitRevPermute_32fc(pSrc, pDst, int(n), spec.bitRevTable);
  if (m == 10) {
    Quad::RadixQuad_32fc<kInv>(pDst, m, spec.twiddles, pWork, true, scaling.pScale);
  } else if (ColumnOrder(2, m) == 0) {
    Blocked<kInv>(spec, pDst, n, spec.quarterTwiddles, pWork, scaling, true);
  } else {
    Split<kInv, 0>(spec, pDst, m, pWork, scaling);
  }
}

}  // namespace

void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<false>(spec, pSrc, pDst, m, pWork);
}

void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<true>(spec, pSrc, pDst, m, pWork);
}

}  // namespace Zel::Dsp::Fft::V2
