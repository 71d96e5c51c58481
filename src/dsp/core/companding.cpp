// Dispatcher entries of the G.711 companding operations.

#include "dsp/core/companding.h"

#include "dsp/core/companding_forms.h"

namespace {
// Forwards the G.711 calls, with arguments and status unchanged, to the body that DSP_DISPATCH
// picks for the operation. No pointer or length is tested at this level, so the error statuses a
// caller sees come from the chosen body.
DSP_TABLE(ippsLinToALaw_16s8u);
DSP_TABLE(ippsLinToMuLaw_16s8u);
DSP_TABLE(ippsALawToLin_8u16s);
DSP_TABLE(ippsMuLawToLin_8u16s);
}  // namespace

int ippsLinToALaw_16s8u(const int16_t* pSrc, uint8_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsLinToALaw_16s8u)(pSrc, pDst, nLen);
}
int ippsLinToMuLaw_16s8u(const int16_t* pSrc, uint8_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsLinToMuLaw_16s8u)(pSrc, pDst, nLen);
}
int ippsALawToLin_8u16s(const uint8_t* pSrc, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsALawToLin_8u16s)(pSrc, pDst, nLen);
}
int ippsMuLawToLin_8u16s(const uint8_t* pSrc, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsMuLawToLin_8u16s)(pSrc, pDst, nLen);
}
