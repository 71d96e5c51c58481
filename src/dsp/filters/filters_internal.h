// Internals of the filter family: the FIR and IIR state records, the kind
// tags, and the bodies of each processor form.
//
// Form 1 is the generic form: plain scalar code that sums in double
// precision and rounds once when it stores. Form 2 holds the four-lane
// bodies (SSE, no later extension); forms 3 and 4 run form 2's bodies
// except where the real transforms of their own form are involved.
#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/core/dsp_internal.h"
#include "dsp/filters/fir.h"
#include "dsp/filters/iir.h"

struct FFTSpec_R_32f;

namespace Zel::Dsp::Filters {

constexpr uint32_t kFirKind32f = 0x46493031;
constexpr uint32_t kIirKind32f = 0x49493031;        // order N, float samples
constexpr uint32_t kIirKind16s = 0x49493035;        // order N, 16-bit samples
constexpr uint32_t kIirKindBiQuad16s = 0x49493036;  // biquad cascade, 16-bit samples

// The kind tag in a state's first 32-bit word (read as bytes: the caller
// may hand in memory that holds another kind of record, or none).
inline uint32_t KindOf(const void* pState) {
  uint32_t nKind;
  std::memcpy(&nKind, pState, sizeof nKind);
  return nKind;
}

inline bool IsNullOrNan(float f) { return f == 0.0f || f != f; }

}  // namespace Zel::Dsp::Filters

// ---------------------------------------------------------------------------
// FIR state: one block from the library's allocator holding this record and,
// each on a 16-byte boundary, the reversed taps, the delay buffer, the taps
// four times each (forms 2-4), and with a transform the taps' spectrum, the
// transform's work buffer and the block that is transformed.
// ---------------------------------------------------------------------------
struct FIRState_32f {
  uint32_t id;              // kFirKind32f
  Any32f* taps;              // taps[i] = h[tapsLen-1-i]
  Any32f* dlyLine;           // doubled circular line of 2 tapsLen floats, plus
                            // room to stage a block head: 3 tapsLen + 4 floats
  int32_t tapsLen;          // L >= 1
  FFTSpec_R_32f* fftSpec;   // real transform of fftLen points, or null
  Any32f* fftTaps;           // packed spectrum of the zero-padded taps, or null
  int32_t fftLen;           // 4 x the largest power of two <= L, or -1
  int32_t dlyIndex;         // window start: dlyLine[dlyIndex .. dlyIndex+L-1]
                            // holds the last L inputs, oldest first
  Any32f* tapsSplat;         // forms 2-4: h[i] four times, natural order
  int32_t dlyLen;           // = tapsLen
  Any32f* fftWork;           // fftLen floats: the block being transformed
  uint8_t* fftBuf;          // the transform's work buffer, or null
  int32_t ownsMemory;       // 1: ippsFIRFree_32f releases the block
};

// ---------------------------------------------------------------------------
// IIR state: a 48-byte header at the first 16-byte boundary of the caller's
// buffer, followed by its regions, each on a 16-byte boundary. Regions are
// named by their byte offset from the header (0: none), so the record has
// the same size and layout in every build.
//
// Order N: taps (2N + 1 floats b0'..bN', a1'..aN'; (8N + 19) & ~15 bytes),
// delay line (N floats and a trailing 0.0; (4N + 19) & ~15 bytes); forms
// 2-4 add tapsSplat (N + 1 rows of four), blockCoeffs (N + 3 rows of four),
// workBuf (1024 floats) and, for 16-bit samples, convBuf (1024 floats).
// Biquad cascade of K sections: taps (5K floats), delay line (2K floats);
// forms 2-4 add tapsSplat (12K floats), blockCoeffs (20K), bqRows (8K),
// workBuf and convBuf.
//
// blockCoeffs of an order-N filter, with g(j) = -aj' (0 beyond N): rows
// j-1 = (c0(j), c1(j), c2(j), c3(j)) for j = 1..N, the weights of y[n-j]
// in y[n], y[n+1], y[n+2], y[n+3] once the block's own earlier outputs are
// substituted, then T0 = (1, h1, h2, h3), T1 = (0, 1, h1, h2), T2 = (0, 0,
// 1, h1) with which the feed-forward sums of n, n+1, n+2 reach the four
// outputs (h1 = c0(1), h2 = c1(1), h3 = c2(1)). A biquad section has the
// five rows of N = 2; its bqRows row is b0', b1', b2', 0, g1, g2, 0, 0.
// ---------------------------------------------------------------------------
struct IIRState_32f {
  uint32_t id;
  int32_t taps;
  int32_t dlyLine;
  int32_t dlyLen;       // N, or 2K
  int32_t tapsSplat;
  int32_t blockCoeffs;
  int32_t numBq;        // K, or 0 for order N
  int32_t bqRows;
  int32_t workBuf;
  int32_t convBuf;
  int32_t ownsMemory;   // always 0: the memory is the caller's
  int32_t reserved;
};
static_assert(sizeof(IIRState_32f) == 48, "the regions start 48 bytes after the header");

namespace Zel::Dsp::Filters {

constexpr int kIirBlockMax = 1024;  // floats of workBuf and convBuf

inline Any32f* Region(IIRState_32f* pState, int32_t nOffset) {
  return nOffset ? reinterpret_cast<Any32f*>(reinterpret_cast<uint8_t*>(pState) + nOffset) : nullptr;
}
inline const Any32f* Region(const IIRState_32f* pState, int32_t nOffset) {
  return nOffset ? reinterpret_cast<const Any32f*>(reinterpret_cast<const uint8_t*>(pState) + nOffset)
                 : nullptr;
}

// 2^-nScaleFactor for -127 <= nScaleFactor <= 127 (+0.0 for 127), formed as
// the exponent field of 1.0 lowered by the scale factor.
inline float ScaleMultiplier(int nScaleFactor) {
  const uint32_t nBits = 0x3F800000u - static_cast<uint32_t>(nScaleFactor) * (1u << 23);
  float f;
  std::memcpy(&f, &nBits, sizeof f);
  return f;
}

// The argument checks of the IIR entry points, in their order.
int CheckIirFilter(const void* pData, int nLen, const IIRState_32f* pState, uint32_t nKind);
int CheckIirFilter16s(const Any16s* pData, int nLen, const IIRState_32f* pState, int nScaleFactor);

// Set-up shared by every form: bTables is false for form 1 (taps and delay
// line only, reciprocals in double precision) and true for forms 2-4 (the
// block tables and buffers too, single precision).
int IirGetStateSize(int nOrder, int* pSize, uint32_t nKind, bool bTables);
int IirGetStateSizeBiQuad(int nNumBq, int* pSize, bool bTables);
int IirInit(IIRState_32f** ppState, const Any32f* pTaps, int nOrder, const Any32f* pDlyLine,
            uint8_t* pBuf, uint32_t nKind, bool bTables);
int IirInitBiQuad(IIRState_32f** ppState, const Any32f* pTaps, int nNumBq, const Any32f* pDlyLine,
                  uint8_t* pBuf, bool bTables);
int IirSetTaps(const Any32f* pTaps, IIRState_32f* pState, bool bTables);

// One form's FIR kernels.
struct TFirForm {
  // 1..4: the form whose real transforms the state uses.
  int nForm;
  // Forms 2-4 keep tapsSplat.
  bool bSplat;
  // y[j] = taps[0] v[j] + .. + taps[L-1] v[j+L-1] for j = 0 .. n-1.
  void (*pfnDirect)(const FIRState_32f& state, const Any32f* pV, Any32f* pY, int n);
  // taps[0] w[0] + .. + taps[L-1] w[L-1]: the output of ippsFIROne_32f
  // from its window.
  float (*pfnDot)(const Any32f* pTaps, const Any32f* pWindow, int nLen);
};

// The FIR operations that every form shares, given the form's kernels.
int FirInitAlloc(const TFirForm& form, FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen,
                 const Any32f* pDlyLine);
int FirFilter(const TFirForm& form, const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState);
int FirOne(const TFirForm& form, float fSrc, Any32f* pDstVal, FIRState_32f* pState);
int FirSetTaps(const TFirForm& form, const Any32f* pTaps, FIRState_32f* pState);

}  // namespace Zel::Dsp::Filters

// ---------------------------------------------------------------------------
// Bodies of each form.
// ---------------------------------------------------------------------------
#define DSP_FILTER_FORMS                                                                          \
  int ippsIIRGetStateSize_32f(int nOrder, int* pBufferSize);                                     \
  int ippsIIRInit_32f(IIRState_32f** ppState, const Any32f* pTaps, int nOrder,                    \
                      const Any32f* pDlyLine, uint8_t* pBuf);                                     \
  int ippsIIRSetTaps_32f(const Any32f* pTaps, IIRState_32f* pState);                              \
  int ippsIIR_32f_I(Any32f* pSrcDst, int nLen, IIRState_32f* pState);                             \
  int ippsIIROne_32f(float fSrc, Any32f* pDstVal, IIRState_32f* pState);                          \
  int ippsIIRGetStateSize32f_16s(int nOrder, int* pBufferSize);                                  \
  int ippsIIRInit32f_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nOrder,              \
                         const Any32f* pDlyLine, uint8_t* pBuf);                                  \
  int ippsIIRGetStateSize32f_BiQuad_16s(int nNumBq, int* pBufferSize);                           \
  int ippsIIRInit32f_BiQuad_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nNumBq,       \
                                const Any32f* pDlyLine, uint8_t* pBuf);                           \
  int ippsIIR32f_16s_ISfs(Any16s* pSrcDst, int nLen, IIRState32f_16s* pState, int nScaleFactor); \
  int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen,             \
                           const Any32f* pDlyLine);                                               \
  int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState);             \
  int ippsFIROne_32f(float fSrc, Any32f* pDstVal, FIRState_32f* pState);                          \
  int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState);

namespace Zel::Dsp::Form1 {
DSP_FILTER_FORMS
// One body of these serves every form.
int ippsIIRSetDlyLine_32f(IIRState_32f* pState, const Any32f* pDlyLine);
int ippsIIRGetDlyLine_32f(const IIRState_32f* pState, Any32f* pDlyLine);
int ippsIIRFree_32f(IIRState_32f* pState);
int ippsIIRGetDlyLine32f_16s(const IIRState32f_16s* pState, Any32f* pDlyLine);
int ippsIIRFree32f_16s(IIRState32f_16s* pState);
int ippsFIRFree_32f(FIRState_32f* pState);
int ippsFIRGetTaps_32f(const FIRState_32f* pState, Any32f* pTaps);
int ippsFIRGetDlyLine_32f(const FIRState_32f* pState, Any32f* pDlyLine);
int ippsFIRSetDlyLine_32f(FIRState_32f* pState, const Any32f* pDlyLine);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form2 { DSP_FILTER_FORMS }

// Forms 3 and 4 run form 2's bodies, except where the FIR filter's real
// transforms (which are those of each form) are made or used.
#define DSP_FIR_TRANSFORM_FORMS                                                       \
  int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen, \
                           const Any32f* pDlyLine);                                   \
  int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState); \
  int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState);
namespace Zel::Dsp::Form3 { DSP_FIR_TRANSFORM_FORMS }
namespace Zel::Dsp::Form4 { DSP_FIR_TRANSFORM_FORMS }
#undef DSP_FIR_TRANSFORM_FORMS

#undef DSP_FILTER_FORMS
