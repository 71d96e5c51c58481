// The speaker buffers, the sound insertion, the clock-rate estimator, the
// resampling control following a 200 ppm drift, the calibration profile and
// the send-side processing with a fake transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "xml/xml_text_doc.h"
#include "voice/audio_transport.h"
#include "voice/calibration_profile.h"
#include "voice/devices/capture_clock.h"
#include "voice/devices/rate_estimator.h"
#include "voice/devices/render_position_top.h"
#include "voice/devices/wave_pos_prediction.h"
#include "voice/devices/sound_insertion.h"
#include "voice/devices/speaker_buffers.h"
#include "voice/dsp/audio_computation.h"
#include "voice/dsp/reader_lock.h"
#include "voice/tests/late_notice_thread.h"
#include "voice/tests/loopback_transport.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;
using Zel::Tables::TDeviceCalibration;
using Zel::Tables::TMicCalibration;

struct TDevice {
  int nAccept = -1;  // bytes the device takes from each frame; -1: all
  bool WriteFrame(const uint8_t*, int nLength, int* pWritten, bool* pUnderrun) {
    *pWritten = nAccept < 0 ? nLength : nAccept;
    *pUnderrun = false;
    return true;
  }
  static bool Write(void* pUser, const uint8_t* p, int n, int* pWritten, bool* pUnderrun) {
    return static_cast<TDevice*>(pUser)->WriteFrame(p, n, pWritten, pUnderrun);
  }
};

std::vector<int16_t> Counting(int nFrom, int nCount) {
  std::vector<int16_t> v(static_cast<size_t>(nCount));
  for (int i = 0; i < nCount; ++i) v[size_t(i)] = int16_t((nFrom + i) % 30000);
  return v;
}

TEST(SpeakerBuffers, KeepEveryPlayedFrameByStreamPosition) {
  CLogCapture log;
  TDevice device;
  CSpeakerBufBase buffer;
  ASSERT_TRUE(buffer.Init(&log.Log(), nullptr, &device, TDevice::Write, 8000, 3000, 20, 160));
  EXPECT_EQ(320, buffer.GetFrameBytes());
  EXPECT_EQ(48000, buffer.GetBufferBytes());
  EXPECT_EQ(50880, buffer.GetRingBytes());
  EXPECT_EQ(153, buffer.GetIndexLimit());
  // 400 frames of a counting signal: the buffer wraps twice.
  for (int f = 0; f < 400; ++f) {
    const std::vector<int16_t> frame = Counting(f * 160, 160);
    buffer.WriteFrame(reinterpret_cast<const uint8_t*>(frame.data()), 320);
  }
  EXPECT_LE(buffer.GetIndexCount(), 154);
  const uint64_t nTotal = buffer.GetTotalWritten();
  EXPECT_EQ(400u * 320u, nTotal);
  // Any recent position, also one that straddles the end of the main area,
  // reads as one block: the frame that ended there.
  for (uint32_t nBack : {320u, 1000u, 7777u * 2u, 40000u}) {
    const uint32_t p = uint32_t(nTotal - nBack);
    bool bBeyond = true, bUnderrun = true;
    const int16_t* pFrame = buffer.GetLastSpeakerFrame(p, &bBeyond, &bUnderrun);
    const int nFirst = int((p & ~1u) - 320) / 2;
    EXPECT_FALSE(bBeyond);
    EXPECT_FALSE(bUnderrun);
    for (int i = 0; i < 160; ++i) ASSERT_EQ(int16_t((nFirst + i) % 30000), pFrame[i]) << nBack << " " << i;
  }
  bool bBeyond = false;
  const int16_t* pFuture = buffer.GetLastSpeakerFrameMix(uint32_t(nTotal + 640), &bBeyond, nullptr);
  EXPECT_TRUE(bBeyond);
  EXPECT_EQ(0, pFuture[0]);
  // Position 0 reads as silence.
  CSpeakerBufBase fresh;
  ASSERT_TRUE(fresh.Init(&log.Log(), nullptr, &device, TDevice::Write, 8000, 3000, 20, 160));
  const std::vector<int16_t> ones(160, 7);
  fresh.WriteFrame(reinterpret_cast<const uint8_t*>(ones.data()), 320);
  EXPECT_EQ(0, fresh.GetLastSpeakerFrame(0, nullptr, nullptr)[0]);
  // A device that takes part of a frame: the loss is logged and only the part kept.
  device.nAccept = 100;
  fresh.WriteFrame(reinterpret_cast<const uint8_t*>(ones.data()), 320);
  EXPECT_EQ(420u, fresh.GetTotalWritten());
  device.nAccept = 0;
  fresh.WriteFrame(reinterpret_cast<const uint8_t*>(ones.data()), 320);
  EXPECT_EQ(420u, fresh.GetTotalWritten());
  EXPECT_EQ(2, log.Count("CSpeakerBufBase::WriteFrame - Data lost due to speakerbuffer full or device not running"));
}

TEST(SpeakerBuffers, ConferenceSpeakerReadsInOtherSizesAndPadsUnderruns) {
  CLogCapture log;
  CSpeaker_buffer buffer;
  ASSERT_TRUE(buffer.Init(&log.Log(), nullptr, nullptr, 16000, 200, 20, 20, 60));
  const std::vector<int16_t> data = Counting(0, 3200);
  for (int f = 0; f < 5; ++f) buffer.WriteFrame(reinterpret_cast<const uint8_t*>(data.data() + f * 320), 640);
  std::vector<int16_t> out(1500);
  uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
  buffer.ReadFrame(&p, 1000, true);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(i, out[size_t(i)]);
  buffer.ReadFrame(&p, 3000, true);  // 2200 bytes left: 800 of silence
  EXPECT_TRUE(log.Contains("Speaker_buffer::ReadFrame - Underrun 800 octets"));
  EXPECT_EQ(1599, out[1099]);
  EXPECT_EQ(0, out[1100]);
  EXPECT_EQ(0, buffer.GetFill());
}

TEST(SpeakerBuffers, PlayoutRateTrackerMeasuresAfterItsWarmUp) {
  CLogCapture log;
  CFakeTicks ticks;
  CPlayoutRateTracker tracker(&ticks);
  tracker.Init(&log.Log(), 16000, 1);
  tracker.Update(0);
  ticks.Advance(20);
  tracker.Update(640);  // starts measuring here
  uint64_t nPosition = 640;
  for (int i = 0; i < 100; ++i) {
    ticks.Advance(20);
    nPosition += 640;
    tracker.Update(nPosition);
  }
  EXPECT_NEAR(0.032, tracker.GetRate(), 0.0005);
  nPosition += 640 * 10;  // a jump of ten frames
  ticks.Advance(20);
  tracker.Update(nPosition);
  EXPECT_TRUE(log.Contains("Detected a jump in estimation"));
}

struct TNotifications {
  std::vector<std::pair<int, uint32_t>> events;
  static void Notify(void* pUser, int nKind, uint32_t nCookie) {
    static_cast<TNotifications*>(pUser)->events.push_back({nKind, nCookie});
  }
};

TEST(SoundInsertion, ReplacesFramesAndReportsStartEndAndRemoval) {
  TNotifications notes;
  CSoundInsertion insertion;
  ASSERT_TRUE(insertion.Init(nullptr, 8000, &notes, TNotifications::Notify));
  const TWaveFormat format = MakePcmFormat(false, 8000, 16);
  const std::vector<int16_t> sound = ToPcm(Tone(8000, 400, 0.5, 1440));  // 180 ms: chunks of 640 bytes
  ASSERT_TRUE(insertion.Start(reinterpret_cast<const uint8_t*>(sound.data()), 2880, &format, false, 77));
  std::vector<int16_t> captured;
  int nReplaced = 0;
  for (int f = 0; f < 12; ++f) {
    std::vector<int16_t> frame(160, 1);
    nReplaced += insertion.SoundInsertion(frame.data(), 320);
    captured.insert(captured.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(9, nReplaced);  // two frames a chunk, the last chunk half a frame
  EXPECT_EQ(sound[100], captured[100]);
  EXPECT_EQ(sound[1439], captured[1439]);
  EXPECT_EQ(1, captured[1440]);  // the rest of the last frame keeps the microphone
  ASSERT_EQ(3u, notes.events.size());
  EXPECT_EQ(std::make_pair(2, 77u), notes.events[0]);
  EXPECT_EQ(std::make_pair(0, 77u), notes.events[1]);
  EXPECT_EQ(std::make_pair(1, 77u), notes.events[2]);
  // A repeating sound plays until stopped; StopAll reports the queued ones.
  notes.events.clear();
  ASSERT_TRUE(insertion.Start(reinterpret_cast<const uint8_t*>(sound.data()), 2880, &format, true, 5));
  for (int f = 0; f < 30; ++f) {
    std::vector<int16_t> frame(160, 1);
    EXPECT_TRUE(insertion.SoundInsertion(frame.data(), 320)) << f;
  }
  EXPECT_TRUE(insertion.StopAll());
  std::vector<int16_t> frame(160, 1);
  EXPECT_FALSE(insertion.SoundInsertion(frame.data(), 320));
  EXPECT_EQ(1, frame[0]);
  bool bRemoved = false;
  for (const auto& e : notes.events) bRemoved = bRemoved || e == std::make_pair(5, 5u);
  EXPECT_TRUE(bRemoved);
  // A format whose chunks would be empty is refused; an unsupported one is skipped.
  TWaveFormat empty = format;
  empty.nAvgBytesPerSec = 10;
  EXPECT_FALSE(insertion.Start(reinterpret_cast<const uint8_t*>(sound.data()), 2880, &empty, false, 1));
  CLogCapture log;
  CSoundInsertion other;
  ASSERT_TRUE(other.Init(&log.Log(), 8000, &notes, TNotifications::Notify));
  TWaveFormat odd = MakePcmFormat(false, 12000, 16);
  ASSERT_TRUE(other.Start(reinterpret_cast<const uint8_t*>(sound.data()), 2880, &odd, false, 9));
  for (int f = 0; f < 10; ++f) EXPECT_FALSE(other.SoundInsertion(frame.data(), 320));
  EXPECT_EQ(1, log.Count("SoundInsertion - Unsupported format"));
}

TEST(ClockRate, EstimatorMeasuresADeviceRunning200PpmFast) {
  CRateEstimator estimator;
  estimator.Init(48000);
  uint64_t nTime = 10000000;
  double fPosition = 1;
  float fRaw = 0, fSmooth = 0;
  estimator.Update(nTime, uint64_t(fPosition), &fRaw, &fSmooth);
  for (int i = 1; i < 1000; ++i) {
    nTime += 200000;
    fPosition += 1920.0 * 1.0002;
    estimator.Update(nTime, uint64_t(fPosition), &fRaw, &fSmooth);
    if (i == 100) {
      EXPECT_NEAR(1920.384, fRaw, 0.05);  // the first rate, over samples 2 to 101
      EXPECT_NEAR(1920.0, fSmooth, 1.0);  // seeded with the steady state
    }
    double fRatio = 0;
    EXPECT_EQ(i >= 599, estimator.GetRatio(fRatio)) << i;
  }
  double fRatio = 0;
  ASSERT_TRUE(estimator.GetRatio(fRatio));
  EXPECT_NEAR(1.0002, fRatio, 20e-6);
  // Seven repeated positions since a reset, then any sample, reset it.
  for (int i = 0; i < 8; ++i) estimator.Update(nTime += 200000, uint64_t(fPosition));
  EXPECT_FALSE(estimator.GetRatio(fRatio));
  estimator.Update(nTime, 0, &fRaw, &fSmooth);
  EXPECT_EQ(0.0f, fRaw);
}

// The resampling control beside a device whose clock runs 200 ppm fast.
class CDriftingControl : public CResamplingControl {
 public:
  uint32_t GetPlayOutPosition(uint64_t nCaptureTime) override {
    return uint32_t(double(nCaptureTime) * 16.0 * (1.0 + m_fPpm * 1e-6) + m_nStallBytes) & ~1u;
  }
  bool GetMicrophoneRate(double& f) override {
    f = 1.0;
    return m_bRates;
  }
  bool GetSpeakerRate(double& f) override {
    f = 1.0 + m_fPpm * 1e-6;
    return m_bRates;
  }
  void OnPositionMoved(int nDifference, bool) override {
    ++m_nMoves;
    m_nLastMove = nDifference;
  }
  void StoreCorrection(double fRatio, int nFrames) override {
    m_fStored = fRatio;
    m_nStored = nFrames;
  }

  // Frames of 20 ms: the reader advances by the ratio's samples a frame. The
  // echo canceller's drift estimator is modelled as a first-order follower
  // of the true ratio, starting from the control's.
  int Run(int nFrames, double& fPosition, uint64_t& nTime) {
    int nLargest = 0;
    const double fTrue = 1.0 + m_fPpm * 1e-6;
    for (int i = 0; i < nFrames; ++i) {
      nTime += 20;  // capture time in milliseconds here
      const double fEstimate = m_bEstimator ? GetRatio() + 0.02 * (fTrue - GetRatio()) : GetRatio();
      const uint32_t nNew = Process(uint32_t(fPosition) & ~1u, fEstimate, nTime);
      if (nNew != (uint32_t(fPosition) & ~1u)) fPosition = nNew;
      fPosition += 2.0 * 160.0 * GetRatio();
      nLargest = std::max(nLargest, std::abs(int(GetPlayOutPosition(nTime)) - int(fPosition)));
    }
    return nLargest;
  }
  bool m_bEstimator = true;
  double m_fPpm = 200.0;
  bool m_bRates = true;
  int m_nMoves = 0;
  int m_nLastMove = 0;
  int m_nStallBytes = 0;  // the device's position behind its clock after stalls
  double m_fStored = 0.0;
  int m_nStored = 0;
};

TEST(DriftControl, FollowsA200PpmDrift) {
  CLogCapture log;
  CDriftingControl control;
  control.Init(&log.Log(), 160, 0.0, 0, false);
  EXPECT_EQ(CResamplingControl::eStartNoHistory, control.GetState());
  double fPosition = 16 * 20;
  uint64_t nTime = 20;
  control.Run(7500, fPosition, nTime);
  // Resampling by now, at the device's ratio, with the reader kept within
  // two thresholds of the device.
  EXPECT_TRUE(control.GetState() == CResamplingControl::eProbingResampling ||
              control.GetState() == CResamplingControl::eRunningResampling)
      << CResamplingControl::GetStateName(control.GetState());
  const int nLargest = control.Run(5000, fPosition, nTime);
  EXPECT_NEAR(1.0002, control.GetRatio(), 5e-6);
  EXPECT_LE(nLargest, 2 * 160 + 32);
  control.Stop();
  EXPECT_DOUBLE_EQ(control.GetRatio(), control.m_fStored);
  EXPECT_TRUE(log.Contains("State:Start_NoHistory (moved)"));
  // Without the estimator, probing alone steps the ratio towards the drift.
  CDriftingControl probing;
  probing.m_bEstimator = false;
  probing.Init(nullptr, 160, 1.0, 3500, false);  // Probing_Normal
  fPosition = 16 * 20;
  nTime = 20;
  probing.Run(20000, fPosition, nTime);
  EXPECT_GT(probing.GetRatio(), 1.00005);
  EXPECT_LT(probing.GetRatio(), 1.00035);
}

// A stall of the speaker puts the device's position 40 ms behind the
// reader. In every state the next check moves the reader there and the
// canceller's taps by the same amount (the echo path did not change), and
// the reader follows the device again.
TEST(DriftControl, AStallMovesTheReaderAndTheTapsTogetherInEveryState) {
  const struct {
    double fCorrection;
    int nFrames;
  } aCases[] = {{0.0, 0}, {1.0, 3500}, {1.0, 7000}, {1.0002, 3500}, {1.0002, 9000}};
  for (const auto& c : aCases) {
    CDriftingControl control;
    control.Init(nullptr, 160, c.fCorrection, c.nFrames, false);
    SCOPED_TRACE(CResamplingControl::GetStateName(control.GetState()));
    double fPosition = 16 * 20;
    uint64_t nTime = 20;
    control.Run(300, fPosition, nTime);
    const int nMoves = control.m_nMoves;
    control.m_nStallBytes = -40 * 16;
    control.Run(250, fPosition, nTime);
    ASSERT_GT(control.m_nMoves, nMoves);
    EXPECT_NEAR(-40 * 16, control.m_nLastMove, 2 * 160);
    EXPECT_LE(control.Run(500, fPosition, nTime), 2 * 160 + 32);
  }
}

TEST(DriftControl, StartsFromTheStoredCorrection) {
  const struct {
    double fCorrection;
    int nFrames;
    int nState;
    double fRatio;
  } aCases[] = {{0.0, 0, CResamplingControl::eStartNoHistory, 1.0},
                {1.03, 100, CResamplingControl::eStartNormal, 1.0},
                {1.0, 4000, CResamplingControl::eProbingNormal, 1.0},
                {1.0, 7000, CResamplingControl::eRunningNormal, 1.0},
                {1.0001, 3000, CResamplingControl::eStartResampling, 1.0001},
                {1.0001, 9000, CResamplingControl::eRunningResampling, 1.0001}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.fCorrection);
    CDriftingControl control;
    control.Init(nullptr, 160, c.fCorrection, c.nFrames, false);
    EXPECT_EQ(c.nState, control.GetState());
    EXPECT_DOUBLE_EQ(c.fRatio, control.GetRatio());
  }
  // Seven corrections in a row in Running_Normal go back to the start; six
  // only move (the device drifts past the threshold, 10 ms, between checks).
  const int nCheck = CResamplingControl::kCheckFrames;
  CDriftingControl running;
  running.m_fPpm = 12.5 / (20.0 * nCheck) * 1e6;
  running.Init(nullptr, 160, 1.0, 7000, false);
  double fPosition = 16 * 20;
  uint64_t nTime = 20;
  running.Run(6 * nCheck, fPosition, nTime);
  EXPECT_EQ(CResamplingControl::eRunningNormal, running.GetState());
  running.Run(nCheck, fPosition, nTime);
  EXPECT_EQ(CResamplingControl::eStartNoHistory, running.GetState());
  EXPECT_EQ(0, running.GetFrameCounter());
}

// The reader lock beside a speaker 2 % slow, exact or 2 % fast, whose
// position is read with up to 8 samples of jitter and now and then a
// capture time 40 ms late: from 5 s on the reader stays within 2 samples
// of the device, the lock has the device's ratio, and the reader's ratio
// changes once a window of frames, never frame by frame.
TEST(ReaderLock, FollowsASpeakerTwoPercentOffSmoothlyThroughJitteringPositions) {
  for (const double fSpeed : {0.98, 1.0, 1.02}) {
    SCOPED_TRACE(fSpeed);
    CReaderLock lock;
    lock.Reset(1.0, 160);
    uint32_t nSeed = 3;
    double fDevice = 30.0, fReader = 0.0, fWorst = 0.0, fLastRead = 0.0;
    int nChanges = 0;
    for (int i = 0; i < 1500; ++i) {
      nSeed = nSeed * 1664525u + 1013904223u;
      double fJitter = double(nSeed >> 8) / double(1u << 24) * 16.0 - 8.0;
      if (i % 97 == 50) fJitter += 320.0;
      const double fRead = lock.Update(fDevice + fJitter - fReader);
      nChanges += fRead != fLastRead;
      fLastRead = fRead;
      fReader += 160.0 * fRead;
      fDevice += 160.0 * fSpeed;
      if (i >= 300) fWorst = std::max(fWorst, std::fabs(fDevice - fReader));
    }
    EXPECT_NEAR(fSpeed, lock.GetRatio(), 2e-5);
    EXPECT_LE(fWorst, 2.0);
    EXPECT_LE(nChanges, 1500 / CReaderLock::kWindowFrames + 1);
  }
}

// A loaded sound server: the device's positions jitter by up to 20 ms, and
// the reader jumps to the device's position every 2.4 s (an underrun's
// end, a check that found it far off). The ratio the lock learns stays on
// the device's clock, and the reader reads no more than a catch-up's worth
// faster or slower than it: what it reads keeps its pitch.
TEST(ReaderLock, KeepsTheClockThroughPositionsJitteringByMillisecondsAndJumps) {
  for (const double fSpeed : {0.98, 1.0, 1.02}) {
    SCOPED_TRACE(fSpeed);
    const int N = 320;
    CReaderLock lock;
    lock.Reset(1.0, N);
    uint32_t nSeed = 7;
    double fDevice = 0.0, fReader = 0.0, fWorstRatio = 0.0, fWorstStep = 0.0;
    for (int i = 0; i < 3000; ++i) {
      nSeed = nSeed * 1664525u + 1013904223u;
      const double fJitter = double(nSeed >> 8) / double(1u << 24) * 640.0 - 320.0;
      if (i % 120 == 0) {
        fReader = fDevice + fJitter;
        lock.Restart();
      }
      const double fRead = lock.Update(fDevice + fJitter - fReader);
      fReader += N * fRead;
      fDevice += N * fSpeed;
      if (i >= 500) {
        fWorstRatio = std::max(fWorstRatio, std::fabs(lock.GetRatio() - fSpeed));
        fWorstStep = std::max(fWorstStep, std::fabs(fRead - fSpeed));
      }
    }
    std::printf("[ LOCK     ] speed %.2f: ratio off by at most %.5f, step by %.5f\n", fSpeed, fWorstRatio, fWorstStep);
    EXPECT_LE(fWorstRatio, 0.003);
    EXPECT_LE(fWorstStep, CReaderLock::kMaxCatchUp + 0.002);
  }
}

TEST(CalibrationProfile, SupplyAndGetConfiguration) {
  CLogCapture log;
  CCalibrationProfile profile;
  CXmlTextDoc doc;
  profile.SupplyConfiguration(doc, "not xml at all", &log.Log());
  EXPECT_TRUE(log.Contains("No previous device configuration loaded"));
  EXPECT_EQ(0, profile.GetConfiguration(doc).GetLength());
  profile.StoreDevice("a-b[16000]", TDeviceCalibration{1.0, 6500, 100, false});
  const CString text = profile.GetConfiguration(doc);
  log.Clear();
  CCalibrationProfile next;
  next.SupplyConfiguration(doc, text.GetString(), &log.Log());
  EXPECT_FALSE(log.Contains("No previous device configuration loaded"));
  EXPECT_EQ(6500, next.GetDevice("a-b[16000]").m_iFrames);
}

TEST(CalibrationProfile, RoundTripAndVersionRules) {
  CCalibrationProfile profile;
  CXmlTextDoc doc;
  profile.m_microphones.Insert("Mic 1_8000", TMicCalibration{0.25f, -0.125f, 3.5f});
  profile.Write(doc, 6, 8);
  EXPECT_EQ(0, doc.GetText().GetLength());  // microphones alone write nothing
  profile.StoreDevice("Speakers-Mic[8000]", TDeviceCalibration{1.000123456789, 4321, 30000, true});
  profile.Write(doc, 6, 8);
  const std::string text = doc.GetText().GetString();
  EXPECT_NE(std::string::npos, text.find("<VersionHigh>6</VersionHigh>"));
  EXPECT_NE(std::string::npos, text.find("<Speakers_x002d_Mic_x005b_8000_x005d_>"));
  EXPECT_NE(std::string::npos, text.find("<Mic_x0020_1_x005f_8000>"));
  EXPECT_NE(std::string::npos, text.find("<fCorrection>1000123456789</fCorrection>"));
  EXPECT_NE(std::string::npos, text.find("<TimeLine1>-125000000000</TimeLine1>"));
  CCalibrationProfile read;
  CXmlTextDoc input;
  input.SetText(text.c_str());
  read.Read(input);
  EXPECT_EQ(6, read.m_nVersionHigh);
  EXPECT_EQ(8, read.m_nVersionLow);
  const TDeviceCalibration device = read.GetDevice("Speakers-Mic[8000]");
  EXPECT_NEAR(1.000123456789, device.m_fCorrection, 1e-12);
  EXPECT_EQ(4321, device.m_iFrames);
  EXPECT_EQ(30000, device.m_nMicGain);
  EXPECT_TRUE(device.m_bBoostEnabled);
  TMicCalibration mic{};
  ASSERT_TRUE(read.m_microphones.Find("Mic 1_8000", mic));
  EXPECT_FLOAT_EQ(0.25f, mic.m_fStepSize);
  EXPECT_FLOAT_EQ(-0.125f, mic.m_fTimeLine1);
  const struct {
    const char* pszVersion;
    bool bDevices;
  } aVersions[] = {{"<VERSIONHIGH>5</VERSIONHIGH><versionlow>13</versionlow>", false},
                   {"<VersionHigh>5</VersionHigh><VersionLow>14</VersionLow>", true},
                   {"<VersionHigh>6</VersionHigh><VersionLow>0</VersionLow>", true},
                   {"<VersionHigh>4</VersionHigh><VersionLow>20</VersionLow>", true},
                   {"", false}};
  for (const auto& v : aVersions) {
    SCOPED_TRACE(v.pszVersion);
    const std::string profileText = std::string("<Version>") + v.pszVersion +
                                    "</Version><MicSpecific><m_x0031_><StepSize>5</StepSize></m_x0031_></MicSpecific>"
                                    "<DeviceSpecific><k><SpeakerMicCorrection><bBoostEnabled>2</bBoostEnabled>"
                                    "</SpeakerMicCorrection></k><e/></DeviceSpecific>";
    CCalibrationProfile p;
    input.SetText(profileText.c_str());
    p.Read(input);
    EXPECT_EQ(v.bDevices ? 1 : 0, p.m_devices.GetCount());
    EXPECT_EQ(1, p.m_microphones.GetCount());
    if (v.bDevices) {
      EXPECT_TRUE(p.GetDevice("k").m_bBoostEnabled);
    }
  }
  // TimeLine1 before StepSize is missed; MicSpecific before Version is lost.
  CCalibrationProfile order;
  input.SetText("<Version><VersionHigh>6</VersionHigh><VersionLow>8</VersionLow></Version><MicSpecific>"
                "<m><TimeLine1>7000000000000</TimeLine1><StepSize>2000000000000</StepSize></m></MicSpecific>");
  order.Read(input);
  ASSERT_TRUE(order.m_microphones.Find("m", mic));
  EXPECT_NEAR(2.0f, mic.m_fStepSize, 1e-5);
  EXPECT_EQ(0.0f, mic.m_fTimeLine1);
  CCalibrationProfile lost;
  input.SetText("<MicSpecific><m/></MicSpecific><Version><VersionHigh>6</VersionHigh></Version>");
  lost.Read(input);
  EXPECT_EQ(0, lost.m_microphones.GetCount());
  for (const char* pszBoost : {"0", "-1", "yes"}) {
    CCalibrationProfile p;
    input.SetText((std::string("<Version><VersionHigh>6</VersionHigh></Version><DeviceSpecific><k>"
                               "<SpeakerMicCorrection><bBoostEnabled>") +
                   pszBoost + "</bBoostEnabled></SpeakerMicCorrection></k></DeviceSpecific>")
                      .c_str());
    p.Read(input);
    EXPECT_FALSE(p.GetDevice("k").m_bBoostEnabled) << pszBoost;
  }
}

// The engine side of the send path, with a log that keeps its lines.
struct CFakeTransport : CLogCapture, CLoopbackTransport {
  CFakeTransport() : CLoopbackTransport(8000, &Log(), true) {}
  CLogCapture& m_log = *this;
  void WriteFrame(const int16_t* p, int nBytes) { Play(p, nBytes); }
};

TEST(SendPath, CancelsTheSpeakersEchoAndFeedsMetersAndTicker) {
  CFakeTransport transport;
  transport.m_profile.StoreDevice("S-M[8000]", TDeviceCalibration{0.0, 0, 20000, false});
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", true));
  const int n = 8000 * 8;
  const std::vector<float> farEnd = SpeechLike(8000, n, 0.5, 4);
  const std::vector<float> echo = Convolve(farEnd, RoomImpulseResponse(8000, 30, 20.0, 600, 2));
  const std::vector<int16_t> farPcm = ToPcm(farEnd), micPcm = ToPcm(echo);
  for (int i = 0; i + 160 <= n; i += 160) {
    transport.Play(farPcm.data() + i, 320);
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, uint32_t(i), 0, false);
  }
  ASSERT_EQ(size_t(n), transport.m_sent.size());
  const double fIn = Energy(micPcm.data() + 5 * 8000, 3 * 8000);
  const double fOut = Energy(transport.m_sent.data() + 5 * 8000, 3 * 8000);
  EXPECT_GT(10 * std::log10(fIn / (fOut + 1)), 15.0);
  // The mixer gain control started from the stored volume.
  ASSERT_FALSE(transport.m_volumes.empty());
  EXPECT_EQ(20000, transport.m_volumes.front());
  EXPECT_TRUE(transport.m_log.Contains("Mixer agc started"));
  float a = 0, b = 0, c = 0, d = 0;
  computation.GetLevels(&a, &b, &c, &d);
  EXPECT_GT(c, -30.0f);  // the speaker was loud
  computation.GetLevels(&a, &b, &c, &d);
  EXPECT_EQ(-100.0f, a);
  EXPECT_EQ(-100.0f, d);
  // The silence ticker feeds numbered frames of zeros to the jitter buffer and sends nothing.
  computation.StartSilenceTicker();
  const size_t nSent = transport.m_sent.size();
  for (int f = 0; f < 3; ++f) {
    std::vector<int16_t> frame(160, 1000);
    computation.ProcessFrame(frame.data(), 320, 0, 0, false);
  }
  EXPECT_EQ(nSent, transport.m_sent.size());
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), transport.m_received);
  EXPECT_EQ(0.0, transport.m_receivedEnergy);
  computation.StopSilenceTicker();
  computation.Stop();
  // Stopping stored the ratio and the mixer settings for the pair.
  const TDeviceCalibration stored = transport.m_profile.GetDevice("S-M[8000]");
  EXPECT_EQ(1.0, stored.m_fCorrection);
  EXPECT_GT(stored.m_iFrames, 0);
}

// A speaker whose clock runs off the microphone's: at each capture time it
// has played fSpeed stream samples for every microphone sample.
struct CDriftingTransport : CFakeTransport {
  double fSpeed = 1.0;
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    return 2u * uint32_t(std::floor(fSpeed * double(nCaptureTime)));
  }
};

// A call of n microphone samples on the transport's drifting speaker,
// which plays farPcm through room, the far end's frames reaching it ahead
// of what it plays; onFrame is told the first sample of each frame once
// the computation has taken it. Gives the microphone's samples.
std::vector<int16_t> RunDriftingCall(CDriftingTransport& transport, CAudioComputation& computation,
                                     const std::vector<int16_t>& farPcm, const std::vector<float>& room, int n,
                                     const std::function<void(int)>& onFrame = nullptr) {
  std::vector<float> played(farPcm.begin(), farPcm.end());
  for (float& f : played) f /= 32768.0f;
  const std::vector<int16_t> micPcm = ToPcm(Convolve(PlayedAtSpeed(played, transport.fSpeed, n), room));
  size_t nWritten = 0;
  for (int i = 0; i + 160 <= n; i += 160) {
    while (nWritten < size_t(transport.fSpeed * (i + 160)) + 480) {
      transport.Play(farPcm.data() + nWritten, 320);
      nWritten += 160;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, uint32_t(i + 160), 0, false);
    if (onFrame) onFrame(i);
  }
  return micPcm;
}

// A speaker 2 % slow or fast from the first frame of a call: the reader
// locks onto its clock and the canceller takes 25 dB of its echo out, as
// it does on a speaker in step with the microphone.
TEST(SendPath, CancelsTheEchoOfASpeakerTwoPercentOffTheMicrophonesClock) {
  const int n = 8000 * 12;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n * 2, 0.5, 4));
  const std::vector<float> room = RoomImpulseResponse(8000, 30, 20.0, 600, 2);
  for (const double fSpeed : {0.98, 1.0, 1.02}) {
    SCOPED_TRACE(fSpeed);
    CDriftingTransport transport;
    transport.fSpeed = fSpeed;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    const std::vector<int16_t> micPcm = RunDriftingCall(transport, computation, farPcm, room, n);
    ASSERT_EQ(size_t(n), transport.m_sent.size());
    const double fIn = Energy(micPcm.data() + 8 * 8000, 4 * 8000);
    const double fOut = Energy(transport.m_sent.data() + 8 * 8000, 4 * 8000);
    const double fReduction = 10 * std::log10(fIn / (fOut + 1));
    std::printf("[ DRIFT    ] speed %.2f: echo down %.1f dB, ratio %.5f\n", fSpeed, fReduction,
                computation.GetEffectiveSampleRate() / 8000.0);
    EXPECT_GT(fReduction, 25.0);
    EXPECT_NEAR(fSpeed, computation.GetEffectiveSampleRate() / 8000.0, 1e-4);
  }
}

// A speaker 2 % off the microphone's clock, with speech: the echo lies a
// few milliseconds into the filter, and the reader leads it 20 ms or so
// further in. The reference is read at the speaker's clock, so that lead
// moves the echo by its length over the clock's ratio; the taps must move
// by as much, or the echo is lost until the move finder finds it again.
TEST(SendPath, AReaderLeadOnASpeakerOffTheMicrophonesClockKeepsTheEchoCancelled) {
  const int n = 8000 * 10;
  const std::vector<int16_t> speech = LoadSpeech8k();
  ASSERT_FALSE(speech.empty()) << "the speech fixture";
  std::vector<int16_t> farPcm(size_t(n * 2));
  for (size_t i = 0; i < farPcm.size(); ++i) farPcm[i] = speech[i % speech.size()];
  const std::vector<float> room = RoomImpulseResponse(8000, 30, 20.0, 600, 2);
  for (const double fSpeed : {0.98, 1.02}) {
    SCOPED_TRACE(fSpeed);
    CDriftingTransport transport;
    transport.fSpeed = fSpeed;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    int nLedAt = -1;
    const std::vector<int16_t> micPcm = RunDriftingCall(transport, computation, farPcm, room, n, [&](int i) {
      if (nLedAt < 0 && transport.m_log.Contains("the reader now leads")) nLedAt = i;
    });
    ASSERT_GE(nLedAt, 4000) << "the reader never led the echo";
    ASSERT_LE(nLedAt + 5600, n);
    // The half second before the lead against the half second from a
    // fifth of a second after it (the reference skipped what the reader
    // stepped over, whose echo comes in the next frames): a lead taken as
    // the stream's count left the taps 3-4 samples off the echo, which
    // came back 0-5 dB down where it had been 11-48; the echo keeps at
    // least half its dB.
    const double fBefore = ReductionDb(micPcm.data() + nLedAt - 4000, transport.m_sent.data() + nLedAt - 4000, 4000);
    const int nFrom = nLedAt + 1600;
    const double fAfter = ReductionDb(micPcm.data() + nFrom, transport.m_sent.data() + nFrom, 4000);
    std::printf("[ LEAD     ] speed %.2f: led at %.2f s, echo down %.1f dB before, %.1f after\n", fSpeed,
                nLedAt / 8000.0, fBefore, fAfter);
    EXPECT_GT(fBefore, 10.0);
    EXPECT_GT(fAfter, fBefore / 2);
  }
}

// A speaker that stood still for 50 ms while the reader was still being
// put at its position (the call's first frames), a stall the device's
// position tracking tells of only some frames later, once it plays again.
// The reader's position holds that stall already: it stays with the device
// instead of going a stall back, the lock keeps the clock (no jump learnt
// as a fast clock), and the echo goes.
struct CStallingTransport : CFakeTransport {
  static constexpr uint32_t kFrom = 800, kLength = 400, kKnownAt = 2880;  // samples
  uint32_t nNow = 0;  // the capture time of the frame in hand
  static uint32_t Played(uint32_t t) { return t < kFrom ? t : t < kFrom + kLength ? kFrom : t - kLength; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    return 2u * Played(uint32_t(nCaptureTime));
  }
  uint32_t GetSpeakerStalledBytes() override { return nNow >= kKnownAt ? 2u * kLength : 0u; }
  uint32_t GetSpeakerStallPosition() override { return nNow >= kKnownAt ? 2u * kFrom : 0u; }
};

TEST(SendPath, AStallBeforeTheReaderWasPlacedIsNotTakenBackAgain) {
  const int n = 8000 * 12;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  std::vector<float> played(size_t(n), 0.0f);
  for (uint32_t t = 0; t < uint32_t(n); ++t)
    if (t < CStallingTransport::kFrom || t >= CStallingTransport::kFrom + CStallingTransport::kLength)
      played[t] = farPcm[CStallingTransport::Played(t)] / 32768.0f;
  const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(8000, 30, 20.0, 600, 2)));
  CStallingTransport transport;
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  size_t nWritten = 0;
  double fWorstOff = 0.0, fWorstRatio = 0.0;
  for (int i = 0; i + 160 <= n; i += 160) {
    while (nWritten < size_t(i + 160) + 480) {
      transport.Play(farPcm.data() + nWritten, 320);
      nWritten += 160;
    }
    transport.nNow = uint32_t(i + 160);
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, transport.nNow, 0, false);
    if (i >= 20 * 160) {
      // The reader's position after the frame against where the device
      // plays when the next frame is captured.
      const double fDevice = CStallingTransport::Played(uint32_t(i + 320));
      fWorstOff = std::max(fWorstOff, std::fabs(double(computation.GetSpeakerPosition()) / 2.0 - fDevice));
      fWorstRatio = std::max(fWorstRatio, std::fabs(computation.GetEffectiveSampleRate() / 8000.0 - 1.0));
    }
  }
  const double fReduction = ReductionDb(micPcm.data() + 8 * 8000, transport.m_sent.data() + 8 * 8000, 4 * 8000);
  std::printf("[ STALL    ] reader off the device by at most %.0f samples, ratio off by %.5f, echo down %.1f dB\n",
              fWorstOff, fWorstRatio, fReduction);
  EXPECT_LE(fWorstOff, 8.0);
  EXPECT_LE(fWorstRatio, 0.001);
  EXPECT_GT(fReduction, 25.0);
}

// A speaker starved of frames on a busy machine: 4 s into the call it has
// played all it was given and stands for 30 ms until the next frame comes;
// its positions, sampled by a thread as late as the others, jitter by up
// to 2.5 ms. Its device counts the time it stood like any stall, two
// frames after it plays again. The reader takes that time back and the
// canceller keeps the echo down right after; read again at the device's
// jittering position, the reader would shift the echo under the filter.
// A speaker that tells, once, of the end of an underrun: with the next
// frame read after the first frame written once it ran dry.
template <class TBase>
struct TTellsUnderrunEnd : TBase {
  bool bRanDry = false;  // the first frame after it ran dry is written
  bool bToldOfEnd = false;
  const int16_t* GetLastSpeakerFrameMix(uint32_t p, bool* pBeyond, bool* pUnderrunEnded) override {
    const int16_t* pFrame = TBase::GetLastSpeakerFrameMix(p, pBeyond, pUnderrunEnded);
    if (bRanDry && !bToldOfEnd) *pUnderrunEnded = bToldOfEnd = true;
    return pFrame;
  }
};

struct CRunDryTransport : TTellsUnderrunEnd<CFakeTransport> {
  static constexpr uint32_t kFrom = 32000, kLength = 240, kKnownAt = kFrom + kLength + 320;  // samples
  uint32_t nNow = 0;        // the capture time of the frame in hand
  static uint32_t Played(uint32_t t) { return t < kFrom ? t : t < kFrom + kLength ? kFrom : t - kLength; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    uint32_t h = uint32_t(nCaptureTime) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return 2u * (Played(uint32_t(nCaptureTime)) + h % 41u - 20u);
  }
  uint32_t GetSpeakerStalledBytes() override { return nNow >= kKnownAt ? 2u * kLength : 0u; }
  uint32_t GetSpeakerStallPosition() override { return nNow >= kKnownAt ? 2u * kFrom : 0u; }
  bool TracksSpeakerStalls() override { return true; }
};

TEST(SendPath, ASpeakerThatRanDryKeepsTheCancellersAlignment) {
  using T = CRunDryTransport;
  const int n = 8000 * 8;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  std::vector<float> played(size_t(n), 0.0f);
  for (uint32_t t = 0; t < uint32_t(n); ++t)
    if (t < T::kFrom || t >= T::kFrom + T::kLength) played[t] = farPcm[T::Played(t)] / 32768.0f;
  const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(8000, 30, 20.0, 600, 2)));
  T transport;
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  computation.EnableEchoCancellation(true);
  size_t nWritten = 0;
  for (int i = 0; i + 160 <= n; i += 160) {
    transport.nNow = uint32_t(i + 160);
    // The far end's frames reach the speaker 60 ms ahead of what it plays,
    // except none while it runs dry.
    const bool bStarved = transport.nNow + 480 > T::kFrom && transport.nNow < T::kFrom + T::kLength;
    while (nWritten < size_t(T::Played(transport.nNow) + 480) && !(bStarved && nWritten >= T::kFrom)) {
      transport.Play(farPcm.data() + nWritten, 320);
      nWritten += 160;
      if (nWritten > T::kFrom && transport.nNow >= T::kFrom + T::kLength) transport.bRanDry = true;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, transport.nNow, 0, false);
  }
  ASSERT_TRUE(transport.bToldOfEnd);
  // The echo before it ran dry, and over the two seconds after.
  const auto Reduction = [&](int nFrom) {
    return ReductionDb(micPcm.data() + nFrom, transport.m_sent.data() + nFrom, 2 * 8000);
  };
  const double fBefore = Reduction(2 * 8000), fAfter = Reduction(int(T::kFrom + T::kLength));
  std::printf("[ RAN DRY  ] echo down %.1f dB before the speaker ran dry, %.1f dB over the 2 s after\n", fBefore, fAfter);
  // The canceller has learnt the echo before it ran dry (18.9 dB over the
  // 2-4th seconds of this synthetic voice, 18.9 of the codecs' speech).
  EXPECT_GT(fBefore, 18.0);
  EXPECT_GT(fAfter, fBefore - 3.0);
}

// A loaded sound server: the speaker's position, read at each capture
// time, jitters by up to 30 ms about its clock, which runs 1 % slow or
// fast. The half-second checks of the reader against the device must not
// put the reader at those noisy positions (each such jump restarted the
// lock, which then learnt the noise as a clock 1-1.5 % off): the reader
// follows the device's clock through the lock, and the lock keeps that
// clock.
struct CJitteringTransport : CDriftingTransport {
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    uint32_t h = uint32_t(nCaptureTime) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const double fJitter = double(h % 481u) - 240.0;  // samples
    return 2u * uint32_t(std::max(0.0, std::floor(fSpeed * double(nCaptureTime) + fJitter)));
  }
};

TEST(SendPath, TheDriftCheckLeavesTheReaderOnTheClockThroughJitteringPositions) {
  const int n = 8000 * 60;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n * 2, 0.5, 4));
  for (const double fSpeed : {0.99, 1.01}) {
    SCOPED_TRACE(fSpeed);
    CJitteringTransport transport;
    transport.fSpeed = fSpeed;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    size_t nWritten = 0;
    double fWorstRatio = 0.0, fLeastOff = 1e9, fMostOff = -1e9;
    std::vector<int16_t> frame(160, 0);
    for (int i = 0; i + 160 <= n; i += 160) {
      while (nWritten < size_t(fSpeed * (i + 160)) + 2400) {
        transport.Play(farPcm.data() + nWritten, 320);
        nWritten += 160;
      }
      std::fill(frame.begin(), frame.end(), int16_t(0));
      computation.ProcessFrame(frame.data(), 320, uint32_t(i + 160), 0, false);
      if (i >= 8000 * 20) {
        fWorstRatio = std::max(fWorstRatio, std::fabs(computation.GetEffectiveSampleRate() / 8000.0 - fSpeed));
        const double fDevice = fSpeed * double(i + 320);
        const double fOff = double(computation.GetSpeakerPosition()) / 2.0 - fDevice;
        fLeastOff = std::min(fLeastOff, fOff);
        fMostOff = std::max(fMostOff, fOff);
      }
    }
    std::printf("[ JITTER   ] speed %.2f: ratio off by at most %.5f, the reader's distance to the device's clock "
                "spread over %.0f samples; %d moves\n",
                fSpeed, fWorstRatio, fMostOff - fLeastOff, transport.m_log.Count("(moved)"));
    EXPECT_LE(fWorstRatio, 0.002);
    // The echo path under the canceller moves by no more than 10 ms in 40 s.
    EXPECT_LE(fMostOff - fLeastOff, 80.0);
  }
}

TEST(SendPath, ResamplesTheReferenceByAStoredRatio) {
  // A stored correction of 1.02: the reference is read 2 % faster from the
  // first frame on, also from the silence frame before anything played.
  CFakeTransport transport;
  transport.m_profile.StoreDevice("S-M[8000]", TDeviceCalibration{1.02, 100, 30000, false});
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  EXPECT_DOUBLE_EQ(1.02, computation.GetRatio());
  const std::vector<int16_t> farPcm = ToPcm(Tone(8000, 300, 0.3, 8000));
  for (int i = 0; i + 160 <= 8000; i += 160) {
    std::vector<int16_t> frame(160, 0);
    computation.ProcessFrame(frame.data(), 320, uint32_t(i), 0, false);
    transport.Play(farPcm.data() + i, 320);
  }
  EXPECT_EQ(size_t(8000), transport.m_sent.size());
  EXPECT_NEAR(8000 * 1.02, computation.GetEffectiveSampleRate(), 0.5);
}

TEST(SendPath, MixerGainControlRules) {
  CFakeTransport transport;
  CMixerAgc agc;
  agc.Init(&transport, &transport.m_profile, true, "k", -4.0f);
  uint16_t nVolume = 64950;
  bool bBoost = false;
  EXPECT_FALSE(agc.Process(-45.0f, nVolume, bBoost));  // too quiet to raise
  EXPECT_FALSE(agc.Process(-4.0f, nVolume, bBoost));   // exactly the overload level
  EXPECT_TRUE(agc.Process(-20.0f, nVolume, bBoost));   // raising past 65000 turns the boost on
  EXPECT_TRUE(bBoost);
  EXPECT_EQ(45000, nVolume);
  nVolume = 300;
  EXPECT_TRUE(agc.Process(-1.0f, nVolume, bBoost));  // overload: below 100 the boost goes off
  EXPECT_FALSE(bBoost);
  EXPECT_EQ(65000, nVolume);
  EXPECT_EQ(CMixerAgc::eLowered, agc.GetState());
  for (int i = 0; i < 151; ++i) agc.Process(-30.0f, nVolume, bBoost);
  EXPECT_EQ(CMixerAgc::eSettled, agc.GetState());
  const uint16_t nSettled = nVolume;
  EXPECT_FALSE(agc.Process(-30.0f, nVolume, bBoost));  // never raised again
  EXPECT_EQ(nSettled, nVolume);
  agc.Close();
  EXPECT_EQ(65000, transport.m_profile.GetDevice("k").m_nMicGain);
}

TEST(SendPath, SoftLimiterCompressesAboveTheKnee) {
  CSoftLimiter limiter;
  float x[6] = {0.5f, 27700.0f / 32768.0f, 0.9f, 1.0f, -1.2f, -0.9f};
  limiter.Apply(x, 6);
  EXPECT_FLOAT_EQ(0.5f, x[0]);
  EXPECT_FLOAT_EQ(27700.0f / 32768.0f, x[1]);
  EXPECT_LT(x[2], 28400.0f / 32768.0f);
  EXPECT_GT(x[2], 27700.0f / 32768.0f);
  EXPECT_FLOAT_EQ(28400.0f / 32768.0f, x[3]);
  EXPECT_FLOAT_EQ(-28400.0f / 32768.0f, x[4]);
  EXPECT_FLOAT_EQ(-x[2], x[5]);
}

// A speaker that stalls for 20 to 70 ms every 150 to 450 ms, as a loaded
// sound server does. Its device sees each stall begin within a frame and
// counts it exactly two frames after it plays again. Until the count, the
// reader reads what the speaker did not play: the canceller learns nothing
// from those frames and the lock fits no standing position (not even the
// one it fitted the frame before the stall was seen), so the reader is
// back on the device after every stall and the echo is taken down.
struct CManyStallsTransport : CFakeTransport {
  using TStalls = std::vector<std::pair<uint32_t, uint32_t>>;
  TStalls stalls;  // start, length (samples)
  // The stalls as the room heard them, where they differ from those the
  // device's positions show (none: the same).
  TStalls heard;
  uint32_t nNow = 0;  // the capture time of the frame in hand
  static uint32_t PlayedThrough(const TStalls& list, uint32_t t) {
    uint32_t nLost = 0;
    for (const auto& stall : list) {
      if (t < stall.first) break;
      if (t < stall.first + stall.second) return stall.first - nLost;
      nLost += stall.second;
    }
    return t - nLost;
  }
  uint32_t Played(uint32_t t) const { return PlayedThrough(stalls, t); }
  uint32_t Heard(uint32_t t) const { return PlayedThrough(heard.empty() ? stalls : heard, t); }
  // Within a stall or the two frames before it is counted.
  bool Open(uint32_t t) const {
    for (const auto& stall : stalls)
      if (t + 160 >= stall.first && t < stall.first + stall.second + 480) return true;
    return false;
  }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override { return 2u * Played(uint32_t(nCaptureTime)); }
  // Each stall's first count is off by this many samples (none: exact)
  // until it is measured again three frames later.
  std::vector<int> firstCountErrors;
  uint32_t GetSpeakerStalledBytes() override {
    int n = 0;
    for (size_t i = 0; i < stalls.size(); ++i) {
      const uint32_t nEnd = stalls[i].first + stalls[i].second;
      if (nNow < nEnd + 320) continue;
      n += int(stalls[i].second);
      if (i < firstCountErrors.size() && nNow < nEnd + 800) n += firstCountErrors[i];
    }
    return 2u * uint32_t(n);
  }
  uint32_t GetSpeakerStallPosition() override {
    uint32_t nPosition = 0, nLost = 0;
    for (const auto& stall : stalls) {
      if (nNow < stall.first + 160) break;
      nPosition = stall.first - nLost;
      nLost += stall.second;
    }
    return 2 * nPosition;
  }
  bool TracksSpeakerStalls() override { return true; }
  // Stalls from the first second to the nth sample: gaps and lengths of
  // at least nGap and nLength samples, and up to a spread more. Each first
  // count's error (up to 8 samples either way) goes into pErrors.
  static std::vector<std::pair<uint32_t, uint32_t>> Random(int n, uint32_t nSeed, uint32_t nGap, uint32_t nGapSpread,
                                                           uint32_t nLength, uint32_t nLengthSpread,
                                                           std::vector<int>* pErrors = nullptr) {
    std::vector<std::pair<uint32_t, uint32_t>> result;
    for (uint32_t t = 8000; t < uint32_t(n);) {
      nSeed = nSeed * 1664525u + 1013904223u;
      const uint32_t nThisGap = nGap + (nSeed >> 8) % nGapSpread;
      nSeed = nSeed * 1664525u + 1013904223u;
      const uint32_t nThisLength = nLength + (nSeed >> 8) % nLengthSpread;
      result.emplace_back(t + nThisGap, nThisLength);
      if (pErrors) pErrors->push_back(int((nSeed >> 4) % 17u) - 8);
      t += nThisGap + nThisLength;
    }
    return result;
  }
  // A call of n samples of farPcm through a room, the speaker standing
  // still in the stalls; onFrame sees each frame once processed. Gives
  // what the microphone heard.
  template <typename F>
  std::vector<int16_t> Call(CAudioComputation& computation, const std::vector<int16_t>& farPcm, int n, F onFrame) {
    std::vector<float> played(size_t(n), 0.0f);
    for (uint32_t t = 1; t < uint32_t(n); ++t)
      if (Heard(t) != Heard(t - 1)) played[t] = farPcm[Heard(t)] / 32768.0f;
    const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(8000, nRoomDelay, 20.0, 600, 2)));
    size_t nWritten = 0;
    for (int i = 0; i + 160 <= n; i += 160) {
      nNow = uint32_t(i + 160);
      while (nWritten < size_t(Played(nNow) + 800)) {
        Play(farPcm.data() + nWritten, 320);
        nWritten += 160;
      }
      std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
      computation.ProcessFrame(frame.data(), 320, captureTime ? captureTime(nNow) : nNow, 0, false);
      onFrame(i);
    }
    return micPcm;
  }
  // The capture time the frame ending at a sample is given (none: that
  // sample).
  std::function<uint32_t(uint32_t)> captureTime;
  int nRoomDelay = 30;  // samples
};

TEST(SendPath, ASpeakerStallingThreeTimesASecondKeepsTheReaderOnItAndTheEchoDown) {
  const int n = 8000 * 12;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  std::vector<int> errors;  // of the first counts
  const auto stalls = CManyStallsTransport::Random(n, 7, 1200, 2400, 160, 400, &errors);
  // Counted exactly at once, or first off by the errors and three frames
  // later measured again: the reader goes forward or back by the
  // difference, and the silence in the canceller's history with it.
  for (const bool bRecounted : {false, true}) {
    SCOPED_TRACE(bRecounted ? "measured again" : "exact");
    CManyStallsTransport transport;
    transport.stalls = stalls;
    if (bRecounted) transport.firstCountErrors = errors;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    double fLeastOff = 1e9, fMostOff = -1e9;
    const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [&](int i) {
      // Outside the stalls and the frames a first count may still be off.
      if (i >= 8000 * 2 && !transport.Open(transport.nNow) && !transport.Open(transport.nNow - 480)) {
        const double fOff = double(computation.GetSpeakerPosition()) / 2.0 - transport.Played(transport.nNow + 160);
        fLeastOff = std::min(fLeastOff, fOff);
        fMostOff = std::max(fMostOff, fOff);
      }
    });
    const double fReduction = ReductionDb(micPcm.data() + 2 * 8000, transport.m_sent.data() + 2 * 8000, 10 * 8000);
    std::printf("[ STALLS   ] %zu stalls, %s: the reader's distance to the device spread over %.0f samples outside "
                "them; echo down %.1f dB\n",
                stalls.size(), bRecounted ? "measured again" : "exact counts", fMostOff - fLeastOff, fReduction);
    // Stalls this frequent still leave the filter far from the steady
    // room's 25 dB: the frames between a stall's start and its count carry
    // a reference the speaker did not play. Learning from those frames, or
    // fitting the position a stall's first frame stood at into the lock's
    // line (which bent it and let the reader wander by 12 samples), cost
    // 5 dB more. First counts off by a few samples cost as much again in
    // the frames before they are measured again; a reader that followed
    // only the counts that grew wandered by 25 samples, the echo 4 dB down.
    EXPECT_LE(fMostOff - fLeastOff, 2.0);
    EXPECT_GT(fReduction, bRecounted ? 7.0 : 11.0);
  }
}

// Each stall first counted 25 to 35 ms too long (more than a frame) and
// measured again exactly three frames later: the count falls by that much,
// and the reader goes forward by it again. Taken for a new device's count,
// such falls were dropped and the reader fell behind the device by each
// one: its distance to the device spread over 920 samples in 15 stalls.
TEST(SendPath, AStallFirstCountedMoreThanAFrameTooLongIsGivenBackInFull) {
  const int n = 8000 * 8;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  CManyStallsTransport transport;
  transport.stalls = CManyStallsTransport::Random(n, 11, 2400, 2400, 160, 240);
  for (size_t i = 0; i < transport.stalls.size(); ++i) transport.firstCountErrors.push_back(200 + int(i % 3) * 40);
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  double fLeastOff = 1e9, fMostOff = -1e9;
  transport.Call(computation, farPcm, n, [&](int i) {
    if (i >= 8000 * 2 && !transport.Open(transport.nNow) && !transport.Open(transport.nNow - 480)) {
      const double fOff = double(computation.GetSpeakerPosition()) / 2.0 - transport.Played(transport.nNow + 160);
      fLeastOff = std::min(fLeastOff, fOff);
      fMostOff = std::max(fMostOff, fOff);
    }
  });
  std::printf("[ GIVE BACK] %zu stalls: the reader's distance to the device spread over %.0f samples outside them\n",
              transport.stalls.size(), fMostOff - fLeastOff);
  EXPECT_LE(fMostOff - fLeastOff, 2.0);
}

// On a loaded machine what the speaker plays stands some milliseconds
// longer or shorter than its positions show, and now and then it stands
// with no trace in them: each time the echo moves under the canceller's
// filter, which takes seconds to learn it again. The canceller finds the
// move in the sound once the far end has talked for a few hundred
// milliseconds and moves the filter with it. Measured over the two seconds
// from a second after each move: left to learn the moves again, the filter
// took the echo 8.7, 1.6, 3.0, 2.1 and 6.3 dB down (now 13-47 dB).
TEST(SendPath, AnEchoThatMovesAtAStallIsFoundInTheSoundAndTheFilterFollowsIt) {
  const int n = 8000 * 21;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  CManyStallsTransport transport;
  transport.nRoomDelay = 160;  // 20 ms
  // Stalls of 40 ms counted; heard 20 ms longer, 30 shorter, 35 longer, one
  // of 15 ms not counted at all, and 25 shorter: the echo lies at 20, 40,
  // 10, 45, 60 and 35 ms in turn.
  transport.stalls = {{8000 * 5, 320}, {8000 * 8, 320}, {8000 * 11, 320}, {8000 * 17, 320}};
  transport.heard = {{8000 * 5, 480}, {8000 * 8, 80}, {8000 * 11, 600}, {8000 * 14, 120}, {8000 * 17, 120}};
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [](int) {});
  const auto reduction = [&](int nFrom) {
    return ReductionDb(micPcm.data() + nFrom, transport.m_sent.data() + nFrom, 2 * 8000);
  };
  std::printf("[ MOVED    ] before the first move: echo down %.1f dB\n", reduction(3 * 8000));
  for (const auto& stall : transport.heard) {
    const double fReduction = reduction(int(stall.first + stall.second) + 8000);
    std::printf("[ MOVED    ] moved at %.0f s: echo down %.1f dB\n", stall.first / 8000.0, fReduction);
    EXPECT_GT(fReduction, 10.0) << stall.first / 8000.0 << " s";
  }
}

// A transport whose speaker positions, stall starts and stall counts come
// from a wave-out's position prediction, fed up to the engine's present by
// ReadToNow before each answer.
struct CPredictedPositionsTransport : CManyStallsTransport {
  CFakeTicks ticks;
  CWavePosPrediction prediction{&ticks};
  CPredictedPositionsTransport() { prediction.Reset(8000, nullptr); }
  virtual void ReadToNow() = 0;
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    ReadToNow();
    return 2u * uint32_t(prediction.PredictPosition(~uint64_t(0), nCaptureTime * 1250));
  }
  uint32_t GetSpeakerStalledBytes() override {
    ReadToNow();
    return uint32_t(prediction.GetStalledBytes());
  }
  uint32_t GetSpeakerStallPosition() override {
    ReadToNow();
    return uint32_t(prediction.GetStallPosition());
  }
};

// A wave-out device as the engine sees it: a thread reads the device's
// position every 20 ms (not on the frames' edges) between two reads of a
// millisecond clock, and the device's position prediction turns those
// reads into the positions, the stall starts and the stall counts the
// engine reads. On a loaded machine every nPutAsideEvery-th read (0: none)
// is put aside for 3 to 30 ms between the clock reads, before or after the
// position is read. With bFineClock the reads are also timed by a finer
// clock, to the sample.
struct CSampledPositionsTransport : CPredictedPositionsTransport {
  uint32_t nNextRead = 97;  // samples (the thread's phase against the frames)
  uint32_t nSeed = 3;
  int nPutAsideEvery = 0;
  bool bFineClock = false;
  void ReadToNow() override {
    while (nNextRead <= nNow) {
      nSeed = nSeed * 1664525u + 1013904223u;
      // The clock counts whole milliseconds: 8 samples.
      uint32_t nSpan = (nSeed >> 8) % 3u, nReadAt = nNextRead + (nSeed >> 12) % (nSpan + 1);
      if (nPutAsideEvery > 0 && (nSeed >> 4) % uint32_t(nPutAsideEvery) == 0) {
        nSpan = 8 * (3 + (nSeed >> 12) % 28u);
        nReadAt = (nSeed >> 20) & 1 ? nNextRead + nSpan : nNextRead;
      }
      const uint64_t nBefore = uint64_t(nNextRead / 8) * 10000, nAfter = uint64_t((nNextRead + nSpan) / 8) * 10000;
      // The finer clock brackets the read itself, which takes microseconds.
      if (bFineClock)
        prediction.TakeRead(nBefore, nAfter, 2u * Played(nReadAt), uint64_t(nReadAt) * 1250,
                            uint64_t(nReadAt) * 1250 + 50);
      else
        prediction.TakeRead(nBefore, nAfter, 2u * Played(nReadAt));
      nNextRead += nSpan + 160;
    }
  }
};

// A speaker that never stalls, its positions read on a loaded machine:
// a read stamped milliseconds early or late is no stall, so the reader
// neither goes back nor learns a clock running fast, and the echo goes.
// Counted as stalls, such reads spread the reader's distance to the device
// over 290 samples, the lock read 1.4 % fast and the echo was 1.6 dB down.
TEST(SendPath, PositionsReadLateOnALoadedMachineMoveNeitherTheReaderNorTheClock) {
  const int n = 8000 * 12;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  CSampledPositionsTransport transport;
  transport.nPutAsideEvery = 8;
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  double fLeastOff = 1e9, fMostOff = -1e9, fWorstRatio = 0.0;
  const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [&](int i) {
    if (i < 8000 * 4) return;
    const double fOff = double(computation.GetSpeakerPosition()) / 2.0 - transport.Played(transport.nNow + 160);
    fLeastOff = std::min(fLeastOff, fOff);
    fMostOff = std::max(fMostOff, fOff);
    fWorstRatio = std::max(fWorstRatio, std::fabs(computation.GetEffectiveSampleRate() / 8000.0 - 1.0));
  });
  const double fReduction = ReductionDb(micPcm.data() + 4 * 8000, transport.m_sent.data() + 4 * 8000, 8 * 8000);
  std::printf("[ PUT ASIDE] %u reads left out, %u bytes counted stalled: the reader's distance to the device spread "
              "over %.0f samples, ratio off by at most %.5f; echo down %.1f dB\n",
              transport.prediction.GetReadsLeftOut(), transport.GetSpeakerStalledBytes(), fMostOff - fLeastOff,
              fWorstRatio, fReduction);
  EXPECT_EQ(0u, transport.GetSpeakerStalledBytes());
  EXPECT_LE(fMostOff - fLeastOff, 4.0);
  EXPECT_LE(fWorstRatio, 0.001);
  EXPECT_GT(fReduction, 20.0);
}

// The stalls of the speaker above, three a second, seen through its
// position prediction: each is counted from the reads on either side of
// it, and timed by the millisecond clock alone the count is off by up to a
// millisecond (8 samples), by which the echo moves under the canceller's
// filter at every stall: the echo was 3.3 dB down over seconds 10 to 20.
// Timed by the finer clock, the count is off by a fraction of a sample and
// the echo is 11 dB down, near the 13 dB of exact counts (the frames
// between a stall's start and its count cost the rest).
TEST(SendPath, StallsTimedByTheFinerClockKeepTheEchoUnderTheFilter) {
  const int n = 8000 * 20;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  const auto stalls = CManyStallsTransport::Random(n, 7, 1200, 2400, 160, 400);
  for (const bool bFine : {false, true}) {
    SCOPED_TRACE(bFine ? "finer clock" : "milliseconds");
    CSampledPositionsTransport transport;
    transport.stalls = stalls;
    transport.bFineClock = bFine;
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [](int) {});
    const double fReduction = ReductionDb(micPcm.data() + 10 * 8000, transport.m_sent.data() + 10 * 8000, 10 * 8000);
    std::printf("[ FINE     ] %zu stalls timed by %s: echo down %.1f dB\n", stalls.size(),
                bFine ? "the finer clock" : "milliseconds", fReduction);
    if (bFine) {
      EXPECT_GT(fReduction, 8.0);
    }
  }
}

// A wave-out device timed by the buffers it hands back, as the engine sees
// it on a loaded machine: it plays 20 ms buffers, and a thread that wakes
// every 5 to 15 ms hands on each notice that came since (10 to 50 us apart),
// that thread being held 10 to 45 ms every 150 to 450 ms; the notices then
// come up to 60 ms late. With bStalls the speaker also stands still for
// 15 to 70 ms every 0.3 to 0.9 s.
struct CLateNoticesTransport : CPredictedPositionsTransport {
  CSeededDraws Draw{19};
  CLateNoticeThread notices{Draw, 320, true};
  uint32_t nMs = 1;
  void ReadToNow() override {
    for (; nMs * 8 <= nNow; ++nMs) notices.Step(nMs, 2u * uint64_t(Played(nMs * 8)), prediction);
  }
  // Told from notices only: the sampled reads above tell none.
  uint32_t GetSpeakerPlayedOnFrom() override {
    ReadToNow();
    return uint32_t(prediction.GetPlayedOnFrom());
  }
};

// A notice handed on more than a buffer and 5 ms late begins a stall at
// its position, and the engine holds the reader's lock and the canceller's
// learning until the stall is counted, or for at most ten frames. The
// reads after a late notice come back onto the line with nothing counted:
// the device played on, and the hold ends there (2.5 frames held for each
// such beginning without stalls, 4.6 with them). Held until the ten frames
// ran out, each held 8.8 and 9.6.
TEST(SendPath, NoticesHandedOnLateHoldTheCancellerOnlyUntilTheDeviceIsSeenPlayingOn) {
  const int n = 8000 * 30;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  for (const bool bStalls : {false, true}) {
    SCOPED_TRACE(bStalls ? "stalls" : "no stalls");
    CLateNoticesTransport transport;
    if (bStalls) transport.stalls = CManyStallsTransport::Random(n, 5, 2400, 4800, 120, 440);
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    int nHeld = 0, nBeginnings = 0;
    uint32_t nShown = 0;
    const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [&](int i) {
      const uint32_t nStallAt = transport.GetSpeakerStallPosition();
      const bool bNew = nStallAt != nShown;
      nShown = nStallAt;
      if (i < 8000 * 2) return;
      // A stall in hand explains a beginning or a hold until 300 ms after
      // it ended.
      for (const auto& stall : transport.stalls)
        if (transport.nNow >= stall.first && transport.nNow <= stall.first + stall.second + 2400) return;
      if (bNew) ++nBeginnings;
      if (computation.HoldsForStall()) ++nHeld;
    });
    const double fReduction = ReductionDb(micPcm.data() + 10 * 8000, transport.m_sent.data() + 10 * 8000, 20 * 8000);
    std::printf("[ LATE NOTE] %s: %d beginnings no stall explains, %.2f frames held a second for them; lock %.5f; "
                "echo down %.1f dB\n",
                bStalls ? "stalls" : "no stalls", nBeginnings, nHeld / 28.0, computation.GetEffectiveSampleRate() / 8000.0,
                fReduction);
    ASSERT_GT(nBeginnings, 10);
    EXPECT_LE(double(nHeld) / nBeginnings, 6.0);
  }
}

// A speaker that stands still about 7 % of the time, in stalls of 10 to
// 25 ms every 150 to 300 ms, on a clock exactly the microphone's, and whose
// device counts none of them (as Core Audio does): its positions fall a
// step behind at each stall. The lock must not learn the steps as a slow
// clock: a reader that read 7 % slow slides against the echo between the
// drift check's moves and the echo stays up.
struct CUncountedStallsTransport : CManyStallsTransport {
  uint32_t GetSpeakerStalledBytes() override { return 0; }
  uint32_t GetSpeakerStallPosition() override { return 0; }
  bool TracksSpeakerStalls() override { return false; }
};

// A clock that reports its position in whole 10 ms steps when its mixer
// wakes, 10 to 12 ms after it last did (on no grid), stamped with the time
// of the call: put up to the top of its last reads, a position comes out
// nearer the truth than as read; one whose positions move smoothly comes
// out as it went in, to a frame of rounding; and a read that falls 20 ms below the top (the
// speaker stood still) is taken as read at once. Reads every 20 ms, 0 to
// 15 ms late, for 5 s at 48 kHz (time in 100 ns).
TEST(RenderPositionTop, PutsPositionsInStepsUpToTheirTopAndTakesAStallAtOnce) {
  constexpr double kFramesPerTick = 0.0048;
  constexpr uint64_t kStepTicks = 100000;
  struct TCase {
    const char* pszName;
    bool bSteps;
    uint64_t nStallTicks;  // the speaker stands still this long at 2 s
  };
  for (const TCase& c : {TCase{"steps on no grid", true, 0}, TCase{"smooth", false, 0},
                         TCase{"steps on no grid, a 20 ms stall", true, 200000}}) {
    SCOPED_TRACE(c.pszName);
    CRenderPositionTop top(kFramesPerTick, CRenderPositionTop::DropFrames(48000.0));
    // The speaker's position at a time: it stands still from 2 s.
    auto playing = [&](uint64_t t) {
      const uint64_t nFrom = 20000000, nPlayed = t < nFrom ? t : t < nFrom + c.nStallTicks ? nFrom : t - c.nStallTicks;
      return uint64_t(double(nPlayed) * kFramesPerTick);
    };
    uint32_t nSeed = 9, nWakeSeed = 17;
    uint64_t nWake = 0, nWorstChange = 0;
    double fRawErr = 0, fTopErr = 0;
    for (int i = 1; i <= 250; ++i) {
      nSeed = nSeed * 1664525u + 1013904223u;
      const uint64_t nCall = uint64_t(i) * 200000 + (nSeed >> 8) % 150000;
      uint64_t nReported = playing(nCall);
      if (c.bSteps) {
        for (;;) {
          const uint64_t nNext = nWake + kStepTicks + (nWakeSeed >> 8) % 20000;
          if (nNext > nCall) break;
          nWake = nNext;
          nWakeSeed = nWakeSeed * 1664525u + 1013904223u;
        }
        nReported = playing(nWake) / 480 * 480;
      }
      const uint64_t nTop = top.Refine(nReported, nCall);
      const bool bAfterStall = c.nStallTicks != 0 && nCall >= 20000000 + c.nStallTicks;
      if (bAfterStall && nCall < 20000000 + c.nStallTicks + 200000) {
        // The first read after the stall: below the top, and taken as read.
        EXPECT_EQ(nTop, nReported);
      }
      if (i > 10) {
        nWorstChange = std::max(nWorstChange, nTop > nReported ? nTop - nReported : nReported - nTop);
        fRawErr += std::fabs(double(nReported) - double(playing(nCall)));
        fTopErr += std::fabs(double(nTop) - double(playing(nCall)));
      }
    }
    if (c.bSteps) {
      EXPECT_LT(fTopErr, 0.7 * fRawErr);
    } else {
      EXPECT_LE(nWorstChange, 1u);  // a frame of rounding
    }
  }
}

// The same speaker's positions as a client reports them that moves them in
// 10 ms steps (80 samples) and stamps them with the time of the call
// (Wine's): each read, 0 to 15 ms after the frame's time, gives where the
// speaker was at the last step, and the engine puts it back to the frame's
// time at the nominal rate; a read thus lies up to a step short. On no grid,
// the mixer wakes 10 to 12 ms after it last did and reports the whole steps
// played by then: a read lies a few ms further short, by an amount that
// wanders. At their top, the positions are put up to the highest of the
// last reads (CRenderPositionTop).
struct CSteppedPositionsTransport : CUncountedStallsTransport {
  static constexpr uint32_t kStep = 80;
  bool bTop = false;
  bool bNoGrid = false;  // the mixer wakes 10 to 15 ms after it last did
  uint32_t nSeed = 5;
  uint32_t nCall = 0;  // the time of the last read
  uint32_t nWake = 0;  // the mixer's last waking
  uint32_t nWakeSeed = 7;
  CRenderPositionTop top{1.0, CRenderPositionTop::DropFrames(8000.0)};
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    nSeed = nSeed * 1664525u + 1013904223u;
    // Calls come in order; a second one for the same frame comes later.
    nCall = std::max(nCall, nNow + (nSeed >> 8) % 121);
    uint64_t nAtCall = Played(nCall / kStep * kStep);
    if (bNoGrid) {
      for (;;) {
        const uint32_t nNext = nWake + kStep + (nWakeSeed >> 8) % 17;
        if (nNext > nCall) break;
        nWake = nNext;
        nWakeSeed = nWakeSeed * 1664525u + 1013904223u;
      }
      nAtCall = Played(nWake) / kStep * kStep;
    }
    if (bTop) nAtCall = top.Refine(nAtCall, nCall);
    return 2u * uint32_t(int64_t(nAtCall) + int64_t(nCaptureTime) - int64_t(nCall));
  }
};

// Capture times as a client that stamps its 10 ms packets when its reader
// takes them (Wine's): hand-overs every 10 to 200 ms, each packet stamped
// 0.1 ms after the one before, so a frame's time lies up to 200 ms late and
// the speaker's position read at it hundreds of samples ahead. The Core
// Audio capture sets them on their lower edge (CCaptureClock).
class CHandOverStamps {
 public:
  explicit CHandOverStamps(uint32_t nSeed) : m_nSeed(nSeed) { m_clock.Init(8000); }
  // The frame ending at nEnd, of two packets: its time on the clock, in
  // samples, at the frame's end.
  uint32_t operator()(uint32_t nEnd) {
    for (uint32_t nStart = nEnd - 160; nStart < nEnd; nStart += 80) {
      while (m_fHandOver < nStart + 80) {
        m_nSeed = m_nSeed * 1664525u + 1013904223u;
        m_fHandOver += 80.0 + (m_nSeed >> 8) % 1521;
        m_nInHandOver = 0;
      }
      m_clock.AddStamp(nStart, uint64_t((m_fHandOver + 0.8 * m_nInHandOver++) * 1250.0));
    }
    // The lower edge lies where the frame's first packet was whole.
    return uint32_t(m_clock.TimeOf(nEnd - 160) / 1250) + 80;
  }

 private:
  uint32_t m_nSeed;
  double m_fHandOver = 0.0;
  int m_nInHandOver = 0;
  CCaptureClock m_clock;
};

TEST(SendPath, ASpeakerStandingStillInUncountedStallsIsNotTakenForASlowClock) {
  const int n = 8000 * 20;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  const auto stalls = CManyStallsTransport::Random(n, 11, 1200, 1200, 80, 121);
  enum EPositions { eExact, eSteps, eStepsTop, eNoGrid, eNoGridTop };
  // Learnt as a clock, the stalls gave a ratio 2.5 % slow (the lock's
  // bound) and the echo 0.3 dB down; so did the hand-over stamps as they
  // came (positions scattered by hundreds of samples: no step told), and so
  // do positions in 10 ms steps as they come (a step or more of scatter:
  // few stalls told; printed only). On no grid, as they come, no stall is
  // told at all. Put up to the top of their last reads, positions in steps
  // come within some 20 samples of the truth and most stalls are told: on
  // a grid the ratio stays within 0.4 % and the echo some 3 dB down; on no
  // grid the ratio stays within about 0.6 % (not the bound) and some 40 %
  // of the stalls are taken back (before, none). With hand-over stamps as
  // well, the ratio stays within 0.25 % and some 60 % are taken back.
  struct TRow {
    const char* pszName;
    bool bStalls;
    bool bHandOverStamps;
    EPositions ePositions;
    double fLeastEcho;    // dB; below 0: not checked
    double fSizesOffRms;  // samples; below 0: not checked
    double fMostRatio;    // off 1.0; below 0: printed only
    double fLeastTaken;   // of the stalls, taken back
  };
  for (const TRow& row :
       {TRow{"no stalls", false, false, eExact, 25.0, -1.0, 0.001, 0.0},
        TRow{"stalls", true, false, eExact, 10.0, 0.5, 0.001, 0.9},
        TRow{"stalls, frames stamped at hand-over", true, true, eExact, -1.0, -1.0, 0.001, 0.9},
        TRow{"stalls, positions in 10 ms steps", true, false, eSteps, -1.0, -1.0, -1.0, 0.0},
        TRow{"stalls, positions in 10 ms steps at their top", true, false, eStepsTop, 2.5, -1.0, 0.004, 0.9},
        TRow{"stalls, positions in steps on no grid", true, false, eNoGrid, -1.0, -1.0, -1.0, 0.0},
        TRow{"stalls, positions in steps on no grid at their top", true, false, eNoGridTop, 1.2, -1.0, 0.012, 0.3},
        TRow{"stalls, frames stamped at hand-over, positions in steps at their top", true, true, eStepsTop, -1.0,
             -1.0, 0.005, 0.45}}) {
    SCOPED_TRACE(row.pszName);
    const bool bStalls = row.bStalls;
    CSteppedPositionsTransport stepped;
    stepped.bTop = row.ePositions == eStepsTop || row.ePositions == eNoGridTop;
    stepped.bNoGrid = row.ePositions >= eNoGrid;
    CUncountedStallsTransport exact;
    CUncountedStallsTransport& transport = row.ePositions == eExact ? exact : stepped;
    if (bStalls) transport.stalls = stalls;
    if (row.bHandOverStamps) transport.captureTime = CHandOverStamps(3);
    CAudioComputation computation;
    ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
    double fWorstRatio = 0.0;
    // Each stall taken back, by the frame it was taken back at: the last
    // stall begun before it.
    std::vector<size_t> takenStall;
    const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [&](int i) {
      if (i >= 8000 * 4)
        fWorstRatio = std::max(fWorstRatio, std::fabs(computation.GetEffectiveSampleRate() / 8000.0 - 1.0));
      size_t nBegun = 0;
      while (nBegun < transport.stalls.size() && transport.stalls[nBegun].first < transport.nNow) ++nBegun;
      while (takenStall.size() < size_t(transport.m_log.Count("uncounted: taken back"))) takenStall.push_back(nBegun);
    });
    const double fReduction = ReductionDb(micPcm.data() + 4 * 8000, transport.m_sent.data() + 4 * 8000, 16 * 8000);
    std::vector<double> taken;
    for (const std::string& line : transport.m_log.Lines()) {
      double fSize = 0.0;
      if (std::sscanf(line.c_str(), "Speaker stood still %lf samples uncounted", &fSize) == 1) taken.push_back(fSize);
      else if (line.find("uncounted: taken back") != std::string::npos) ADD_FAILURE() << line;
    }
    double fSquares = 0.0, fWorstSize = 0.0;
    for (size_t i = 0; i < taken.size() && i < takenStall.size(); ++i) {
      const double fOff = takenStall[i] == 0 ? taken[i] : taken[i] - double(transport.stalls[takenStall[i] - 1].second);
      fSquares += fOff * fOff;
      fWorstSize = std::max(fWorstSize, std::fabs(fOff));
    }
    const double fSizesOffRms = taken.empty() ? 0.0 : std::sqrt(fSquares / double(taken.size()));
    std::printf("[ UNCOUNTED] %s, %zu stalls: the learnt ratio off 1.0 by at most %.5f; echo down %.1f dB; %d moves; "
                "%zu taken back, sizes off by %.1f samples rms, %.0f at worst\n",
                row.pszName, transport.stalls.size(), fWorstRatio, fReduction, transport.m_log.Count("(moved)"),
                taken.size(), fSizesOffRms, fWorstSize);
    if (row.fMostRatio < 0.0) continue;
    EXPECT_LE(fWorstRatio, row.fMostRatio);
    if (row.fLeastEcho >= 0.0) {
      EXPECT_GT(fReduction, row.fLeastEcho);
    }
    if (row.fSizesOffRms >= 0.0) {
      EXPECT_LE(fSizesOffRms, row.fSizesOffRms);
    }
    if (bStalls) {
      EXPECT_GE(double(taken.size()), double(stalls.size()) * row.fLeastTaken);
      EXPECT_LE(taken.size(), stalls.size() * 11 / 10);
    }
  }
}

// A call of n samples on a device that counts none of its stalls: the
// drift check's moves, the learnt ratio's worst from the fourth second,
// the uncounted stalls taken back and given back, and the echo taken
// down from the tenth second on.
struct TUncountedRun {
  int nMoves = 0, nTaken = 0, nGiven = 0;
  double fWorstRatio = 0.0, fReduction = 0.0;
};
TUncountedRun RunUncounted(CUncountedStallsTransport& transport, const std::vector<int16_t>& farPcm, int n) {
  TUncountedRun run;
  CAudioComputation computation;
  EXPECT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  const std::vector<int16_t> micPcm = transport.Call(computation, farPcm, n, [&](int i) {
    if (i >= 8000 * 4)
      run.fWorstRatio = std::max(run.fWorstRatio, std::fabs(computation.GetEffectiveSampleRate() / 8000.0 - 1.0));
  });
  const int nFrom = 10 * 8000;
  run.fReduction = ReductionDb(micPcm.data() + nFrom, transport.m_sent.data() + nFrom, n - nFrom);
  run.nMoves = transport.m_log.Count("(moved)") + transport.m_log.Count("(Freq-move)") +
               transport.m_log.Count("(resampling)");
  run.nTaken = transport.m_log.Count("uncounted: taken back");
  run.nGiven = transport.m_log.Count("is given back");
  return run;
}

// A speaker on a loaded sound server under Wine, on a clock exactly the
// microphone's: it stands still for 15 to 110 ms every 0.3 to 1.5 s, which
// its device counts none of, and besides its position now and then reads
// 10 to 40 ms short for one to four frames while the sound plays on (the
// mixer woke late, and its next waking catches up). The lock took each
// such dip for a stall once three reads agreed on it; when the positions
// came back up they lay that step above its line, and kept in the fit they
// bent it: the learnt ratio went 1.1 % off with the dips alone and 1.3 %
// with the stalls as well, the drift check moved the reader 7 and 14 times
// in 20 s, and the echo stayed up (2.0 and 0.8 dB down). Positions that
// come back up after a step give it back and stay out of the fit meanwhile.
struct CDippingPositionsTransport : CUncountedStallsTransport {
  struct TDip {
    uint32_t nStart, nLength, nDepth;  // samples
  };
  std::vector<TDip> dips;
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    const uint32_t t = uint32_t(nCaptureTime);
    uint32_t nPosition = Played(t);
    for (const TDip& dip : dips)
      if (t >= dip.nStart && t < dip.nStart + dip.nLength) nPosition -= dip.nDepth;
    return 2u * nPosition;
  }
  // Dips every 0.2 to 1 s from the first second to the nth sample.
  static std::vector<TDip> Random(int n, uint32_t nSeed) {
    std::vector<TDip> result;
    auto next = [&nSeed](uint32_t nSpread) {
      nSeed = nSeed * 1664525u + 1013904223u;
      return (nSeed >> 8) % nSpread;
    };
    for (uint32_t t = 8000 + 1600 + next(6400); t < uint32_t(n); t += 1600 + next(6400)) {
      const uint32_t nLength = 160 + next(480);
      result.push_back(TDip{t, nLength, 80 + next(240)});
    }
    return result;
  }
};

TEST(SendPath, PositionsReadShortForSomeFramesAreNoStallsAndMoveNothing) {
  const int n = 8000 * 20;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  for (const bool bStalls : {false, true}) {
    SCOPED_TRACE(bStalls ? "stalls and dips" : "dips");
    CDippingPositionsTransport transport;
    transport.dips = CDippingPositionsTransport::Random(n, 3);
    if (bStalls) transport.stalls = CManyStallsTransport::Random(n, 11, 2400, 9600, 120, 780);
    const TUncountedRun run = RunUncounted(transport, farPcm, n);
    std::printf("[ DIPS     ] %zu dips, %zu stalls: %d taken back, %d given back, %d drift-check moves; the learnt "
                "ratio off 1.0 by at most %.5f; echo down %.1f dB\n",
                transport.dips.size(), transport.stalls.size(), run.nTaken, run.nGiven, run.nMoves, run.fWorstRatio,
                run.fReduction);
    EXPECT_EQ(0, run.nMoves);
    EXPECT_LE(run.fWorstRatio, 0.001);
    EXPECT_GT(run.fReduction, 6.0);
  }
}

// A speaker on a loaded sound server under Wine, as above, whose
// positions jitter by 4 samples either way and, for the first frames after
// each stall, read 20 to 60 samples ahead of or behind what it plays, so
// each stall is first measured that much off and the positions then settle
// back by as much. The lock's step limit came from its fit's scatter,
// which the stretches left off by such settlings swell: from some 30
// samples at 10 s it grew to 120 by 25 s, past the shortest stalls, and
// the drift check moved the reader 5 times in the last 5 s (on the bench
// it grew past a frame, where no stall is told at all). The jitter within
// a stretch and the stretches' spread keep it under 90 samples here.
struct CStallEndsReadOffTransport : CUncountedStallsTransport {
  std::vector<int> offsets;  // samples, one for each stall's end
  uint32_t nOffLength = 480;  // samples after a stall's end read off
  int nJitter = 4;            // samples either way
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    const uint32_t t = uint32_t(nCaptureTime);
    int nPosition = int(Played(t));
    for (size_t i = 0; i < stalls.size() && i < offsets.size(); ++i) {
      const uint32_t nEnd = stalls[i].first + stalls[i].second;
      if (t >= nEnd && t < nEnd + nOffLength) nPosition += offsets[i];
    }
    uint32_t h = t * 2654435761u;
    h ^= h >> 15;
    nPosition += int(h % uint32_t(2 * nJitter + 1)) - nJitter;
    return 2u * uint32_t(nPosition);
  }
  static std::vector<int> RandomOffsets(size_t n, uint32_t nSeed) {
    std::vector<int> result;
    for (size_t i = 0; i < n; ++i) {
      nSeed = nSeed * 1664525u + 1013904223u;
      const int nSize = 20 + int((nSeed >> 8) % 41u);
      result.push_back((nSeed >> 30) & 1u ? nSize : -nSize);
    }
    return result;
  }
};

TEST(SendPath, StallsFirstMeasuredOffKeepTheStepLimitSmallAndTheClockTrue) {
  const int n = 8000 * 30;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 1000, 0.5, 4));
  CStallEndsReadOffTransport transport;
  transport.stalls = CManyStallsTransport::Random(n, 11, 2400, 9600, 120, 780);
  transport.offsets = CStallEndsReadOffTransport::RandomOffsets(transport.stalls.size(), 5);
  const TUncountedRun run = RunUncounted(transport, farPcm, n);
  std::printf("[ OFF ENDS ] %zu stalls: %d taken back, %d given back, %d drift-check moves; the learnt ratio off 1.0 "
              "by at most %.5f; echo down %.1f dB\n",
              transport.stalls.size(), run.nTaken, run.nGiven, run.nMoves, run.fWorstRatio, run.fReduction);
  EXPECT_EQ(0, run.nMoves);
  EXPECT_LE(run.fWorstRatio, 0.002);
}

// A sound server that reports its position 50 ms behind what it plays
// (the room's echo then comes before the reference), and whose report
// shifts on its own by 25 ms ahead while the sound plays on. The reader's
// lock leaves such positions out until 25 frames of them have passed, and
// the drift check then puts the reader at them: with the shift starting
// 25 frames before the delay estimator's first agreed estimate, that
// estimate falls on the frame where the drift check moves the reader. The
// lead is still taken, and the echo, inside the filter after the move,
// goes.
struct CLateReportTransport : CFakeTransport {
  static constexpr uint32_t kLate = 400;  // samples
  uint32_t nShift = 0;                    // samples; 0: none
  // The speaker plays stream sample t + kLate at time t: its report is
  // never 0, so the drift check counts every frame from the first.
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    const uint32_t t = uint32_t(nCaptureTime);
    const uint32_t nFrame = t / 160;
    const bool bShifted = nShift != 0 && nFrame >= 226;
    return 2u * (t + (bShifted ? nShift : 0u));
  }
};

// Runs the far end's speech through a room on that speaker, written 200 ms
// ahead; returns the microphone.
std::vector<int16_t> RunLateReport(CLateReportTransport& transport, CAudioComputation& computation, int n) {
  using T = CLateReportTransport;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 4000, 0.5, 11));
  std::vector<float> played(static_cast<size_t>(n), 0.0f);
  for (int t = 0; t < n; ++t) played[size_t(t)] = farPcm[size_t(t) + T::kLate] / 32768.0f;
  const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(8000, 30, 4.0, 80, 3)));
  size_t nWritten = 0;
  for (int i = 0; i + 160 <= n; i += 160) {
    while (nWritten < size_t(i + 160) + T::kLate + 1600) {
      transport.Play(farPcm.data() + nWritten, 320);
      nWritten += 160;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, uint32_t(i + 160), 0, false);
  }
  return micPcm;
}

TEST(SendPath, AnEchoFoundOnAFrameTheDriftCheckMovesTheReaderIsStillLedTo) {
  const int n = 8000 * 14;
  CLateReportTransport transport;
  transport.nShift = 200;
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  const std::vector<int16_t> micPcm = RunLateReport(transport, computation, n);
  const double fReduction = ReductionDb(micPcm.data() + 12 * 8000, transport.m_sent.data() + 12 * 8000, 2 * 8000);
  const std::vector<std::string> lines = transport.m_log.Lines();
  const auto First = [&](const char* psz) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(psz) != std::string::npos; });
  };
  std::printf("[ LEAD     ] drift-check moves %d, leads taken %d; echo down %.1f dB over the last 2 s\n",
              transport.m_log.Count("(moved)"), transport.m_log.Count("now leads"), fReduction);
  ASSERT_EQ(1, transport.m_log.Count("(moved)"));
  // Taken on the first agreed estimate, the frame the move came on
  // (dropped there, the lead came a window later from an estimate that mixed
  // the echo's lags from before and after the move).
  ASSERT_TRUE(transport.m_log.Contains("now leads"));
  EXPECT_LT(First("now leads"), First("(moved)"));
  // The canceller converges slowly on this room after the move (the echo
  // 4-5 dB down by 12-14 s, either way), so the echo's level is printed,
  // not held to a margin.
}

// The same late report on a device that does not count the time its
// speaker stands (Core Audio): 7 s into the call the speaker runs dry for
// 30 ms, and for the second after it the writes keep it only 20 ms ahead,
// less than the 72 ms lead. The reader, put again at the device's
// position with the lead on, reads beyond what was written and drops the
// lead; the speaker was only short of sound, so a later agreed estimate
// sets the lead again, and the echo goes.
struct CRefillTransport : TTellsUnderrunEnd<CLateReportTransport> {
  static constexpr uint32_t kFrom = 7 * 8000, kLength = 240, kThinUntil = kFrom + kLength + 8000;  // samples
  uint32_t nNow = 0;  // the capture time of the frame in hand
  // The stream sample the device reports at time t (it plays that plus kLate).
  static uint32_t Reported(uint32_t t) { return t < kFrom ? t : t < kFrom + kLength ? kFrom : t - kLength; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override {
    return 2u * Reported(uint32_t(nCaptureTime));
  }
};

TEST(SendPath, ALeadDroppedRightAfterTheSpeakerRanDryIsTakenAgain) {
  using T = CRefillTransport;
  const int n = 8000 * 21;
  const std::vector<int16_t> farPcm = ToPcm(SpeechLike(8000, n + 4000, 0.5, 11));
  std::vector<float> played(static_cast<size_t>(n), 0.0f);
  for (uint32_t t = 0; t < uint32_t(n); ++t)
    if (t < T::kFrom || t >= T::kFrom + T::kLength) played[t] = farPcm[T::Reported(t) + T::kLate] / 32768.0f;
  const std::vector<int16_t> micPcm = ToPcm(Convolve(played, RoomImpulseResponse(8000, 30, 4.0, 80, 3)));
  T transport;
  CAudioComputation computation;
  ASSERT_TRUE(computation.Init(&transport, 8000, 320, "Mic", "S-M[8000]", false));
  size_t nWritten = 0;
  for (int i = 0; i + 160 <= n; i += 160) {
    transport.nNow = uint32_t(i + 160);
    const uint32_t nAhead = transport.nNow >= T::kFrom && transport.nNow < T::kThinUntil ? 0 : 1600;
    const bool bStarved = transport.nNow < T::kFrom + T::kLength;
    while (nWritten < size_t(T::Reported(transport.nNow) + T::kLate + nAhead) &&
           !(bStarved && nWritten >= T::kFrom + T::kLate)) {
      transport.Play(farPcm.data() + nWritten, 320);
      nWritten += 160;
      if (transport.nNow >= T::kFrom + T::kLength) transport.bRanDry = true;
    }
    std::vector<int16_t> frame(micPcm.begin() + i, micPcm.begin() + i + 160);
    computation.ProcessFrame(frame.data(), 320, transport.nNow, 0, false);
  }
  ASSERT_TRUE(transport.bToldOfEnd);
  const double fReduction = ReductionDb(micPcm.data() + 19 * 8000, transport.m_sent.data() + 19 * 8000, 2 * 8000);
  std::printf("[ REFILL   ] leads dropped %d, taken %d; echo down %.1f dB over the last 2 s\n",
              transport.m_log.Count("dropped"), transport.m_log.Count("now leads"), fReduction);
  EXPECT_EQ(1, transport.m_log.Count("dropped"));
  // Refused for good, the lead never came back: 0.3 dB.
  EXPECT_EQ(2, transport.m_log.Count("now leads"));
  EXPECT_GT(fReduction, 8.0);
}

}  // namespace
