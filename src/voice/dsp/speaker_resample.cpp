#include "voice/dsp/speaker_resample.h"

#include <cmath>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/int16_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/sampling.h"

namespace {

int IntermediateRate(int nDeviceRate, int nEngineRate) {
  // 22050 Hz (linear PCM) goes up by two, whatever the device's rate: no
  // other intermediate rate of the filter table is a whole multiple of it.
  if (nEngineRate == 22050)
    return nDeviceRate == 8000 || nDeviceRate == 16000 || nDeviceRate == 22050 || nDeviceRate == 32000 ||
                   nDeviceRate == 44100 || nDeviceRate == 48000
               ? 44100
               : 0;
  switch (nDeviceRate) {
    case 8000: return nEngineRate == 8000 ? 16000 : 32000;
    case 16000: return 32000;
    case 22050: return 32000;
    case 32000: return 48000;
    case 44100: return 48000;
    case 48000: return 96000;
    default: return 0;
  }
}

}  // namespace

bool CSpeakerResample::Init(CZelBase* pLog, const TWaveFormat* pDeviceFormat, int nEngineRate) {
  Close();
  m_pLog = pLog;
  TSampleLayout layout{};
  if (!ReadSampleLayout(pDeviceFormat, layout)) return false;
  const int nIntermediate = IntermediateRate(layout.nRate, nEngineRate);
  if (nIntermediate == 0) {
    if (m_pLog)
      m_pLog->Log(SEVERITY_CRITICAL, "The samplefrequency of %d configured for this speaker device is not supported",
                  layout.nRate);
    return false;
  }
  const int nContainer = layout.nBlockAlign / layout.nChannels;
  if (layout.nBits != 16 && layout.nBits != 24 && layout.nBits != 32 && layout.nBits != -32) return false;
  if (nContainer < (layout.nBits == -32 ? 4 : layout.nBits / 8) || (nEngineRate != 8000 && nEngineRate != 16000 && nEngineRate != 22050))
    return false;
  if (!m_filter.Init(pLog, nIntermediate, nEngineRate)) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CSpeakerResample - Lowpass filter init failed, not enough memory");
    return false;
  }
  m_nIntermediate = nIntermediate;
  m_nEngineRate = nEngineRate;
  m_nBits = layout.nBits;
  m_nChannels = layout.nChannels;
  m_nBlockAlign = layout.nBlockAlign;
  m_nFactor = nIntermediate / nEngineRate;
  m_fPosition = 0.0;
  if (!CreateSourceSamplesBuffer(256)) return false;
  m_pSource[0] = m_pSource[1] = 0;
  m_nSourceFill = 2;
  m_bInitialized = true;
  return true;
}

void CSpeakerResample::Close() {
  m_filter.Close();
  ippsFree(m_pUpsample);
  ippsFree(m_pSource);
  ippsFree(m_pOutput);
  m_pUpsample = m_pSource = nullptr;
  m_pOutput = nullptr;
  m_nUpsampleCapacity = m_nSourceCapacity = m_nOutputCapacity = m_nSourceFill = 0;
  m_bInitialized = false;
}

bool CSpeakerResample::CreateUpsampleBuffer(int nSamples) {
  if (nSamples <= m_nUpsampleCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CSpeakerResample::CreateUpsampleBuffer - out of memory");
    return false;
  }
  ippsFree(m_pUpsample);
  m_pUpsample = p;
  m_nUpsampleCapacity = nSamples;
  return true;
}

bool CSpeakerResample::CreateSourceSamplesBuffer(int nSamples) {
  if (nSamples <= m_nSourceCapacity) return true;
  int16_t* p = ippsMalloc_16s(nSamples);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CSpeakerResample::CreateSourceSamplesBuffer - out of memory");
    return false;
  }
  if (m_pSource && m_nSourceFill > 0) memcpy(p, m_pSource, size_t(m_nSourceFill) * 2);
  ippsFree(m_pSource);
  m_pSource = p;
  m_nSourceCapacity = nSamples;
  return true;
}

bool CSpeakerResample::CreateOutputBuffer(int nBytes) {
  if (nBytes <= m_nOutputCapacity) return true;
  uint8_t* p = ippsMalloc_8u(nBytes);
  if (!p) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CSpeakerResample::CreateOutputBuffer - out of memory");
    return false;
  }
  ippsFree(m_pOutput);
  m_pOutput = p;
  m_nOutputCapacity = nBytes;
  return true;
}

// The value goes into the first channel in the device's encoding and is
// copied into the other channels of the block.
void CSpeakerResample::WriteSample(uint8_t* pBlock, double fValue) const {
  if (fValue > 32767.0) fValue = 32767.0;
  if (fValue < -32768.0) fValue = -32768.0;
  if (m_nBits == 16 && m_nBlockAlign == 2) {  // 16-bit mono, the engine's own format
    const int16_t nWord = int16_t(fValue);
    memcpy(pBlock, &nWord, 2);
    return;
  }
  const int nContainer = m_nBlockAlign / m_nChannels;
  const int16_t nWord = int16_t(fValue);
  uint8_t aSample[4] = {0, 0, 0, 0};
  int nBytes = 2;
  if (m_nBits == -32) {
    const float f = float(nWord) / 32768.0f;
    memcpy(aSample, &f, 4);
    nBytes = 4;
  } else {
    nBytes = m_nBits / 8;
    aSample[nBytes - 2] = uint8_t(uint16_t(nWord) & 0xFF);
    aSample[nBytes - 1] = uint8_t(uint16_t(nWord) >> 8);
  }
  // A container wider than the sample keeps the sample in its top bytes.
  for (int c = 0; c < m_nChannels; ++c) {
    uint8_t* p = pBlock + c * nContainer;
    memset(p, 0, size_t(nContainer));
    memcpy(p + (nContainer - nBytes), aSample, size_t(nBytes));
  }
}

void CSpeakerResample::Resample(double fRate, const int16_t* pSamples, int nCount, const uint8_t** ppBytes,
                                int* pByteCount) {
  *pByteCount = 0;
  *ppBytes = m_pOutput;
  if (!m_bInitialized || !pSamples || nCount <= 0 || !(fRate > 0.0)) return;
  int nUp = 0;
  int nPhase = 0;
  if (!CreateUpsampleBuffer(nCount * m_nFactor)) return;
  ippsSampleUp_16s(pSamples, nCount, m_pUpsample, &nUp, m_nFactor, &nPhase);
  m_filter.Filter(m_pUpsample, nUp);
  ippsMulC_16s_I(m_nFactor, m_pUpsample, nUp);
  if (!CreateSourceSamplesBuffer(m_nSourceFill + nUp)) return;
  memcpy(m_pSource + m_nSourceFill, m_pUpsample, size_t(nUp) * 2);
  m_nSourceFill += nUp;
  const double fStep = double(m_nIntermediate) / fRate;
  // One output frame a step: more frames than source samples where the
  // device runs faster than the intermediate rate (22050 Hz to 48000 Hz).
  const int nMostFrames = int(double(m_nSourceFill) / (fStep < 1.0 ? fStep : 1.0)) + 10;
  if (!CreateOutputBuffer(nMostFrames * m_nBlockAlign)) return;
  // x[j] is m_pSource[j + 2]: the two history samples are x[-2] and x[-1].
  const int16_t* x = m_pSource + 2;
  int nFrames = 0;
  const int nMaxFrames = m_nOutputCapacity / m_nBlockAlign;
  while (std::ceil(m_fPosition) < m_nSourceFill - 2 && nFrames < nMaxFrames) {
    const int k = int(std::ceil(m_fPosition));
    const double d0 = m_fPosition - k, d1 = m_fPosition - (k - 1), d2 = m_fPosition - (k - 2);
    const double v = d1 * d0 * x[k - 2] / 2 - d0 * d2 * x[k - 1] + d1 * d2 * x[k] / 2;
    WriteSample(m_pOutput + size_t(nFrames) * m_nBlockAlign, v);
    ++nFrames;
    m_fPosition += fStep;
  }
  int nConsumed = int(std::ceil(m_fPosition));
  if (nConsumed > m_nSourceFill) nConsumed = m_nSourceFill;
  m_nSourceFill -= nConsumed;
  memmove(m_pSource, m_pSource + nConsumed, size_t(m_nSourceFill) * 2);
  m_fPosition -= nConsumed;
  *ppBytes = m_pOutput;
  *pByteCount = nFrames * m_nBlockAlign;
}
