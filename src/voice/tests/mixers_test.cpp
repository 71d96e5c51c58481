// The microphone mixer and the wave-out mixers on mixers of every shape
// Wine cannot show, injected through the audio entry points.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "voice/devices/mixer_volume.h"
#include "voice/devices/wave_in_mixer.h"
#include "voice/devices/wave_out_mixer.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/voice_test_support.h"

namespace {

using VoiceTest::CAudioApiScope;
using VoiceTest::CFakeMixer;

constexpr DWORD kVolume = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr DWORD kMute = MIXERCONTROL_CONTROLTYPE_MUTE;
const HWAVEIN kWaveIn = reinterpret_cast<HWAVEIN>(uintptr_t(0x77));

struct TMuxMixer {
  CFakeMixer mixer;
  DWORD dwRecording, dwLineIn, dwMic, dwStereoMix, dwSelector, dwMicVolume, dwLineVolume, dwBoost, dwAgc;
  explicit TMuxMixer(int nSelected) {
    dwRecording = mixer.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control");
    dwLineIn = mixer.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In");
    dwMic = mixer.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    dwStereoMix = mixer.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix");
    dwSelector = mixer.AddSelector(dwRecording, MIXERCONTROL_CONTROLTYPE_MUX, {dwLineIn, dwMic, dwStereoMix}, nSelected);
    dwLineVolume = mixer.AddControl(dwLineIn, kVolume, "Line In", 30000);
    dwMicVolume = mixer.AddControl(dwMic, kVolume, "Microphone", 20000);
    dwBoost = mixer.AddControl(dwMic, MIXERCONTROL_CONTROLTYPE_ONOFF, "Mic Boost", 0);
    dwAgc = mixer.AddControl(dwMic, MIXERCONTROL_CONTROLTYPE_ONOFF, "Mic agc", 1);
  }
};

TEST(WaveInMixer, SelectsTheMicrophoneOfAMuxAndPutsTheSourceBack) {
  CAudioApiScope scope;
  TMuxMixer shape(0);  // Line In selected
  shape.mixer.Install(scope.Api());
  VoiceTest::CLogCapture log;
  CWaveInMixer mixer;
  ASSERT_TRUE(mixer.Init(&log.Log(), kWaveIn));
  EXPECT_TRUE(log.Contains("Mic mixer has multilevel hierarchy"));
  EXPECT_TRUE(log.Contains("Mic mixer is not a real mixer but a mux"));
  EXPECT_TRUE(log.Contains("Mic mixer found a microphone by componenttype Id = 1"));
  EXPECT_EQ(1u, mixer.GetMicrophoneIndex());
  EXPECT_EQ(0u, mixer.GetPreviousIndex());
  EXPECT_EQ(shape.dwMicVolume, mixer.GetLevelControl());
  EXPECT_TRUE(mixer.HasBoost());
  EXPECT_EQ(0, shape.mixer.Value(shape.dwAgc));  // the driver's AGC is switched off
  mixer.EnforceMicrophone();
  EXPECT_EQ(0, shape.mixer.Value(shape.dwSelector, 0));
  EXPECT_EQ(1, shape.mixer.Value(shape.dwSelector, 1));
  mixer.SetLevel(41000);
  EXPECT_EQ(41000, shape.mixer.Value(shape.dwMicVolume));
  EXPECT_TRUE(mixer.SetBoost(true));
  EXPECT_TRUE(mixer.IsBoostOn());
  EXPECT_TRUE(log.Contains("Mic - Found mic boost button and enabled it"));
  mixer.Close();
  EXPECT_EQ(1, shape.mixer.Value(shape.dwSelector, 0));  // Line In again
  EXPECT_EQ(0, shape.mixer.Value(shape.dwSelector, 1));
  EXPECT_EQ(20000, shape.mixer.Value(shape.dwMicVolume));  // the saved level
  EXPECT_EQ(1, shape.mixer.CloseCount());
  EXPECT_FALSE(mixer.HasBoost());
}

TEST(WaveInMixer, WithNothingSelectedTheEnforcedMicrophoneStays) {
  CAudioApiScope scope;
  TMuxMixer shape(-1);
  shape.mixer.Install(scope.Api());
  CWaveInMixer mixer;
  ASSERT_TRUE(mixer.Init(nullptr, kWaveIn));
  EXPECT_EQ(CWaveInMixer::kNone, mixer.GetPreviousIndex());
  mixer.EnforceMicrophone();
  mixer.Close();
  EXPECT_EQ(1, shape.mixer.Value(shape.dwSelector, 1));
}

TEST(WaveInMixer, SeveralMicrophonesKeepTheSelectedOneOrTakeTheLastNamedMic) {
  for (int nSelected : {1, -1}) {
    SCOPED_TRACE(nSelected);
    CAudioApiScope scope;
    CFakeMixer fake;
    const DWORD dwRecording = fake.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording");
    const DWORD dwArray = fake.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic Array");
    const DWORD dwFront = fake.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone (front)");
    const DWORD dwSelector = fake.AddSelector(dwRecording, MIXERCONTROL_CONTROLTYPE_MIXER, {dwArray, dwFront}, nSelected);
    fake.AddControl(dwArray, kVolume, "Mic Array");
    fake.AddControl(dwFront, kVolume, "Microphone (front)");
    fake.Install(scope.Api());
    VoiceTest::CLogCapture log;
    CWaveInMixer mixer;
    ASSERT_TRUE(mixer.Init(&log.Log(), kWaveIn));
    EXPECT_EQ(1u, mixer.GetMicrophoneIndex());  // selected, or the last whose name begins with Mic
    EXPECT_EQ(nSelected == 1, log.Contains("We found multiple input mic devices, so we leave the mic selection as is"));
    mixer.EnforceMicrophone();
    EXPECT_EQ(1, fake.Value(dwSelector, 1));
  }
}

TEST(WaveInMixer, WithoutMicrophoneTypeTheNameDecidesElseTheMasterSearchRuns) {
  CAudioApiScope scope;
  CFakeMixer fake;
  const DWORD dwRecording = fake.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording");
  const DWORD dwLine = fake.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line");
  const DWORD dwMic = fake.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "mic input");
  fake.AddSelector(dwRecording, MIXERCONTROL_CONTROLTYPE_MUX, {dwLine, dwMic}, 0);
  fake.Install(scope.Api());
  CWaveInMixer mixer;
  ASSERT_TRUE(mixer.Init(nullptr, kWaveIn));
  EXPECT_EQ(1u, mixer.GetMicrophoneIndex());
  mixer.Close();

  // No item named like a microphone: the master volume is driven instead.
  CFakeMixer none;
  const DWORD dwDestination = none.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording");
  const DWORD dwA = none.AddSource(dwDestination, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line");
  const DWORD dwB = none.AddSource(dwDestination, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "CD");
  none.AddSelector(dwDestination, MIXERCONTROL_CONTROLTYPE_MUX, {dwA, dwB}, 0);
  const DWORD dwMaster = none.AddControl(dwDestination, kVolume, "Master", 100);
  const DWORD dwMasterMute = none.AddControl(dwDestination, kMute, "Master Mute", 1);
  none.Install(scope.Api());
  VoiceTest::CLogCapture log;
  CWaveInMixer fallback;
  ASSERT_TRUE(fallback.Init(&log.Log(), kWaveIn));
  EXPECT_TRUE(fallback.HasNoSelector());
  EXPECT_EQ(dwMaster, fallback.GetLevelControl());
  EXPECT_EQ(0xFFFF, none.Value(dwMaster));
  EXPECT_EQ(0, none.Value(dwMasterMute));
  EXPECT_TRUE(log.Contains("Mic - Mark master recording volumecontrol [Master] as possible volume control Id="));
}

TEST(WaveInMixer, ASingleSourceWithoutControlsDrivesTheMicrophoneLine) {
  CAudioApiScope scope;
  CFakeMixer fake;
  const DWORD dwRecording = fake.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording");
  const DWORD dwMic = fake.AddSource(dwRecording, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
  const DWORD dwVolume = fake.AddControl(dwMic, kVolume, "Mic Volume", 12000);
  const DWORD dwMute = fake.AddControl(dwMic, kMute, "Mic Mute", 1);
  fake.Install(scope.Api());
  VoiceTest::CLogCapture log;
  CWaveInMixer mixer;
  ASSERT_TRUE(mixer.Init(&log.Log(), kWaveIn));
  EXPECT_TRUE(log.Contains("Mic mixer has singlelevel hierarchy"));
  EXPECT_EQ(0, fake.Value(dwMute));  // unmuted at Init
  mixer.EnforceMicrophone();
  EXPECT_EQ(12000u, mixer.GetLevel());
  mixer.SetLevel(30000);
  mixer.Close();
  EXPECT_EQ(1, fake.Value(dwMute));  // the found state
  EXPECT_EQ(12000, fake.Value(dwVolume));
}

TEST(WaveInMixer, BoostAndAgcByNameAndFailuresLogged) {
  CAudioApiScope scope;
  CFakeMixer fake;
  const DWORD dwRecording = fake.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording");
  fake.AddControl(dwRecording, kVolume, "Rec Volume", 500);
  fake.AddControl(dwRecording, kMute, "Rec Mute", 0);
  const DWORD dwBoostOnly = fake.AddControl(dwRecording, MIXERCONTROL_CONTROLTYPE_ONOFF, "Boost", 0);
  const DWORD dwAgc = fake.AddControl(dwRecording, MIXERCONTROL_CONTROLTYPE_ONOFF, "AGC Enable", 1);
  fake.Control(dwAgc).nSetFailure = MMSYSERR_ERROR;
  fake.Install(scope.Api());
  VoiceTest::CLogCapture log;
  CWaveInMixer mixer;
  ASSERT_TRUE(mixer.Init(&log.Log(), kWaveIn));
  EXPECT_TRUE(log.Contains("Mic mixer has no hierarchy"));
  EXPECT_FALSE(mixer.HasBoost());  // "Boost" alone is no microphone boost
  EXPECT_NE(dwBoostOnly, mixer.GetBoostControl());
  EXPECT_TRUE(log.Contains("CVoipTransport::CSpeaker::CWaveInMixer::DisableAgc - Error 1 disabling agc status"));
  fake.Control(mixer.GetLevelControl()).nGetFailure = MMSYSERR_INVALPARAM;
  EXPECT_EQ(0u, mixer.GetLevel());
  EXPECT_TRUE(log.Contains("CWaveInMixer::GetLevel - Error 11 when getting microphone level"));
  // Without a mixer (Wine's wave-in handles have none) nothing opens.
  fake.m_nOpenResult = MMSYSERR_INVALHANDLE;
  CWaveInMixer closed;
  EXPECT_FALSE(closed.Init(nullptr, kWaveIn));
  EXPECT_EQ(0u, closed.GetLevel());
}

// A playback mixer: speaker destination with a wave and a microphone source.
struct TSpeakerMixer {
  CFakeMixer mixer;
  DWORD dwSpeakers, dwWave, dwMic, dwMainVolume, dwMainMute, dwWaveVolume, dwWaveMute, dwMicVolume, dwMicMute;
  TSpeakerMixer(LONG nMain, LONG nWave, bool bWaveLine = true, const char* pszName = "PhonaroSpeaker")
      : mixer(pszName) {
    dwSpeakers = mixer.AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers");
    dwMainVolume = mixer.AddControl(dwSpeakers, kVolume, "Master Volume", nMain);
    dwMainMute = mixer.AddControl(dwSpeakers, kMute, "Master Mute", 1);
    dwWave = mixer.AddSource(dwSpeakers, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", bWaveLine ? "Wave" : "PCM");
    dwWaveVolume = mixer.AddControl(dwWave, kVolume, "Wave Volume", nWave);
    dwWaveMute = mixer.AddControl(dwWave, kMute, "Wave Mute", 1);
    dwMic = mixer.AddSource(dwSpeakers, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic");
    dwMicVolume = mixer.AddControl(dwMic, kVolume, "Mic Volume", 33000);
    dwMicMute = mixer.AddControl(dwMic, kMute, "Mic Mute", 0);
  }
};

DWORD Xp() { return 5; }
DWORD Vista() { return 6; }

TEST(WaveOutMixer, MakesTheDeviceAudibleAndPutsTheMutesBack) {
  CAudioApiScope scope;
  scope.Api().GetWindowsMajorVersion = &Xp;
  TSpeakerMixer shape(5, 5);
  shape.mixer.Install(scope.Api());
  {
    CVoiceEngine::CWaveOutMixer mixer;
    ASSERT_TRUE(mixer.Open(nullptr, 0));
    EXPECT_TRUE(mixer.HasWaveLine());
    EXPECT_EQ(40000, shape.mixer.Value(shape.dwMainVolume));
    EXPECT_EQ(0xFFFF, shape.mixer.Value(shape.dwWaveVolume));
    EXPECT_EQ(0, shape.mixer.Value(shape.dwMainMute));
    EXPECT_EQ(0, shape.mixer.Value(shape.dwWaveMute));
    EXPECT_EQ(1, shape.mixer.Value(shape.dwMicMute));
    EXPECT_EQ(0, shape.mixer.Value(shape.dwMicVolume));
    EXPECT_TRUE(mixer.SetMicrophoneMonitor(true));
    EXPECT_EQ(65000, shape.mixer.Value(shape.dwMicVolume));
  }
  EXPECT_EQ(40000, shape.mixer.Value(shape.dwMainVolume));  // volumes keep Open's values
  EXPECT_EQ(0xFFFF, shape.mixer.Value(shape.dwWaveVolume));
  EXPECT_EQ(1, shape.mixer.Value(shape.dwMainMute));
  EXPECT_EQ(1, shape.mixer.Value(shape.dwWaveMute));
  EXPECT_EQ(0, shape.mixer.Value(shape.dwMicMute));
  EXPECT_EQ(33000, shape.mixer.Value(shape.dwMicVolume));
}

TEST(WaveOutMixer, AWaveSourceNotNamedWaveIsLeftAloneAndVistaIsIdle) {
  CAudioApiScope scope;
  scope.Api().GetWindowsMajorVersion = &Xp;
  TSpeakerMixer shape(30000, 5, false);
  shape.mixer.Install(scope.Api());
  VoiceTest::CLogCapture log;
  {
    CVoiceEngine::CWaveOutMixer mixer;
    ASSERT_TRUE(mixer.Open(&log.Log(), 0));
    EXPECT_FALSE(mixer.HasWaveLine());
    EXPECT_EQ(0u, mixer.GetWaveVolume());
    EXPECT_EQ(5, shape.mixer.Value(shape.dwWaveVolume));
    shape.mixer.Control(shape.dwMainVolume).nSetFailure = MMSYSERR_ERROR;
    mixer.SetVolume(100);
    EXPECT_TRUE(log.Contains("CVoiceEngine::CWaveOutMixer::SetMainVolume - Error 1 setting volume"));
  }
  scope.Api().GetWindowsMajorVersion = &Vista;
  CVoiceEngine::CWaveOutMixer idle;
  EXPECT_TRUE(idle.IsDisabled());
  EXPECT_TRUE(idle.Open(nullptr, 0));
  EXPECT_FALSE(idle.IsOpen());
  EXPECT_EQ(0u, idle.GetMainVolume());
}

std::vector<std::string> g_outputs;
UINT WINAPI OutputCount() { return UINT(g_outputs.size()); }
MMRESULT WINAPI OutputCaps(UINT_PTR nId, LPWAVEOUTCAPSA pCaps, UINT) {
  if (nId >= g_outputs.size()) return MMSYSERR_BADDEVICEID;
  *pCaps = WAVEOUTCAPSA{};
  strncpy(pCaps->szPname, g_outputs[nId].c_str(), sizeof(pCaps->szPname) - 1);
  return MMSYSERR_NOERROR;
}

TEST(WaveOutMixerRegistry, CountsUsersFollowsRenumberingAndForgetsUnpluggedDevices) {
  CAudioApiScope scope;
  scope.Api().GetWindowsMajorVersion = &Xp;
  scope.Api().waveOutGetNumDevs = &OutputCount;
  scope.Api().waveOutGetDevCapsA = &OutputCaps;
  TSpeakerMixer shape(30000, 30000);
  shape.mixer.Install(scope.Api());
  g_outputs = {"Speakers", "Headset"};
  RefreshWaveOutDevices();
  AcquireWaveOutMixer(7, nullptr);  // no such device: nothing
  EXPECT_EQ(-1, GetWaveOutMixerCount(7));
  ReleaseWaveOutMixer(1, nullptr);  // no acquisition: nothing
  EXPECT_EQ(0, GetWaveOutMixerCount(1));

  AcquireWaveOutMixer(1, nullptr);
  AcquireWaveOutMixer(1, nullptr);
  EXPECT_EQ(2, GetWaveOutMixerCount(1));
  EXPECT_EQ(1, shape.mixer.OpenCount());
  ReleaseWaveOutMixer(1, nullptr);
  EXPECT_EQ(1, GetWaveOutMixerCount(1));
  EXPECT_TRUE(HasWaveOutMixer(1));

  // The headset moves to id 0: its mixer and count go with it.
  g_outputs = {"Headset", "Speakers"};
  RefreshWaveOutDevices();
  EXPECT_EQ(1, GetWaveOutMixerCount(0));
  EXPECT_EQ(0, GetWaveOutMixerCount(1));
  ReleaseWaveOutMixer(0, nullptr);
  EXPECT_EQ(1, shape.mixer.CloseCount());
  EXPECT_EQ(1, shape.mixer.Value(shape.dwWaveMute));  // put back

  // Unplugged while acquired: the next refresh deletes (and restores) it.
  AcquireWaveOutMixer(0, nullptr);
  g_outputs = {"Speakers"};
  RefreshWaveOutDevices();
  EXPECT_EQ(2, shape.mixer.CloseCount());
  EXPECT_EQ(0, GetWaveOutMixerCount(0));  // now the speakers' entry
  ReleaseWaveOutMixer(0, nullptr);
  EXPECT_EQ(2, shape.mixer.CloseCount());
  g_outputs.clear();
  RefreshWaveOutDevices();
}

// The slider's tooltip names the line, the control and the mixer device
// (its name without the blanks around it).
TEST(MixerVolume, TheSliderRangeComesFromTheSpeakerVolumeControl) {
  CAudioApiScope scope;
  scope.Api().GetWindowsMajorVersion = &Xp;
  TSpeakerMixer shape(10000, 30000, true, " PhonaroSpeaker  ");
  shape.mixer.Install(scope.Api());
  CMixerVolume volume;
  EXPECT_STREQ("", volume.GetDeviceName());
  ASSERT_TRUE(volume.Open(0));
  ASSERT_TRUE(volume.FindSpeakerVolumeControl());
  EXPECT_STREQ("Speakers", volume.GetLineName());
  EXPECT_STREQ("Master Volume", volume.GetControlName());
  EXPECT_STREQ("PhonaroSpeaker", volume.GetDeviceName());
  EXPECT_EQ(shape.dwMainVolume, volume.GetControlId());
  DWORD dwValue = 0;
  ASSERT_TRUE(volume.GetVolume(dwValue));
  EXPECT_EQ(10000u, dwValue);
  ASSERT_TRUE(volume.SetVolume(50 * 655));
  EXPECT_EQ(32750, shape.mixer.Value(shape.dwMainVolume));
  EXPECT_TRUE(volume.Close());
  EXPECT_STREQ("", volume.GetDeviceName());

  CMasterMute mute;
  ASSERT_TRUE(mute.Open(0));
  bool bMuted = false;
  ASSERT_TRUE(mute.IsMuted(bMuted));
  EXPECT_TRUE(bMuted);
  ASSERT_TRUE(mute.SetMute(false));
  EXPECT_EQ(0, shape.mixer.Value(shape.dwMainMute));
}

// Two sliders bound to one device show the same volume: on binding, and
// after a change notice of the bound control; notices of another mixer or
// control move neither.
TEST(MixerVolume, BothSlidersFollowTheBoundControlOnly) {
  CAudioApiScope scope;
  scope.Api().GetWindowsMajorVersion = &Xp;
  TSpeakerMixer shape(32750, 30000);
  shape.mixer.Install(scope.Api());
  const HMIXER hMixer = reinterpret_cast<HMIXER>(uintptr_t(0x4D58));  // what the fake opens
  HWND ahSlider[2];
  for (HWND& hSlider : ahSlider) {
    hSlider = CreateWindowA(TRACKBAR_CLASSA, "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hSlider);
  }
  auto positions = [&] {
    return std::vector<LRESULT>{SendMessageA(ahSlider[0], TBM_GETPOS, 0, 0), SendMessageA(ahSlider[1], TBM_GETPOS, 0, 0)};
  };
  std::vector<CString> log;
  {
    CMixerVolume volume;
    volume.Attach(nullptr, ahSlider[0]);
    volume.AddSlider(ahSlider[1]);
    volume.SetLog("Sliders", [&](const CString& strLine) { log.push_back(strLine); });
    volume.SelectDevice("PhonaroSpeaker");
    EXPECT_EQ((std::vector<LRESULT>{50, 50}), positions());
    for (HWND hSlider : ahSlider) {
      EXPECT_TRUE(IsWindowEnabled(hSlider));
      EXPECT_EQ(LRESULT(65535 / 655), SendMessageA(hSlider, TBM_GETRANGEMAX, 0, 0));
    }

    shape.mixer.Control(shape.dwMainVolume).values[0] = 13100;
    EXPECT_FALSE(volume.OnControlChange(hMixer, shape.dwWaveVolume));
    EXPECT_FALSE(volume.OnControlChange(reinterpret_cast<HMIXER>(uintptr_t(0x1234)), shape.dwMainVolume));
    EXPECT_EQ((std::vector<LRESULT>{50, 50}), positions());
    EXPECT_TRUE(volume.OnControlChange(hMixer, shape.dwMainVolume));
    EXPECT_EQ((std::vector<LRESULT>{20, 20}), positions());

    // The second slider moved to 40 sets the control.
    SendMessageA(ahSlider[1], TBM_SETPOS, TRUE, 40);
    volume.ApplySliderPosition(ahSlider[1]);
    EXPECT_EQ(40 * 655, shape.mixer.Value(shape.dwMainVolume));
    EXPECT_TRUE(log.empty());
  }
  for (HWND hSlider : ahSlider) DestroyWindow(hSlider);
}

}  // namespace
