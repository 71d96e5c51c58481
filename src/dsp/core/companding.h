// G.711 A-law and mu-law companding between 16-bit linear samples and the
// transmitted 8-bit codes (A-law with its even bits inverted, mu-law with
// all bits inverted). The encoders take the full 16-bit range and fold
// negative inputs by the one's complement, so x and -1 - x differ only in
// the sign bit; the decoders return G.711's values scaled to 16 bits (A-law
// times 8, mu-law times 4).
//
// Statuses: 0, -8 for a null pointer, -6 for a length below 1.
#pragma once

#include <cstdint>

int ippsLinToALaw_16s8u(const int16_t* pSrc, uint8_t* pDst, int nLen);
int ippsLinToMuLaw_16s8u(const int16_t* pSrc, uint8_t* pDst, int nLen);
int ippsALawToLin_8u16s(const uint8_t* pSrc, int16_t* pDst, int nLen);
int ippsMuLawToLin_8u16s(const uint8_t* pSrc, int16_t* pDst, int nLen);
