#include "voice/dsp/noise_gen.h"

#include "os/os.h"
#include "dsp/core/generators.h"

bool CNoiseGen::Init() { return Init(uint32_t(Zel::Os::SystemTimeSeconds())); }

bool CNoiseGen::Init(uint32_t nSeed) {
  Close();
  if (ippsRandUniformInitAlloc_32f(&m_pState, -0.04f, 0.04f, nSeed) != 0) {
    m_pState = nullptr;
    return false;
  }
  return true;
}

void CNoiseGen::Close() {
  if (m_pState) ippsRandUniformFree_32f(m_pState);
  m_pState = nullptr;
}

void CNoiseGen::Fill(float* pBuffer, int nCount) {
  if (m_pState && pBuffer && nCount > 0) ippsRandUniform_32f(pBuffer, nCount, m_pState);
}
