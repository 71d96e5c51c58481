// The wave-out mixers of the devices something plays on. While a call's
// speaker, a ring or a tone plays on a device, that device's mixer must not
// have its master or wave line muted or turned down to silence, and the
// microphone line of the playback mixer must not feed the microphone back
// into the speaker. CVoiceEngine::CWaveOutMixer does this for one device
// before Vista (from Windows 6 on it is idle): on opening it remembers the
// line states, makes the master and wave lines audible and mutes the
// microphone playback line; on closing it puts the mute states and the
// microphone volume back.
//
// Several users may play on one device at once, so the mixers live in a
// process-wide registry, one per device with a reference count:
// AcquireWaveOutMixer and ReleaseWaveOutMixer bracket every use, and
// RefreshWaveOutDevices keeps the registry in step with the devices present
// (a device keeps its mixer and count when its id changes). Every registry
// operation runs under the registry's lock, which is taken inside the
// kernel lock and holds only the mixer calls and the log.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

#include "voice/voice_engine.h"

class CZelBase;

class CVoiceEngine::CWaveOutMixer {
 public:
  CWaveOutMixer();
  CWaveOutMixer(const CWaveOutMixer&) = delete;
  CWaveOutMixer& operator=(const CWaveOutMixer&) = delete;
  ~CWaveOutMixer();

  bool Open(CZelBase* pLog, UINT nDevice);
  bool IsDisabled() const { return m_bDisabled; }
  bool IsOpen() const { return m_hMixer != nullptr; }
  uint32_t GetMainVolume();
  void SetMainVolume(uint32_t nValue);
  bool IsMainMuted();
  void SetMainMute(bool bMute);
  uint32_t GetWaveVolume();
  void SetWaveVolume(uint32_t nValue);
  bool IsWaveMuted();
  void SetWaveMute(bool bMute);
  uint32_t GetMicVolume();
  void SetMicVolume(uint32_t nValue);
  bool IsMicMuted();
  void SetMicMute(bool bMute);
  bool SetMicrophoneMonitor(bool bOn);
  bool IsMicrophoneMonitorOn() const { return m_bMonitor; }
  void SetVolume(uint16_t nValue);
  bool HasWaveLine() const { return m_bWaveLine; }
  bool HasMicLine() const { return m_bMicLine; }

 private:
  uint32_t Read(DWORD dwControl, const char* pszError);
  void Write(DWORD dwControl, uint32_t nValue, const char* pszError);

  CZelBase* m_pLog = nullptr;
  bool m_bDisabled = false;
  HMIXER m_hMixer = nullptr;
  bool m_bWaveLine = false;
  bool m_bMicLine = false;
  DWORD m_dwSpeakerLine = DWORD(-1);
  DWORD m_dwWaveLine = DWORD(-1);
  DWORD m_dwMicLine = DWORD(-1);
  DWORD m_dwMainVolume = 0, m_dwWaveVolume = 0, m_dwMicVolume = 0;
  DWORD m_dwMainMute = 0, m_dwWaveMute = 0, m_dwMicMute = 0;
  uint32_t m_nSavedWaveVolume = 0, m_nSavedMainVolume = 0, m_nSavedMicVolume = 0;
  bool m_bSavedMainMute = false, m_bSavedWaveMute = false, m_bSavedMicMute = false;
  bool m_bMonitor = false;
};

void RefreshWaveOutDevices();
void AcquireWaveOutMixer(int nDevice, CZelBase* pLog);
void ReleaseWaveOutMixer(int nDevice, CZelBase* pLog);
// The reference count of a device id; -1 when the registry has no entry.
int GetWaveOutMixerCount(int nDevice);
// True when the entry of the id holds an open mixer.
bool HasWaveOutMixer(int nDevice);
