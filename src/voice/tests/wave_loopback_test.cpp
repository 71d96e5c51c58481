// Plays a 1 kHz tone on the default wave output and records the default wave
// input, which the test environment wires to what is played; the recording
// must carry the tone.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <vector>

#include "audio_env.h"
#include "testkit/wait.h"
#include "voice/tests/audio_bench.h"

namespace {

using VoiceTest::Rms;
using VoiceTest::ToneShare;

constexpr double kPi = 3.14159265358979323846;
constexpr int kSampleRateHz = 8000;
constexpr int kToneHz = 1000;
constexpr int kFrameSamples = 160;    // 20 ms, as the voice engine moves audio
constexpr int kBlockSamples = 800;    // 100 ms analysis blocks: 1 kHz is bin 100
constexpr int kPlaySeconds = 3;

WAVEFORMATEX MonoPcm16() {
  WAVEFORMATEX wf = {};
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = 1;
  wf.nSamplesPerSec = kSampleRateHz;
  wf.wBitsPerSample = 16;
  wf.nBlockAlign = 2;
  wf.nAvgBytesPerSec = kSampleRateHz * 2;
  return wf;
}

TEST(WaveDevices, RecordingOfThePlayedToneCarriesTheTone) {
  if (waveOutGetNumDevs() == 0 || waveInGetNumDevs() == 0) {
    if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no wave devices";
    GTEST_SKIP() << "no wave devices on this machine";
  }
  WAVEFORMATEX wf = MonoPcm16();
  HANDLE hInputDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN hIn = nullptr;
  ASSERT_EQ(MMSYSERR_NOERROR,
            waveInOpen(&hIn, WAVE_MAPPER, &wf, reinterpret_cast<DWORD_PTR>(hInputDone), 0, CALLBACK_EVENT));
  HWAVEOUT hOut = nullptr;
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&hOut, WAVE_MAPPER, &wf, 0, 0, CALLBACK_NULL));

  std::vector<short> aTone(kSampleRateHz * kPlaySeconds);
  for (size_t i = 0; i < aTone.size(); ++i)
    aTone[i] = short(12000 * std::sin(2.0 * kPi * kToneHz * double(i) / kSampleRateHz));
  WAVEHDR outHeader = {};
  outHeader.lpData = reinterpret_cast<LPSTR>(aTone.data());
  outHeader.dwBufferLength = DWORD(aTone.size() * sizeof(short));
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(hOut, &outHeader, sizeof(outHeader)));

  // Record in 20 ms frames through a ring of eight headers, as the voice
  // engine does, for as long as the tone plays.
  const int nFrames = kPlaySeconds * kSampleRateHz / kFrameSamples;
  std::vector<short> aRecording;
  std::vector<short> aBuffers(8 * kFrameSamples);
  WAVEHDR aHeaders[8] = {};
  for (int i = 0; i < 8; ++i) {
    aHeaders[i].lpData = reinterpret_cast<LPSTR>(&aBuffers[i * kFrameSamples]);
    aHeaders[i].dwBufferLength = kFrameSamples * sizeof(short);
    ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(hIn, &aHeaders[i], sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(hIn, &aHeaders[i], sizeof(WAVEHDR)));
  }
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(hIn));
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(hOut, &outHeader, sizeof(outHeader)));

  int nNext = 0;
  for (int nDone = 0; nDone < nFrames;) {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hInputDone, testkit::kDeadlineMs)) << "recording stalled";
    while (nDone < nFrames && (aHeaders[nNext].dwFlags & WHDR_DONE)) {
      WAVEHDR& h = aHeaders[nNext];
      const short* p = reinterpret_cast<const short*>(h.lpData);
      aRecording.insert(aRecording.end(), p, p + h.dwBytesRecorded / sizeof(short));
      h.dwFlags &= ~WHDR_DONE;
      ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(hIn, &h, sizeof(WAVEHDR)));
      nNext = (nNext + 1) % 8;
      ++nDone;
    }
  }

  waveInReset(hIn);
  for (WAVEHDR& h : aHeaders) waveInUnprepareHeader(hIn, &h, sizeof(WAVEHDR));
  waveInClose(hIn);
  waveOutReset(hOut);
  waveOutUnprepareHeader(hOut, &outHeader, sizeof(outHeader));
  waveOutClose(hOut);
  CloseHandle(hInputDone);

  // The path through the sound server adds latency, so the tone may start
  // late; at least a second of the recording must hold it cleanly.
  int nToneBlocks = 0;
  for (size_t nStart = 0; nStart + kBlockSamples <= aRecording.size(); nStart += kBlockSamples) {
    const short* pBlock = &aRecording[nStart];
    if (Rms(pBlock, kBlockSamples) > 1000 && ToneShare(pBlock, kBlockSamples, kToneHz, kSampleRateHz) > 0.9 &&
        ToneShare(pBlock, kBlockSamples, kToneHz * 3 / 2, kSampleRateHz) < 0.01)
      ++nToneBlocks;
  }
  EXPECT_GE(nToneBlocks, 10) << "recorded " << aRecording.size() << " samples";
}

}  // namespace
