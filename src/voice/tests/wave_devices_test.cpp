// The wave-in microphone and the wave-out speaker on the bench's devices,
// with what Wine cannot show injected through the audio entry points: other
// device names, a vanished driver, a position counter about to wrap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "afx/afxmt.h"
#include "voice/calibration_profile.h"
#include "voice/devices/capture_owner.h"
#include "voice/devices/wave_in_microphone.h"
#include "voice/devices/wave_out_speaker.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

// Stands in for the microphone's owner and records what the capture thread hands over. It owns the
// profile, so a test can seed it before Init and read back what was stored after Stop.
class CFakeOwner : public ICaptureOwner {
 public:
  CZelBase* GetCaptureLog() override { return &m_log.Log(); }
  CCalibrationProfile* GetCaptureProfile() override { return &m_profile; }
  void OnMicFrame(int16_t*, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh, bool) override {
    m_nFrames++;
    m_nLastBytes = nBytes;
    // The cast comes first because shifting a 32-bit value by 32 is undefined.
    const uint64_t nTime = uint64_t(nTimeHigh) << 32 | nTimeLow;
    // A last time of zero means no frame has come yet. An equal time counts as a step back too, as
    // each frame must be later than the one before.
    if (m_nLastTime && nTime <= m_nLastTime) m_nBackwards++;
    m_nLastTime = nTime;
  }
  void OnSoundInsertionEnd(int, uint32_t) override {}

  CLogCapture m_log;
  CCalibrationProfile m_profile;
  // The counters are atomic because the capture thread writes them while the test thread polls
  // them in WaitUntil.
  std::atomic<int> m_nFrames{0};
  std::atomic<int> m_nLastBytes{0};
  std::atomic<int> m_nBackwards{0};
  uint64_t m_nLastTime = 0;
};

// Returns false when the test should skip, but first records a failure if the environment promised
// devices, so a broken bench does not pass as a skip. GTEST_SKIP stays in the tests because it
// returns only from the function it stands in.
bool BenchOrSkip() {
  if (AudioBenchPresent()) return true;
  if (voice_test::AudioDevicesPromised()) ADD_FAILURE() << "the test environment has no audio bench";
  return false;
}

// Device names as a driver of another make would report them.
const char* g_pszRename = nullptr;
// Calls the system function directly; going through the replaced table entry would lead back here.
// With no rename set, the real name passes unchanged, which the cases with a null name rely on.
MMRESULT WINAPI RenamedInCaps(UINT_PTR nId, LPWAVEINCAPSA pCaps, UINT nSize) {
  const MMRESULT nResult = waveInGetDevCapsA(nId, pCaps, nSize);
  if (nResult == MMSYSERR_NOERROR && g_pszRename) strncpy(pCaps->szPname, g_pszRename, sizeof(pCaps->szPname) - 1);
  return nResult;
}
MMRESULT WINAPI RenamedOutCaps(UINT_PTR nId, LPWAVEOUTCAPSA pCaps, UINT nSize) {
  const MMRESULT nResult = waveOutGetDevCapsA(nId, pCaps, nSize);
  if (nResult == MMSYSERR_NOERROR && g_pszRename) strncpy(pCaps->szPname, g_pszRename, sizeof(pCaps->szPname) - 1);
  return nResult;
}

// 8000 and 16000 divide 48000, so the device is expected at 48 kHz with factors 6 and 3; 22050
// does not divide it and keeps its own rate. A buffer holds 20 ms of 16-bit samples: 48000 / 50 *
// 2 = 1920 bytes. The ESS name must force factor 1 even at 8000, and is given in lower case.
TEST(WaveInMicrophone, OpensAt48kHzWhereTheEngineRateDividesIt) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  const int nMic = FindWaveIn(kMicName);
  CAudioApiScope scope;
  scope.Api().waveInGetDevCapsA = &RenamedInCaps;
  const struct {
    const char* pszName;
    int nRate;
    int nFactor;
    int nDeviceRate;
    int nBufferBytes;
  } aCases[] = {
      {nullptr, 8000, 6, 48000, 1920}, {nullptr, 16000, 3, 48000, 1920}, {nullptr, 22050, 1, 22050, 882},
      {"ess 1969 Audio", 8000, 1, 8000, 320},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nRate);
    g_pszRename = c.pszName;
    CFakeOwner owner;
    CMicrophone microphone;
    // The frame size is in bytes: rate / 50 samples of two bytes each, so rate / 25, or 320 at
    // 8000 Hz.
    ASSERT_TRUE(microphone.Init(&owner, nullptr, c.nRate / 25, c.nRate, 50, UINT(nMic), false));
    EXPECT_EQ(c.nFactor, microphone.GetDownsamplingFactor());
    EXPECT_EQ(c.nDeviceRate, microphone.GetDeviceRate());
    EXPECT_EQ(c.nBufferBytes, microphone.GetBufferBytes());
    // Comparing the two truth values also proves that the message stays away for the real device
    // name.
    EXPECT_EQ(c.pszName != nullptr,
              owner.m_log.Contains("Mic - Audiodevice is manufactured by ESS, special handling activated"));
    ASSERT_TRUE(microphone.StartSampling());
    EXPECT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > 5; }));
    EXPECT_EQ(c.nRate / 25, owner.m_nLastBytes.load());  // 20 ms at the engine rate
    microphone.Stop();
  }
  g_pszRename = nullptr;
}

// Seeds the profile with a period that Init must refuse, lets the microphone measure its own, and
// expects Stop to leave the measured one under the same key. The key joins the device name and the
// device rate, 48000, not the engine rate of 8000.
TEST(WaveInMicrophone, KeepsItsFramePeriodCalibrationInTheProfile) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  const int nMic = FindWaveIn(kMicName);
  CFakeOwner owner;
  const CString key = CString(kMicName) + "_48000";
  // A period outside what is believed, and a filter state of no period.
  owner.m_profile.m_microphones.Insert(key, Zel::Tables::TMicCalibration{140000.0f, 1.0f, 2.0f});
  CMicrophone microphone;
  ASSERT_TRUE(microphone.Init(&owner, nullptr, 320, 8000, 50, UINT(nMic), false));
  EXPECT_STREQ(key, microphone.GetProfileName());
  EXPECT_EQ(200000.0f, microphone.GetPeriod());  // 140000 lies outside what is believed
  ASSERT_TRUE(microphone.StartSampling());
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > 50; }));
  microphone.Stop();
  microphone.Stop();  // closed: nothing
  Zel::Tables::TMicCalibration stored{};
  // Finding the key proves little, since the test inserted it. The lower bound does the work: the
  // seeded 140000 would fail it, so the entry must have been rewritten.
  ASSERT_TRUE(owner.m_profile.m_microphones.Find(key, stored));
  EXPECT_GT(stored.m_fStepSize, 150000.0f);
  EXPECT_LT(stored.m_fStepSize, 250000.0f);
  EXPECT_NE(0.0f, stored.m_fTimeLine1);
}

std::atomic<int> g_nAddBuffers{0};
std::atomic<int> g_nStarts{0};
MMRESULT WINAPI FailingAddBuffer(HWAVEIN h, LPWAVEHDR p, UINT n) {
  // The 50 buffers of Init go in; the first one given back fails.
  if (++g_nAddBuffers > 50) return MMSYSERR_NODRIVER;
  return waveInAddBuffer(h, p, n);
}
MMRESULT WINAPI CountingStart(HWAVEIN h) {
  ++g_nStarts;
  return waveInStart(h);
}

// Every buffer of Init is accepted, so capture starts normally and breaks only when the first
// filled buffer is returned to the driver. The 50 in FailingAddBuffer must match the buffer count
// given to Init here.
TEST(WaveInMicrophone, AVanishedDriverEndsTheCaptureThreadAndStopStillWorks) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  CAudioApiScope scope;
  scope.Api().waveInAddBuffer = &FailingAddBuffer;
  scope.Api().waveInStart = &CountingStart;
  // The counters are globals and must be zero before Init, whose own buffers are already counted.
  g_nAddBuffers = g_nStarts = 0;
  CFakeOwner owner;
  CMicrophone microphone;
  ASSERT_TRUE(microphone.Init(&owner, nullptr, 320, 8000, 50, UINT(FindWaveIn(kMicName)), false));
  ASSERT_TRUE(microphone.StartSampling());
  // A second start must succeed without starting the device again, hence the single waveInStart
  // below.
  ASSERT_TRUE(microphone.StartSampling());
  EXPECT_EQ(1, g_nStarts.load());
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return owner.m_log.Contains("CVoipTransport::CMicrophone::HandleMicFrameThread - Driver stopped, quit processing");
  }));
  // Long enough for about ten more 20 ms frames, had the thread gone on.
  Sleep(200);
  EXPECT_EQ(1, owner.m_nFrames.load());  // the frame before the failure, nothing after
  microphone.Stop();
}

// Checks two uses of the frame lock: a wake before sampling must deliver no frame, and Stop must
// finish while the caller holds the lock the capture thread wants. If Stop waited for a thread
// that could only wait for the lock, this test would hang.
TEST(WaveInMicrophone, StopsWhileTheOwnerHoldsTheFrameLockAndWakesWithoutAFrame) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  CMutex frameLock;
  CFakeOwner owner;
  CMicrophone microphone;
  ASSERT_TRUE(microphone.Init(&owner, &frameLock, 320, 8000, 50, UINT(FindWaveIn(kMicName)), false));
  frameLock.Lock();
  const int nBefore = owner.m_nFrames;
  microphone.Wake();
  frameLock.Unlock();
  Sleep(100);
  EXPECT_EQ(nBefore, owner.m_nFrames.load());  // not sampling, and the wake hands nothing
  ASSERT_TRUE(microphone.StartSampling());
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.m_nFrames > 3; }));
  frameLock.Lock();
  Sleep(100);  // the capture thread now waits for the lock
  microphone.Stop();
  frameLock.Unlock();
  EXPECT_FALSE(microphone.IsOpen());
}

std::atomic<int> g_nRestarts{0};
MMRESULT WINAPI CountingRestart(HWAVEOUT h) {
  ++g_nRestarts;
  return waveOutRestart(h);
}
// The sum wraps by unsigned overflow: 0xFFFF4000 is 2^32 - 49,152, so a true position of 49,152
// reads as 0. The offset is constant, so differences between readings stay right modulo 2^32.
MMRESULT WINAPI WrappingPosition(HWAVEOUT h, LPMMTIME pTime, UINT n) {
  const MMRESULT nResult = waveOutGetPosition(h, pTime, n);
  // Wraps after 49,152 bytes, half a second at 48 kHz: late enough that a
  // loaded machine's position samples still catch it before the wrap.
  if (nResult == MMSYSERR_NOERROR) pTime->u.cb += 0xFFFF4000u;
  return nResult;
}

TEST(WaveOutSpeaker, UpsamplesWhereTheEngineRateDivides48kHz) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  CAudioApiScope scope;
  scope.Api().waveOutGetDevCapsA = &RenamedOutCaps;
  const struct {
    const char* pszName;
    int nRate;
    int nFactor;
  } aCases[] = {{nullptr, 8000, 6}, {nullptr, 16000, 3}, {nullptr, 22050, 1}, {"ESS 1969 out", 16000, 1}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nRate);
    g_pszRename = c.pszName;
    CWaveOut device;
    ASSERT_TRUE(device.Open(nullptr, nullptr, UINT(FindWaveOut(kSpeakerName)), c.nRate, 20, 5000));
    EXPECT_EQ(c.nFactor, device.GetUpsamplingFactor());
    EXPECT_EQ(150, device.GetHeaderCount());
    // 20 ms of 16-bit samples at the device's rate: 20 * 48000 / 500 = 1920 bytes when upsampling,
    // 882 at 22050 Hz and 640 for the ESS case at 16000 Hz.
    EXPECT_EQ(20 * (c.nFactor > 1 ? 48000 : c.nRate) / 500, device.GetDeviceFrameBytes());
    device.Close();
  }
  g_pszRename = nullptr;
  // From here the open itself is refused, which Open must report by returning false and logging
  // it.
  scope.Api().waveOutOpen = &RefuseWaveOutOpen;
  CLogCapture log;
  CWaveOut refused;
  EXPECT_FALSE(refused.Open(&log.Log(), nullptr, 0, 8000, 20, 3000));
  EXPECT_TRUE(log.Contains("CWaveOut::Open - Could not open device ["));
}

TEST(WaveOutSpeaker, CountsAWrapOfThePositionAndRestartsOnce) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  CAudioApiScope scope;
  scope.Api().waveOutGetPosition = &WrappingPosition;
  scope.Api().waveOutRestart = &CountingRestart;
  g_nRestarts = 0;
  CLogCapture log;
  CMutex frameLock;
  CSpeaker_waveout speaker;
  ASSERT_TRUE(speaker.Init(&log.Log(), &frameLock, nullptr, 320, 8000, 3000, UINT(FindWaveOut(kSpeakerName)),
                           kSpeakerName));
  EXPECT_TRUE(log.Contains("Init [PhonaroSpeaker] ok"));
  const std::vector<int16_t> tone = MakeTone(8000, 500.0, 6000.0, 160);
  // Fifty frames of 20 ms play for about a second, well past the wrap at half a second.
  for (int i = 0; i < 50; ++i) {
    speaker.PlayFrame(tone.data(), 320);
    Sleep(20);
  }
  EXPECT_EQ(1, g_nRestarts.load());  // after the fourth header, once
  EXPECT_TRUE(testkit::WaitUntil([&] { return log.Contains("::GetDevicePlayPos_Samples Play pos has wrapped"); }));
  EXPECT_TRUE(testkit::WaitUntil([&] { return log.Contains("CWavePosPrediction::TakeAPosition - Play pos has wrapped"); }));
  // Exactly one, as the next wrap lies another 2^32 bytes away.
  EXPECT_EQ(1, log.Count("::GetDevicePlayPos_Samples Play pos has wrapped"));
  frameLock.Lock();  // closing waits for the calibration thread, which never waits for the lock
  speaker.Stop();
  frameLock.Unlock();
}

TEST(WaveOutSpeaker, ReportsAnUnderrunOnlyAfterPlayingOutAndMutesOnZeros) {
  if (!BenchOrSkip()) GTEST_SKIP() << "not in the test environment's audio bench";
  CLogCapture log;
  CSpeaker_waveout speaker;
  ASSERT_TRUE(speaker.Init(&log.Log(), nullptr, nullptr, 320, 8000, 3000, UINT(FindWaveOut(kSpeakerName)),
                           kSpeakerName));
  const std::vector<int16_t> tone = MakeTone(8000, 500.0, 6000.0, 160);
  // Muted before the first write, so the monitor can prove that neither the direct writes nor
  // PlayFrame lets the tone through.
  speaker.SetMute(true);
  CWaveRecorder monitor;
  ASSERT_TRUE(monitor.Start(kSpeakerMonitorName));
  int nWritten = 0;
  // Starts as true so that the check below proves Write cleared it.
  bool bUnderrun = true;
  ASSERT_TRUE(speaker.GetWaveOut().Write(reinterpret_cast<const uint8_t*>(tone.data()), 320, &nWritten, &bUnderrun));
  EXPECT_EQ(320, nWritten);
  EXPECT_FALSE(bUnderrun);  // nothing was written before
  for (int i = 0; i < 25; ++i) {
    speaker.PlayFrame(tone.data(), 320);
    Sleep(20);
  }
  // Played out: the next write finds the device idle.
  EXPECT_TRUE(testkit::WaitUntil([&] {
    speaker.GetWaveOut().Write(reinterpret_cast<const uint8_t*>(tone.data()), 320, &nWritten, &bUnderrun);
    Sleep(400);
    return bUnderrun;
  }));
  EXPECT_TRUE(log.Contains("CWaveOut::Write - Underrun detected"));
  monitor.Stop();
  const std::vector<int16_t> heard = monitor.Samples();
  EXPECT_LT(Rms(heard.data(), int(heard.size())), 50.0);  // the device ran on zeros
  speaker.Stop();
  EXPECT_FALSE(speaker.IsMuted());  // closing clears the mute
}

}  // namespace
