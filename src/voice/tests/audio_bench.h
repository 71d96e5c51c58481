// What the Windows voice tests share: the audio bench of the test
// environment (devices by their names, a recorder and a player of wave
// devices, measures of the recorded signal) and the seam over the audio
// entry points (a scope that puts them back, and a mixer of any shape).
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/tone_measures.h"
#include "testkit/wait.h"
#include "voice/devices/audio_api.h"

namespace VoiceTest {

// The devices of the bench (scripts/test-env).
constexpr const char* kSpeakerName = "PhonaroSpeaker";
constexpr const char* kMicFeedName = "PhonaroMicFeed";
constexpr const char* kMicName = "Monitor of PhonaroMicFeed";
constexpr const char* kSpeakerMonitorName = "Monitor of PhonaroSpeaker";
constexpr const char* kEchoMicName = "Monitor of PhonaroEchoMic";
// Left: what goes into the microphone; right: what the speaker plays.
constexpr const char* kProbeName = "Monitor of PhonaroProbe";

// Device numbers by product name; -1 when absent.
int FindWaveIn(const char* pszName);
int FindWaveOut(const char* pszName);
// True when every device of the bench is there.
bool AudioBenchPresent();
// True when the engine runs on Core Audio in this process.
bool RunsOnCoreAudio();
// Seconds on the performance counter.
double NowSeconds();

// Records a capture endpoint of the bench (by its name) through Core
// Audio, whatever Windows version the process runs as, so that it never
// shares the wave-in path with the engine under test. Samples are 16-bit
// mono at the endpoint's rate; the first sample's time is the one the
// endpoint stamped on it.
class CWaveRecorder {
 public:
  ~CWaveRecorder() { Stop(); }
  bool Start(const char* pszEndpoint);
  void Stop();
  // All channels mixed (-1), or one channel.
  std::vector<int16_t> Samples(int nChannel = -1);
  size_t Count();
  // The first sample's time on the performance counter, in seconds.
  double StartSeconds();
  int Rate() const { return m_nRate; }

 private:
  static DWORD WINAPI ThreadProc(void* pArg);
  void Run();

  void* m_pClient = nullptr;   // IAudioClient
  void* m_pCapture = nullptr;  // IAudioCaptureClient
  HANDLE m_hThread = nullptr;
  volatile bool m_bStop = false;
  std::mutex m_lock;
  std::vector<int16_t> m_samples;  // interleaved frames
  double m_fStart = 0.0;
  int m_nRate = 0;
  int m_nChannels = 0;
  bool m_bFloat = false;
};

// Plays 16-bit mono samples on a render endpoint of the bench (by its
// name) through Core Audio. The whole sound is in the endpoint's buffer
// before it starts, so a busy machine cannot open gaps in it.
class CWavePlayer {
 public:
  ~CWavePlayer() { Stop(); }
  bool Play(const char* pszEndpoint, int nRate, const std::vector<int16_t>& samples);
  void Stop();
  // When the sample (at the sound's rate) plays, in seconds on the
  // performance counter, from the endpoint's clock; 0 when it cannot tell.
  double SampleSeconds(int nSample);

 private:
  void* m_pClient = nullptr;  // IAudioClient
  int m_nRate = 0;
  int m_nOutRate = 0;
};

// The shared measures of a recorded signal (tone, Goertzel share, levels).
using testkit::CountToneBlocks;
using testkit::MakeTone;
using testkit::Rms;
using testkit::ToneShare;
using testkit::TToneCount;
// The first sample of the first 5 ms block from nFrom on whose RMS exceeds
// the threshold; -1 when none does.
int Onset(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nFrom = 0);
// The end of the last such block; -1 when none.
int LastActive(const std::vector<int16_t>& samples, int nRate, double fThreshold);
// The end of the run of such blocks that starts at nFrom (a block below the
// level ends it).
int LastActiveAfter(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nFrom);
// True when the nQuiet samples before nAt stay below the level.
bool QuietBefore(const std::vector<int16_t>& samples, int nRate, double fThreshold, int nAt, int nQuiet);
// One burst of a tone fed into the microphone and played by the speaker:
// where it began in each, in samples of the probe's recording, and how
// much of it the speaker played.
struct TBurst {
  int nFed = -1;
  int nHeard = -1;
  TToneCount heard;
};

// The bursts of a tone at fHz whose whole length (nToneSamples) has been
// heard by now: a fed onset after silence, and the speaker's first onset
// after at least 300 ms of quiet that begins no earlier than it (a late
// tail of the burst before is no onset), within a second.
std::vector<TBurst> FindBursts(const std::vector<int16_t>& fed, const std::vector<int16_t>& heard, int R,
                               int nToneSamples, double fHz = 1000.0);

// Puts the audio entry points back when it goes.
class CAudioApiScope {
 public:
  CAudioApiScope() : m_saved(AudioApi()) {}
  ~CAudioApiScope() { AudioApi() = m_saved; }
  TAudioApi& Api() { return AudioApi(); }
  const TAudioApi& Real() const { return m_saved; }

 private:
  TAudioApi m_saved;
};

// A wave-out device that is taken (MMSYSERR_ALLOCATED).
MMRESULT WINAPI RefuseWaveOutOpen(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);

// A mixer of any shape behind the mixer entry points: lines (destinations
// and their sources) with controls and values. Install it into the table;
// it answers for every mixer handle and id.
struct TFakeControl {
  DWORD dwId = 0;
  DWORD dwType = 0;
  std::string name;
  DWORD nItems = 0;            // a selector's item count
  std::vector<LONG> values;    // one value, or one per item
  MMRESULT nSetFailure = MMSYSERR_NOERROR;
  MMRESULT nGetFailure = MMSYSERR_NOERROR;
};
struct TFakeLine {
  DWORD dwId = 0;
  DWORD dwComponentType = 0;
  std::string name;
  std::string shortName;
  DWORD dwDestination = 0;
  bool bDestination = false;
  std::vector<DWORD> controls;  // control ids
};

class CFakeMixer {
 public:
  explicit CFakeMixer(const char* pszName = "Fake Mixer") : m_name(pszName) {}
  // Lines: a destination, then its sources in order.
  DWORD AddDestination(DWORD dwComponentType, const char* pszName);
  DWORD AddSource(DWORD dwDestination, DWORD dwComponentType, const char* pszName, const char* pszShort = nullptr);
  DWORD AddControl(DWORD dwLine, DWORD dwType, const char* pszName, LONG nValue = 0);
  // A selector over source lines: one item per line, named as the line.
  DWORD AddSelector(DWORD dwLine, DWORD dwType, const std::vector<DWORD>& itemLines, int nSelected);
  TFakeControl& Control(DWORD dwId) { return m_controls[dwId]; }
  LONG Value(DWORD dwId, size_t nItem = 0) { return m_controls[dwId].values[nItem]; }
  void Install(TAudioApi& api);
  int OpenCount() const { return m_nOpen; }
  int CloseCount() const { return m_nClose; }
  MMRESULT m_nOpenResult = MMSYSERR_NOERROR;

 private:
  static CFakeMixer* s_pCurrent;
  static MMRESULT WINAPI Open(LPHMIXER, UINT, DWORD_PTR, DWORD_PTR, DWORD);
  static MMRESULT WINAPI Close(HMIXER);
  static MMRESULT WINAPI Caps(UINT_PTR, LPMIXERCAPSA, UINT);
  static MMRESULT WINAPI LineInfo(HMIXEROBJ, LPMIXERLINEA, DWORD);
  static MMRESULT WINAPI LineControls(HMIXEROBJ, LPMIXERLINECONTROLSA, DWORD);
  static MMRESULT WINAPI GetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS, DWORD);
  static MMRESULT WINAPI SetDetails(HMIXEROBJ, LPMIXERCONTROLDETAILS, DWORD);
  static UINT WINAPI Count();
  void FillLine(const TFakeLine& line, MIXERLINEA& out);
  std::vector<DWORD> SourcesOf(DWORD dwDestination);

  std::string m_name;
  std::vector<TFakeLine> m_lines;
  std::map<DWORD, TFakeControl> m_controls;
  std::map<DWORD, std::vector<DWORD>> m_items;  // a selector's item lines
  DWORD m_dwNextLine = 0x10;
  DWORD m_dwNextControl = 1;
  int m_nOpen = 0;
  int m_nClose = 0;
};

}  // namespace VoiceTest
