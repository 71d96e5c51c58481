// The audio device list and its name rules, on device tables injected
// through the audio entry points, and on the bench's real devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voice/devices/audio_device_list.h"
#include "voice/tests/audio_bench.h"

namespace {

using VoiceTest::CAudioApiScope;

// The devices the injected entry points report; an empty name stands for
// a device whose capabilities cannot be read.
std::vector<std::string> g_devices;

UINT WINAPI Count() { return UINT(g_devices.size()); }

template <class TCaps>
MMRESULT Fill(UINT_PTR nId, TCaps* pCaps) {
  if (nId >= g_devices.size() || g_devices[nId].empty()) return MMSYSERR_BADDEVICEID;
  *pCaps = TCaps{};
  strncpy(pCaps->szPname, g_devices[nId].c_str(), sizeof(pCaps->szPname) - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutCaps(UINT_PTR nId, LPWAVEOUTCAPSA pCaps, UINT) { return Fill(nId, pCaps); }
MMRESULT WINAPI InCaps(UINT_PTR nId, LPWAVEINCAPSA pCaps, UINT) { return Fill(nId, pCaps); }
MMRESULT WINAPI MixerCaps(UINT_PTR nId, LPMIXERCAPSA pCaps, UINT) { return Fill(nId, pCaps); }

void InjectDevices(CAudioApiScope& scope, const std::vector<std::string>& devices) {
  g_devices = devices;
  TAudioApi& api = scope.Api();
  api.waveOutGetNumDevs = api.waveInGetNumDevs = api.mixerGetNumDevs = &Count;
  api.waveOutGetDevCapsA = &OutCaps;
  api.waveInGetDevCapsA = &InCaps;
  api.mixerGetDevCapsA = &MixerCaps;
}

TEST(AudioDeviceList, NameRulesHideModemsAndTheRecorderAndTrimNames) {
  CAudioApiScope scope;
  InjectDevices(scope, {"USB Modem Audio", "", "  Speakers", "Speakers ", "Headset Earphone", "TOTALRECORDER out",
                        "Head set", "USB HEADSET Audio"});
  for (int nKind : {eAudioWaveIn, eAudioWaveOut, eAudioMixer}) {
    SCOPED_TRACE(nKind);
    CAudioDeviceList list;
    list.Enumerate(nKind);
    ASSERT_EQ(4, list.GetCount());
    EXPECT_STREQ("Speakers", list.GetName(0));  // the lower id of the two
    EXPECT_EQ(2u, list.GetId(0));
    EXPECT_STREQ("Headset Earphone", list.GetName(1));
    EXPECT_STREQ("Head set", list.GetName(2));
    EXPECT_STREQ("USB HEADSET Audio", list.GetName(3));
    const int32_t nDefault = nKind == eAudioWaveIn    ? list.m_nDefaultWaveIn
                             : nKind == eAudioWaveOut ? list.m_nDefaultWaveOut
                                                      : list.m_nDefaultMixer;
    EXPECT_EQ(2, nDefault);
    EXPECT_TRUE(list.Contains("Speakers"));
    EXPECT_FALSE(list.Contains("speakers"));  // exact, case included
    CString name = "untouched";
    ASSERT_TRUE(list.FindHeadset(name));
    EXPECT_STREQ("Headset Earphone", name);
    ASSERT_TRUE(list.FindNonHeadset(name));
    EXPECT_STREQ("Speakers", name);
    CAudioDevice* pDevice = nullptr;
    ASSERT_TRUE(list.FindById(7, pDevice));
    EXPECT_STREQ("USB HEADSET Audio", pDevice->m_name);
    EXPECT_EQ(nKind, pDevice->m_nKind);
  }
  EXPECT_TRUE(IsTotalRecorderInstalled());
}

TEST(AudioDeviceList, ResolvingNamesFallsBackToTheDefault) {
  CAudioApiScope scope;
  InjectDevices(scope, {"Modem #1", "Speakers", "Headset"});
  CString name = "Headset";
  EXPECT_EQ(2, ResolveAudioDevice(eAudioWaveOut, name));
  EXPECT_STREQ("Headset", name);
  name = "Gone";
  EXPECT_EQ(1, ResolveAudioDevice(eAudioWaveOut, name));
  EXPECT_STREQ("Speakers", name);
  name = "speakers";
  EXPECT_EQ(1, ResolveAudioDevice(eAudioWaveIn, name));
  EXPECT_STREQ("Speakers", name);
  for (int nKind : {0, 4}) {
    name = "Anything";
    EXPECT_EQ(0, ResolveAudioDevice(nKind, name));
    EXPECT_STREQ("Anything", name);
    CAudioDeviceList list;
    list.Add("Kept", 9, 2);
    list.Enumerate(nKind);
    EXPECT_EQ(1, list.GetCount());
  }
  EXPECT_STREQ("Headset", GetAudioDeviceName(eAudioMixer, 2));
  EXPECT_STREQ("", GetAudioDeviceName(eAudioMixer, 0));  // hidden
  EXPECT_FALSE(IsTotalRecorderInstalled());

  InjectDevices(scope, {"Modem", ""});
  name = "Speakers";
  EXPECT_EQ(-1, ResolveAudioDevice(eAudioWaveOut, name));
  EXPECT_STREQ("", name);
  CAudioDeviceList empty;
  empty.EnumWaveOutDevices();
  EXPECT_EQ(0, empty.GetCount());
  EXPECT_EQ(-1, empty.m_nDefaultWaveOut);
}

TEST(AudioDeviceList, ListsCompareByNamesAndIds) {
  CAudioDeviceList a, b;
  a.Add("One", 0, 2);
  a.Add("Two", 1, 2);
  a.Add("Two", 5, 2);   // name taken: nothing
  a.Add("Three", 1, 2);  // id taken: nothing
  EXPECT_EQ(2, a.GetCount());
  b.Add("Two", 1, 2);
  b.Add("One", 0, 2);
  EXPECT_TRUE(a.IsSameAs(b));
  b.Clear();
  b.Add("One", 0, 2);
  b.Add("Two", 2, 2);
  EXPECT_FALSE(a.IsSameAs(b));
  b.Add("Three", 3, 2);
  EXPECT_FALSE(a.IsSameAs(b));
}

TEST(AudioDeviceList, TheBenchShowsItsDevicesByTheirDescriptions) {
  if (!VoiceTest::AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  CString name = VoiceTest::kSpeakerName;
  EXPECT_EQ(VoiceTest::FindWaveOut(VoiceTest::kSpeakerName), ResolveAudioDevice(eAudioWaveOut, name));
  name = VoiceTest::kMicName;
  EXPECT_EQ(VoiceTest::FindWaveIn(VoiceTest::kMicName), ResolveAudioDevice(eAudioWaveIn, name));
  CAudioDeviceList mixers;
  mixers.EnumMixerDevices();
  EXPECT_TRUE(mixers.Contains(VoiceTest::kSpeakerName));
  // Where the wave mapper answers the preferred-device question, its
  // answer is a listed device.
  int32_t nPreferred = -2;
  CString preferred;
  if (GetPreferredWaveOutDevice(&nPreferred, &preferred)) {
    EXPECT_GE(nPreferred, 0);
  }
}

}  // namespace
