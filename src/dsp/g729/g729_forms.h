// Internals of the G.729 building blocks: the generic (form 1) body of each
// dispatched block, and the internal routines and inner kernels that the
// bodies share. Every block has one plain body, which the dispatcher runs
// for every processor form (forms 2 to 4 fall back to it).
//
// Internal routines and kernels check nothing: their callers pass valid
// pointers and lengths.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Form1 {

// ---------------------------------------------------------------------------
// Vector arithmetic.
// ---------------------------------------------------------------------------
int ippsMul_NR_16s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen, int nScaleFactor);
int ippsMulC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor);
int ippsMulC_NR_16s_ISfs(int16_t nVal, int16_t* pSrcDst, int nLen, int nScaleFactor);
int ippsMulPowerC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor);
int ippsInterpolate_G729_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen);
int ippsInterpolateC_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                  int16_t* pDst, int nLen, int nScaleFactor);
int ippsInterpolateC_NR_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                     int16_t* pDst, int nLen, int nScaleFactor);
int ippsInvSqrt_32s_I(int32_t* pSrcDst, int nLen);
int ippsLagWindow_G729_32s_I(int32_t* pSrcDst, int nLen);
int ippsRandomNoiseExcitation_G729B_16s(int16_t* pSeed, int16_t* pExc, int nLen);
int ippsDotProdAutoScale_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp,
                                    int* pSfs);

// The sum of (x[i] >> nShift)^2, exact; 0x7FFFFFFF and 12 when it passes
// 2^31 - 1, else 0. A length below 1 gives 0.
int G729Energy(const int16_t* pSrc, int nLen, int nShift, int32_t* pEnergy);
// The sum of a[i] b[i] modulo 2^32 (0 for a length below 1).
void G729DotProduct(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp);
// sat32(2 (a[0] b[0] + a[2] b[2] + ...)), every even index below nLen; 12
// when clamped; -8 / -6 for null pointers or a length below 1.
int G729DotProductEven(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp);
// d[i] = sat16((x[i] + 2^(s-1)) >> s) for s >= 1, sat16(x[i] << -s) else.
void G729ScaleNarrow(const int32_t* pSrc, int16_t* pDst, int nLen, int nScale);
// v[i] = sat16(rnd(s[i] v[i], sf)); -8, -6, -13 as the public products.
int G729MulRoundInPlace(const int16_t* pSrc, int16_t* pSrcDst, int nLen, int nScaleFactor);
// The inverse square root of one value (ippsInvSqrt_32s_I's element rule).
int32_t G729InvSqrt(int32_t x);

}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// LPC analysis.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsAutoCorr_NormE_16s32s(const int16_t* pSrc, int nLen, int32_t* pDst, int nLenDst, int* pNorm);
int ippsAutoCorr_NormE_NR_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int nLenDst, int* pNorm);
int ippsLevinsonDurbin_G729_32s16s(const int32_t* pSrcAutoCorr, int nOrder, int16_t* pDstLpc, int16_t* pDstRc,
                                   int16_t* pResultResidualEnergy);
int ippsLevinsonDurbin_G729B(const int32_t* pSrcAutoCorr, int16_t* pDstLpc, int16_t* pDstRc,
                             int16_t* pResultResidualEnergy);
int ippsLevinsonDurbin_G729_32f(const float* pSrcAutoCorr, int nOrder, float* pDstLpc, float* pDstRc,
                                float* pResultResidualEnergy);

// r[i] = sat32((sum over j of x[j] x[j + k]) << nShift) for the lags
// k = nFirst + i, i = 0 .. nCount - 1 (0 for a lag at or beyond nLen).
void G729AutoCorrLagsKernel(const int16_t* pSrc, int nLen, int32_t* pDst, int nCount, int nShift, int nFirst);
// The Levinson-Durbin recursion of order p (1..30) in double precision:
// writes A (Q12), rc (Q15) and the energy and returns 0, or returns 12 and
// writes nothing.
int G729LevinsonKernel(const int32_t* pR, int16_t* pA, int16_t* pRc, int16_t* pEnergy, int p);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Filters: high-pass, residual, weighting, synthesis, harmonic, tilt.
// ---------------------------------------------------------------------------
struct G729HighPassState;
namespace Zel::Dsp::Form1 {
int ippsHighPassFilterSize_G729(int* pSize);
int ippsHighPassFilterInit_G729(const int16_t* pCoef, G729HighPassState* pState);
int ippsHighPassFilter_G729_16s_ISfs(int16_t* pSrcDst, int nLen, int nScaleFactor, G729HighPassState* pState);
int ippsResidualFilter_G729_16s(const int16_t* pSrc, const int16_t* pCoef, int16_t* pDst);
int ippsResidualFilter_G729E_16s(const int16_t* pCoef, int nOrder, const int16_t* pSrc, int16_t* pDst, int nLen);
int ippsIIR16sLow_G729_16s(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int16_t* pMem);
int ippsSynthesisFilter_NR_16s_Sfs(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen,
                                   int nScaleFactor, const int16_t* pMem);
int ippsSynthesisFilter_NR_16s_ISfs(const int16_t* pCoef, int16_t* pSrcDst, int nLen, int nScaleFactor,
                                    const int16_t* pMem);
int ippsSynthesisFilterLow_NR_16s_ISfs(const int16_t* pCoef, int16_t* pSrcDst, int nLen, int nScaleFactor,
                                       const int16_t* pMem);
int ippsSynthesisFilterZeroStateResponse_NR_16s(const int16_t* pCoef, int16_t* pDst, int nLen, int nScaleFactor);
int ippsSynthesisFilter_G729E_16s(const int16_t* pCoef, int nOrder, const int16_t* pSrc, int16_t* pDst, int nLen,
                                  const int16_t* pMem);
int ippsSynthesisFilter_G729E_16s_I(const int16_t* pCoef, int nOrder, int16_t* pSrcDst, int nLen,
                                    const int16_t* pMem);
int ippsHarmonicFilter_16s_I(int16_t nGain, int nLag, int16_t* pSrcDst, int nLen);
int ippsTiltCompensation_G729E_16s(int16_t nTilt, const int16_t* pSrc, int16_t* pDst);

// The working form of the high-pass state (y1, y2, x1, x2, coefficients).
struct TG729HighPass {
  int32_t y1, y2;
  int16_t x1, x2;
  int16_t coef[6];
};
// The high-pass recursion over n samples in place with output shift s (3:
// pre-processing, 2: post-processing with a gain of two).
void G729HighPassKernel(int16_t* pData, int n, int s, TG729HighPass& state);
// y[n] = low16((sum a[j] x[n-j] + 2048) >> 12), the sum wrapping, n < L.
void G729ResidualKernel(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen);
// The order-10 recurrence at scale sf (12, else 13): zero state and
// truncating; ten-sample memory and saturating (returns nonzero when an
// output was clipped); ten-sample memory and truncating.
void G729SynthesisFilterKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen, int nScaleFactor);
int G729SynthesisFilterMemKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen,
                                 int nScaleFactor, const int16_t* pMem);
void G729SynthesisFilterLowKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen,
                                  int nScaleFactor, const int16_t* pMem);
}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form1 {
// The order-10 recurrence at scale sf from the ten-sample memory (oldest
// first), saturating or wrapping; nonzero when an output left 16 bits.
// x may equal y.
int G729Synthesis10Kernel(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst, int nLen,
                          int nScaleFactor, bool bSaturate);
// The synthesis recurrence of any order p at scale sf: saturating (returns
// 1 when an output was clipped) or truncating (returns 0); a null memory
// is a zero state. x may equal y.
int G729SynthesisRecurrence(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen,
                            int nScaleFactor, const int16_t* pMem, bool bSaturate);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// LSP conversions, LSF decoding and quantisation.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsLPCToLSP_G729_16s(const int16_t* pLpc, const int16_t* pPrevLsp, int16_t* pLsp);
int ippsLPCToLSP_G729A_16s(const int16_t* pLpc, const int16_t* pPrevLsp, int16_t* pLsp);
int ippsLSPToLPC_G729_16s(const int16_t* pLsp, int16_t* pLpc);
int ippsLSPToLSF_G729_16s(const int16_t* pLsp, int16_t* pLsf);
int ippsLSPToLSF_Norm_G729_16s(const int16_t* pLsp, int16_t* pLsf);
int ippsLSFToLSP_G729_16s(const int16_t* pLsf, int16_t* pLsp);
int ippsLSFDecode_G729_16s(const int16_t* pIndex, int16_t* pMem, int16_t* pLsf);
int ippsLSFDecodeErased_G729_16s(int16_t nMode, int16_t* pMem, const int16_t* pPrevLsf);
int ippsLSFDecode_G729B_16s(const int16_t* pIndex, int16_t* pMem, int16_t* pLsf);
int ippsLSPQuant_G729_16s(const int16_t* pLsp, int16_t* pMem, int16_t* pQLsp, int16_t* pCode);
int ippsLSPQuant_G729E_16s(const int16_t* pLsp, const int16_t* pMem, int16_t* pResid, int16_t* pQLsp,
                           int16_t* pCode);
int ippsLSFQuant_G729B_16s(const int16_t* pLsf, int16_t* pMem, int16_t* pQLsf, int16_t* pCode);

// The sum and difference polynomials of a[1..10] without their roots at
// -1 and +1: Q11 (returns 8), or Q10 when Q11 overflows (returns 7).
int G729LspPolynomials(const int16_t* pLpc, int16_t* pF1, int16_t* pF2);
// The Chebyshev series of F at the cosine x (Q15), Q14, for scale s.
int16_t G729ChebyshevEval(int16_t x, const int16_t* pF, int s);
// The product polynomials of an LSP set times (1 + z^-1) and (1 - z^-1),
// Q24, and the LPC coefficients they combine into.
void G729LspProductPolynomials(const int16_t* pLsp, int32_t* pF1, int32_t* pF2);
void G729LpcFromPolynomials(const int32_t* pF1, const int32_t* pF2, int16_t* pLpc);

// The codebook vector of rows (first, lower second, upper second),
// rearranged by the given minimum gaps in turn (10 and 5 for speech
// frames, 10 alone for SID frames).
void G729LspReconstruct(const int16_t* pFirst, const int16_t* pLower, const int16_t* pUpper, const int* pGaps,
                        int nGaps, int16_t* pBuf);
// One rearrangement pass with the given minimum gap.
void G729LspExpand(int16_t* pBuf, int nGap);
// The LSF vector of a codebook vector with the predictor rows of a mode.
void G729LspCompose(const int16_t* pBuf, const int16_t* pMem, const int16_t (*pCoef)[10], const int16_t* pComp,
                    int16_t* pLsf);
// Moves the memory on by one row and stores pBuf as row 0.
void G729LspPrevUpdate(const int16_t* pBuf, int16_t* pMem);
// The stability rule in place: status 0, 13, 14 or 15.
int G729LspStability(int16_t* pLsf);

// The quantiser's kernels: search weights, the prediction residual
// (target), the first and second stage searches and the distortion of a
// reconstructed candidate.
void G729LspWeights(const int16_t* pLsf, int16_t* pWeight);
void G729LspPrevExtract(const int16_t* pLsf, const int16_t* pMem, const int16_t (*pCoef)[10], const int16_t* pInv,
                        int16_t* pResidual);
int G729LspPreselect(const int16_t* pTarget);
void G729LspSelectSecond(const int16_t* pTarget, int nFirst, const int16_t* pWeight, int* pLower, int* pUpper);
int32_t G729LspDistortion(const int16_t* pBuf, const int16_t* pTarget, const int16_t* pWeight, const int16_t* pComp);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Gains: decoding, the adaptive-codebook gain, quantisation.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsDecodeGain_G729_16s(int32_t nEnergy, int16_t* pPastEnergy, const int16_t* pGainCode, int16_t* pGains);
int ippsDecodeGain_G729I_16s(int32_t nEnergy, int nAttenuation, int16_t* pPastEnergy, const int16_t* pGainCode,
                             int16_t* pGains);
int ippsAdaptiveCodebookGain_G729_16s(const int16_t* pTarget, const int16_t* pImpulse, const int16_t* pVector,
                                      int16_t* pFiltered, int16_t* pGain);
int ippsAdaptiveCodebookGain_G729A_16s(const int16_t* pTarget, const int16_t* pLpc, const int16_t* pVector,
                                       int16_t* pFiltered, int16_t* pGain);
int ippsGainQuant_G729_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                           const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                           int16_t nTaming);
int ippsGainQuant_G729D_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                            const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                            int16_t nTaming);

// Base-2 logarithm of L > 0: exponent and Q15 fraction (0, 0 for L <= 0).
void G729Log2(int32_t nValue, int16_t* pExponent, int16_t* pFraction);
// 2^(exponent + fraction), rounded to an integer.
int32_t G729Pow2(int16_t nExponent, int16_t nFraction);
// Past quantised energies (four Q10 values, newest first): the update with
// a correction sum (Q13) and the update of an erased frame.
void G729GainUpdate(int16_t* pPastEnergy, int32_t nCorrection);
void G729GainUpdateErasure(int16_t* pPastEnergy);
// The predicted fixed-codebook gain g0 * 2^-eg from the past energies and
// the code energy.
void G729GainPredict(const int16_t* pPastEnergy, int32_t nCodeEnergy, int16_t* pGain, int16_t* pExponent);
// The pitch gain (Q14, 0..19661) of the filtered vector y for the target
// x, and the mantissas and exponents of <y, y> and <x, y> in g[0..3].
void G729PitchGain(int32_t nInitial, const int16_t* pFiltered, const int16_t* pTarget, int16_t* pCorr,
                   int16_t* pGain);
// The minimum-error search over the preselected rows: 4 x 8 candidates of
// the 8 kbit/s codebooks, 6 x 6 of the 6.4 kbit/s ones.
void G729GainSearch(int16_t nGain, int nCand1, int nCand2, const int16_t* pHigh, const int16_t* pLow, int16_t* pRow1,
                    int16_t* pRow2, int nTaming);
void G729GainSearchD(int16_t nGain, int nCand1, int nCand2, const int32_t* pHigh, const int32_t* pLow,
                     int16_t* pRow1, int16_t* pRow2, int nTaming);
// y[n] = low16((sum_k x[k] h[n-k]) >> scale), the sum wrapping; -8, -5, -6.
int G729Convolve(const int16_t* pSrc, const int16_t* pImpulse, int16_t* pDst, int nLen, int nScale);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Pitch: cross-correlation, open-loop search, adaptive codebook.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsCrossCorr_NormM_16s(const int16_t* pImpulse, const int16_t* pTarget, int nLen, int16_t* pDst);
int ippsOpenLoopPitchSearch_G729_16s(const int16_t* pSrc, int16_t* pDelay);
int ippsOpenLoopPitchSearch_G729A_16s(const int16_t* pSrc, int16_t* pDelay);
int ippsDecodeAdaptiveVector_G729_16s_I(const int16_t* pDelay, int16_t* pExc);
int ippsAdaptiveCodebookContribution_G729_16s(int16_t nGain, const int16_t* pFiltered, const int16_t* pTarget,
                                              int16_t* pDst);
int ippsAdaptiveCodebookSearch_G729_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                        int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe);
int ippsAdaptiveCodebookSearch_G729A_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe);
int ippsAdaptiveCodebookSearch_G729D_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         const int16_t* pExc, int16_t nSubframe, int16_t* pDelay);

// e[154 + n] for n = 0..39: the excitation at u + n interpolated with phase
// p (0..2) by the one-sided filter b30, in increasing order.
void G729AdaptiveVectorKernel(int16_t* pExc, int nStart, int nPhase);
// The backward and forward taps of a phase, and one interpolated sample
// centred between e[a] and e[a + 1].
void G729AdaptiveVectorTaps(int nPhase, int16_t* b1, int16_t* b2);
int16_t G729AdaptiveVectorSample(const int16_t* pExc, int a, const int16_t* b1, const int16_t* b2);
// The lag lo, lo + step, .. hi of largest sum over the even j < 80 of
// w[j] w[j - t] (wrapping; the smallest on ties) and that sum.
void G729EvenLagMaxKernel(const int16_t* pW, int nLo, int nHi, int nStep, int32_t* pBest, int32_t* pLag);
// The lag lo..hi whose doubled, saturated correlation of d with e0[k - t]
// is strictly greatest (the smallest on ties); nothing for lo > hi.
void G729IntegerLagSearchKernel(const int16_t* pD, const int16_t* pE0, int nLen, int nLo, int nHi, int32_t* pBest,
                                int32_t* pLag);
// The lag lag_min..lag_max of largest sum x[j] x[j - t] (wrapping; the
// smallest on ties), doubled and saturated; -8 / -6.
int G729LagMax(const int16_t* pSrc, int nLen, int nLagMin, int nLagMax, int32_t* pMax, int32_t* pLag);
// out[i] = the low 16 bits of the double-precision product of a
// correlation maximum and an inverse square root.
void G729OpenLoopPitchKernel(const int32_t* pMax, const int32_t* pInvSqrt, int16_t* pDst, int nCount);
// The normalised correlation c[t] (Q15) of the target with the filtered
// past excitation for t = tMin..tMax (c indexed by lag).
void G729NormCorrKernel(const int16_t* pE0, const int16_t* pTarget, const int16_t* pImpulse, int nMin, int nMax,
                        int16_t* pCorr, int nLen);
// d[i] = 2 sum h[j] x[i+j] (wrapping), scaled so that the largest magnitude
// has 13 bits, kept to 16 bits.
void G729CrossCorrNormMKernel(const int16_t* pImpulse, const int16_t* pTarget, int16_t* pDst, int nLen);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Fixed codebooks.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsToeplizMatrix_G729_16s32s(const int16_t* pImpulse, int32_t* pMatrix);
int ippsFixedCodebookSearch_G729_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult,
                                        int16_t* pBudget, int16_t nSubframe);
int ippsFixedCodebookSearch_G729A_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult);
int ippsFixedCodebookSearch_G729D_16s(const int16_t* pDn, const int16_t* pImpulse, int16_t* pCode,
                                      int16_t* pFiltCode, int16_t* pSign, int16_t* pIndex);
int ippsFixedCodebookSearch_G729E_16s(int16_t nMode, const int16_t* pTarget, const int16_t* pResidual,
                                      const int16_t* pImpulse, int16_t* pCode, int16_t* pFiltCode,
                                      int16_t* pParams);

// The correlations of the scaled impulse response at every lag: running
// sums prefix[d][m] = sum_{n<=m} hs[n] hs[n + d] (m + d < 40; the words
// beyond are left undefined), from which
// phi(p, q) = prefix[|p - q|][39 - max(p, q)] (32-bit, wrapping). The
// response is halved when its energy is 0x3E808000 or more, else raised by
// (norm(E) - 1) >> 1 bits.
struct TG729Correlations {
  int32_t prefix[40][40];
  int32_t Phi(int p, int q) const {
    const int d = p > q ? p - q : q - p;
    return prefix[d][39 - (p > q ? p : q)];
  }
};
void G729ImpulseCorrelations(const int16_t* pImpulse, int32_t nEnergy, TG729Correlations& corr);
// The response as G729ImpulseCorrelations scales it.
void G729ScaledImpulse(const int16_t* pImpulse, int32_t nEnergy, int16_t* pScaled);
// Fills the 616-word table from the energy E of h (the table's layout).
void G729ToeplitzKernel(const int16_t* pImpulse, int32_t* pMatrix, int32_t nEnergy);
// The word of the table for the positions p and q (the diagonal for p ==
// q, else the block of their tracks), p and q on different tracks.
int G729TableWord(int p, int q);
// The table shifted down by 15 and each block word multiplied by Annex A's
// sign factor of its positions (w = (w f) >> 15, f = 32767 for positions of
// one sign and -32768 for opposite signs; pPositive by position).
void G729ASignTableKernel(int32_t* pMatrix, const bool* pPositive);
// G729TableWord for every pair of positions (0 for two positions of one
// track other than the diagonal).
const int16_t (*G729TableWords())[40];
// The tree search's candidates that complete the pulses f1 and f2 (whose
// correlation and energy terms are nPsA and nAlphaA) with one pulse a on
// track A and one pulse b on track B: c and alpha of a = 5i + A and
// b = 5j + B at index 8i + j. The table holds words of at most 17 bits, as
// G729ASignTableKernel leaves them; pMagnitude the magnitudes of dn.
void G729ACandidatesKernel(const int32_t* pMatrix, const int16_t* pMagnitude, int f1, int f2, int32_t nPsA,
                           int32_t nAlphaA, int nTrackA, int nTrackB, int32_t* pC, int32_t* pAlpha);
// The tree search of Annex A; returns the number of pulse combinations it
// examined.
int G729AFcbTreeSearch(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Postfilter.
// ---------------------------------------------------------------------------
namespace Zel::Dsp::Form1 {
int ippsLongTermPostFilter_G729_16s(int16_t nGamma, int nDelay, const int16_t* pSrc, int16_t* pDst,
                                    int16_t* pVoicing);
int ippsLongTermPostFilter_G729A_16s(int16_t nDelay, const int16_t* pSpeech, const int16_t* pLpc, int16_t* pResidual,
                                     int16_t* pDst);
int ippsShortTermPostFilter_G729_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst, int16_t* pImpulse);
int ippsShortTermPostFilter_G729A_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst);
int ippsTiltCompensation_G729_16s(const int16_t* pImpulse, int16_t* pSig);
int ippsTiltCompensation_G729A_16s(const int16_t* pCoef, int16_t* pSig);
int ippsGainControl_G729_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain);
int ippsGainControl_G729A_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain);
int ippsPreemphasize_G729A_16s(int16_t nGain, const int16_t* pSrc, int16_t* pDst, int nLen, int16_t* pMem);

// The per-sample gain of Annex A: g = g0 + 0.9 g, x = sat16((g x) >> 12).
void G729AGainControlKernel(int16_t* pSig, int16_t nIncrement, int16_t* pGain);
// y[n] = sat16(((g0 x[n]) >> 15) + ((g1 x[n - T]) >> 15)), n = 0..39.
void G729ALongTermFilterKernel(int16_t g0, int16_t g1, int nDelay, const int16_t* pSrc, int16_t* pDst);
// x[n] -= (g x[n-1]) >> 15 from the end, x[-1] = *pMem, saturating; *pMem
// receives the last input sample.
void G729TiltPreemphasisKernel(int16_t* pSig, int16_t nGain, int nLen, int16_t* pMem);
// The same from a source to a destination, keeping the low 16 bits.
void G729APreemphasisKernel(const int16_t* pSrc, int16_t* pDst, int16_t nGain, int nLen, int16_t* pMem);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Annexes D and E: phase dispersion, hybrid window, correlation kernels.
// ---------------------------------------------------------------------------
struct G729PhaseDispersionState;
struct G729HybridWindowState;
namespace Zel::Dsp::Form1 {
int ippsPhaseDispersionGetStateSize_G729D_16s(int* pSize);
int ippsPhaseDispersionInit_G729D_16s(G729PhaseDispersionState* pState);
int ippsPhaseDispersionUpdate_G729D_16s(int16_t nPitchGain, int16_t nCodeGain, G729PhaseDispersionState* pState);
int ippsPhaseDispersion_G729D_16s(const int16_t* pExc, int16_t* pDst, int16_t nCodeGain, int16_t nPitchGain,
                                  int16_t* pInnovation, G729PhaseDispersionState* pState);
int ippsWinHybridGetStateSize_G729E_16s(int* pSize);
int ippsWinHybridInit_G729E_16s(G729HybridWindowState* pState);
int ippsWinHybrid_G729E_16s32s(const int16_t* pSrc, int32_t* pDst, G729HybridWindowState* pState);

// r[i] = sat32(exact sum_j x[j] x[j - i]), i < K (x[-(K-1)..N-1] readable).
void G729AutoCorrKernel(const int16_t* pSrc, int nLen, int32_t* pDst, int nLags);
// y[i] = low16((sum_{j < N - i a} v[j] x[i a + j] + 2^(s-1)) >> s), i < M.
void G729CorrStrideKernel(const int16_t* pV, const int16_t* pX, int nLen, int nStep, int16_t* pDst, int nCount,
                          int nShift);
// c[i] = (sum_j h[j] x[i + j]) >> s (s >= 0) or << -s, 32-bit; -8, -6.
int G729CrossCorrScaledKernel(const int16_t* pH, const int16_t* pX, int nLen, int32_t* pDst, int nScale);
// d[i] = low16(s[i] >> min(shift, 31)) for shift > 0, low16(s[i]) for 0;
// nothing for a negative shift.
void G729ENarrowKernel(const int32_t* pSrc, int16_t* pDst, int nCount, int nShift);
}  // namespace Zel::Dsp::Form1

// ---------------------------------------------------------------------------
// Kernels with bodies for the vector units. Form 1 holds the plain body and
// form 3 the SSE2 one (form 2 runs form 1's, form 4 form 3's); both give
// the same result for every input. The blocks call them through
// Zel::Dsp::ChosenForm, which runs the body of the form the process chose,
// as the dispatched blocks do.
// ---------------------------------------------------------------------------
#define G729_VECTOR_KERNELS                                                                               \
  void G729AdaptiveVectorKernel(int16_t* pExc, int nStart, int nPhase);                                  \
  void G729EvenLagMaxKernel(const int16_t* pW, int nLo, int nHi, int nStep, int32_t* pBest, int32_t* pLag); \
  void G729CrossCorrNormMKernel(const int16_t* pImpulse, const int16_t* pTarget, int16_t* pDst, int nLen); \
  int G729LspPreselect(const int16_t* pTarget);                                                           \
  void G729ImpulseCorrelations(const int16_t* pImpulse, int32_t nEnergy,                                  \
                               ::Zel::Dsp::Form1::TG729Correlations& corr);                            \
  void G729ASignTableKernel(int32_t* pMatrix, const bool* pPositive);                                    \
  void G729ACandidatesKernel(const int32_t* pMatrix, const int16_t* pMagnitude, int f1, int f2, int32_t nPsA, \
                             int32_t nAlphaA, int nTrackA, int nTrackB, int32_t* pC, int32_t* pAlpha);     \
  void G729ResidualKernel(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen);       \
  int G729Energy(const int16_t* pSrc, int nLen, int nShift, int32_t* pEnergy);                             \
  int G729LagMax(const int16_t* pSrc, int nLen, int nLagMin, int nLagMax, int32_t* pMax, int32_t* pLag);      \
  int G729Synthesis10Kernel(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst,    \
                            int nLen, int nScaleFactor, bool bSaturate);
namespace Zel::Dsp::Form3 { G729_VECTOR_KERNELS }
namespace Zel::Dsp::ChosenForm { G729_VECTOR_KERNELS }
#undef G729_VECTOR_KERNELS
