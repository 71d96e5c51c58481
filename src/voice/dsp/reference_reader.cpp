#include "voice/dsp/reference_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int K = CReferenceReader::kTaps;
constexpr int kPhases = 256;
// Kaiser's beta for about 80 dB of stop-band attenuation.
constexpr double kBeta = 7.86;
// Stream samples kept behind the reader: a take-back of the longest stall
// (70 ms at 16 kHz is 1120 samples) and more.
constexpr int kHistory = 4096;

double BesselI0(double x) {
  double fSum = 1.0, fTerm = 1.0;
  for (int k = 1; k < 50; ++k) {
    const double h = x / (2.0 * k);
    fTerm *= h * h;
    fSum += fTerm;
    if (fTerm < 1e-17 * fSum) break;
  }
  return fSum;
}

// Row p holds the taps for a fractional time p / kPhases after a sample:
// tap k weighs the sample k - K/2 + 1 after it. Each row sums to one.
struct TKernelTable {
  float afTaps[kPhases + 1][K];
  TKernelTable() {
    const double pi = 3.14159265358979323846;
    const double fNorm = BesselI0(kBeta);
    for (int p = 0; p <= kPhases; ++p) {
      double afRow[K];
      double fSum = 0.0;
      for (int k = 0; k < K; ++k) {
        const double d = double(k - K / 2 + 1) - double(p) / kPhases;
        const double u = d / (K / 2);
        const double w = u * u < 1.0 ? BesselI0(kBeta * std::sqrt(1.0 - u * u)) / fNorm : 0.0;
        const double s = d == 0.0 ? 1.0 : std::sin(pi * d) / (pi * d);
        afRow[k] = s * w;
        fSum += afRow[k];
      }
      for (int k = 0; k < K; ++k) afTaps[p][k] = float(afRow[k] / fSum);
    }
  }
};

const TKernelTable& Kernel() {
  static const TKernelTable table;
  return table;
}

}  // namespace

bool CReferenceReader::Init(int nFrameLength) {
  Close();
  if (nFrameLength <= 0) return false;
  Kernel();
  m_nFrame = nFrameLength;
  m_nKeep = kHistory > 2 * nFrameLength ? kHistory : 2 * nFrameLength;
  m_buffer.assign(size_t(m_nKeep + 4 * nFrameLength + 2 * K), 0.0f);
  m_frame.assign(size_t(nFrameLength), 0);
  m_nSteps = m_nNextStep = 0;
  Restart();
  return true;
}

void CReferenceReader::Close() {
  m_nFrame = 0;
  m_bAlong = false;
  m_buffer.clear();
  m_frame.clear();
}

void CReferenceReader::Restart() {
  if (m_nFrame <= 0) return;
  ++m_nRestarts;
  // Silence before the stream, as far back as the first output reads.
  m_nFill = K - 1;
  std::fill(m_buffer.begin(), m_buffer.begin() + m_nFill, 0.0f);
  m_fNext = double(K / 2 - 1);
  m_fLast = m_fNext - 1.0;
}

int CReferenceReader::Needed(double fStep) const {
  if (m_nFrame <= 0) return 0;
  const double fLast = m_fNext + double(m_nFrame - 1) * ClampStep(fStep);
  const int n = int(std::floor(fLast)) + K / 2 + 1 - m_nFill;
  return n > 0 ? n : 0;
}

template <int M>
void CReferenceReader::Interpolate(const double* afTime, float* afOut) const {
  const float* apLow[M];
  const float* apHigh[M];
  const float* apX[M];
  float afFraction[M];
  for (int o = 0; o < M; ++o) {
    const int i = int(std::floor(afTime[o]));
    const double fPhase = (afTime[o] - double(i)) * kPhases;
    int p = int(fPhase);
    if (p >= kPhases) p = kPhases - 1;
    afFraction[o] = float(fPhase - double(p));
    apLow[o] = Kernel().afTaps[p];
    apHigh[o] = Kernel().afTaps[p + 1];
    apX[o] = m_buffer.data() + (i - K / 2 + 1);
  }
  // Each output's sums run over the taps in order; the M outputs run side
  // by side, so that no sum waits on another's additions.
  float afLow[M] = {}, afHigh[M] = {};
  for (int k = 0; k < K; ++k) {
    for (int o = 0; o < M; ++o) {
      afLow[o] += apLow[o][k] * apX[o][k];
      afHigh[o] += apHigh[o][k] * apX[o][k];
    }
  }
  for (int o = 0; o < M; ++o) afOut[o] = afLow[o] + afFraction[o] * (afHigh[o] - afLow[o]);
}

int16_t CReferenceReader::ToSample(float f) {
  double v = std::floor(double(f) + 0.5);
  if (v > 32767.0) v = 32767.0;
  if (v < -32768.0) v = -32768.0;
  return int16_t(v);
}

void CReferenceReader::MakeRoom(int nNew) {
  if (m_nFill + nNew <= int(m_buffer.size())) return;
  const int nDrop = std::max(m_nFill - m_nKeep, m_nFill + nNew - int(m_buffer.size()));
  memmove(m_buffer.data(), m_buffer.data() + nDrop, size_t(m_nFill - nDrop) * sizeof(float));
  m_nFill -= nDrop;
  m_fNext -= nDrop;
  m_fLast -= nDrop;
}

const int16_t* CReferenceReader::Read(double fStep, const int16_t* pInput) {
  if (m_nFrame <= 0) return nullptr;
  fStep = ClampStep(fStep);
  m_lastRead = {m_nFill, m_fNext, fStep};
  const int nNew = Needed(fStep);
  MakeRoom(nNew);
  float* pTo = m_buffer.data() + m_nFill;
  for (int j = 0; j < nNew; ++j) pTo[j] = pInput ? float(pInput[j]) : 0.0f;
  m_nFill += nNew;
  if (fStep == 1.0 && m_fNext == std::floor(m_fNext)) {
    // Every output falls on a stream sample, where the kernel's row is a
    // unit pulse to far below half a step: the samples as they came.
    const float* x = m_buffer.data() + int(m_fNext);
    for (int j = 0; j < m_nFrame; ++j) m_frame[size_t(j)] = int16_t(x[j]);
  } else {
    constexpr int M = 4;
    double afTime[M];
    float afValue[M];
    for (int j = 0; j < m_nFrame; j += M) {
      const int n = m_nFrame - j < M ? m_nFrame - j : M;
      for (int o = 0; o < n; ++o) afTime[o] = m_fNext + double(j + o) * fStep;
      if (n == M) {
        Interpolate<M>(afTime, afValue);
      } else {
        for (int o = 0; o < n; ++o) Interpolate<1>(afTime + o, afValue + o);
      }
      for (int o = 0; o < n; ++o) m_frame[size_t(j + o)] = ToSample(afValue[o]);
    }
  }
  m_fLast = m_fNext + double(m_nFrame - 1) * fStep;
  m_fNext += double(m_nFrame) * fStep;
  m_afStep[m_nNextStep] = fStep;
  m_nNextStep = (m_nNextStep + 1) % kStepFrames;
  if (m_nSteps < kStepFrames) ++m_nSteps;
  return m_frame.data();
}

double CReferenceReader::StepAt(double fLag, double fNextStep) const {
  if (m_nFrame <= 0) return fNextStep;
  const double N = double(m_nFrame);
  // The outputs from fLag - N/2 to fLag + N/2 before the next frame's
  // first. Frame k back (0: the last read) holds those from kN to (k+1)N;
  // the next frame those from -N to 0. Before the oldest step kept, the
  // oldest stands.
  const double fFrom = fLag - N / 2.0, fTo = fLag + N / 2.0;
  double fSum = 0.0;
  for (int k = int(std::floor(fFrom / N)); double(k) * N < fTo; ++k) {
    const double fOverlap = std::min(fTo, double(k + 1) * N) - std::max(fFrom, double(k) * N);
    double fStep = fNextStep;
    if (k >= 0 && m_nSteps > 0) {
      const int nBack = k < m_nSteps ? k : m_nSteps - 1;
      fStep = m_afStep[(m_nNextStep + kStepFrames - 1 - nBack) % kStepFrames];
    }
    fSum += fOverlap * fStep;
  }
  return fSum / N;
}

void CReferenceReader::MoveBack(int nSamples) {
  if (m_nFrame <= 0 || nSamples <= 0) return;
  // The next output reads from K/2 - 1 samples before its time.
  if (m_fNext - double(nSamples) >= double(K / 2 - 1) && nSamples < m_nFill) {
    m_nFill -= nSamples;
    m_fNext -= nSamples;
    m_fLast -= nSamples;
    return;
  }
  const double fPhase = m_fNext - std::floor(m_fNext);
  Restart();
  m_fNext += fPhase;
  m_fLast += fPhase;
}

int CReferenceReader::SkipForward(const int16_t* pSkipped, int nStream, int nKnown, double fStep, int16_t* pOut,
                                  int nOut) {
  if (nOut > 0) std::fill(pOut, pOut + nOut, int16_t(0));
  if (m_nFrame <= 0 || nStream <= 0 || nStream > m_nKeep) return 0;
  MakeRoom(nStream);
  float* pTo = m_buffer.data() + m_nFill;
  for (int j = 0; j < nStream; ++j) pTo[j] = j < nKnown ? float(pSkipped[j]) : 0.0f;
  m_nFill += nStream;
  m_fNext += nStream;
  m_fLast += nStream;
  // The outputs end where the newest output would have stood had the
  // reader read on through the skipped stream: the next frame's first
  // follows a step later. An output reads K/2 samples either side of its
  // time; before the buffer's start the stream was silence.
  fStep = ClampStep(fStep);
  const int nFirstUnknown = m_nFill - nStream + std::max(0, std::min(nKnown, nStream));
  int nKnownOut = 0;
  for (int j = 0; j < nOut; ++j) {
    const double t = m_fLast - double(nOut - 1 - j) * fStep;
    const int i = int(std::floor(t));
    if (i - K / 2 + 1 >= 0) {
      float fValue = 0.0f;
      Interpolate<1>(&t, &fValue);
      pOut[j] = ToSample(fValue);
    }
    if (i + K / 2 < nFirstUnknown) nKnownOut = j + 1;
  }
  return nKnownOut;
}

const int16_t* CReferenceReader::ReadAlong(const CReferenceReader& lead, const int16_t* pInput) {
  if (m_nFrame <= 0 || m_nFrame != lead.m_nFrame) return nullptr;
  const TReadStart& start = lead.m_lastRead;
  const int nBack = m_nFill - start.nFill;
  const bool bSame = nBack == 0 && std::fabs(m_fNext - start.fNext) < 1e-9;
  // The lead went back by nBack samples since it was last followed: this
  // reader goes back with it while its history holds them.
  const bool bMovedBack = nBack > 0 && std::fabs(m_fNext - double(nBack) - start.fNext) < 1e-9 &&
                          start.fNext >= double(K / 2 - 1);
  if (!m_bAlong || lead.m_nRestarts != m_nLeadRestarts || !(bSame || bMovedBack)) {
    // From the lead's position with silence before it.
    m_nFill = start.nFill;
    std::fill(m_buffer.begin(), m_buffer.begin() + m_nFill, 0.0f);
    m_fNext = start.fNext;
    m_fLast = m_fNext - 1.0;
    m_nLeadRestarts = lead.m_nRestarts;
    m_bAlong = true;
  } else if (bMovedBack) {
    m_nFill = start.nFill;
    m_fNext = start.fNext;
    m_fLast -= double(nBack);
  }
  return Read(start.fStep, pInput);
}
