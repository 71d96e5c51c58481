// A sound card in a quiet room, behind the wave entry points: one wave-out
// and one wave-in device (both number 0) on one sample clock, the
// performance counter. The speaker consumes its queued buffers sample by
// sample on that clock; the microphone hears what the speaker played a
// fixed time ago through a short room response, plus the near-end speech
// the test gives it. So the play position is exact at every query, the two
// devices never drift apart and the echo path never moves: a steady device
// as the engine expects one, which the test machine's sound server is not.
// Asked to, the speaker runs on a clock a little fast or slow and stalls as
// that sound server does, so the engine's control can be tried against both.
//
// A thread of its own completes the buffers on the clock and calls the
// devices' callbacks, as a driver does. The room keeps one rate (48000 Hz by
// default, the rate the engine opens both devices at); an open at another
// rate fails with WAVERR_BADFORMAT.
//
// On its paced clock the room's sample clock is the engine's clock too,
// and it never runs ahead of the engine: a busy machine that starves the
// engine's threads slows the room down with them instead of starving its
// devices, so only the drift and the stalls a test sets ever happen.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "voice/devices/audio_api.h"

namespace VoiceTest {

class CEchoRoomDevices {
 public:
  // The echo: the response (at the room's rate) applied to what played
  // nDelaySamples before.
  CEchoRoomDevices(int nDelaySamples, std::vector<float> response, int nRate = 48000);
  ~CEchoRoomDevices();
  CEchoRoomDevices(const CEchoRoomDevices&) = delete;
  CEchoRoomDevices& operator=(const CEchoRoomDevices&) = delete;

  // Puts the room's devices into the table and starts its clock and
  // thread. One room at a time; it must outlive the devices' use.
  void Install(TAudioApi& api);
  // Before Install: the paced clock. The clock moves on with real time in
  // steps of at most a few milliseconds, but holds after each microphone
  // buffer it fills until the engine hands that buffer back, and at the
  // sample HoldAt names; the table's tick source reads it, so the engine
  // times its devices by it.
  void UsePacedClock();
  // The paced clock stops at this sample until told otherwise (the end of
  // what a far end has delivered).
  void HoldAt(uint64_t nSample);
  static constexpr uint64_t kNoHold = ~uint64_t(0);
  // The room's clock: the next sample to happen, and in milliseconds.
  uint64_t NowSample();
  uint64_t NowMs() { return NowSample() * 1000 / uint64_t(m_nRate); }
  int Rate() const { return m_nRate; }
  // Near-end speech at the room's rate, heard once from the next sample
  // the clock reaches on.
  void SetNearEnd(std::vector<int16_t> samples);
  // The speaker's own clock: it plays fSpeed samples of its buffers for
  // every sample of the room's clock (0.98: 2 % slow), each held until the
  // next is due, so its position drifts from the microphone's.
  void SetSpeakerSpeed(double fSpeed);
  // Stalls of the speaker, as a sound server that falls behind has them:
  // from now on, one every nMinGapMs to nMaxGapMs, nMinMs to nMaxMs long,
  // from a fixed seed. During a stall the speaker plays silence and its
  // position stands; the time is lost.
  void SetSpeakerStalls(int nMinGapMs, int nMaxGapMs, int nMinMs, int nMaxMs, uint32_t nSeed);
  // Stalls of the microphone's driver, as one starved of the processor has
  // them: from now on, the last nStallMs of every nEveryMs (0: none) it
  // returns no buffer, then returns the ones it filled in a burst; of the
  // stall it keeps only the last nKeepMs, what it heard before is lost.
  void SetMicrophoneStalls(int nEveryMs, int nStallMs, int nKeepMs);
  // The speaker reports its position nMs behind what it really plays, as a
  // sound server whose reported position ignores its own output latency:
  // the microphone hears the echo before the reported position reaches it.
  void SetReportedPositionLag(int nMs);
  // The speaker's driver takes up to nMs of what is queued into a buffer of
  // its own and reports it as played at once, as Wine's wave-out does (by
  // about 110 ms): its position runs that far ahead of the sound while it
  // has that much queued, and each buffer still comes back once it sounded.
  void SetReportedPositionLead(int nMs);
  // Samples the microphone's driver lost in its stalls.
  uint64_t MicrophoneDroppedSamples();
  // What the speaker holds and has not played yet, in milliseconds.
  double SpeakerQueuedMs();
  // Samples the speaker had nothing to play for since its first buffer,
  // and samples the microphone lost for want of a buffer.
  uint64_t SpeakerUnderrunSamples();
  uint64_t MicrophoneLostSamples();
  // Each stretch the speaker ran dry: "at <seconds on the room's clock>
  // for <ms>", for a failure's message.
  std::string UnderrunStretches();

 private:
  using TCallback = void(CALLBACK*)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  struct TDevice {
    bool bOpen = false;
    TCallback pCallback = nullptr;
    DWORD_PTR dwInstance = 0;
    std::deque<WAVEHDR*> queue;  // the buffers the driver holds, in order
    uint32_t nOffset = 0;        // bytes of the front buffer done
    uint64_t nBytes = 0;         // bytes played or recorded since open
  };
  struct TEvent {
    TDevice* pDevice;
    HANDLE hDevice;
    UINT uMsg;
    WAVEHDR* pHeader;
  };

  // The engine's view of the room's clock.
  class CTicks final : public ITickSource {
   public:
    explicit CTicks(CEchoRoomDevices& room) : m_room(room) {}
    uint32_t GetTickMs() override;
    uint64_t GetFineUs() override;

   private:
    CEchoRoomDevices& m_room;
  };

  static DWORD WINAPI ThreadProc(void* pArg);
  // The sample the clock may run to now.
  uint64_t TargetSample();
  void Run();
  // Runs the room's clock to now: plays, echoes and records every sample
  // up to it; finished buffers become events for the thread to deliver.
  void AdvanceToNow();
  void Finish(TDevice& device, HANDLE hDevice, UINT uMsg);
  // Delivers the events collected so far, outside m_state (the caller
  // holds m_callbacks).
  void Deliver();
  // Stops a device and hands back every buffer it holds.
  void ReturnAll(TDevice& device, HANDLE hDevice, UINT uMsg);
  MMRESULT Open(TDevice& device, LPCWAVEFORMATEX pFormat, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                DWORD fdwOpen);
  MMRESULT Close(TDevice& device, HANDLE hDevice, UINT uCloseMsg);
  MMRESULT Prepare(HANDLE hDevice, HANDLE hExpected, LPWAVEHDR pHeader);
  MMRESULT Unprepare(HANDLE hDevice, HANDLE hExpected, LPWAVEHDR pHeader);
  // Bytes a device holds and has not played or recorded yet.
  static uint64_t QueuedBytes(const TDevice& device);
  // A buffer to play, or to record into.
  MMRESULT Queue(TDevice& device, LPWAVEHDR pHeader);
  void SetRecording(bool bRecording);
  // One sample of the speaker's clock: the next sample of its buffers.
  bool PlaySpeakerSample(float& fPlayed);
  uint32_t NextStallRandom(int nFrom, int nTo);

  static CEchoRoomDevices* s_pCurrent;
  static UINT WINAPI OutCount();
  static MMRESULT WINAPI OutCaps(UINT_PTR, LPWAVEOUTCAPSA, UINT);
  static MMRESULT WINAPI OutOpen(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
  static MMRESULT WINAPI OutClose(HWAVEOUT);
  static MMRESULT WINAPI OutPrepare(HWAVEOUT, LPWAVEHDR, UINT);
  static MMRESULT WINAPI OutUnprepare(HWAVEOUT, LPWAVEHDR, UINT);
  static MMRESULT WINAPI OutWrite(HWAVEOUT, LPWAVEHDR, UINT);
  static MMRESULT WINAPI OutReset(HWAVEOUT);
  static MMRESULT WINAPI OutRestart(HWAVEOUT);
  static MMRESULT WINAPI OutPosition(HWAVEOUT, LPMMTIME, UINT);
  static UINT WINAPI InCount();
  static MMRESULT WINAPI InCaps(UINT_PTR, LPWAVEINCAPSA, UINT);
  static MMRESULT WINAPI InOpen(LPHWAVEIN, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
  static MMRESULT WINAPI InClose(HWAVEIN);
  static MMRESULT WINAPI InPrepare(HWAVEIN, LPWAVEHDR, UINT);
  static MMRESULT WINAPI InUnprepare(HWAVEIN, LPWAVEHDR, UINT);
  static MMRESULT WINAPI InAddBuffer(HWAVEIN, LPWAVEHDR, UINT);
  static MMRESULT WINAPI InStart(HWAVEIN);
  static MMRESULT WINAPI InStop(HWAVEIN);
  static MMRESULT WINAPI InReset(HWAVEIN);

  const int m_nRate;
  const int m_nDelay;
  const std::vector<float> m_response;
  // Held while events are delivered, and by whatever closes or resets a
  // device, so no callback reaches a device after it was closed. Always
  // taken before m_state.
  CRITICAL_SECTION m_callbacks;
  CRITICAL_SECTION m_state;
  HANDLE m_hStop = nullptr;
  HANDLE m_hThread = nullptr;

  // The clock: sample m_nNow is the next to happen.
  LARGE_INTEGER m_start{};
  LARGE_INTEGER m_frequency{};
  uint64_t m_nNow = 0;
  std::atomic<uint64_t> m_nNowShared{0};  // m_nNow, for readers outside m_state
  bool m_bPaced = false;
  CTicks m_ticks{*this};
  LARGE_INTEGER m_lastStep{};       // the paced clock: real time of its last step
  uint64_t m_nHoldAt = kNoHold;
  int m_nMicrophoneOut = 0;  // filled microphone buffers the engine has not handed back
  std::vector<float> m_played;  // a ring of what the speaker played, by sample
  TDevice m_out;
  TDevice m_in;
  bool m_bRecording = false;
  std::vector<int16_t> m_nearEnd;
  uint64_t m_nNearEndStart = 0;
  uint64_t m_nUnderrun = 0;
  uint64_t m_nUnderrunStart = 0;  // of the current stretch; 0 when playing
  std::vector<std::pair<uint64_t, uint64_t>> m_underruns;  // start, samples
  uint64_t m_nLost = 0;
  std::vector<TEvent> m_events;
  double m_fSpeed = 1.0;
  uint64_t m_nReportLagBytes = 0;
  uint64_t m_nReportLeadBytes = 0;
  double m_fSpeakerPhase = 0.0;  // samples of the speaker's clock due
  float m_fHeld = 0.0f;          // the speaker's last sample, held until the next
  bool m_bStalls = false;
  uint64_t m_nStallStart = 0, m_nStallEnd = 0;  // the next (or current) stall, room samples
  int m_anStall[4] = {};                        // gap range, length range (ms)
  uint32_t m_nStallSeed = 0;
  uint64_t m_nMicStallFrom = 0;  // room sample the microphone's stalls count from
  uint64_t m_anMicStall[3] = {};  // every, stall, keep (room samples)
  uint64_t m_nMicDropped = 0;
  std::vector<TEvent> m_heldIn;  // buffers the stalled driver has not returned
};

}  // namespace VoiceTest
