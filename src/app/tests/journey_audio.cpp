/*
 * Records and plays sound through the Windows wave calls and measures tones in what was recorded.
 * Starting the recorder queues a ring of buffers and a thread, which copies each filled buffer to
 * the end of one growing sample list and queues it again. The test's thread reads that list under
 * the same lock, and since nothing is removed from it, a position taken from the count stays valid
 * for later reads. The player instead hands its device a single long buffer. The measuring
 * functions work only on the samples passed to them.
 */
#include "journey_audio.h"

#include "testkit/tone_measures.h"

namespace programtest {

namespace {

constexpr size_t kBufferCount = 8;
// 800 samples, or 100 ms, so the eight buffers give the recording thread about 0.8 s of delay
// before the device has nowhere to record.
constexpr size_t kBufferSamples = kBenchRate / 10;

WAVEFORMATEX BenchFormat() {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kBenchRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kBenchRate * 2;
  return format;
}

int FindWaveIn(const char* pszName) {
  for (UINT i = 0; i < waveInGetNumDevs(); ++i) {
    WAVEINCAPSA caps = {};
    if (waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && std::string(caps.szPname) == pszName)
      return int(i);
  }
  return -1;
}

int FindWaveOut(const char* pszName) {
  for (UINT i = 0; i < waveOutGetNumDevs(); ++i) {
    WAVEOUTCAPSA caps = {};
    if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && std::string(caps.szPname) == pszName)
      return int(i);
  }
  return -1;
}

}  // namespace

CBenchRecorder::~CBenchRecorder() {
  if (!m_hWaveIn) return;
  m_bStop = true;
  // The thread must be gone before the reset, which marks the queued buffers as done; a running
  // thread would take them and queue them again.
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  waveInReset(m_hWaveIn);
  for (WAVEHDR& header : m_headers) waveInUnprepareHeader(m_hWaveIn, &header, sizeof(header));
  waveInClose(m_hWaveIn);
}

bool CBenchRecorder::Start(const char* pszDevice) {
  const int nDevice = FindWaveIn(pszDevice);
  WAVEFORMATEX format = BenchFormat();
  if (nDevice < 0 || waveInOpen(&m_hWaveIn, UINT(nDevice), &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    m_hWaveIn = nullptr;
    return false;
  }
  // Both vectors get their final size before any address is taken, because the device keeps
  // pointers to the headers and data until they are unprepared.
  m_buffers.assign(kBufferCount, std::vector<int16_t>(kBufferSamples));
  m_headers.assign(kBufferCount, WAVEHDR{});
  for (size_t i = 0; i < kBufferCount; ++i) {
    m_headers[i].lpData = reinterpret_cast<LPSTR>(m_buffers[i].data());
    m_headers[i].dwBufferLength = DWORD(kBufferSamples * 2);
    waveInPrepareHeader(m_hWaveIn, &m_headers[i], sizeof(WAVEHDR));
    waveInAddBuffer(m_hWaveIn, &m_headers[i], sizeof(WAVEHDR));
  }
  m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
  return waveInStart(m_hWaveIn) == MMSYSERR_NOERROR;
}

DWORD WINAPI CBenchRecorder::ThreadProc(void* pSelf) {
  static_cast<CBenchRecorder*>(pSelf)->Run();
  return 0;
}

// Takes the buffers in the order they were queued as each is filled, and
// queues it again.
void CBenchRecorder::Run() {
  size_t nNext = 0;
  while (!m_bStop) {
    // The device was opened without a callback, so the done flag is polled. Buffers fill in queue
    // order, so only the next one needs watching.
    WAVEHDR& header = m_headers[nNext];
    if ((header.dwFlags & WHDR_DONE) == 0) {
      Sleep(10);
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      const int16_t* pData = m_buffers[nNext].data();
      m_samples.insert(m_samples.end(), pData, pData + header.dwBytesRecorded / 2);
    }
    // Only the done flag is cleared: the prepared flag must survive for the buffer to be queued
    // again.
    header.dwFlags &= ~WHDR_DONE;
    header.dwBytesRecorded = 0;
    waveInAddBuffer(m_hWaveIn, &header, sizeof(header));
    nNext = (nNext + 1) % kBufferCount;
  }
}

size_t CBenchRecorder::Count() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_samples.size();
}

std::vector<int16_t> CBenchRecorder::Samples(size_t nFrom) {
  std::lock_guard<std::mutex> guard(m_lock);
  // This also covers a caller that subtracts a second from a count below 8000: the unsigned result
  // wraps to a huge position and gives an empty list.
  if (nFrom >= m_samples.size()) return {};
  return std::vector<int16_t>(m_samples.begin() + long(nFrom), m_samples.end());
}

CBenchTone::~CBenchTone() {
  if (!m_hWaveOut) return;
  // Playback has to stop first, as a header still in the queue cannot be unprepared and the device
  // reads from m_samples.
  waveOutReset(m_hWaveOut);
  waveOutUnprepareHeader(m_hWaveOut, &m_header, sizeof(m_header));
  waveOutClose(m_hWaveOut);
}

bool CBenchTone::Play(const char* pszDevice, double fHz) {
  const int nDevice = FindWaveOut(pszDevice);
  WAVEFORMATEX format = BenchFormat();
  if (nDevice < 0 || waveOutOpen(&m_hWaveOut, UINT(nDevice), &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    m_hWaveOut = nullptr;
    return false;
  }
  // The whole sound is queued at once, so a busy machine cannot open gaps.
  m_samples = testkit::MakeTone(kBenchRate, fHz, 8000.0, kBenchRate * 120);
  m_header.lpData = reinterpret_cast<LPSTR>(m_samples.data());
  m_header.dwBufferLength = DWORD(m_samples.size() * 2);
  return waveOutPrepareHeader(m_hWaveOut, &m_header, sizeof(m_header)) == MMSYSERR_NOERROR &&
         waveOutWrite(m_hWaveOut, &m_header, sizeof(m_header)) == MMSYSERR_NOERROR;
}

double LastSecondToneShare(const std::vector<int16_t>& samples, double fHz) {
  if (samples.size() < size_t(kBenchRate)) return 0.0;
  return testkit::ToneShare(samples.data() + samples.size() - kBenchRate, kBenchRate, fHz, kBenchRate);
}

double LastSecondRms(const std::vector<int16_t>& samples) {
  if (samples.size() < size_t(kBenchRate)) return 0.0;
  return testkit::Rms(samples.data() + samples.size() - kBenchRate, kBenchRate);
}

testkit::TToneCount LastSecondToneBlocks(const std::vector<int16_t>& samples, double fHz) {
  const int nTo = int(samples.size());
  return testkit::CountToneBlocks(samples, nTo - kBenchRate, nTo, kBenchRate, fHz, 300.0);
}

bool HeardThroughLastSecond(const testkit::TToneCount& count) {
  constexpr int kBlocksASecond = 50;
  // A second holds 50 blocks of 20 ms, so a shorter recording fails. 25 blocks with the tone pass;
  // 24 do not, as 48 is below 50.
  return count.nBlocks == kBlocksASecond && count.nTone * 2 >= count.nBlocks;
}

long FindToneBlock(const std::vector<int16_t>& samples, double fHz, double fOtherHz) {
  constexpr size_t kStep = kToneBlock / 2;
  // Blocks overlap by half, so a burst of 150 ms or more fills at least one completely. With 1000
  // samples only the block at 0 fits; below 800 none does.
  for (size_t nAt = 0; nAt + kToneBlock <= samples.size(); nAt += kStep) {
    const int16_t* pBlock = samples.data() + nAt;
    if (testkit::ToneShare(pBlock, int(kToneBlock), fHz, kBenchRate) > 0.5 &&
        testkit::ToneShare(pBlock, int(kToneBlock), fOtherHz, kBenchRate) < 0.1)
      return long(nAt);
  }
  return -1;
}

}  // namespace programtest
