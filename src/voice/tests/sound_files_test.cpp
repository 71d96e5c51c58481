// Wave files, the program's WAVE resources, and the players and recorder
// of rings, tones and the voicemail greeting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "voice/devices/pc_speaker_ringer.h"
#include "voice/devices/sound_player.h"
#include "voice/devices/sound_recorder.h"
#include "voice/devices/wave_file_writer.h"
#include "voice/devices/wave_files.h"
#include "voice/devices/wave_sound.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"

namespace {

using namespace VoiceTest;

std::string TempPath(const char* pszName) {
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  return std::string(szTemp) + pszName;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void PutU32(std::vector<uint8_t>& out, uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const char* psz) { out.insert(out.end(), psz, psz + 4); }

TEST(WaveFiles, WriteWaveFileWritesTheExactBytes) {
  const std::string path = TempPath("phonaro-write.wav");
  std::vector<uint8_t> data(320);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  const TWaveFormat format = MakePcmFormat(false, 8000, 16);
  {
    std::ofstream old(path, std::ios::binary);
    old << "an older file that is replaced whole";
  }
  ASSERT_TRUE(WriteWaveFile(path.c_str(), format, data.data(), uint32_t(data.size())));
  std::vector<uint8_t> expected;
  PutText(expected, "RIFF");
  PutU32(expected, 368);
  PutText(expected, "WAVE");
  PutText(expected, "fmt ");
  PutU32(expected, 16);
  const uint8_t aFormat[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
  expected.insert(expected.end(), aFormat, aFormat + 16);
  PutText(expected, "fact");
  PutU32(expected, 4);
  PutU32(expected, 0xFFFFFFFFu);
  PutText(expected, "data");
  PutU32(expected, 320);
  expected.insert(expected.end(), data.begin(), data.end());
  ASSERT_EQ(376u, expected.size());
  EXPECT_EQ(expected, ReadBytes(path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".tmp").c_str()));

  TWaveImage image;
  ASSERT_TRUE(ReadWaveFile(path.c_str(), image));
  EXPECT_EQ(18u, image.format.size());  // a 16-byte fmt chunk gives the whole record
  EXPECT_EQ(8000u, image.Format()->nSamplesPerSec);
  EXPECT_EQ(0, image.Format()->cbSize);
  EXPECT_EQ(data, image.data);

  // An odd data size is padded to an even chunk; the sizes stay true.
  const uint8_t aOdd[3] = {7, 8, 9};
  ASSERT_TRUE(WriteWaveFile(path.c_str(), format, aOdd, 3));
  const std::vector<uint8_t> odd = ReadBytes(path);
  ASSERT_EQ(56u + 4u, odd.size());
  EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 7, 8, 9, 0}), std::vector<uint8_t>(odd.begin() + 52, odd.end()));
  EXPECT_EQ(52u, odd[4]);  // RIFF size: the whole file but its first 8 bytes
  ASSERT_TRUE(ReadWaveFile(path.c_str(), image));
  EXPECT_EQ(3u, image.data.size());
  DeleteFileA(path.c_str());
}

TEST(WaveFiles, WriterInterleavesStereoAndNamesItsOpenFailures) {
  const std::string path = TempPath("phonaro-stereo.wav");
  CWaveFileWriter writer;
  ASSERT_TRUE(writer.Open(path.c_str(), MakePcmFormat(true, 8000, 16)));
  const int16_t aLeft[2] = {1, 2}, aRight[2] = {3, 4};
  ASSERT_TRUE(writer.WriteStereo(aLeft, aRight, 4));
  ASSERT_TRUE(writer.Close());
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(56u + 8u, bytes.size());
  const std::vector<uint8_t> samples(bytes.begin() + 56, bytes.end());
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 3, 0, 2, 0, 4, 0}), samples);
  DeleteFileA(path.c_str());

  CWaveFileWriter missing;
  EXPECT_FALSE(missing.Open(TempPath("no-such-folder\\x.wav").c_str(), MakePcmFormat(false, 8000, 16)));
  EXPECT_NE(std::string::npos, missing.GetErrorText().find("The directory specification is incorrect"));
}

std::vector<uint8_t> WaveImage(const std::vector<uint8_t>& data, const char* pszForm = "WAVE") {
  std::vector<uint8_t> image;
  PutText(image, "RIFF");
  PutU32(image, uint32_t(4 + 8 + 16 + 8 + data.size()));
  PutText(image, pszForm);
  PutText(image, "fmt ");
  PutU32(image, 16);
  const uint8_t aFormat[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
  image.insert(image.end(), aFormat, aFormat + 16);
  PutText(image, "data");
  PutU32(image, uint32_t(data.size()));
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

TEST(WaveFiles, ImagesThatAreNoWaveDoNotRead) {
  TWaveImage read;
  const std::vector<uint8_t> empty = WaveImage({});
  EXPECT_FALSE(ReadWaveMemory(empty.data(), uint32_t(empty.size()), read));
  const std::vector<uint8_t> avi = WaveImage({1, 2}, "AVI ");
  EXPECT_FALSE(ReadWaveMemory(avi.data(), uint32_t(avi.size()), read));
  const char aText[] = "plain text, no RIFF at all";
  EXPECT_FALSE(ReadWaveMemory(aText, sizeof(aText), read));
  const std::vector<uint8_t> wave = WaveImage({0x11, 0x22});
  ASSERT_TRUE(ReadWaveMemory(wave.data(), uint32_t(wave.size()), read));
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22}), read.data);
}

// A wave image whose fmt or data chunk claims more bytes than the image
// holds: the read fails without allocating what the header claims.
std::vector<uint8_t> ImageClaiming(bool bFormat, uint32_t nClaimed) {
  std::vector<uint8_t> image = WaveImage({1, 2, 3, 4});
  const size_t nSizeField = bFormat ? 16 : 40;
  for (int i = 0; i < 4; ++i) image[nSizeField + size_t(i)] = uint8_t(nClaimed >> (8 * i));
  return image;
}

TEST(WaveFiles, ChunkSizesBeyondTheImageDoNotRead) {
  const std::string path = TempPath("phonaro-claims.wav");
  for (const bool bFormat : {true, false}) {
    for (const uint32_t nClaimed : {0xFFFFFFF0u, 0x7FFFFFFFu, 0x40000000u, 61u}) {
      SCOPED_TRACE(testing::Message() << (bFormat ? "fmt " : "data ") << nClaimed);
      const std::vector<uint8_t> image = ImageClaiming(bFormat, nClaimed);
      TWaveImage read;
      EXPECT_FALSE(ReadWaveMemory(image.data(), uint32_t(image.size()), read));
      EXPECT_LE(read.format.size() + read.data.size(), image.size());
      {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
      }
      TWaveImage fromFile;
      EXPECT_FALSE(ReadWaveFile(path.c_str(), fromFile));
      EXPECT_LE(fromFile.format.size() + fromFile.data.size(), image.size());
    }
  }
  DeleteFileA(path.c_str());
}

struct TSoundRow {
  int nId;
  uint32_t nRate;
  int nChannels;
  double fSeconds;
};
const TSoundRow kSounds[] = {
    {180, 8000, 1, 5.50},  {181, 11025, 1, 0.30}, {182, 22050, 1, 2.84}, {183, 22050, 1, 1.57},
    {184, 11025, 1, 0.10}, {185, 44100, 1, 3.22}, {718, 11025, 1, 4.10}, {832, 11025, 1, 1.27},
    {834, 11025, 1, 0.11}, {835, 11025, 1, 0.11}, {836, 44100, 1, 0.35}, {873, 44100, 1, 6.46},
    {874, 8000, 1, 0.72},  {875, 8000, 1, 0.50},  {945, 44100, 2, 0.55}, {1035, 8000, 1, 8.34},
};

TEST(WaveSounds, EveryResourceLoadsWithItsFormatAndLength) {
  for (const TSoundRow& row : kSounds) {
    SCOPED_TRACE(row.nId);
    CWaveSound sound;
    ASSERT_TRUE(sound.LoadFromResource(row.nId));
    EXPECT_EQ(row.nRate, sound.GetSampleRate());
    EXPECT_EQ(16u, sound.GetBitsPerSample());
    EXPECT_EQ(row.nChannels == 2, sound.IsStereo());
    EXPECT_EQ(uint32_t(std::lround(row.fSeconds * row.nRate)) * 2u * uint32_t(row.nChannels), sound.GetSize());
  }
  CWaveSound raw;
  ASSERT_TRUE(raw.LoadFromResource(9999));  // a WAVE resource that is no wave file
  EXPECT_EQ(0u, raw.GetSampleRate());
  EXPECT_EQ(20u, raw.GetSize());
  CWaveSound none;
  EXPECT_FALSE(none.LoadFromResource(4242));
}

// How long the sound is audible: its 5 ms blocks above a level, in seconds.
// A stall of the sound server adds silence, never sound.
double AudibleSeconds(const std::vector<int16_t>& samples, int nRate) {
  const int nBlock = nRate / 200;
  int nAudible = 0;
  for (size_t i = 0; i + size_t(nBlock) <= samples.size(); i += size_t(nBlock))
    if (Rms(&samples[i], nBlock) > 1000.0) ++nAudible;
  return nAudible * 0.005;
}

// The louder channel of each sample: a stereo sound is audible where either is.
std::vector<int16_t> LouderChannel(const CWaveSound& sound) {
  const auto* p = reinterpret_cast<const int16_t*>(sound.GetData());
  const size_t nStep = sound.IsStereo() ? 2 : 1;
  std::vector<int16_t> louder;
  for (size_t i = 0; i + nStep <= sound.GetSize() / 2; i += nStep)
    louder.push_back(nStep == 1 || std::abs(p[i]) >= std::abs(p[i + 1]) ? p[i] : p[i + 1]);
  return louder;
}

TEST(WaveSounds, EveryResourcePlaysForItsLength) {
  const int nSpeaker = FindWaveOut(kSpeakerName);
  const int nMonitor = FindWaveIn(kSpeakerMonitorName);
  if (nSpeaker < 0 || nMonitor < 0) {
    if (voice_test::AudioDevicesPromised()) FAIL() << "no audio bench";
    GTEST_SKIP() << "not in the test environment's audio bench";
  }
  CSoundPlayer player;
  for (const TSoundRow& row : kSounds) {
    SCOPED_TRACE(row.nId);
    CWaveSound sound;
    ASSERT_TRUE(sound.LoadFromResource(row.nId));
    ASSERT_TRUE(player.Open(nSpeaker, kSpeakerName, sound.IsStereo(), sound.GetSampleRate(), sound.GetBitsPerSample()));
    const double fExpected = AudibleSeconds(LouderChannel(sound), int(sound.GetSampleRate()));
    // A busy machine may break a play up; three tries to hear it whole.
    double fHeard = 0.0;
    for (int nTry = 0; nTry < 3 && std::fabs(fHeard - fExpected) > 0.03 + 0.02 * fExpected; ++nTry) {
      CWaveRecorder monitor;
      ASSERT_TRUE(monitor.Start(kSpeakerMonitorName));
      const double fStart = NowSeconds();
      ASSERT_TRUE(player.PlaySync(sound.GetData(), sound.GetSize(), 1));
      EXPECT_GT(NowSeconds() - fStart, row.fSeconds - 0.1);  // PlaySync returns when the sound is done
      Sleep(300);
      monitor.Stop();
      fHeard = AudibleSeconds(monitor.Samples(), monitor.Rate());
    }
    EXPECT_NEAR(fExpected, fHeard, 0.03 + 0.02 * fExpected);
  }
}

DWORD g_nOpens = 0;
DWORD g_nResets = 0;
MMRESULT WINAPI CountingOpen(LPHWAVEOUT ph, UINT n, LPCWAVEFORMATEX pf, DWORD_PTR cb, DWORD_PTR inst, DWORD fl) {
  ++g_nOpens;
  return waveOutOpen(ph, n, pf, cb, inst, fl);
}
MMRESULT WINAPI CountingReset(HWAVEOUT h) {
  ++g_nResets;
  return waveOutReset(h);
}

TEST(SoundPlayer, KeepsAnOpenDeviceLoopsAndReportsItsState) {
  const int nSpeaker = FindWaveOut(kSpeakerName);
  if (nSpeaker < 0) GTEST_SKIP() << "not in the test environment's audio bench";
  CAudioApiScope scope;
  scope.Api().waveOutOpen = &CountingOpen;
  scope.Api().waveOutReset = &CountingReset;
  g_nOpens = g_nResets = 0;
  CSoundPlayer player;
  CString error = "before: ";
  EXPECT_FALSE(player.Play("x", 1, 1, &error));
  EXPECT_STREQ("before: Device not open for playing", error);
  ASSERT_TRUE(player.Open(nSpeaker, kSpeakerName, false, 8000, 16));
  ASSERT_TRUE(player.Open(nSpeaker, kSpeakerName, false, 8000, 16));
  EXPECT_EQ(1u, g_nOpens);
  ASSERT_TRUE(player.Open(nSpeaker, kSpeakerName, false, 8000, 8));  // other bits: reopened
  EXPECT_EQ(2u, g_nOpens);
  ASSERT_TRUE(player.Open(nSpeaker, kSpeakerName, false, 8000, 16));

  const std::vector<int16_t> tone = MakeTone(8000, 440.0, 8000.0, 800);
  ASSERT_TRUE(player.Play(tone.data(), uint32_t(tone.size() * 2), 10000));
  EXPECT_EQ(DWORD(WHDR_BEGINLOOP | WHDR_ENDLOOP), player.GetHeader().dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP));
  EXPECT_EQ(10000u, player.GetHeader().dwLoops);
  EXPECT_TRUE(player.IsPlaying());
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
  for (uint32_t nLoops : {0u, 1u}) {
    ASSERT_TRUE(player.Play(tone.data(), uint32_t(tone.size() * 2), nLoops));
    EXPECT_EQ(0u, player.GetHeader().dwFlags & WHDR_BEGINLOOP);
    EXPECT_TRUE(testkit::WaitUntil([&] { return !player.IsPlaying(); }));
  }
  EXPECT_TRUE(player.IsOpen());
  const DWORD nResets = g_nResets;
  player.Stop();  // done already: the device is left alone
  EXPECT_EQ(nResets, g_nResets);
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  EXPECT_EQ(-1, player.GetDevice());
}

TEST(SoundPlayer, TellsItsWindowWhenTheSoundIsDone) {
  const int nSpeaker = FindWaveOut(kSpeakerName);
  if (nSpeaker < 0) GTEST_SKIP() << "not in the test environment's audio bench";
  HWND hWnd = CreateWindowExA(0, "STATIC", "player notice", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, hWnd);
  const UINT nMessage = WM_APP + 77;
  CSoundPlayer player;
  ASSERT_TRUE(player.OpenWithNotify(nSpeaker, kSpeakerName, false, 8000, 16, hWnd, nMessage, 5, 6));
  const std::vector<int16_t> tone = MakeTone(8000, 440.0, 8000.0, 1600);
  ASSERT_TRUE(player.Play(tone.data(), uint32_t(tone.size() * 2), 1));
  MSG msg = {};
  const bool bNoticed = testkit::WaitUntil([&] {
    while (PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE))
      if (msg.message == nMessage) return true;
    return false;
  });
  EXPECT_TRUE(bNoticed);
  EXPECT_EQ(WPARAM(5), msg.wParam);
  EXPECT_EQ(LPARAM(6), msg.lParam);
  // A play with a notice of its own; one without any after Open.
  ASSERT_TRUE(player.PlayWithNotify(tone.data(), uint32_t(tone.size() * 2), hWnd, nMessage, 7, 8, 1));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    while (PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE))
      if (msg.message == nMessage && msg.wParam == 7) return true;
    return false;
  }));
  player.Close();
  DestroyWindow(hWnd);
}

TEST(SoundRecorder, GrowsItsBufferAndDropsWhatComesAfterTheStop) {
  const int nMic = FindWaveIn(kMicName);
  const int nFeed = FindWaveOut(kMicFeedName);
  if (nMic < 0 || nFeed < 0) GTEST_SKIP() << "not in the test environment's audio bench";
  CSoundRecorder recorder;
  CString error;
  EXPECT_FALSE(recorder.StartRecording(&error));
  EXPECT_STREQ("Device not open for recording", error);
  ASSERT_TRUE(recorder.Open(nMic, kMicName, false, 8000, 16));
  CWavePlayer feed;
  ASSERT_TRUE(feed.Play(kMicFeedName, 8000, MakeTone(8000, 700.0, 8000.0, 8000 * 6)));
  ASSERT_TRUE(recorder.StartRecording());
  const uint8_t* pData = nullptr;
  uint32_t nSize = 0;
  EXPECT_FALSE(recorder.GetRecording(pData, nSize));
  Sleep(5000);  // 80,000 bytes at 16 kB/s, less what a busy machine drops
  recorder.StopRecording();
  ASSERT_TRUE(recorder.GetRecording(pData, nSize));
  EXPECT_GT(nSize, 32768u);
  // The buffer doubled from 32768 until the recording fitted.
  uint32_t nCapacity = 32768;
  while (nCapacity < nSize) nCapacity *= 2;
  EXPECT_EQ(nCapacity, recorder.GetCapacity());
  std::vector<int16_t> samples(reinterpret_cast<const int16_t*>(pData),
                               reinterpret_cast<const int16_t*>(pData) + nSize / 2);
  const TToneCount count = CountToneBlocks(samples, 0, int(samples.size()), 8000, 700.0, 1000.0);
  EXPECT_GT(count.nAudible, 50);
  EXPECT_GE(count.nTone * 10, count.nAudible * 8);
  Sleep(300);
  const uint8_t* pAgain = nullptr;
  uint32_t nAgain = 0;
  ASSERT_TRUE(recorder.GetRecording(pAgain, nAgain));
  EXPECT_EQ(nSize, nAgain);
  recorder.Close();
  EXPECT_FALSE(recorder.IsOpen());
}

TEST(PcSpeakerRinger, StopsWithinABeepAndRestarts) {
  CPcSpeakerRinger ringer;
  ringer.Start();
  EXPECT_TRUE(ringer.IsRinging());
  ringer.Start();  // restarts the cycle
  Sleep(50);
  ringer.Stop();
  EXPECT_FALSE(ringer.IsRinging());
  ringer.Stop();
}

}  // namespace
