// The bodies of the companding operations in each form.
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_COMPANDING_ENCODERS                                       \
  int ippsLinToALaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen); \
  int ippsLinToMuLaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen);

namespace Zel::Dsp::Form1 {
DSP_COMPANDING_ENCODERS
int ippsALawToLin_8u16s(const uint8_t* pSrc, Any16s* pDst, int nLen);
int ippsMuLawToLin_8u16s(const uint8_t* pSrc, Any16s* pDst, int nLen);
}  // namespace Zel::Dsp::Form1
// The vector forms encode eight samples per step; decoding is one table
// lookup per code in every form.
namespace Zel::Dsp::Form3 { DSP_COMPANDING_ENCODERS }
namespace Zel::Dsp::Form4 {
int ippsLinToALaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen);
}

#undef DSP_COMPANDING_ENCODERS
