// The algebraic (fixed) codebooks of G.729: the correlation table of the
// impulse response, and the pulse searches of the 8 kbit/s codebook (the
// focused search of G.729 and the depth-first search of Annex A), of the
// 6.4 kbit/s codebook of Annex D and of the 11.8 kbit/s codebooks of
// Annex E.
//
// Positions 0..39 form five tracks: position p lies on track p mod 5 with
// index p div 5. dn is the backward-filtered target (ippsCrossCorr_NormM_16s).
// Code vectors are Q13 with pulses of +8191 / -8192, the standard's
// fixed-point values of +-1.0 (Annex E: +-4096).
//
// Statuses, nothing written on a failure: -8 a required pointer is null;
// -7 a negative subframe argument; else 0.
#pragma once

#include <cstdint>

// The 616-word correlation table phi(p, q) of the (normalised) impulse
// response: the 40 diagonal words track by track, then the nine blocks of
// track pairs (0,1), (0,2), (0,3), (0,4), (1,2), (1,3), (1,4), (2,3), (2,4),
// word base + 8 x + y for index x on the lower track and y on the higher.
int ippsToeplizMatrix_G729_16s32s(const int16_t* pImpulse, int32_t* pMatrix);

// Four pulses on tracks 0, 1, 2 and 3-or-4. pResult[0] is the sign word
// (bit k set for a positive pulse k), pResult[1] the index word (3 bits per
// pulse index, bit 9 for the fourth pulse on track 4). The table is shifted
// and sign-adjusted in place. The focused search examines at most the
// budget in *pBudget (105 on subframe 0, 75 plus what subframe 0 left on a
// later one), which it counts down.
int ippsFixedCodebookSearch_G729_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult,
                                        int16_t* pBudget, int16_t nSubframe);
// The depth-first search of Annex A: always 320 combinations.
int ippsFixedCodebookSearch_G729A_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult);

// Annex D (6.4 kbit/s): two pulses, the first on tracks 1 and 3, the
// second on tracks 0, 1, 2 and 4. Writes the code vector, the code vector
// filtered by h (Q12), the sign word (bit 0 pulse 1, bit 1 pulse 2
// positive) and the index word (Gray codes: pulse 1 in bits 0-3, pulse 2
// in bits 4-8).
int ippsFixedCodebookSearch_G729D_16s(const int16_t* pDn, const int16_t* pImpulse, int16_t* pCode,
                                      int16_t* pFiltCode, int16_t* pSign, int16_t* pIndex);
// Annex E (11.8 kbit/s): from the target, the long-term prediction
// residual and the impulse response (Q12), ten pulses (mode 0, forward
// LPC, five 7-bit words) or twelve (any other mode, backward LPC, words of
// 13, 10, 7, 7 and 7 bits); pulses of +-4096, the filtered vector from h/2.
int ippsFixedCodebookSearch_G729E_16s(int16_t nMode, const int16_t* pTarget, const int16_t* pResidual,
                                      const int16_t* pImpulse, int16_t* pCode, int16_t* pFiltCode,
                                      int16_t* pParams);
