#include "voice/dsp/mic_resample.h"

#include <cmath>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/sampling.h"

namespace {

bool IsSupportedRate(int nRate) {
  switch (nRate) {
    case 8000: case 11025: case 16000: case 22050: case 32000: case 44100: case 48000: case 96000:
      return true;
    default:
      return false;
  }
}

int16_t Saturate(double fValue) {
  if (fValue > 32767.0) return 32767;
  if (fValue < -32768.0) return -32768;
  return int16_t(fValue);  // truncation toward zero
}

// The upper 16 bits of a little-endian integer sample of nBytes bytes.
int16_t UpperWord(const uint8_t* p, int nBytes) {
  return int16_t(uint16_t(p[nBytes - 2]) | uint16_t(p[nBytes - 1]) << 8);
}

}  // namespace

bool CMicResample::Init(CZelBase* pLog, const TWaveFormat* pDeviceFormat, int nEngineRate) {
  Close();
  m_pLog = pLog;
  TSampleLayout layout{};
  if (!ReadSampleLayout(pDeviceFormat, layout)) return false;
  if (layout.nBits != 8 && layout.nBits != 16 && layout.nBits != 24 && layout.nBits != 32 &&
      layout.nBits != -32) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_CRITICAL,
                  "Could not start lowlevel microphone device due to the fact %d bits are not supported",
                  layout.nBits);
    return false;
  }
  if (!IsSupportedRate(layout.nRate)) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_CRITICAL,
                  "Could not start lowlevel microphone device due to the fact that a sample frequency of %d Hz "
                  "is not supported",
                  layout.nRate);
    return false;
  }
  // A container must hold the sample it is said to carry.
  const int nContainer = layout.nBlockAlign / layout.nChannels;
  const int nNeeded = layout.nBits == -32 ? 4 : layout.nBits / 8;
  if (nContainer < nNeeded || (layout.nBits == -32 && nContainer != 4)) return false;
  // Linear PCM runs the engine at 22050 Hz: reached from that rate or from
  // above it (a filter, then the Lagrange step), never from below.
  const bool bLinear22k = nEngineRate == 22050 && layout.nRate >= 22050;
  if (nEngineRate != 8000 && nEngineRate != 16000 && !bLinear22k) return false;
  m_nChannels = layout.nChannels;
  m_nDeviceRate = layout.nRate;
  m_nBlockAlign = layout.nBlockAlign;
  m_nBits = layout.nBits;
  m_nEngineRate = nEngineRate;
  bool bFilter = true;
  if (m_nDeviceRate == 11025)
    bFilter = m_filter.Init(pLog, 22050, nEngineRate);
  else if (m_nDeviceRate == 8000 && nEngineRate == 16000)
    bFilter = m_filter.Init(pLog, 16000, 8000);
  else if (m_nDeviceRate != nEngineRate)
    bFilter = m_filter.Init(pLog, m_nDeviceRate, nEngineRate);
  if (!bFilter) return false;
  if (!CreateLaGrangeBuffer(1)) return false;
  m_bInitialized = true;
  return true;
}

void CMicResample::Close() {
  m_filter.Close();
  ippsFree(m_pUpsample);
  ippsFree(m_pLagrange);
  ippsFree(m_pResult);
  ippsFree(m_pConversion);
  m_pUpsample = m_pLagrange = m_pResult = m_pConversion = nullptr;
  m_nUpsampleCapacity = m_nLagrangeCapacity = m_nResultCapacity = m_nConversionCapacity = 0;
  m_bInitialized = false;
}

bool CMicResample::CreateUpsampleBuffer(int nSamples) {
  if (nSamples <= m_nUpsampleCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CMicResample::CreateUpsampleBuffer - Insufficient memory");
    return false;
  }
  ippsFree(m_pUpsample);
  m_pUpsample = p;
  m_nUpsampleCapacity = nSamples;
  return true;
}

// Two history samples in front of the block; they survive a growth.
bool CMicResample::CreateLaGrangeBuffer(int nSamples) {
  if (nSamples <= m_nLagrangeCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples + 2);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CMicResample::CreateLaGrangeBuffer - Insufficient memory");
    return false;
  }
  if (m_pLagrange) {
    p[0] = m_pLagrange[0];
    p[1] = m_pLagrange[1];
  } else {
    p[0] = p[1] = 0;
  }
  ippsFree(m_pLagrange);
  m_pLagrange = p;
  m_nLagrangeCapacity = nSamples;
  return true;
}

bool CMicResample::CreateResultBuffer(int nSamples) {
  if (nSamples <= m_nResultCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CMicResample::CreateResultBuffer - Insufficient memory");
    return false;
  }
  ippsFree(m_pResult);
  m_pResult = p;
  m_nResultCapacity = nSamples;
  return true;
}

bool CMicResample::CreateConversionBuffer(int nSamples) {
  if (nSamples <= m_nConversionCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples);
  if (!p) return false;
  ippsFree(m_pConversion);
  m_pConversion = p;
  m_nConversionCapacity = nSamples;
  return true;
}

// One 16-bit sample per block of block-align bytes, from the first one or
// two channels. Integer samples sit left-justified in their container, so
// the sample's upper 16 bits are the container's last two bytes.
int CMicResample::ToMono(uint8_t* pData, int nBytes, int16_t** ppMono) {
  const int nFrames = nBytes / m_nBlockAlign;
  const int nContainer = m_nBlockAlign / m_nChannels;
  int16_t* pOut = reinterpret_cast<int16_t*>(pData);
  if (m_nBits == 8) {
    if (!CreateConversionBuffer(nFrames)) return 0;
    pOut = m_pConversion;
  }
  for (int i = 0; i < nFrames; ++i) {
    const uint8_t* p0 = pData + size_t(i) * m_nBlockAlign;
    const uint8_t* p1 = p0 + nContainer;
    int nValue = 0;
    if (m_nBits == 8) {
      nValue = m_nChannels == 1 ? (int(p0[0]) - 128) * 256 : (int(p0[0]) + int(p1[0]) - 256) * 128;
    } else if (m_nBits == -32) {
      float f0, f1;
      memcpy(&f0, p0, 4);
      if (m_nChannels == 1) {
        nValue = int(Saturate(double(f0) * 32768.0));
      } else {
        memcpy(&f1, p1, 4);
        nValue = int(Saturate(double(f0) * 16384.0)) + int(Saturate(double(f1) * 16384.0));
      }
    } else if (m_nChannels == 1) {
      nValue = UpperWord(p0, nContainer);
    } else {
      nValue = (UpperWord(p0, nContainer) >> 1) + (UpperWord(p1, nContainer) >> 1);
    }
    if (nValue > 32767) nValue = 32767;
    if (nValue < -32768) nValue = -32768;
    int16_t nSample = int16_t(nValue);
    memcpy(pOut + i, &nSample, 2);  // the output never overtakes the input
  }
  *ppMono = pOut;
  return nFrames;
}

// Output i lies at p = i x in the block; the quadratic through the samples
// at k - 2, k - 1 and k (k = ceil p) gives its value. Positions in the last
// sample interval reuse the last three samples, so nothing is read beyond
// the block.
int CMicResample::LagrangeStep(const int16_t* pBlock, int nCount, double fStep, int16_t* pOut) {
  if (!CreateLaGrangeBuffer(nCount)) return 0;
  int16_t* b = m_pLagrange;
  memcpy(b + 2, pBlock, size_t(nCount) * 2);
  const int nOut = int(std::ceil(double(nCount) / fStep));
  for (int i = 0; i < nOut; ++i) {
    const double p = double(i) * fStep;
    int k = int(std::ceil(p));
    if (k > nCount - 1) k = nCount - 1;
    const double s0 = b[k], s1 = b[k + 1], s2 = b[k + 2];
    const double v = (p - (k - 1)) * (p - k) * s0 / 2 - (p - k) * (p - (k - 2)) * s1 +
                     (p - (k - 1)) * (p - (k - 2)) * s2 / 2;
    pOut[i] = Saturate(v);
  }
  b[0] = b[nCount];
  b[1] = b[nCount + 1];
  return nOut;
}

void CMicResample::Resample(uint8_t* pData, int nBytes, const int16_t** ppResult, int* pSampleCount) {
  *pSampleCount = 0;
  *ppResult = m_pResult;
  if (!m_bInitialized || !pData || nBytes < m_nBlockAlign) return;
  const int64_t nCapacity = int64_t(nBytes) * m_nEngineRate / m_nDeviceRate + 2;
  if (!CreateResultBuffer(int(nCapacity))) return;
  *ppResult = m_pResult;
  int16_t* pMono = nullptr;
  const int n = ToMono(pData, nBytes, &pMono);
  if (n <= 0) return;
  const int E = m_nEngineRate;
  int nOut = 0;
  int nPhase = 0;
  if (m_nDeviceRate == E) {
    memcpy(m_pResult, pMono, size_t(n) * 2);
    *pSampleCount = n;
    return;
  }
  if (E == 22050) {  // from a higher rate: no whole factor
    m_filter.Filter(pMono, n);
    if (!CreateResultBuffer(n)) return;
    *ppResult = m_pResult;
    *pSampleCount = LagrangeStep(pMono, n, double(m_nDeviceRate) / E, m_pResult);
    return;
  }
  switch (m_nDeviceRate) {
    case 8000:
    case 16000:
      if (m_nDeviceRate == E) {
        memcpy(m_pResult, pMono, size_t(n) * 2);
        nOut = n;
      } else if (m_nDeviceRate < E) {  // 8000 to 16000
        if (!CreateUpsampleBuffer(2 * n)) return;
        ippsSampleUp_16s(pMono, n, m_pResult, &nOut, 2, &nPhase);
        m_filter.Filter(m_pResult, nOut);
        ippsMulC_16s_I(2, m_pResult, nOut);
      } else {  // 16000 to 8000
        m_filter.Filter(pMono, n);
        ippsSampleDown_16s(pMono, n, m_pResult, &nOut, 2, &nPhase);
      }
      break;
    case 11025: {
      if (!CreateUpsampleBuffer(2 * n)) return;
      int nUp = 0;
      ippsSampleUp_16s(pMono, n, m_pUpsample, &nUp, 2, &nPhase);
      m_filter.Filter(m_pUpsample, nUp);
      ippsMulC_16s_I(2, m_pUpsample, nUp);
      if (!CreateResultBuffer(nUp)) return;
      nOut = LagrangeStep(m_pUpsample, nUp, 22050.0 / E, m_pResult);
      break;
    }
    case 22050:
    case 44100:
      m_filter.Filter(pMono, n);
      if (!CreateResultBuffer(n)) return;
      nOut = LagrangeStep(pMono, n, double(m_nDeviceRate) / E, m_pResult);
      break;
    default:  // 32000, 48000, 96000: whole factors
      m_filter.Filter(pMono, n);
      ippsSampleDown_16s(pMono, n, m_pResult, &nOut, m_nDeviceRate / E, &nPhase);
      break;
  }
  *ppResult = m_pResult;
  *pSampleCount = nOut;
}
