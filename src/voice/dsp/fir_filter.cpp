/*
 * Filters floats through a library FIR state that carries the delay line from call to call, so a
 * signal may be cut into blocks anywhere. The state pointer doubles as the setup flag: the other
 * methods test it before they touch the library.
 */
#include "voice/dsp/fir_filter.h"

#include <cstring>

#include "dsp/filters/fir.h"

bool CFirFilter::Init(const float* pTaps, int nTaps) {
  Close();
  if (ippsFIRInitAlloc_32f(&m_pState, pTaps, nTaps, nullptr) != 0) {
    // Cleared so that a failed setup reads as not set up and Close has nothing to release.
    m_pState = nullptr;
    return false;
  }
  m_nTaps = nTaps;
  return true;
}

void CFirFilter::Close() {
  if (m_pState) ippsFIRFree_32f(m_pState);
  m_pState = nullptr;
  m_nTaps = 0;
}

bool CFirFilter::SetTaps(const float* pTaps) { return m_pState && ippsFIRSetTaps_32f(pTaps, m_pState) == 0; }

bool CFirFilter::GetTaps(float* pTaps) const { return m_pState && ippsFIRGetTaps_32f(m_pState, pTaps) == 0; }

bool CFirFilter::SetDelayLine(const float* pValues) {
  return m_pState && ippsFIRSetDlyLine_32f(m_pState, pValues) == 0;
}

bool CFirFilter::GetDelayLine(float* pValues) const {
  return m_pState && ippsFIRGetDlyLine_32f(m_pState, pValues) == 0;
}

void CFirFilter::Filter(const float* pSrc, float* pDst, int nCount) {
  if (nCount <= 0) return;
  // With no state the samples are copied unchanged, and the copy is skipped when source and
  // destination are the same.
  if (m_pState)
    ippsFIR_32f(pSrc, pDst, nCount, m_pState);
  else if (pDst != pSrc)
    memcpy(pDst, pSrc, size_t(nCount) * sizeof(float));
}

float CFirFilter::FilterOne(float fSample) {
  float fOut = fSample;
  if (m_pState) ippsFIROne_32f(fSample, &fOut, m_pState);
  return fOut;
}
