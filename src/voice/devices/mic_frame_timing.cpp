#include "voice/devices/mic_frame_timing.h"

#include "base/zelbase.h"
#include "voice/devices/rate_estimator.h"

bool CMicFrameTiming::Init(float fPeriod, float fDelay1, float fDelay2) {
  Close();
  // A filter state that cannot belong to a frame period of 10 to 30 ms
  // would start the period far below the outlier limit, where every later
  // measurement counts as an outlier and the period never recovers.
  if (fDelay1 == 0.0f || fDelay2 == 0.0f || fDelay1 < 100000.0f || fDelay1 > 300000.0f) {
    fDelay1 = kSeedDelay1;
    fDelay2 = kSeedDelay2;
  }
  if (fPeriod < 100000.0f || fPeriod > 300000.0f) fPeriod = kDefaultPeriod;
  m_fPeriod = fPeriod;
  m_nExpected = m_nPrevious = 0;
  m_nDriftMs = 0;
  const float afDelay[2] = {fDelay1, fDelay2};
  if (!m_filter1.Init(g_afRateFilterTaps, 2) || !m_filter2.Init(g_afRateFilterTaps, 2)) {
    Close();
    return false;
  }
  m_filter1.SetDelayLine(afDelay);
  m_filter2.SetDelayLine(afDelay);
  return true;
}

void CMicFrameTiming::Close() {
  m_filter1.Close();
  m_filter2.Close();
}

bool CMicFrameTiming::Advance(uint64_t nCapture, uint64_t& nHanded, CZelBase* pLog) {
  bool bOutlier = false;
  if (m_nExpected == 0) {
    m_nExpected = m_nPrevious = nCapture;
  } else {
    float fDiff = float(int64_t(nCapture - m_nPrevious));
    const float fRatio = fDiff / m_fPeriod;
    if (fRatio > 6.0f) {
      if (pLog)
        pLog->Log("Outlier detected, Previous time = %llu Newtime = %llu Ratio=%f NewDif=%f",
                  static_cast<unsigned long long>(m_nPrevious), static_cast<unsigned long long>(nCapture),
                  double(fRatio), double(fDiff));
      fDiff = m_fPeriod;
      bOutlier = true;
    }
    m_fPeriod = m_filter2.FilterOne(m_filter1.FilterOne(fDiff));
    m_nPrevious = nCapture;
  }
  m_nDriftMs += int32_t(uint32_t(m_nExpected) - uint32_t(nCapture)) / 10000;
  if (m_nDriftMs > 50 || m_nDriftMs < -50) {
    m_nDriftMs = 0;
    m_nExpected = nCapture;
  }
  nHanded = m_nExpected;
  m_nExpected += uint64_t(m_fPeriod);
  return bOutlier;
}

void CMicFrameTiming::GetCalibration(float& fPeriod, float& fDelay1, float& fDelay2) const {
  float afDelay[2] = {0.0f, 0.0f};
  m_filter1.GetDelayLine(afDelay);
  fPeriod = m_fPeriod;
  fDelay1 = afDelay[0];
  fDelay2 = afDelay[1];
}
