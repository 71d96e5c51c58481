// The Core Audio device layer, capture and render on the bench's endpoints
// (Wine's Core Audio over PulseAudio), and what Wine cannot show driven
// through the layer's own entry points.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "afx/afxmt.h"
#include "voice/calibration_profile.h"
#include "voice/devices/capture_owner.h"
#include "voice/devices/core_audio_play.h"
#include "voice/devices/core_audio_record.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/lock_turns.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

const GUID kSession = {0x1d2c3b4a, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

class CoreAudioLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    if (!AudioBenchPresent()) {
      if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no audio bench";
      GTEST_SKIP() << "not in the test environment's audio bench";
    }
  }
  void TearDown() override {
    if (m_bCom) CoUninitialize();
  }
  bool m_bCom = false;
};

class CVolumeProbe : public CWmAudioDevice {
 public:
  void OnSimpleVolumeChanged(float fVolume, bool bMute) override {
    m_nChanges++;
    m_fVolume = fVolume;
    m_bMute = bMute;
  }
  void OnSessionDisconnected(int nReason) override { m_nDisconnect = nReason; }
  CAudioSessionEvents* Events() { return m_pEvents; }
  std::atomic<int> m_nChanges{0};
  float m_fVolume = 0.0f;
  bool m_bMute = false;
  int m_nDisconnect = -1;
};

TEST_F(CoreAudioLayer, FindsEndpointsByTheirWaveNamesOnly) {
  CVolumeProbe device;
  CString error;
  EXPECT_FALSE(device.OpenByName(&kSession, "No Such Device", CWmAudioDevice::eRender, error));
  EXPECT_STREQ("No matching device present", error);
  EXPECT_FALSE(device.OpenByName(nullptr, kSpeakerName, CWmAudioDevice::eRender, error));
  EXPECT_STREQ("You may not specify NULL as a service Guid value", error);
  ASSERT_TRUE(device.OpenByName(&kSession, kSpeakerName, CWmAudioDevice::eRender, error)) << error.GetString();
  wchar_t szName[64];
  ASSERT_TRUE(device.GetFriendlyName(szName, 64));
  EXPECT_STREQ(L"PhonaroSpeaker", szName);
  EXPECT_FALSE(device.GetFriendlyName(szName, 5));  // too small for the name
  const WAVEFORMATEX* pFormat = nullptr;
  int nLatencyMs = 0;
  ASSERT_TRUE(device.SetupRender(1000, &pFormat, &nLatencyMs, error)) << error.GetString();
  EXPECT_EQ(48000u, pFormat->nSamplesPerSec);
  EXPECT_GE(nLatencyMs, 0);
  device.Release();
  EXPECT_FALSE(device.IsOpened());
  ASSERT_TRUE(device.OpenByName(&kSession, kMicName, CWmAudioDevice::eCapture, error)) << error.GetString();
  ASSERT_TRUE(device.SetupCapture(20, 3000, &pFormat, error)) << error.GetString();
}

TEST_F(CoreAudioLayer, ThePeriodIsTheDeviceMinimumButAtLeastTheFloor) {
  EXPECT_EQ(100000, CWmAudioDevice::ChoosePeriod(30000, 100000));  // 3 ms -> 10 ms
  EXPECT_EQ(200000, CWmAudioDevice::ChoosePeriod(200000, 100000));
  EXPECT_EQ(200000, CWmAudioDevice::ChoosePeriod(100000, 200000));  // capture: the packet time
}

TEST_F(CoreAudioLayer, OwnVolumeChangesDoNotComeBackOthersDo) {
  CVolumeProbe device;
  CString error;
  ASSERT_TRUE(device.OpenByName(&kSession, kSpeakerName, CWmAudioDevice::eRender, error));
  ASSERT_TRUE(device.SetupRender(1000, nullptr, nullptr, error));
  ASSERT_TRUE(device.SetVolume(0.5f));
  float fVolume = 0.0f;
  ASSERT_TRUE(device.GetVolume(fVolume));
  EXPECT_NEAR(0.5, fVolume, 0.01);
  ASSERT_TRUE(device.SetSessionMute(true));
  bool bMuted = false;
  ASSERT_TRUE(device.GetSessionMute(bMuted));
  EXPECT_TRUE(bMuted);
  device.SetSessionMute(false);
  // The session's notifications as the system sends them (Wine sends none):
  // a change carrying this program's session as its context is its own.
  ASSERT_NE(nullptr, device.Events());
  const int nBefore = device.m_nChanges;
  device.Events()->OnSimpleVolumeChanged(0.3f, FALSE, &kSession);
  EXPECT_EQ(nBefore, device.m_nChanges.load());
  const GUID other = {0x99};
  device.Events()->OnSimpleVolumeChanged(0.3f, TRUE, &other);
  EXPECT_EQ(nBefore + 1, device.m_nChanges.load());
  EXPECT_NEAR(0.3, device.m_fVolume, 1e-6);
  EXPECT_TRUE(device.m_bMute);
  device.Events()->OnSessionDisconnected(DisconnectReasonDeviceRemoval);
  EXPECT_EQ(0, device.m_nDisconnect);

  CSessionVolumeControl control;
  EXPECT_FALSE(control.Open(kSession, "No Such Device", nullptr, nullptr));
  EXPECT_FALSE(control.IsOpen());
  ASSERT_TRUE(control.Open(kSession, kSpeakerName, nullptr, nullptr));
  ASSERT_TRUE(control.SetVolume(0.8f));
  ASSERT_TRUE(control.GetVolume(fVolume));
  EXPECT_NEAR(0.8, fVolume, 0.01);
}

class CCaptureCounter : public ICaptureOwner {
 public:
  CZelBase* GetCaptureLog() override { return &m_log.Log(); }
  CCalibrationProfile* GetCaptureProfile() override { return &m_profile; }
  void OnMicFrame(int16_t*, int nBytes, uint32_t, uint32_t, bool) override {
    m_nFrames++;
    m_nLastBytes = nBytes;
  }
  void OnSoundInsertionEnd(int, uint32_t) override {}
  CLogCapture m_log;
  CCalibrationProfile m_profile;
  std::atomic<int> m_nFrames{0};
  std::atomic<int> m_nLastBytes{0};
};

TEST_F(CoreAudioLayer, CaptureDeliversTwentyMillisecondsAndRecoversFromAFormatChange) {
  CMutex frameLock;
  CCaptureCounter owner;
  CWmAudio_Record record;
  ASSERT_TRUE(record.Init(&owner.m_log.Log(), &frameLock, kSession, 320, 8000, kMicName, true, &owner));
  EXPECT_STREQ(kMicName, record.GetDeviceName());
  ASSERT_TRUE(record.Start());
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > 10; }));
  EXPECT_EQ(320, owner.m_nLastBytes.load());
  record.OnSessionDisconnected(DisconnectReasonFormatChanged);
  EXPECT_TRUE(owner.m_log.Contains("Device [Monitor of PhonaroMicFeed] is disconnected, Format changed"));
  const int nBefore = owner.m_nFrames;
  EXPECT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > nBefore + 20 && record.IsStarted(); }));
  // Destroyed while the owner holds the frame lock: neither the capture
  // thread nor the worker keeps it waiting.
  frameLock.Lock();
  record.OnSessionDisconnected(DisconnectReasonFormatChanged);
  Sleep(50);
  record.Stop();
  frameLock.Unlock();
}

// The owner's other threads take the frame lock in turns, each turn
// longer than a frame: the capture hands on every frame the device holds
// under its own turn, so it keeps up with the device's clock; one frame a
// turn fell behind by a frame for every such turn.
TEST_F(CoreAudioLayer, CaptureKeepsUpWhileOtherThreadsTakeTheLockInTurns) {
  constexpr DWORD kTurnMs = 30;
  constexpr double kSeconds = 2.0;
  constexpr double kMostBehind = 25.0;  // frames: half a second
  // The device path of the program's Windows version; under Windows XP's
  // name the microphone's own case covers the wave devices.
  if (!RunsOnCoreAudio()) GTEST_SKIP() << "the Core Audio run covers it";
  CMutex frameLock;
  CCaptureCounter owner;
  CWmAudio_Record record;
  ASSERT_TRUE(record.Init(&owner.m_log.Log(), &frameLock, kSession, 320, 8000, kMicName, false, &owner));
  ASSERT_TRUE(record.Start());
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > 50; }));
  // Frames against the time that passed: the device's clock runs with the
  // counter's within a fraction of a frame over these seconds.
  LARGE_INTEGER frequency, start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const int nFirstFrame = owner.m_nFrames;
  double fMostBehind = 0.0;
  {
    const CLockTurns others(frameLock, 2, kTurnMs);
    testkit::WaitUntil([&] {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      const double fSeconds = double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
      fMostBehind = std::max(fMostBehind, fSeconds * 50.0 - double(owner.m_nFrames - nFirstFrame));
      return fSeconds >= kSeconds;
    });
  }
  record.Stop();
  std::printf("[ TURNS    ] the frames handed on were at most %.0f behind the time that passed\n", fMostBehind);
  EXPECT_LE(fMostBehind, kMostBehind);
}

TEST_F(CoreAudioLayer, CaptureRefusesAnEndpointAt11025Hz) {
  const int nMic = FindWaveIn("Monitor of PhonaroMic11k");
  if (nMic < 0) GTEST_SKIP() << "no 11025 Hz endpoint on the bench";
  CCaptureCounter owner;
  CWmAudio_Record record;
  CString error;
  EXPECT_FALSE(record.Init(&owner.m_log.Log(), nullptr, kSession, 320, 8000, "Monitor of PhonaroMic11k", false, &owner));
  EXPECT_TRUE(owner.m_log.Contains("Samplerate of 11025 khz can not be supported [Monitor of PhonaroMic11k]") ||
              owner.m_log.Contains("Could not prepare resampler"));
  EXPECT_FALSE(record.IsCaptureOpened());
}

TEST_F(CoreAudioLayer, RenderStartsWithTheSecondFrameAndReportsItsPosition) {
  CLogCapture log;
  CWmAudio_Play play;
  EXPECT_EQ(65u, play.GetPlayoutDelay());
  ASSERT_TRUE(play.Init(&log.Log(), nullptr, nullptr, kSession, 320, 8000, 3000, kSpeakerName));
  EXPECT_GE(play.GetPlayoutDelay(), 60u);
  EXPECT_EQ(48000.0, play.GetMixRate());
  const std::vector<int16_t> tone = MakeTone(8000, 600.0, 6000.0, 160);
  CWaveRecorder monitor;
  ASSERT_TRUE(monitor.Start(kSpeakerMonitorName));
  const double fStart = NowSeconds();
  for (int i = 0; i < 100; ++i) {
    play.PlayFrame(tone.data(), 320);
    while (NowSeconds() - fStart < 0.02 * (i + 1)) Sleep(2);
  }
  EXPECT_GT(play.GetBufferedBytes(), 0u);
  EXPECT_GT(play.GetLastSpeakerPlayOutPosition(0), 0u);
  Sleep(500);
  monitor.Stop();
  const std::vector<int16_t> heard = monitor.Samples();
  const int R = monitor.Rate();
  const int nOnset = Onset(heard, R, 1000.0);
  ASSERT_GE(nOnset, 0);
  const TToneCount count = CountToneBlocks(heard, nOnset, nOnset + R, R, 600.0, 1000.0);
  EXPECT_GE(count.nAudible * 2, count.nBlocks);
  EXPECT_GE(count.nTone * 10, count.nAudible * 8);
  play.Stop();
  EXPECT_EQ(0u, play.GetBufferedBytes());
}

}  // namespace
