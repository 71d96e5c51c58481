// What the voice engine's tests share: a log that keeps its lines, a tick
// source the test advances, and deterministic test signals (tones, noise,
// a speech-like signal, a room's echo path).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <deque>

#include "base/ticksource.h"
#include "base/zelbase.h"
#include "voice/jitter_buffer.h"

namespace VoiceTest {

// Collects the lines of every CZelBase while it lives.
class CLogCapture {
 public:
  CLogCapture();
  ~CLogCapture();
  std::vector<std::string> Lines();
  bool Contains(const std::string& text);
  int Count(const std::string& text);
  void Clear();
  CZelBase& Log() { return m_log; }

 private:
  CZelBase m_log{"voice-test"};
};

class CFakeTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow; }
  void Advance(uint32_t nMs) { m_nNow += nMs; }
  uint32_t m_nNow = 1000;
};

// The jitter buffer's thread, run by the test: the queue the buffer puts
// its frames into, and a turn that hands the waiting frames (or the wait
// that ran out on the clock) to the sequencer, as the thread would.
class CManualJitterRunner : public IJitterBufferRunner {
 public:
  bool Start(CJitterBuffer& buffer) override {
    m_pBuffer = &buffer;
    return m_bRunning = true;
  }
  void StopThread() override { m_bRunning = false; }
  bool IsRunning() const override { return m_bRunning; }
  int Put(const TPacketItem& item) override {
    m_queue.push_back(item);
    return 0;
  }
  uint32_t GetQueuedCount() override { return uint32_t(m_queue.size()); }
  void Turn(ITickSource& ticks);

  std::deque<TPacketItem> m_queue;
  bool m_bRunning = false;

 private:
  CJitterBuffer* m_pBuffer = nullptr;
  bool m_bWaiting = false;
  uint32_t m_nWait = 0;
  uint32_t m_nWaitStart = 0;
};

// A deterministic generator of uniform values in [-1, 1).
class CRandom {
 public:
  explicit CRandom(uint32_t nSeed = 1) : m_nState(nSeed * 2654435761u + 1) {}
  float Next() {
    m_nState = m_nState * 1664525u + 1013904223u;
    return float(int32_t(m_nState)) / 2147483648.0f;
  }

 private:
  uint32_t m_nState;
};

std::vector<float> Tone(int nRate, double fHz, double fAmplitude, int nSamples, double fPhase = 0.0);
std::vector<float> WhiteNoise(int nSamples, double fAmplitude, uint32_t nSeed);
// Voiced "syllables": a pitch pulse train through two formant resonators,
// switched on and off in a rhythm of speech, at about the given level.
std::vector<float> SpeechLike(int nRate, int nSamples, double fAmplitude, uint32_t nSeed);
// A room: a direct path after a delay and an exponentially decaying tail.
std::vector<float> RoomImpulseResponse(int nRate, int nDelaySamples, double fDecayMs, int nLength, uint32_t nSeed);
std::vector<float> Convolve(const std::vector<float>& x, const std::vector<float>& h);
// The stream x read at fSpeed samples per output sample, by a long
// windowed sinc: what a speaker on that clock plays.
std::vector<float> PlayedAtSpeed(const std::vector<float>& x, double fSpeed, int nCount);
std::vector<int16_t> ToPcm(const std::vector<float>& x);
double Energy(const float* p, int n);
double Energy(const int16_t* p, int n);
// How far below the microphone's energy the canceller's output lies over n
// samples, in dB (an output of nothing stays finite).
double ReductionDb(const float* pMic, const float* pOut, int n);
double ReductionDb(const int16_t* pMic, const int16_t* pOut, int n);
// Seconds from nFrom until the echo over the second before first lies fDb
// down (-1: never), looked at every tenth of a second; seconds in which
// the far end paused (the microphone nearly silent) are passed by.
double SecondsToReduction(const std::vector<float>& mic, const std::vector<float>& out, int nRate, int nFrom,
                          double fDb);
// The speech fixture (8000 Hz, 16-bit), every sample of it; empty when
// missing.
std::vector<int16_t> LoadSpeech8k();
// The speech fixture, looped to nSamples (none where it is missing).
std::vector<int16_t> LoopedSpeech(int nSamples);

// Whole numbers drawn from a fixed seed, so that a test's stalls, stamp
// errors and thread wakes are the same in every run.
class CSeededDraws {
 public:
  explicit CSeededDraws(uint32_t nSeed) : m_nSeed(nSeed) {}
  int operator()(int nFrom, int nTo) {
    m_nSeed = m_nSeed * 1664525u + 1013904223u;
    return nFrom + int((m_nSeed >> 8) % uint32_t(nTo - nFrom + 1));
  }

 private:
  uint32_t m_nSeed;
};

}  // namespace VoiceTest
