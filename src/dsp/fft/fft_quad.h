// Four-lane kernels of the transform cores of forms 2 to 4.
//
// Between stages these cores hold a vector in the planar-quad layout: each
// group of four consecutive complex values is stored as its four real parts,
// then its four imaginary parts (element 4g + l: real part at float 8g + l,
// imaginary part at 8g + 4 + l). Every radix-4 pass runs four butterflies
// at once, one per lane, and every operation is rounded to a float, so the
// forms that share these kernels agree bit for bit.
//
// Twiddle sections (the record's twiddles): one per radix-4 pass, for the
// quarter lengths q = 4, 16, 64, .. (even order) or 8, 32, .. (odd order),
// one after another; section q holds q/4 records of 24 floats: the real
// parts, then the imaginary parts, of W^k, W^2k and W^3k (W = e^(-2 pi i /
// 4q)) for the four butterflies k of the record.
#pragma once

#include "dsp/core/dsp_internal.h"

#include <cstddef>
#include <cstdint>

namespace Zel::Dsp::Fft::Quad {

// The direct path of n = 2^m points: the first stage (radix 8 for odd m,
// radix 16 for even m) reads pSrc through the index list, the radix-4
// passes follow, and the result is written interleaved to pDst, multiplied
// by *pScale unless pScale is null. Computes in pWork (8n bytes) when pSrc
// equals pDst or pDst is not 16-byte aligned.
template <bool kInv>
void PermRadix_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32f* pTw,
                    const Any32s* pIndexList, Any32f* pWork, const Any32f* pScale);

// The direct path in 256-bit bodies (fft_quad_wide.cpp; only where
// WideVectors is set), n = 2^m with 5 <= m: the transform of
// PermRadix_32fc in passes of its own (radix 8 where the order allows) with
// fused multiply-adds in the complex products, so the results agree with
// its own within rounding. pTw is a table of MakePassTwiddlesWithWide
// (fft_tables.h), made with the scale *pScale when pScale is not null.
// Between stages the vector is held in planar octs: each group of eight
// consecutive values as its eight real parts, then its eight imaginary
// parts, both in the lane order kWideOctLanes (fft_tables.h).
template <bool kInv>
void PermRadixWide_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32f* pTw,
                        const Any32s* pIndexList, Any32f* pWork, const Any32f* pScale);

// The passes on an already bit-reversed vector of 2^m points, scaled as
// above. bInterleave leaves interleaved values, else the planar-quad
// layout. Computes in pWork (8n bytes) when pVec is not 16-byte aligned.
template <bool kInv>
void RadixQuad_32fc(Any32f* pVec, int m, const Any32f* pTw, Any32f* pWork, bool bInterleave,
                    const Any32f* pScale);

// One radix-4 pass over nGroups groups of four quarters of g complex values
// (planar quads, 16-byte aligned) with g/4 factor records shared by every
// group; and one radix-2 pass over two halves of g values with g/4 records
// of a single factor (8 floats).
template <bool kInv>
void PassRadix4_32fc(Any32f* pVec, size_t g, size_t nGroups, const Any32f* pRecords);
template <bool kInv>
void PassRadix2_32fc(Any32f* pVec, size_t g, const Any32f* pRecords);

// Planar-quad to interleaved, nCount values (a multiple of 4); pSrc may
// equal pDst; pSrc 16-byte aligned.
void Interleave_32fc(const Any32f* pSrc, Any32f* pDst, size_t nCount);

// The permutation of forms 3 and 4 in 4x4 blocks, driven by the index list
// (out of place, or in place).
void BitRevCopyBlocks_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32s* pIndexList);
void BitRevSwapBlocks_32fc_I(Any32f* pVec, int m, const Any32s* pIndexList);

void RealRecombineQuadFwd_32f(Any32f* pVec, int n, const Any32f* pTable);
void RealInvPreprocessQuad_32f(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable);

}  // namespace Zel::Dsp::Fft::Quad
