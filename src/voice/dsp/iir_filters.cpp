/*
 * Three IIR filters built the same way: Init asks the library how many bytes a state needs,
 * allocates them and sets the state up inside that block. The state carries the delay line between
 * calls, so consecutive blocks filter as one signal. They differ in the sample type and in how the
 * taps are laid out.
 */
#include "voice/dsp/iir_filters.h"

#include "dsp/core/memory.h"
#include "dsp/filters/iir.h"

// Starts with Close, so a second Init drops the former taps and delay line even when the new setup
// then fails.
bool CIirFilter::Init(const float* pTaps, int nOrder) {
  Close();
  int nBytes = 0;
  if (ippsIIRGetStateSize_32f(nOrder, &nBytes) != 0) return false;
  m_pMemory = ippsMalloc_8u(nBytes);
  if (!m_pMemory || ippsIIRInit_32f(&m_pState, pTaps, nOrder, nullptr, m_pMemory) != 0) {
    // Close releases whatever state this pointer names, so it is cleared first; the memory block,
    // which may already be allocated, is still freed there.
    m_pState = nullptr;
    Close();
    return false;
  }
  return true;
}

void CIirFilter::Close() {
  if (m_pState) ippsIIRFree_32f(m_pState);
  ippsFree(m_pMemory);
  m_pState = nullptr;
  m_pMemory = nullptr;
}

bool CIirFilter::SetTaps(const float* pTaps) { return m_pState && ippsIIRSetTaps_32f(pTaps, m_pState) == 0; }

bool CIirFilter::SetDelayLine(const float* pValues) {
  return m_pState && ippsIIRSetDlyLine_32f(m_pState, pValues) == 0;
}

bool CIirFilter::GetDelayLine(float* pValues) const {
  return m_pState && ippsIIRGetDlyLine_32f(m_pState, pValues) == 0;
}

void CIirFilter::Filter(float* pSamples, int nCount) {
  if (m_pState && nCount > 0) ippsIIR_32f_I(pSamples, nCount, m_pState);
}

float CIirFilter::FilterOne(float fSample) {
  // Starting from the input makes a filter that is not set up return the sample as it came.
  float fOut = fSample;
  if (m_pState) ippsIIROne_32f(fSample, &fOut, m_pState);
  return fOut;
}

bool CBiquadFilter::Init(const float* pTaps, int nSections) {
  Close();
  int nBytes = 0;
  // The size depends on the number of sections, each of them second order: 3 sections make a
  // filter of order 6 from 18 taps.
  if (ippsIIRGetStateSize32f_BiQuad_16s(nSections, &nBytes) != 0) return false;
  m_pMemory = ippsMalloc_8u(nBytes);
  if (!m_pMemory || ippsIIRInit32f_BiQuad_16s(&m_pState, pTaps, nSections, nullptr, m_pMemory) != 0) {
    m_pState = nullptr;
    Close();
    return false;
  }
  return true;
}

void CBiquadFilter::Close() {
  if (m_pState) ippsIIRFree32f_16s(m_pState);
  ippsFree(m_pMemory);
  m_pState = nullptr;
  m_pMemory = nullptr;
}

void CBiquadFilter::Filter(int16_t* pSamples, int nCount) {
  // The last argument is the output scale factor; 0 means a factor of 1, so the level is set by
  // the taps alone.
  if (m_pState && nCount > 0) ippsIIR32f_16s_ISfs(pSamples, nCount, m_pState, 0);
}

bool CIir16Filter::Init(const float* pTaps, int nOrder) {
  Close();
  int nBytes = 0;
  if (ippsIIRGetStateSize32f_16s(nOrder, &nBytes) != 0) return false;
  m_pMemory = ippsMalloc_8u(nBytes);
  if (!m_pMemory || ippsIIRInit32f_16s(&m_pState, pTaps, nOrder, nullptr, m_pMemory) != 0) {
    m_pState = nullptr;
    Close();
    return false;
  }
  return true;
}

void CIir16Filter::Close() {
  if (m_pState) ippsIIRFree32f_16s(m_pState);
  ippsFree(m_pMemory);
  m_pState = nullptr;
  m_pMemory = nullptr;
}

void CIir16Filter::Filter(int16_t* pSamples, int nCount, int nScaleFactor) {
  // A factor of 2 divides by 4, taking an output of 1000 to 250; a negative one amplifies, and
  // large results then saturate.
  if (m_pState && nCount > 0) ippsIIR32f_16s_ISfs(pSamples, nCount, m_pState, nScaleFactor);
}

bool CIir16Filter::GetDelayLine(float* pValues) const {
  // Writes one float per order, so pValues must have room for as many values as the nOrder given
  // to Init.
  return m_pState && ippsIIRGetDlyLine32f_16s(m_pState, pValues) == 0;
}
