#include "testkit/tone_measures.h"

#include <algorithm>
#include <cmath>

namespace testkit {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

std::vector<int16_t> MakeTone(int nRate, double fHz, double fAmplitude, int nSamples) {
  std::vector<int16_t> tone(size_t(nSamples > 0 ? nSamples : 0));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = int16_t(std::lround(fAmplitude * std::sin(2.0 * kPi * fHz * double(i) / nRate)));
  return tone;
}

double ToneShare(const int16_t* pSamples, int nSamples, double fHz, int nRate) {
  const double fCoeff = 2.0 * std::cos(2.0 * kPi * fHz / nRate);
  double s1 = 0, s2 = 0, fEnergy = 0;
  for (int i = 0; i < nSamples; ++i) {
    const double s0 = pSamples[i] + fCoeff * s1 - s2;
    s2 = s1;
    s1 = s0;
    fEnergy += double(pSamples[i]) * pSamples[i];
  }
  if (fEnergy <= 0) return 0;
  return 2.0 * (s1 * s1 + s2 * s2 - fCoeff * s1 * s2) / (nSamples * fEnergy);
}

double DominantFrequency(const int16_t* pSamples, int nSamples, int nRate, double fStepHz) {
  std::vector<double> frequencies;
  for (double fHz = fStepHz; fHz < nRate / 2.0; fHz += fStepHz) frequencies.push_back(fHz);
  double fEnergy = 0;
  for (int i = 0; i < nSamples; ++i) fEnergy += double(pSamples[i]) * pSamples[i];
  if (fEnergy <= 0) return 0;
  // The filters of eight frequencies run side by side in one pass over the
  // samples, each exactly as ToneShare runs it alone: one filter waits on
  // its previous sample at every step, eight keep the processor busy. A
  // test that polls what a stream heard asks for hundreds of frequencies
  // over a second of sound each time.
  constexpr size_t kLanes = 8;
  double fBest = 0, fBestShare = 0;
  for (size_t nFirst = 0; nFirst < frequencies.size(); nFirst += kLanes) {
    const size_t nLanes = std::min(kLanes, frequencies.size() - nFirst);
    double aCoeff[kLanes] = {}, aS1[kLanes] = {}, aS2[kLanes] = {};
    for (size_t l = 0; l < nLanes; ++l) aCoeff[l] = 2.0 * std::cos(2.0 * kPi * frequencies[nFirst + l] / nRate);
    for (int i = 0; i < nSamples; ++i) {
      const double fSample = pSamples[i];
      for (size_t l = 0; l < kLanes; ++l) {
        const double s0 = fSample + aCoeff[l] * aS1[l] - aS2[l];
        aS2[l] = aS1[l];
        aS1[l] = s0;
      }
    }
    for (size_t l = 0; l < nLanes; ++l) {
      const double fShare =
          2.0 * (aS1[l] * aS1[l] + aS2[l] * aS2[l] - aCoeff[l] * aS1[l] * aS2[l]) / (nSamples * fEnergy);
      if (fShare > fBestShare) {
        fBestShare = fShare;
        fBest = frequencies[nFirst + l];
      }
    }
  }
  return fBest;
}

TToneCount CountToneBlocks(const std::vector<int16_t>& samples, int nFrom, int nTo, int nRate, double fHz,
                           double fLevel) {
  TToneCount count;
  const int nBlock = nRate / 50;
  for (int i = nFrom < 0 ? 0 : nFrom; i + nBlock <= nTo && i + nBlock <= int(samples.size()); i += nBlock) {
    ++count.nBlocks;
    if (Rms(&samples[size_t(i)], nBlock) <= fLevel) continue;
    ++count.nAudible;
    if (ToneShare(&samples[size_t(i)], nBlock, fHz, nRate) > 0.8) ++count.nTone;
  }
  return count;
}

double Rms(const int16_t* pSamples, int nSamples) {
  if (nSamples <= 0) return 0;
  double fEnergy = 0;
  for (int i = 0; i < nSamples; ++i) fEnergy += double(pSamples[i]) * pSamples[i];
  return std::sqrt(fEnergy / nSamples);
}

}  // namespace testkit
