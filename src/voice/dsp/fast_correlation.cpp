/*
 * Correlates two blocks of samples by multiplying their spectra instead of summing products lag by
 * lag. Init sizes one transform and two spectrum buffers; each call then fills those buffers,
 * forms the product in the second one and runs a single inverse. The buffers are shared between
 * calls, so one object serves one call at a time.
 */
#include "voice/dsp/fast_correlation.h"

#include "dsp/core/complex_vector.h"
#include "dsp/core/memory.h"

bool CIppFastCorrelation::Init(int nLength) {
  Close();
  if (nLength < 1) return false;
  // 160 samples ask for 320 points, so the order becomes 9 and F 512; a single sample gives order
  // 1, the least CFft accepts.
  int nOrder = 0;
  while ((1 << nOrder) < 2 * nLength) ++nOrder;
  if (!m_fft.Init(nOrder, nLength)) return false;
  m_nSize = 1 << nOrder;
  m_nBins = m_nSize / 2 + 1;
  m_pA = ippsMalloc_32fc(m_nSize);
  m_pB = ippsMalloc_32fc(m_nSize);
  if (!m_pA || !m_pB) {
    Close();
    return false;
  }
  return true;
}

void CIppFastCorrelation::Close() {
  m_fft.Close();
  ippsFree(m_pA);
  ippsFree(m_pB);
  m_pA = m_pB = nullptr;
  m_nSize = m_nBins = 0;
}

template <typename TA, typename TB>
bool CIppFastCorrelation::CrossOf(const TA* pA, const TB* pB, float* pOut) {
  if (!m_pA || !Spectrum(pA, m_pA) || !Spectrum(pB, m_pB)) return false;
  // B = conj(A) B over the bins that carry information; the products are
  // conjugate-symmetric, so their lower bins make the reals.
  ippsConj_32fc_I(m_pA, m_nBins);
  // The upper half of m_pB still holds b's own spectrum after this, which does not matter because
  // Inverse reads bins 0 to F/2 only.
  ippsMul_32fc_I(m_pA, m_pB, m_nBins);
  return m_fft.Inverse(m_pB, pOut);
}

template <typename TA>
bool CIppFastCorrelation::AutoOf(const TA* pA, float* pOut) {
  if (!m_pA || !Spectrum(pA, m_pA)) return false;
  for (int k = 0; k < m_nBins; ++k) {
    m_pB[k].re = m_pA[k].re * m_pA[k].re + m_pA[k].im * m_pA[k].im;
    m_pB[k].im = 0.0f;
  }
  return m_fft.Inverse(m_pB, pOut);
}

// The template bodies live in this source file, so each pairing the header's inline calls use must
// be instantiated here or its callers will not link.
template bool CIppFastCorrelation::CrossOf(const int16_t*, const int16_t*, float*);
template bool CIppFastCorrelation::CrossOf(const float*, const float*, float*);
template bool CIppFastCorrelation::CrossOf(const int16_t*, const float*, float*);
template bool CIppFastCorrelation::CrossOf(const float*, const int16_t*, float*);
template bool CIppFastCorrelation::AutoOf(const float*, float*);
template bool CIppFastCorrelation::AutoOf(const int16_t*, float*);
