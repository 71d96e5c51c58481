#include "voice/tests/voice_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace VoiceTest {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::mutex g_lock;
std::vector<std::string> g_lines;

void Capture(CZelBase*, const char*, int, int, ESeverity, const char* pszText) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lines.push_back(pszText ? pszText : "");
}

}  // namespace

CLogCapture::CLogCapture() {
  Clear();
  SetLogCallback(Capture);
}

CLogCapture::~CLogCapture() { SetLogCallback(nullptr); }

std::vector<std::string> CLogCapture::Lines() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lines;
}

bool CLogCapture::Contains(const std::string& text) { return Count(text) > 0; }

int CLogCapture::Count(const std::string& text) {
  std::lock_guard<std::mutex> guard(g_lock);
  return int(std::count_if(g_lines.begin(), g_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void CLogCapture::Clear() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lines.clear();
}

std::vector<float> Tone(int nRate, double fHz, double fAmplitude, int nSamples, double fPhase) {
  std::vector<float> x(static_cast<size_t>(nSamples));
  for (int i = 0; i < nSamples; ++i) x[i] = float(fAmplitude * std::cos(2.0 * kPi * fHz * i / nRate + fPhase));
  return x;
}

std::vector<float> WhiteNoise(int nSamples, double fAmplitude, uint32_t nSeed) {
  CRandom random(nSeed);
  std::vector<float> x(static_cast<size_t>(nSamples));
  for (float& f : x) f = float(fAmplitude * random.Next());
  return x;
}

std::vector<float> SpeechLike(int nRate, int nSamples, double fAmplitude, uint32_t nSeed) {
  CRandom random(nSeed);
  std::vector<float> x(static_cast<size_t>(nSamples));
  // Two resonators (formants) excited by a glottal pulse train plus breath.
  const double f1 = 500.0, f2 = 1500.0, bw = 120.0;
  const double r = std::exp(-kPi * bw / nRate);
  const double a1 = 2 * r * std::cos(2 * kPi * f1 / nRate), a2 = 2 * r * std::cos(2 * kPi * f2 / nRate);
  double y1[2] = {0, 0}, y2[2] = {0, 0};
  int nPitch = nRate / 120;
  const int nSyllable = nRate * 22 / 100, nPause = nRate * 12 / 100;
  for (int i = 0; i < nSamples; ++i) {
    const int nInCycle = i % (nSyllable + nPause);
    const bool bVoiced = nInCycle < nSyllable;
    if (i % (nRate / 4) == 0) nPitch = nRate / (100 + int(60 * (random.Next() + 1) / 2));
    double e = (bVoiced && i % nPitch == 0) ? 1.0 : 0.0;
    e += 0.02 * random.Next();
    const double v1 = e + a1 * y1[0] - r * r * y1[1];
    y1[1] = y1[0];
    y1[0] = v1;
    const double v2 = v1 + a2 * y2[0] - r * r * y2[1];
    y2[1] = y2[0];
    y2[0] = v2;
    const double envelope = bVoiced ? std::sin(kPi * nInCycle / nSyllable) : 0.0;
    x[i] = float(v2 * envelope);
  }
  double peak = 1e-9;
  for (float f : x) peak = std::max(peak, double(std::fabs(f)));
  for (float& f : x) f = float(f * fAmplitude / peak);
  return x;
}

std::vector<float> RoomImpulseResponse(int nRate, int nDelaySamples, double fDecayMs, int nLength, uint32_t nSeed) {
  CRandom random(nSeed);
  std::vector<float> h(static_cast<size_t>(nLength), 0.0f);
  const double fTau = fDecayMs * nRate / 1000.0;
  h[size_t(nDelaySamples)] = 0.5f;
  for (int i = nDelaySamples + 1; i < nLength; ++i)
    h[size_t(i)] = float(0.25 * random.Next() * std::exp(-(i - nDelaySamples) / fTau));
  return h;
}

std::vector<float> Convolve(const std::vector<float>& x, const std::vector<float>& h) {
  std::vector<float> y(x.size(), 0.0f);
  for (size_t n = 0; n < x.size(); ++n) {
    double s = 0.0;
    const size_t kMax = std::min(h.size(), n + 1);
    for (size_t k = 0; k < kMax; ++k) s += double(h[k]) * x[n - k];
    y[n] = float(s);
  }
  return y;
}

std::vector<float> PlayedAtSpeed(const std::vector<float>& x, double fSpeed, int nCount) {
  const int H = 128;
  const double pi = 3.14159265358979323846;
  std::vector<float> y(static_cast<size_t>(nCount), 0.0f);
  for (int m = 0; m < nCount; ++m) {
    const double t = fSpeed * m;
    const int i = int(std::floor(t));
    double v = 0.0;
    for (int k = i - H + 1; k <= i + H; ++k) {
      if (k < 0 || k >= int(x.size())) continue;
      const double d = t - k;
      const double w = 0.5 + 0.5 * std::cos(pi * d / H);
      v += x[size_t(k)] * (d == 0.0 ? 1.0 : std::sin(pi * d) / (pi * d)) * w;
    }
    y[size_t(m)] = float(v);
  }
  return y;
}

std::vector<int16_t> ToPcm(const std::vector<float>& x) {
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = std::round(x[i] * 32768.0);
    out[i] = int16_t(std::max(-32768.0, std::min(32767.0, v)));
  }
  return out;
}

double Energy(const float* p, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += double(p[i]) * p[i];
  return s;
}

double Energy(const int16_t* p, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += double(p[i]) * p[i];
  return s;
}

double ReductionDb(const float* pMic, const float* pOut, int n) {
  return 10 * std::log10(Energy(pMic, n) / (Energy(pOut, n) + 1e-12));
}

double ReductionDb(const int16_t* pMic, const int16_t* pOut, int n) {
  return 10 * std::log10(Energy(pMic, n) / (Energy(pOut, n) + 1));
}

double SecondsToReduction(const std::vector<float>& mic, const std::vector<float>& out, int nRate, int nFrom,
                          double fDb) {
  for (int t = nFrom + nRate; t <= int(mic.size()); t += nRate / 10) {
    if (Energy(mic.data() + t - nRate, nRate) < 1e-4 * nRate) continue;
    if (ReductionDb(mic.data() + t - nRate, out.data() + t - nRate, nRate) >= fDb) return double(t - nFrom) / nRate;
  }
  return -1.0;
}

std::vector<int16_t> LoadSpeech8k() {
  std::ifstream file("testdata/codecs/speech_8k.raw", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<int16_t> LoopedSpeech(int nSamples) {
  const std::vector<int16_t> speech = LoadSpeech8k();
  if (speech.empty()) return speech;
  std::vector<int16_t> looped(static_cast<size_t>(nSamples));
  for (size_t i = 0; i < looped.size(); ++i) looped[i] = speech[i % speech.size()];
  return looped;
}

void CManualJitterRunner::Turn(ITickSource& ticks) {
  if (!m_bRunning || !m_pBuffer) return;
  if (!m_bWaiting) {
    m_nWait = m_pBuffer->BeginTurn();
    m_nWaitStart = ticks.GetTickMs();
    m_bWaiting = true;
  }
  for (int nGuard = 0; nGuard < 16; ++nGuard) {
    if (!m_queue.empty()) {
      TPacketItem item = m_queue.front();
      m_queue.pop_front();
      m_pBuffer->OnItem(item);
    } else if (m_nWait != CJitterBuffer::kNoTimeout && ticks.GetTickMs() - m_nWaitStart >= m_nWait) {
      m_pBuffer->OnTimeout();
    } else {
      return;
    }
    m_nWait = m_pBuffer->BeginTurn();
    m_nWaitStart = ticks.GetTickMs();
  }
}

}  // namespace VoiceTest
