// The audio bench of the test environment as the journeys use it: what the
// speaker plays is recorded from its monitor, and a tone is played into
// the sink whose monitor the program may take as its microphone. Plain
// wave devices, 16-bit mono at 8 kHz, found by their names.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/tone_measures.h"

namespace programtest {

constexpr const char* kSpeakerMonitor = "Monitor of PhonaroSpeaker";
constexpr const char* kMicFeed = "PhonaroMicFeed";
constexpr const char* kMicFromFeed = "Monitor of PhonaroMicFeed";
constexpr int kBenchRate = 8000;

// Records a wave-in device from Start until it goes.
class CBenchRecorder {
 public:
  CBenchRecorder() = default;
  CBenchRecorder(const CBenchRecorder&) = delete;
  CBenchRecorder& operator=(const CBenchRecorder&) = delete;
  ~CBenchRecorder();
  bool Start(const char* pszDevice);
  size_t Count();
  // The samples from nFrom on.
  std::vector<int16_t> Samples(size_t nFrom = 0);

 private:
  static DWORD WINAPI ThreadProc(void* pSelf);
  void Run();

  HWAVEIN m_hWaveIn = nullptr;
  HANDLE m_hThread = nullptr;
  volatile bool m_bStop = false;
  std::vector<std::vector<int16_t>> m_buffers;
  std::vector<WAVEHDR> m_headers;
  std::mutex m_lock;
  std::vector<int16_t> m_samples;
};

// Plays a tone on a wave-out device for up to two minutes, or until it goes.
class CBenchTone {
 public:
  CBenchTone() = default;
  CBenchTone(const CBenchTone&) = delete;
  CBenchTone& operator=(const CBenchTone&) = delete;
  ~CBenchTone();
  bool Play(const char* pszDevice, double fHz);

 private:
  HWAVEOUT m_hWaveOut = nullptr;
  WAVEHDR m_header = {};
  std::vector<int16_t> m_samples;
};

// The share of the last second of the samples that a tone holds (0 when
// there is less than a second), and its level.
double LastSecondToneShare(const std::vector<int16_t>& samples, double fHz);
double LastSecondRms(const std::vector<int16_t>& samples);

// The last second of the samples in 20 ms blocks: how many are audible and
// how many of those carry the tone. Each block is measured alone: Wine's
// speaker stands still now and then on a busy machine and the tone goes on
// with its phase moved, which a measure over the whole second counts
// against the tone as if it were another sound.
testkit::TToneCount LastSecondToneBlocks(const std::vector<int16_t>& samples, double fHz);
// The tone is heard through the last second: it carries at least half of
// the blocks.
bool HeardThroughLastSecond(const testkit::TToneCount& count);

// The first 100 ms block of the samples (blocks start 50 ms apart) whose
// power lies mostly at fHz (share above 0.5) and hardly at fOtherHz (share
// below 0.1): a single tone such as the call-waiting beep, not the ring
// that mixes fHz with fOtherHz. Its start, or -1 when none.
constexpr size_t kToneBlock = kBenchRate / 10;
long FindToneBlock(const std::vector<int16_t>& samples, double fHz, double fOtherHz);

}  // namespace programtest
