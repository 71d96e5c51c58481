// CPU per 20 ms frame and echo return loss enhancement of the echo
// canceller alone and of the whole send path, beside speexdsp (its echo
// canceller; with its preprocessor, which adds noise and residual-echo
// suppression, for the whole path) and the WebRTC audio processing module
// (its echo canceller in the extended-filter mode; with noise suppression
// for the whole path), on the same signal: far-end speech through a room's
// echo path of 100 ms after a 5 ms delay, with a little background noise,
// at 8 and 16 kHz. Every canceller's filter covers that path: ours 128 ms,
// speexdsp's set to 128 ms, WebRTC's extended filter.
//
// ERLE is measured over the last eight seconds of a 20 s far-end-only run
// (energy of the microphone over energy of the output). The times come
// from interleaved rounds (each round runs every case once, in a new
// random order); the ratios are ours over the peer's, as the ratio of the
// fastest rounds and the median of the per-round ratios.
#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "voice/dsp/audio_computation.h"
#include "voice/dsp/echo_canceler.h"
#include "voice/tests/loopback_transport.h"
#include "voice/tests/voice_test_support.h"
#include "webrtc/modules/audio_processing/include/audio_processing.h"
#include "webrtc/modules/interface/module_common_types.h"

namespace {

using namespace VoiceTest;

struct TSignal {
  int nRate;
  int nFrame;
  std::vector<int16_t> far;
  std::vector<int16_t> mic;
};

const TSignal& Signal(int nRate) {
  static std::unique_ptr<TSignal> s8, s16;
  std::unique_ptr<TSignal>& p = nRate == 8000 ? s8 : s16;
  if (!p) {
    p.reset(new TSignal{nRate, nRate / 50, {}, {}});
    const int n = nRate * 20;
    const std::vector<float> speech = SpeechLike(nRate, n, 0.5, 11);
    std::vector<float> echo = Convolve(speech, RoomImpulseResponse(nRate, nRate / 200, 25.0, nRate / 10, 5));
    const std::vector<float> noise = WhiteNoise(n, 0.0005, 7);
    for (int i = 0; i < n; ++i) echo[size_t(i)] += noise[size_t(i)];
    p->far = ToPcm(speech);
    p->mic = ToPcm(echo);
  }
  return *p;
}

// One send path: processes the microphone frame in place.
class ISendPath {
 public:
  virtual ~ISendPath() = default;
  virtual void Frame(const int16_t* pFar, int16_t* pMic) = 0;
};

class COurs : public ISendPath {
 public:
  explicit COurs(int nRate) : m_nFrame(nRate / 50), m_transport(nRate, nullptr, false) {
    m_computation.Init(&m_transport, nRate, 2 * m_nFrame, "Microphone", "Speakers-Microphone", true);
  }
  void Frame(const int16_t* pFar, int16_t* pMic) override {
    m_transport.Play(pFar, 2 * m_nFrame);
    m_computation.ProcessFrame(pMic, 2 * m_nFrame, m_nTime++, 0, false);
  }

 private:
  int m_nFrame;
  uint32_t m_nTime = 1;
  CLoopbackTransport m_transport;
  CAudioComputation m_computation;
};

// Our echo canceller alone, on the samples as the send path scales them.
class COurCanceller : public ISendPath {
 public:
  explicit COurCanceller(int nRate)
      : m_nFrame(nRate / 50), m_far(size_t(m_nFrame)), m_mic(size_t(m_nFrame)), m_out(size_t(m_nFrame)) {
    m_canceller.Init(nullptr, nRate, m_nFrame);
  }
  void Frame(const int16_t* pFar, int16_t* pMic) override {
    for (int i = 0; i < m_nFrame; ++i) {
      m_far[size_t(i)] = pFar[i] / 32768.0f;
      m_mic[size_t(i)] = pMic[i] / 32768.0f;
    }
    double fDrift = 1.0;
    m_canceller.Process(m_far.data(), m_mic.data(), m_out.data(), fDrift);
    for (int i = 0; i < m_nFrame; ++i) {
      const float f = std::round(m_out[size_t(i)] * 32768.0f);
      pMic[i] = int16_t(f > 32767.0f ? 32767.0f : f < -32768.0f ? -32768.0f : f);
    }
  }

 private:
  int m_nFrame;
  std::vector<float> m_far, m_mic, m_out;
  CEchoCanceler m_canceller;
};

class CSpeex : public ISendPath {
 public:
  CSpeex(int nRate, bool bWholePath) : m_nFrame(nRate / 50), m_out(size_t(nRate / 50)) {
    m_pEcho = speex_echo_state_init(m_nFrame, nRate * 128 / 1000);  // a 128 ms filter
    speex_echo_ctl(m_pEcho, SPEEX_ECHO_SET_SAMPLING_RATE, &nRate);
    if (bWholePath) {
      m_pPreprocess = speex_preprocess_state_init(m_nFrame, nRate);
      int nOn = 1;
      speex_preprocess_ctl(m_pPreprocess, SPEEX_PREPROCESS_SET_DENOISE, &nOn);
      speex_preprocess_ctl(m_pPreprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_pEcho);
    }
  }
  ~CSpeex() override {
    if (m_pPreprocess) speex_preprocess_state_destroy(m_pPreprocess);
    speex_echo_state_destroy(m_pEcho);
  }
  void Frame(const int16_t* pFar, int16_t* pMic) override {
    speex_echo_cancellation(m_pEcho, pMic, pFar, m_out.data());
    if (m_pPreprocess) speex_preprocess_run(m_pPreprocess, m_out.data());
    std::copy(m_out.begin(), m_out.end(), pMic);
  }

 private:
  int m_nFrame;
  std::vector<int16_t> m_out;
  SpeexEchoState* m_pEcho;
  SpeexPreprocessState* m_pPreprocess = nullptr;
};

class CWebRtc : public ISendPath {
 public:
  CWebRtc(int nRate, bool bWholePath) : m_nRate(nRate) {
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    m_pApm.reset(webrtc::AudioProcessing::Create(config));
    m_pApm->echo_cancellation()->Enable(true);
    m_pApm->noise_suppression()->Enable(bWholePath);
  }
  void Frame(const int16_t* pFar, int16_t* pMic) override {
    const int n10 = m_nRate / 100;  // the module works in 10 ms frames
    for (int h = 0; h < 2; ++h) {
      Fill(m_far, pFar + h * n10, n10);
      m_pApm->ProcessReverseStream(&m_far);
      Fill(m_near, pMic + h * n10, n10);
      m_pApm->set_stream_delay_ms(0);
      m_pApm->ProcessStream(&m_near);
      std::copy(m_near.data_, m_near.data_ + n10, pMic + h * n10);
    }
  }

 private:
  void Fill(webrtc::AudioFrame& frame, const int16_t* p, int n) {
    frame.sample_rate_hz_ = m_nRate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = size_t(n);
    std::copy(p, p + n, frame.data_);
  }
  int m_nRate;
  std::unique_ptr<webrtc::AudioProcessing> m_pApm;
  webrtc::AudioFrame m_far;
  webrtc::AudioFrame m_near;
};

const char* const kPathNames[] = {"phonaro", "speexdsp", "webrtc"};
const char* const kPartNames[] = {"canceller", "send path"};

// nKind: 0 ours, 1 speexdsp, 2 WebRTC; bWholePath: the whole send path, or
// the echo canceller alone.
std::unique_ptr<ISendPath> Make(int nKind, bool bWholePath, int nRate) {
  switch (nKind) {
    case 0:
      if (bWholePath) return std::unique_ptr<ISendPath>(new COurs(nRate));
      return std::unique_ptr<ISendPath>(new COurCanceller(nRate));
    case 1: return std::unique_ptr<ISendPath>(new CSpeex(nRate, bWholePath));
    default: return std::unique_ptr<ISendPath>(new CWebRtc(nRate, bWholePath));
  }
}

double Erle(int nKind, bool bWholePath, int nRate) {
  const TSignal& s = Signal(nRate);
  std::unique_ptr<ISendPath> path = Make(nKind, bWholePath, nRate);
  std::vector<int16_t> out(s.mic);
  for (size_t i = 0; i + size_t(s.nFrame) <= out.size(); i += size_t(s.nFrame)) path->Frame(s.far.data() + i, out.data() + i);
  const size_t nFrom = size_t(12 * nRate), nCount = size_t(8 * nRate);
  return 10 * std::log10(Energy(s.mic.data() + nFrom, int(nCount)) / (Energy(out.data() + nFrom, int(nCount)) + 1.0));
}

void BM_SendPath(benchmark::State& state) {
  const int nKind = int(state.range(0)), nRate = int(state.range(2));
  const bool bWholePath = state.range(1) != 0;
  const TSignal& s = Signal(nRate);
  std::unique_ptr<ISendPath> path = Make(nKind, bWholePath, nRate);
  std::vector<int16_t> frame(size_t(s.nFrame));
  size_t i = 0;
  for (auto _ : state) {
    std::copy(s.mic.begin() + long(i), s.mic.begin() + long(i) + s.nFrame, frame.begin());
    path->Frame(s.far.data() + i, frame.data());
    benchmark::DoNotOptimize(frame.data());
    i += size_t(s.nFrame);
    if (i + size_t(s.nFrame) > s.mic.size()) i = 0;
  }
}
BENCHMARK(BM_SendPath)
    ->ArgNames({"path", "whole", "rate"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {8000, 16000}})
    ->Unit(benchmark::kMicrosecond);

std::string CaseName(int nKind, int nWhole, int nRate) {
  return "BM_SendPath/path:" + std::to_string(nKind) + "/whole:" + std::to_string(nWhole) +
         "/rate:" + std::to_string(nRate);
}

void PrintTable(const Zel::Bench::CRunCollector& results) {
  printf("\nEcho canceller alone and whole send path per 20 ms frame: CPU of the median round,\n"
         "ours over the peer's (ratio of the fastest rounds / median per-round ratio), ERLE over 8 s\n");
  printf("%-6s %-10s %-9s %10s %13s %9s\n", "rate", "part", "who", "CPU us", "ours/peer", "ERLE dB");
  for (int nRate : {8000, 16000}) {
    for (int nWhole : {0, 1}) {
      const std::string ours = CaseName(0, nWhole, nRate);
      for (int nKind = 0; nKind < 3; ++nKind) {
        const std::string name = CaseName(nKind, nWhole, nRate);
        const double dCpu = results.Rounds(name).dMedian;
        char szRatio[32] = "";
        if (nKind > 0) {
          const auto ratio = results.Ratio(ours, name);
          snprintf(szRatio, sizeof(szRatio), "%4.2f / %4.2f", ratio.dMin, ratio.dMedian);
        }
        printf("%-6d %-10s %-9s %10.1f %13s %9.1f\n", nRate, kPartNames[nWhole], kPathNames[nKind], dCpu, szRatio,
               Erle(nKind, nWhole != 0, nRate));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunInterleaved(argc, argv, 9, 0.3, results, PrintTable);
}
