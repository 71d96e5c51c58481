/*
 * Sums 16-bit frames in one buffer under two lengths: Set and Add work on the fixed frame length
 * from Init, SetGrow and AddCurrent on the length of the latest SetGrow.
 */
#include "voice/conference/frame_adder.h"

#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"

bool CFrameAdder::Init(int nSamples) {
  Free();
  if (nSamples <= 0) return false;
  m_pBuffer = ippsMalloc_16s(nSamples);
  if (!m_pBuffer) return false;
  ippsZero_16s(m_pBuffer, nSamples);
  m_nFrameLength = m_nCurrentLength = m_nCapacity = nSamples;
  return true;
}

void CFrameAdder::Set(const int16_t* pFrame) {
  if (m_pBuffer && pFrame) ippsCopy_16s(pFrame, m_pBuffer, m_nFrameLength);
}

void CFrameAdder::Add(const int16_t* pFrame) {
  if (m_pBuffer && pFrame) ippsAdd_16s_I(pFrame, m_pBuffer, m_nFrameLength);
}

bool CFrameAdder::SetGrow(const int16_t* pFrame, int nSamples) {
  if (nSamples <= 0 || !pFrame) return false;
  if (m_nCapacity < nSamples) {
    // The new block is obtained before the old one is freed, so a failure keeps the old samples.
    // They are not carried over on success, since the copy below overwrites them.
    int16_t* pGrown = ippsMalloc_16s(nSamples);
    if (!pGrown) return false;
    ippsFree(m_pBuffer);
    m_pBuffer = pGrown;
    m_nCapacity = nSamples;
  }
  m_nCurrentLength = nSamples;
  ippsCopy_16s(pFrame, m_pBuffer, nSamples);
  return true;
}

void CFrameAdder::AddCurrent(const int16_t* pFrame) {
  if (m_pBuffer && pFrame) ippsAdd_16s_I(pFrame, m_pBuffer, m_nCurrentLength);
}

void CFrameAdder::Free() {
  ippsFree(m_pBuffer);
  m_pBuffer = nullptr;
  m_nFrameLength = m_nCurrentLength = m_nCapacity = 0;
}
