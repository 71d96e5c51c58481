/*
 * Wraps the signal library's real and complex transforms of one power-of-two size. A forward call
 * loads its input into a shared time buffer, transforms it into a packed half spectrum and expands
 * that into the caller's full one; the inverses work straight from the caller's spectrum. Calls on
 * one object share these buffers, so they must not run at the same time.
 */
#include "voice/dsp/fft_pair.h"

#include "dsp/core/conversion.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "dsp/fft/fft.h"

bool CFft::Init(int nOrder, int nInputLength, bool bReal, bool bComplex) {
  Close();
  if (nOrder < 1 || nOrder > 16) return false;
  const int nSize = 1 << nOrder;
  if (nInputLength < 1 || nInputLength > nSize) return false;
  bool bOk = true;
  // Without bReal the real spec stays null, and both forward calls and Inverse then return false;
  // without bComplex the same holds for InverseComplex.
  if (bReal) {
    bOk = ippsFFTInitAlloc_R_32f(&m_pReal, nOrder, eFftDivInvByN, 0) == eDspOk;
    int nBytes = 0;
    // A reported size of zero leaves the work buffer null and still counts as success.
    if (bOk && ippsFFTGetBufSize_R_32f(m_pReal, &nBytes) == eDspOk && nBytes > 0)
      bOk = (m_pRealBuf = ippsMalloc_8u(nBytes)) != nullptr;
  }
  if (bOk && bComplex) {
    bOk = ippsFFTInitAlloc_C_32fc(&m_pComplex, nOrder, eFftDivInvByN, 0) == eDspOk;
    int nBytes = 0;
    if (bOk && ippsFFTGetBufSize_C_32fc(m_pComplex, &nBytes) == eDspOk && nBytes > 0)
      bOk = (m_pComplexBuf = ippsMalloc_8u(nBytes)) != nullptr;
  }
  if (bOk) {
    m_pTime = ippsMalloc_32f(nSize);
    // The packed form holds bins 0 to F/2 as complex pairs: F = 8 gives 5 bins, which take 10
    // floats.
    m_pCcs = ippsMalloc_32f(nSize + 2);
    bOk = m_pTime && m_pCcs;
  }
  if (!bOk) {
    Close();
    return false;
  }
  ippsZero_32f(m_pTime, nSize);
  // The sizes are set once nothing can fail any more, so IsInitialized, which tests m_nSize, is
  // true only after a complete setup.
  m_nInput = nInputLength;
  m_nOrder = nOrder;
  m_nSize = nSize;
  return true;
}

void CFft::Close() {
  if (m_pReal) ippsFFTFree_R_32f(m_pReal);
  if (m_pComplex) ippsFFTFree_C_32fc(m_pComplex);
  ippsFree(m_pRealBuf);
  ippsFree(m_pComplexBuf);
  ippsFree(m_pTime);
  ippsFree(m_pCcs);
  m_pReal = nullptr;
  m_pComplex = nullptr;
  m_pRealBuf = m_pComplexBuf = nullptr;
  m_pTime = m_pCcs = nullptr;
  m_nInput = m_nOrder = m_nSize = 0;
}

bool CFft::ForwardFrom16(const int16_t* pSrc, TComplex32f* pDst) {
  if (!m_pReal || !pSrc || !pDst) return false;
  ippsConvert_16s32f(pSrc, m_pTime, m_nInput);
  // Full scale becomes 1.0: a sample of -32768 turns into -1.0 and 16384 into 0.5.
  ippsMulC_32f_I(1.0f / 32768.0f, m_pTime, m_nInput);
  return ForwardPadded(pDst);
}

bool CFft::Forward(const float* pSrc, TComplex32f* pDst) {
  if (!m_pReal || !pSrc || !pDst) return false;
  ippsCopy_32f(pSrc, m_pTime, m_nInput);
  return ForwardPadded(pDst);
}

// The tail beyond the input stays zero: only the first n floats are written.
bool CFft::ForwardPadded(TComplex32f* pDst) {
  if (ippsFFTFwd_RToCCS_32f(m_pTime, m_pCcs, m_pReal, m_pRealBuf) != eDspOk) return false;
  // Fills the upper half from the lower by conjugation: with F = 8, bin 5 is the conjugate of bin
  // 3. pDst therefore needs room for F values, not F/2 + 1.
  return ippsConjCcs_32fc(reinterpret_cast<const TComplex32f*>(m_pCcs), pDst, m_nSize) == eDspOk;
}

// Bins 0 .. F/2 are the CCS layout of the spectrum: the real inverse needs
// neither the upper half nor a complex transform of F points.
bool CFft::Inverse(const TComplex32f* pSrc, float* pDst) {
  if (!m_pReal || !pSrc || !pDst) return false;
  return ippsFFTInv_CCSToR_32f(reinterpret_cast<const float*>(pSrc), pDst, m_pReal, m_pRealBuf) == eDspOk;
}

bool CFft::InverseComplex(const TComplex32f* pSrc, TComplex32f* pDst) {
  if (!m_pComplex || !pSrc || !pDst) return false;
  return ippsFFTInv_CToC_32fc(pSrc, pDst, m_pComplex, m_pComplexBuf) == eDspOk;
}
