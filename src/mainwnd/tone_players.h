// The sounds of calls that the main window plays: the ring of incoming
// calls (on the ring device, and on the PC speaker when chosen), the
// call-waiting beeps that stand in for the ring while another call is in
// conversation, the ring-back of outgoing calls, the short dialling tones
// when an outgoing call starts, and the key tones of the dial pad.
//
// A long sound (ring, ring-back, dialling tones) holds its device's mixer
// while it plays, so that a muted speaker is heard; every acquisition is
// matched by one release of the same device. g_nMuteCounter counts the held
// mixers for the log and decides nothing.
//
// Everything runs on the user-interface thread; the dialling tones' end
// comes back as a posted message whose wParam is the device they played on.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "calls/call_services.h"

extern int32_t g_nMuteCounter;

// The five players of the main window, by index.
enum ETonePlayer : int32_t {
  eTonePlayerKeys = 0,
  eTonePlayerRing = 1,
  eTonePlayerCallWaiting = 2,
  eTonePlayerRingBack = 3,
  eTonePlayerDialTones = 4,
};

// The main window's timer of the call-waiting beeps.
constexpr uint32_t kCallWaitingTimer = 32;

// One wave-out player: opened on a device for one format (opening it again
// with the same device and format keeps it open), then played from memory.
class ITonePlayer {
 public:
  virtual ~ITonePlayer() = default;
  virtual bool Open(int32_t nDevice, const CString& strDevice, const TCallSound& format) = 0;
  // As Open; every playback, ended or cut short, then posts the main
  // window's dialling-tones-done message with the device id.
  virtual bool OpenWithDoneNotice(int32_t nDevice, const CString& strDevice, const TCallSound& format) = 0;
  virtual bool Play(const TCallSound& sound, uint32_t nLoops) = 0;
  virtual bool IsPlaying() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
};

// The device names the sounds play on, from the settings.
struct TToneDevices {
  CString strRingDevice;
  CString strOutputDevice;
  CString strOutputDeviceSP;
  bool bSpeakerPhone = false;
  bool bPcSpeaker = false;
};

// What the players need of the system and of the main window.
class ITonePlatform {
 public:
  virtual ~ITonePlatform() = default;
  virtual TToneDevices Devices() = 0;
  // The wave-out device of the name; the default device when none has it.
  virtual int32_t ResolveWaveOut(const CString& strDevice) = 0;
  virtual ITonePlayer& Player(ETonePlayer ePlayer) = 0;
  virtual void AcquireMixer(int32_t nDevice) = 0;
  virtual void ReleaseMixer(int32_t nDevice) = 0;
  // Start stops a running ring first; Stop waits for the ring's thread.
  virtual void StartPcSpeakerRing() = 0;
  virtual void StopPcSpeakerRing() = 0;
  virtual void SetTimer(uint32_t nTimer, uint32_t nMs) = 0;
  virtual void KillTimer(uint32_t nTimer) = 0;
  virtual void LogLine(const CString& strLine) = 0;
};

// What the players ask of the kernel about its calls.
class IToneCalls {
 public:
  virtual ~IToneCalls() = default;
  // -1 when no call is connected.
  virtual int32_t GetConnectedCallId() = 0;
  // Calls connected or held on either side.
  virtual int32_t GetEstablishedCallCount() = 0;
  virtual int32_t GetRingingCallCount() = 0;
  virtual void SendDtmf(int32_t nCallId, char chKey) = 0;
};

// The kernel's recordings the players play.
struct TToneSounds {
  TCallSound ring;         // looped on the ring device
  TCallSound callWaiting;  // one beep
  TCallSound ringBack;     // looped
  TCallSound dialTones;    // once
};

class CTonePlayers {
 public:
  static constexpr uint32_t kLoopForever = 10000;

  CTonePlayers(ITonePlatform& platform, IToneCalls& calls, const TToneSounds& sounds)
      : m_platform(platform), m_calls(calls), m_sounds(sounds) {}

  // Sends the key to the connected call and plays its tone.
  void PlayKeyTone(char chKey);
  void PlayRing(bool bOn);
  void PlayCallWaiting(bool bOn);
  void PlayCallWaitingBeep();
  // The call-waiting timer fired: the beeps come at 0, 5, 12.5 and 20 s
  // after the start and every 10 s from then on.
  void OnCallWaitingTimer();
  void PlayRingBack(bool bOn);
  bool IsRingBackPlaying() const { return m_bRingBackPlaying; }
  void PlayDialTones();
  // The dialling tones ended on the device (the message's wParam).
  void OnDialTonesDone(int32_t nDevice);
  // The key-tone player lets go of its device, so that the next tone opens
  // the device now in use.
  void CloseKeyTones() { m_platform.Player(eTonePlayerKeys).Close(); }

 private:
  // The speaker in use: the speaker-phone's while that mode is on.
  int32_t OpenOnSpeaker(ETonePlayer ePlayer, const TCallSound& sound, CString* pDevice = nullptr);
  void HoldMixer(int32_t nDevice, const char* pszWhat);
  void ReleaseMixer(int32_t nDevice, const char* pszWhat);
  // Stops the ring player, releasing its mixer, when it plays.
  void StopRingPlayer(int32_t nDevice);

  ITonePlatform& m_platform;
  IToneCalls& m_calls;
  TToneSounds m_sounds;
  bool m_bRingBackPlaying = false;
  int32_t m_nCallWaitingBeeps = 0;
};
