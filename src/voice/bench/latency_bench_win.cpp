// The voice engine's mouth-to-ear latency and echo reduction on the audio
// bench of the test environment (PulseAudio null sinks under Wine), on the
// device path the Windows version selects (Core Audio, or the wave devices
// under the program's Windows XP name).
//
// Latency: a 1 kHz burst of 0.5 s every 2 s goes into the microphone; the
// probe records it beside what the speaker plays. First a pass-through of
// the engine's own device layer (each captured 20 ms frame handed straight
// to the speaker, with no codec, processing or jitter buffer) gives the
// floor (at most 40 ms queued at the speaker, as a plain loop of the
// device calls keeps it); then the engine in a self-loop (every encoded frame back into its
// receive path) runs for the call's length. The median one-way latency of
// the bursts fed in the ten seconds before 10 s, 60 s and 600 s of the call
// is printed as a ratio to the floor, beside the goal: twice the floor, one
// frame and the jitter buffer's target as it stands then (a device whose
// reported position runs ahead of its sound lowers it once the engine has
// measured by how much).
//
// The frames the microphone sends each second of the call are counted too.
//
// Echo: far-end speech plays through the speaker while the microphone is
// the bench's echo path (it hears the speaker); the level the engine sends
// without and with its canceller gives the echo reduction. Then a near-end
// talker joins, over the far end and alone: what the far end hears of it
// with the canceller, against what it hears without. Beside it: the
// canceller's strongest tap, the reader's moves the engine logged, and
// where the echo lay, second by second, against the reference the
// canceller was given: its detectors' dumps hold each frame of the
// microphone and of the reference as the canceller took them, so a lag of
// 0 is the filter's first tap.
//
// PHONARO_LATENCY_BENCH_SECONDS sets the call's length (600 by default);
// PHONARO_LATENCY_BENCH_ECHO_LOG prints the engine's log of the echo
// measure, second by second; PHONARO_LATENCY_BENCH_DUMPS names a folder the
// canceller's three dumps are kept in (mic, reference and output .wav),
// where they are otherwise deleted.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "base/zelbase.h"
#include "voice/calibration_profile.h"
#include "voice/devices/capture_owner.h"
#include "voice/devices/core_audio_play.h"
#include "voice/devices/core_audio_record.h"
#include "voice/devices/wave_in_microphone.h"
#include "voice/devices/wave_out_speaker.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/echo_call.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

constexpr int kRate = 8000;  // G.711's, the engine's rate in the loop
constexpr int kFrameBytes = kRate / 50 * 2;
constexpr int kHeaderRoom = 12;
constexpr int kBurstMs = 500;
constexpr int kBurstPeriodMs = 2000;
constexpr int kFeedChunkSeconds = 60;
constexpr int kFloorSeconds = 20;
constexpr int kQueueMs = 40;
const GUID kSession = {0x5e1f0b7c, 0x4a11, 0x4c2d, {0x9e, 0x10, 0x3b, 0x77, 0x21, 0x64, 0x0d, 0x2a}};

// One feed chunk: bursts of 1 kHz in silence.
std::vector<int16_t> BurstFeed() {
  const std::vector<int16_t> tone = MakeTone(kRate, 1000.0, 9000.0, kRate * kBurstMs / 1000);
  std::vector<int16_t> feed;
  while (feed.size() < size_t(kRate) * kFeedChunkSeconds) {
    feed.insert(feed.end(), tone.begin(), tone.end());
    feed.insert(feed.end(), size_t(kRate * (kBurstPeriodMs - kBurstMs) / 1000), int16_t(0));
  }
  return feed;
}

// Feeds the bursts into the microphone for nSeconds, a chunk at a time,
// while the probe records; then the latency of every burst heard.
class CBurstRun {
 public:
  bool Start() { return m_probe.Start(kProbeName); }
  // Feeds until nSeconds after the start, calling fnEachSecond(second).
  template <typename F>
  void FeedUntil(int nSeconds, F fnEachSecond) {
    const std::vector<int16_t> feed = BurstFeed();
    while (m_nFedSeconds < nSeconds) {
      m_player.Play(kMicFeedName, kRate, feed);
      const int nChunk = std::min(kFeedChunkSeconds, nSeconds - m_nFedSeconds);
      for (int i = 0; i < nChunk; ++i) {
        Sleep(1000);
        fnEachSecond(++m_nFedSeconds);
      }
      m_player.Stop();
    }
  }
  // The latencies (ms) of the bursts fed between fFrom and fTo seconds of
  // the recording and heard whole.
  std::vector<double> LatenciesMs(double fFrom, double fTo) {
    const int R = m_probe.Rate();
    const std::vector<TBurst> bursts = FindBursts(m_probe.Samples(0), m_probe.Samples(1), R, R * kBurstMs / 1000 / 2);
    std::vector<double> latencies;
    for (const TBurst& burst : bursts)
      if (burst.nFed >= fFrom * R && burst.nFed < fTo * R) latencies.push_back(1000.0 * (burst.nHeard - burst.nFed) / R);
    return latencies;
  }
  void Stop() {
    m_player.Stop();
    m_probe.Stop();
  }

 private:
  CWaveRecorder m_probe;
  CWavePlayer m_player;
  int m_nFedSeconds = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The floor: each frame the engine's capture device hands on goes straight
// to its playout device, with at most kQueueMs queued there.
class CPassThrough final : public ICaptureOwner {
 public:
  bool Start(bool bCoreAudio) {
    m_bCoreAudio = bCoreAudio;
    m_frameLock.Lock();
    bool bOk;
    if (bCoreAudio) {
      bOk = m_corePlay.Init(&m_log.Log(), &m_frameLock, nullptr, kSession, kFrameBytes, kRate, 3000, kSpeakerName) &&
            m_coreRecord.Init(&m_log.Log(), &m_frameLock, kSession, kFrameBytes, kRate, kMicName, false, this) &&
            m_coreRecord.Start();
    } else {
      bOk = m_speaker.Init(&m_log.Log(), &m_frameLock, nullptr, kFrameBytes, kRate, 3000,
                           UINT(FindWaveOut(kSpeakerName)), kSpeakerName) &&
            m_microphone.Init(this, &m_frameLock, kFrameBytes, kRate, 50, UINT(FindWaveIn(kMicName)), false) &&
            m_microphone.StartSampling();
    }
    m_frameLock.Unlock();
    return bOk;
  }
  void Stop() {
    m_frameLock.Lock();
    if (m_bCoreAudio) {
      m_coreRecord.Stop();
      m_corePlay.Stop();
    } else {
      m_microphone.Stop();
      m_speaker.Stop();
    }
    m_frameLock.Unlock();
  }

  CZelBase* GetCaptureLog() override { return &m_log.Log(); }
  CCalibrationProfile* GetCaptureProfile() override { return &m_profile; }
  // A frame that finds more than kQueueMs queued is dropped: the queue
  // starts empty and stays short whatever the devices do at their start.
  void OnMicFrame(int16_t* pSamples, int nBytes, uint32_t, uint32_t, bool) override {
    CJitterBufferPlayout& playout = m_bCoreAudio ? static_cast<CJitterBufferPlayout&>(m_corePlay) : m_speaker;
    if (playout.GetBufferedBytes() <= uint32_t(kQueueMs * kRate * 2 / 1000)) playout.PlayFrame(pSamples, nBytes);
  }
  void OnSoundInsertionEnd(int, uint32_t) override {}

 private:
  bool m_bCoreAudio = false;
  CLogCapture m_log;
  CCalibrationProfile m_profile;
  CMutex m_frameLock;
  CWmAudio_Record m_coreRecord;
  CWmAudio_Play m_corePlay;
  CMicrophone m_microphone;
  CSpeaker_waveout m_speaker;
};

// The engine's owner in a self-loop: every encoded frame goes back into
// its receive path.
struct TLoopOwner {
  CMutex frameLock;
  CVoiceEngine* pEngine = nullptr;
  uint16_t nSequence = 0;
  std::atomic<int> nFrames{0};
  static void OnFrame(void* pUser, uint8_t* pData, int nLength) {
    auto* pThis = static_cast<TLoopOwner*>(pUser);
    pThis->nFrames++;
    pThis->pEngine->WriteFrame(pData + kHeaderRoom, nLength - kHeaderRoom, pThis->nSequence++);
  }
};

double MeasureFloor(bool bCoreAudio) {
  CPassThrough passThrough;
  CBurstRun run;
  if (!run.Start() || !passThrough.Start(bCoreAudio)) {
    std::printf("the pass-through did not start\n");
    return 0.0;
  }
  run.FeedUntil(kFloorSeconds, [](int) {});
  passThrough.Stop();
  const std::vector<double> latencies = run.LatenciesMs(2.0, kFloorSeconds);
  run.Stop();
  std::printf("pass-through floor: %.0f ms (median of %zu bursts)\n", Median(latencies), latencies.size());
  return Median(latencies);
}

struct TCheckpoint {
  int nSecond;
  double fMedianMs = 0.0;
  double fWorstMs = 0.0;
  size_t nHeard = 0;
  uint32_t nSpeakerBufferMs = 0;
  int nTargetMs = 0;  // the jitter buffer's target
};

// Frames the microphone sent in each second of the call.
struct TFrameRate {
  double fMean = 0.0;
  double fFewest = 0.0;
  // The wave-in device's lost stretches: filled with silence, or (longer
  // ones) left out; and the speaker's underruns.
  int nGapsFilled = 0;
  int nGapsLeftOut = 0;
  int nSpeakerUnderruns = 0;
  // The wave-in device's pauses of more than 100 ms between buffers (its
  // driver's), and buffers that waited more than 100 ms for the
  // microphone's thread (the engine's): how many, and the longest.
  int nDevicePauses = 0;
  int nLongestDevicePauseMs = 0;
  int nThreadWaits = 0;
  int nLongestThreadWaitMs = 0;
};

double CounterSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

std::vector<TCheckpoint> MeasureEngine(int nSeconds, TFrameRate& rate) {
  std::vector<TCheckpoint> checkpoints;
  for (int n : {10, 60, 600})
    if (n <= nSeconds) checkpoints.push_back(TCheckpoint{n});
  CLogCapture log;
  TLoopOwner owner;
  CVoiceEngine engine;
  owner.pEngine = &engine;
  CBurstRun run;
  if (!run.Start() || !engine.Init(&log.Log(), &owner.frameLock, nullptr, nullptr, kHeaderRoom, 0,
                                   FindWaveIn(kMicName), FindWaveOut(kSpeakerName), nullptr, nullptr,
                                   &TLoopOwner::OnFrame, false)) {
    std::printf("the engine did not start\n");
    return {};
  }
  // The loop's own signal is the microphone's tone: nothing to cancel.
  engine.EnableEchoCancellation(false);
  owner.frameLock.Lock();
  const bool bStarted = engine.Start(1, &owner);
  owner.frameLock.Unlock();
  if (!bStarted) {
    std::printf("the engine did not start\n");
    return {};
  }
  // The frames sent with the counter's time, at each second of the feed:
  // a busy machine makes those seconds longer, so rates are taken over the
  // time that really passed.
  std::vector<std::pair<double, int>> counts;  // seconds, frames
  run.FeedUntil(nSeconds, [&](int nSecond) {
    counts.emplace_back(CounterSeconds(), owner.nFrames.load());
    for (TCheckpoint& checkpoint : checkpoints) {
      if (checkpoint.nSecond != nSecond) continue;
      TVoiceStatistics statistics{};
      owner.frameLock.Lock();
      engine.GetStatistics(statistics);
      checkpoint.nTargetMs = engine.GetTransport() ? engine.GetTransport()->GetJitterBuffer().GetMinimumBuffer() : 0;
      owner.frameLock.Unlock();
      checkpoint.nSpeakerBufferMs = statistics.nSpeakerBufferMs;
    }
  });
  // The first two seconds hold the start.
  if (counts.size() > 3) {
    rate.fMean = (counts.back().second - counts[2].second) / (counts.back().first - counts[2].first);
    rate.fFewest = 1e9;
    for (size_t i = 3; i < counts.size(); ++i)
      rate.fFewest = std::min(rate.fFewest, (counts[i].second - counts[i - 1].second) /
                                                std::max(1e-3, counts[i].first - counts[i - 1].first));
  }
  Sleep(1500);  // the last bursts reach the speaker
  rate.nGapsFilled = log.Count("frames, sent as silence");
  rate.nGapsLeftOut = log.Count("frames, left out");
  rate.nSpeakerUnderruns = log.Count("Underrun end discovered");
  for (const std::string& line : log.Lines()) {
    int nMs = 0;
    const size_t nDevice = line.find("returned no buffer for ");
    const size_t nThread = line.find("a buffer waited ");
    if (nDevice != std::string::npos && std::sscanf(line.c_str() + nDevice, "returned no buffer for %d", &nMs) == 1) {
      ++rate.nDevicePauses;
      rate.nLongestDevicePauseMs = std::max(rate.nLongestDevicePauseMs, nMs);
    } else if (nThread != std::string::npos && std::sscanf(line.c_str() + nThread, "a buffer waited %d", &nMs) == 1) {
      ++rate.nThreadWaits;
      rate.nLongestThreadWaitMs = std::max(rate.nLongestThreadWaitMs, nMs);
    }
  }
  owner.frameLock.Lock();
  engine.Stop();
  owner.frameLock.Unlock();
  for (TCheckpoint& checkpoint : checkpoints) {
    const std::vector<double> latencies =
        run.LatenciesMs(std::max(0.0, checkpoint.nSecond - 10.0), checkpoint.nSecond);
    checkpoint.nHeard = latencies.size();
    checkpoint.fMedianMs = Median(latencies);
    checkpoint.fWorstMs = latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
  }
  run.Stop();
  return checkpoints;
}

// One channel of a stereo 16-bit dump (a detector's: the frame it judged,
// and its verdict; the canceller's: its output, and the frame's talk
// state); empty when unreadable.
bool ReadDumpedFrames(const std::string& file, std::vector<int16_t>& samples, int nChannel = 0) {
  FILE* pFile = std::fopen(file.c_str(), "rb");
  if (!pFile) return false;
  std::vector<char> bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(pFile);
  size_t nAt = 12;  // the chunks after "RIFF", size, "WAVE"
  while (nAt + 8 <= bytes.size() && std::memcmp(&bytes[nAt], "data", 4) != 0) {
    uint32_t nSize = 0;
    std::memcpy(&nSize, &bytes[nAt + 4], 4);
    nAt += 8 + nSize;
  }
  if (nAt + 8 > bytes.size()) return false;
  samples.resize((bytes.size() - nAt - 8) / 4);
  for (size_t i = 0; i < samples.size(); ++i) std::memcpy(&samples[i], &bytes[nAt + 8 + 4 * i + 2 * nChannel], 2);
  return true;
}

// Where the echo lies behind the canceller's reference, second by second:
// the lag (ms, within +-250) of the microphone's strongest correlation
// with it, or NaN for a second the far end paused in. The filter models
// lags of 0 to its length.
std::vector<double> EchoLagsMs(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference) {
  constexpr int kWindow = kRate, kMaxLag = kRate / 4;
  std::vector<double> lags;
  for (size_t nStart = kMaxLag; nStart + kWindow + kMaxLag <= mic.size(); nStart += kWindow) {
    double fMic = 0.0;
    for (int i = 0; i < kWindow; ++i) fMic += double(mic[nStart + i]) * mic[nStart + i];
    if (fMic < 1e3 * kWindow) {  // the far end paused
      lags.push_back(std::nan(""));
      continue;
    }
    double fBest = 0.0;
    int nBest = 0;
    for (int nLag = -kMaxLag; nLag <= kMaxLag; ++nLag) {
      double fCross = 0.0, fReference = 0.0;
      for (int i = 0; i < kWindow; ++i) {
        const double r = reference[nStart + i - nLag];
        fCross += mic[nStart + i] * r;
        fReference += r * r;
      }
      const double fScore = fReference > 0.0 ? fCross * fCross / fReference : 0.0;
      if (fScore > fBest) fBest = fScore, nBest = nLag;
    }
    lags.push_back(1000.0 * nBest / kRate);
  }
  return lags;
}

// The dumps hold the same frames, from the frame they were switched on
// at: the microphone's, the reference's and the canceller's output.
struct TEchoDumps {
  std::string mic;
  std::string reference;
  std::string output;
};

// The echo's reduction in each second from the switch-on, over the frames
// the canceller took for the far end's (state 3 or 4 in the output dump's
// second channel).
void PrintReductionBySecond(const std::vector<int16_t>& mic, const TEchoDumps& dumps) {
  std::vector<int16_t> output, states;
  if (!ReadDumpedFrames(dumps.output, output) || !ReadDumpedFrames(dumps.output, states, 1)) return;
  const size_t nSamples = std::min(mic.size(), output.size());
  std::string bySecond;
  for (size_t nStart = 0; nStart + kRate <= nSamples; nStart += kRate) {
    double fMic = 0.0, fOut = 0.0;
    for (size_t i = nStart; i < nStart + kRate; ++i) {
      if (states[i] < 10000) continue;
      fMic += double(mic[i]) * mic[i];
      fOut += double(output[i]) * output[i];
    }
    char szDb[16] = " -";
    if (fMic > 0.0) std::snprintf(szDb, sizeof szDb, " %.1f", 10.0 * std::log10((fMic + 1.0) / (fOut + 1.0)));
    bySecond += szDb;
  }
  std::printf("echo: the canceller's reduction each second from the switch-on (dB over the far end's frames; -: "
              "none):%s\n",
              bySecond.c_str());
}

void PrintEchoAlignment(const TEchoDumps& dumps, int nFilterMs) {
  std::vector<int16_t> mic, reference;
  if (!ReadDumpedFrames(dumps.mic, mic) || !ReadDumpedFrames(dumps.reference, reference)) {
    std::printf("echo path: the canceller's dumps could not be read\n");
    return;
  }
  PrintReductionBySecond(mic, dumps);
  mic.resize(std::min(mic.size(), reference.size()));
  std::vector<double> lags;  // of the seconds the far end spoke in
  int nOutside = 0, nJumps = 0;
  std::string bySecond;
  for (double fLag : EchoLagsMs(mic, reference)) {
    char szLag[16] = " -";
    if (!std::isnan(fLag)) std::snprintf(szLag, sizeof szLag, " %.1f", fLag);
    bySecond += szLag;
    if (std::isnan(fLag)) continue;
    if (fLag < 0.0 || fLag > nFilterMs) ++nOutside;
    if (!lags.empty() && std::fabs(fLag - lags.back()) > 5.0) ++nJumps;
    lags.push_back(fLag);
  }
  if (lags.empty()) return;
  std::printf("echo path: the echo lags the canceller's reference by %.0f ms (median of %zu seconds, %.0f to %.0f ms; "
              "below 0 it is heard before it is read); %d seconds outside the filter's 0-%d ms, "
              "%d moves of more than 5 ms\n",
              Median(lags), lags.size(), *std::min_element(lags.begin(), lags.end()),
              *std::max_element(lags.begin(), lags.end()), nOutside, nFilterMs, nJumps);
  std::printf("echo path: its lag each second from the switch-on (ms; -: the far end paused):%s\n", bySecond.c_str());
}

// What the far end hears of a talker at the near end (speech-like noise
// played into the echo path's sink, which the microphone hears beside the
// speaker's echo): over the far end's speech and alone with the canceller,
// and alone once more without it.
struct TNearEnd {
  double fOverFarEndDb = 0.0;
  double fAloneDb = 0.0;
  double fAloneOpenDb = 0.0;
};

constexpr const char* kEchoSinkName = "PhonaroEchoMic";
constexpr int kNearEndSeconds = 5;

TNearEnd MeasureNearEnd(CVoiceEngine& engine, CMutex& frameLock, TEchoOwner& owner, CFarEnd& farEnd) {
  // A second longer than each phase, so it covers every frame counted.
  const std::vector<int16_t> talker = ToPcm(SpeechLike(kRate, kRate * (kNearEndSeconds + 1), 0.2, 7));
  auto phase = [&](int nPhase) {
    CWavePlayer player;
    owner.nPhase = nPhase;
    if (!player.Play(kEchoSinkName, kRate, talker)) return -100.0;
    Sleep(1000 * kNearEndSeconds);
    // The frames of the talker's last four seconds (the first holds the
    // player's start).
    return owner.LevelDb(nPhase, 50 * (kNearEndSeconds - 1));
  };
  TNearEnd result;
  result.fOverFarEndDb = phase(2);
  farEnd.Stop();
  result.fAloneDb = phase(3);
  frameLock.Lock();
  engine.EnableEchoCancellation(false);
  frameLock.Unlock();
  result.fAloneOpenDb = phase(4);
  return result;
}

// The level the engine sends while the far end talks, without and with the
// canceller, on the bench's echo path; and where the echo lay against the
// canceller's reference meanwhile; then the near-end talker.
void MeasureEcho() {
  const std::vector<int16_t> speech = LoadSpeech8k();
  if (speech.empty()) {
    std::printf("echo: the speech fixture is missing\n");
    return;
  }
  CLogCapture log;
  CMutex frameLock;
  TEchoOwner owner;
  CVoiceEngine engine;
  if (!owner.decoder.Init(kEchoCodec, 320, false) ||
      !engine.Init(&log.Log(), &frameLock, nullptr, nullptr, kEchoHeaderRoom, 0, FindWaveIn(kEchoMicName),
                   FindWaveOut(kSpeakerName), nullptr, nullptr, &TEchoOwner::OnFrame, false)) {
    std::printf("echo: the engine did not start\n");
    return;
  }
  engine.EnableEchoCancellation(false);
  frameLock.Lock();
  const bool bStarted = engine.Start(kEchoCodec, &owner);
  frameLock.Unlock();
  CFarEnd farEnd;
  if (!bStarted || !farEnd.Start(engine, frameLock, speech)) {
    std::printf("echo: the engine did not start\n");
    return;
  }
  Sleep(10000);
  const double fOpenDb = owner.LevelDb(0, 250);
  char szTemp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, szTemp);
  const std::string prefix = std::string(szTemp) + "phonaro-echo-" + std::to_string(GetCurrentProcessId());
  const TEchoDumps dumps{prefix + "-mic.wav", prefix + "-reference.wav", prefix + "-output.wav"};
  // The engine's log from the switch-on, and where each second of it ends.
  const size_t nLogAtSwitchOn = log.Lines().size();
  std::vector<size_t> logBySecond;
  frameLock.Lock();
  engine.EnableEchoCancellation(true);
  engine.DumpVadA(true, dumps.mic.c_str());
  engine.DumpVadB(true, dumps.reference.c_str());
  engine.DumpEcPerform(true, dumps.output.c_str());
  owner.nPhase = 1;
  frameLock.Unlock();
  // Adaptation, then the last 10 s count. Each second, the send side's
  // learnt clock ratio (the lock's; both bench devices run on one clock:
  // 1.0 is true) and the clock the canceller turns its taps against: one
  // far from the sound's own turns the taps off the echo.
  double fLeastRatio = 1e9, fMostRatio = 0.0;
  std::string clocksBySecond;
  // Each second, the canceller's drift follower's slide (ppm), its
  // filter's strongest tap (ms) with the share of the taps' energy it
  // holds, the filter's adaptations since it last started learning, and
  // the frames of the second that went out as the microphone was, the
  // filter's output being louder.
  std::string filterBySecond;
  int nPassedLouder = 0;
  for (int i = 0; i < 30; ++i) {
    Sleep(1000);
    logBySecond.push_back(log.Lines().size());
    TVoiceStatistics statistics{};
    frameLock.Lock();
    engine.GetStatistics(statistics);
    CAudioComputation& computation = engine.GetTransport()->GetAudioComputation();
    const double fTapClock = computation.GetTapClock();
    CEchoCanceler& canceller = computation.GetEchoCanceler();
    const double fSlide = canceller.GetDriftFollower().GetSlide();
    const TTapPeak peak = canceller.GetFilter().OwnPeak();
    const int nAdaptations = canceller.GetFilter().GetAdaptations();
    const int nPassedLouderSecond = canceller.GetFramesPassedLouder() - nPassedLouder;
    nPassedLouder += nPassedLouderSecond;
    frameLock.Unlock();
    char szFilter[64];
    std::snprintf(szFilter, sizeof szFilter, " %+.0f/%.1f/%.2f/%d/%d", 1e6 * fSlide / (kFrameBytes / 2),
                  1000.0 * peak.nAt / kRate, peak.fShare, nAdaptations, nPassedLouderSecond);
    filterBySecond += szFilter;
    if (statistics.fEffectiveSampleRate <= 0.0) continue;
    const double fRatio = statistics.fEffectiveSampleRate / kRate;
    fLeastRatio = std::min(fLeastRatio, fRatio);
    fMostRatio = std::max(fMostRatio, fRatio);
    char szClocks[32];
    std::snprintf(szClocks, sizeof szClocks, " %.0f/%.0f", 1e6 * (fRatio - 1.0), 1e6 * (fTapClock - 1.0));
    clocksBySecond += szClocks;
  }
  const double fCancelledDb = owner.LevelDb(1, 500);
  std::vector<float> taps(4096);
  int nTaps = 0;
  frameLock.Lock();
  engine.DumpVadA(false, "");
  engine.DumpVadB(false, "");
  engine.DumpEcPerform(false, "");
  engine.GetEchoFilter(taps.data(), int(taps.size()), &nTaps);
  frameLock.Unlock();
  const TNearEnd nearEnd = MeasureNearEnd(engine, frameLock, owner, farEnd);
  frameLock.Lock();
  engine.Stop();
  frameLock.Unlock();
  std::printf("echo: sent %.1f dB without the canceller, %.1f dB with it after 30 s: reduction %.1f dB (goal 20)\n",
              fOpenDb, fCancelledDb, fOpenDb - fCancelledDb);
  std::printf("near end: sent %.1f dB alone and %.1f dB over the far end with the canceller, %.1f dB alone without "
              "it: %.1f dB lost to the canceller (goal within 3)\n",
              nearEnd.fAloneDb, nearEnd.fOverFarEndDb, nearEnd.fAloneOpenDb, nearEnd.fAloneOpenDb - nearEnd.fAloneDb);
  int nPeak = 0;
  for (int i = 1; i < nTaps; ++i)
    if (std::fabs(taps[size_t(i)]) > std::fabs(taps[size_t(nPeak)])) nPeak = i;
  if (nTaps > 0)
    std::printf("echo: the canceller's strongest tap at %.1f ms (%.3f) of %d ms\n", 1000.0 * nPeak / kRate,
                taps[size_t(nPeak)], 1000 * nTaps / kRate);
  std::printf("echo: the reader's lead on the reported position moved %d times, %d dropped as beyond the speaker's "
              "sound\n",
              log.Count("the reader now leads"), log.Count("runs beyond the speaker's sound"));
  // The reader's other moves the engine logs (a stall taken back is not
  // logged): the drift check's, and those after the speaker ran dry.
  std::printf("echo: the drift check moved the reader %d times; the speaker ran dry %d times; %d uncounted stalls "
              "taken back; the learnt clock ratio %.4f to %.4f (true: 1)\n",
              log.Count("(moved)") + log.Count("(Freq-move)") + log.Count("(resampling)"),
              log.Count("Underrun end discovered"), log.Count("uncounted: taken back"), fLeastRatio, fMostRatio);
  std::printf("echo: the lock's ratio and the taps' clock each second from the switch-on (ppm from 1):%s\n",
              clocksBySecond.c_str());
  std::printf("echo: the drift follower's slide (ppm), the filter's strongest tap (ms), its share, the filter's "
              "adaptations and the frames passed as louder, each second from the switch-on:%s\n",
              filterBySecond.c_str());
  PrintEchoAlignment(dumps, 1000 * (nTaps > 0 ? nTaps : 1024) / kRate);
  if (std::getenv("PHONARO_LATENCY_BENCH_ECHO_LOG")) {
    const std::vector<std::string> lines = log.Lines();
    size_t nSecond = 0;
    for (size_t i = nLogAtSwitchOn; i < lines.size() && nSecond < logBySecond.size(); ++i) {
      while (nSecond < logBySecond.size() && i >= logBySecond[nSecond]) ++nSecond;
      if (nSecond < logBySecond.size()) std::printf("echo log, second %zu: %s\n", nSecond + 1, lines[i].c_str());
    }
  }
  const char* pszKeep = std::getenv("PHONARO_LATENCY_BENCH_DUMPS");
  for (const std::string* pDump : {&dumps.mic, &dumps.reference, &dumps.output}) {
    if (pszKeep) {
      const std::string kept = std::string(pszKeep) + "\\" + pDump->substr(pDump->rfind('-') + 1);
      if (MoveFileExA(pDump->c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) continue;
      std::printf("echo: %s not kept as %s (error %lu)\n", pDump->c_str(), kept.c_str(), GetLastError());
    }
    DeleteFileA(pDump->c_str());
  }
}

}  // namespace

int main() {
  const bool bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (!AudioBenchPresent()) {
    std::printf("no audio bench: skipped\n");
    return 0;
  }
  const char* pszSeconds = std::getenv("PHONARO_LATENCY_BENCH_SECONDS");
  const int nSeconds = pszSeconds && std::atoi(pszSeconds) >= 10 ? std::atoi(pszSeconds) : 600;
  const bool bCoreAudio = RunsOnCoreAudio();
  std::printf("voice latency on %s, a call of %d s\n", bCoreAudio ? "Core Audio" : "the wave devices", nSeconds);
  std::fflush(stdout);
  const double fFloorMs = MeasureFloor(bCoreAudio);
  TFrameRate rate;
  const std::vector<TCheckpoint> checkpoints = MeasureEngine(nSeconds, rate);
  std::printf("%-8s %10s %10s %8s %8s %14s %10s\n", "call", "median ms", "worst ms", "bursts", "x floor",
              "speaker buf ms", "goal ms");
  for (const TCheckpoint& c : checkpoints) {
    const double fGoalMs = 2.0 * fFloorMs + 20.0 + c.nTargetMs;
    std::printf("%6d s %10.0f %10.0f %8zu %8.2f %14u %10.0f%s\n", c.nSecond, c.fMedianMs, c.fWorstMs, c.nHeard,
                fFloorMs > 0 ? c.fMedianMs / fFloorMs : 0.0, c.nSpeakerBufferMs, fGoalMs,
                c.nHeard && c.fMedianMs <= fGoalMs ? "" : "  (over the goal)");
  }
  std::printf("microphone: %.1f frames a second, %.0f a second in the fewest second (goal 50); the wave-in device "
              "lost frames %d times (filled with silence) and %d times (left out); the speaker ran dry %d times\n",
              rate.fMean, rate.fFewest, rate.nGapsFilled, rate.nGapsLeftOut, rate.nSpeakerUnderruns);
  if (!bCoreAudio)
    std::printf("microphone: the device returned no buffer for more than 100 ms %d times (longest %d ms); a buffer "
                "waited more than 100 ms for the engine's thread %d times (longest %d ms)\n",
                rate.nDevicePauses, rate.nLongestDevicePauseMs, rate.nThreadWaits, rate.nLongestThreadWaitMs);
  std::fflush(stdout);
  MeasureEcho();
  if (bCom) CoUninitialize();
  return 0;
}
