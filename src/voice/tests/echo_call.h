// The two ends of a call around the engine, for the echo tests: the far
// end, which sends G.711 speech into the engine's receive path in real
// time, and the owner, which decodes every frame the engine sends and keeps
// its level.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxmt.h"
#include "codecs/vocoder.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace VoiceTest {

constexpr int kEchoHeaderRoom = 12;
constexpr int kEchoCodec = 1;  // G.711 A-law

// It decodes every frame the engine sends and keeps its level, with the
// phase of the test it was sent in.
struct TEchoOwner {
  CVocoderPtr decoder;
  std::mutex lock;
  std::vector<std::pair<int, double>> levels;  // phase, mean square
  std::atomic<int> nPhase{0};
  static void OnFrame(void* pUser, uint8_t* pData, int nLength);
  // The mean level in dB of the last nFrames frames sent in a phase.
  double LevelDb(int nPhase, int nFrames);
  // The median of the levels in dB of the last nSeconds seconds (50 frames
  // each) sent in a phase: what a typical second carried, which one
  // second's speech onset does not decide.
  double MedianSecondDb(int nPhase, int nSeconds);
  // Frames sent so far.
  size_t Frames();
  // The level in dB of each second (50 frames) sent, phase by phase.
  std::string Timeline();
};

// The engine of an echo test and the owner it sends to: started on wave
// devices (0 and 0: the system's, or a simulated card's) with the echo
// canceller on or off; switched and stopped under the owner's frame lock.
struct TEchoEngine {
  CMutex frameLock;
  TEchoOwner owner;
  CVoiceEngine engine;
  ~TEchoEngine() { Stop(); }
  // The decoder of what is sent, the engine and its call: false when any
  // fails.
  bool Start(bool bEchoCancellation, int nWaveIn = 0, int nWaveOut = 0);
  void EnableEchoCancellation(bool bOn);
  void Stop();

 private:
  bool m_bStarted = false;
};

class CEchoRoomDevices;

// Far-end speech into the engine's receive path in real time, one G.711
// frame every 20 ms under the owner's lock, as a call's channel delivers
// it; the speech loops. Given a room on its paced clock, the frames come
// every 20 ms of the room's clock instead, and the room holds until each
// is delivered.
class CFarEnd {
 public:
  ~CFarEnd() { Stop(); }
  bool Start(CVoiceEngine& engine, CSyncObject& frameLock, const std::vector<int16_t>& speech,
             CEchoRoomDevices* pRoom = nullptr);
  void Stop();

 private:
  static DWORD WINAPI Run(void* pArg);
  // Frames the engine's jitter buffer has handled.
  uint32_t Received();
  CVoiceEngine* m_pEngine = nullptr;
  CSyncObject* m_pLock = nullptr;
  CEchoRoomDevices* m_pRoom = nullptr;
  uint64_t m_nStartSample = 0;
  std::vector<std::vector<uint8_t>> m_frames;
  std::atomic<bool> m_bStop{false};
  HANDLE m_hThread = nullptr;
};

}  // namespace VoiceTest
