#include "voice/dsp/echo_delay_estimator.h"

#include <cmath>
#include <cstdlib>

namespace {

// The sum of a[i] * b[i] over n values, kept as eight partial sums that do
// not wait for one another, so the loop runs at the multipliers' rate
// rather than at one addition's latency per value.
double DotProduct(const double* a, const double* b, int n) {
  double s[8] = {};
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
  double fTail = 0.0;
  for (; i < n; ++i) fTail += a[i] * b[i];
  return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7])) + fTail;
}

}  // namespace

void CEchoDelayEstimator::Init(int nRate, int nFrame) {
  m_nBlock = nRate * kBlockMs / 1000;
  if (m_nBlock < 1) m_nBlock = 1;
  m_nBlocksFrame = nFrame / m_nBlock;
  m_nHistory = kHistoryMs / kBlockMs;
  m_nWindow = kWindowMs / kBlockMs;
  Reset();
}

void CEchoDelayEstimator::Reset() {
  m_mic.clear();
  m_ref.clear();
  m_nSinceEstimate = 0;
  m_bHaveLast = false;
}

bool CEchoDelayEstimator::Add(const float* pMic, const float* pReference, double& fLagSamples) {
  for (int b = 0; b < m_nBlocksFrame; ++b) {
    float fMic = 0.0f, fRef = 0.0f;
    for (int i = 0; i < m_nBlock; ++i) {
      fMic += std::fabs(pMic[b * m_nBlock + i]);
      fRef += std::fabs(pReference[b * m_nBlock + i]);
    }
    m_mic.push_back(fMic);
    m_ref.push_back(fRef);
  }
  if (int(m_mic.size()) > m_nHistory) {
    const size_t nDrop = m_mic.size() - size_t(m_nHistory);
    m_mic.erase(m_mic.begin(), m_mic.begin() + long(nDrop));
    m_ref.erase(m_ref.begin(), m_ref.begin() + long(nDrop));
  }
  m_nSinceEstimate += m_nBlocksFrame;
  if (m_nSinceEstimate < m_nWindow || int(m_mic.size()) < kLeastHistoryMs / kBlockMs) return false;
  m_nSinceEstimate = 0;
  int nLag = 0;
  if (!EstimateLag(nLag)) {
    m_bHaveLast = false;
    return false;
  }
  const bool bAgrees = m_bHaveLast && std::abs(nLag - m_nLastLag) <= kAgreeMs / kBlockMs;
  m_bHaveLast = true;
  m_nLastLag = nLag;
  if (!bAgrees) return false;
  fLagSamples = double(nLag) * double(m_nBlock);
  return true;
}

bool CEchoDelayEstimator::EstimateLag(int& nLagBlocks) const {
  const int nLead = kMaxLeadMs / kBlockMs, nLag = kMaxLagMs / kBlockMs;
  const int nSize = int(m_mic.size());
  // The microphone's blocks compared: those whose every lag has a
  // reference block, so each lag is measured over the same stretch.
  const int nFrom = nLag, nTo = nSize - nLead;
  if (nTo - nFrom < m_nWindow / 2) return false;
  auto meanOf = [](const std::vector<float>& v, int nFirst, int nLast) {
    double f = 0.0;
    for (int i = nFirst; i < nLast; ++i) f += v[size_t(i)];
    return f / double(nLast - nFirst);
  };
  const double fMicMean = meanOf(m_mic, nFrom, nTo);
  const double fRefMean = meanOf(m_ref, 0, nSize);
  // Both envelopes less their means, once for every lag.
  std::vector<double> mic(size_t(nTo - nFrom)), ref(m_ref.size());
  for (int i = nFrom; i < nTo; ++i) mic[size_t(i - nFrom)] = m_mic[size_t(i)] - fMicMean;
  for (int i = 0; i < nSize; ++i) ref[size_t(i)] = m_ref[size_t(i)] - fRefMean;
  double fMicPower = 0.0;
  for (double f : mic) fMicPower += f * f;
  double fRefPower = 0.0;
  for (double f : ref) fRefPower += f * f;
  fRefPower *= double(nTo - nFrom) / double(nSize);
  if (fMicPower <= 1e-12 || fRefPower <= 1e-12) return false;
  const double fNorm = 1.0 / std::sqrt(fMicPower * fRefPower);

  // d: the echo's lag in blocks; the microphone at i hears the reference at i - d.
  std::vector<double> corr(size_t(nLead + nLag + 1));
  int nBest = 0;
  double fBest = -2.0;
  for (int d = -nLead; d <= nLag; ++d) {
    const double f = DotProduct(mic.data(), ref.data() + (nFrom - d), nTo - nFrom) * fNorm;
    corr[size_t(d + nLead)] = f;
    if (f > fBest) {
      fBest = f;
      nBest = d;
    }
  }
  if (fBest < kMinPeak) return false;
  // Speech's envelope correlates with itself over tens of milliseconds, so
  // the peak is compared with the lags well away from it.
  const int nAway = 20 / kBlockMs;
  double fAway = 0.0;
  int nAwayCount = 0;
  for (int d = -nLead; d <= nLag; ++d) {
    if (std::abs(d - nBest) <= nAway) continue;
    fAway += std::fabs(corr[size_t(d + nLead)]);
    ++nAwayCount;
  }
  if (nAwayCount > 0 && fBest < kMinProminence * fAway / double(nAwayCount)) return false;
  nLagBlocks = nBest;
  return true;
}
