// CMixerVolume: the output volume of one device on a slider (a trackbar).
// From Vista on it goes through the device's session volume (0 .. 100 on
// the slider); before Vista through the volume control of the device
// mixer's speaker line (its range divided by 655 on the slider).
//
// CMasterMute: the master mute of a mixer's speaker line.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

#include "afx/afxstr.h"
#include "voice/devices/core_audio_device.h"

class CMixerVolume {
 public:
  // The session the slider's volume is set in.
  static const GUID kSliderSession;

  CMixerVolume();
  CMixerVolume(const CMixerVolume&) = delete;
  CMixerVolume& operator=(const CMixerVolume&) = delete;
  ~CMixerVolume();

  void Attach(HWND hNotify, HWND hSlider);
  // Binds the slider to an output device by its name.
  void SelectDevice(const char* pszDeviceName);
  bool Open(UINT nMixer);
  bool Close();
  bool FindSpeakerVolumeControl();
  bool GetVolume(DWORD& dwValue);
  bool SetVolume(DWORD dwValue);
  void ApplySliderPosition(HWND hSlider);
  // The session's volume callback (0.0 .. 1.0).
  static void OnVolumeChanged(void* pUser, float fVolume, bool bMuted);

  const CString& GetLineName() const { return m_lineName; }
  const CString& GetControlName() const { return m_controlName; }
  DWORD GetControlMinimum() const { return m_dwMinimum; }
  DWORD GetControlMaximum() const { return m_dwMaximum; }
  DWORD GetControlId() const { return m_dwControl; }

 private:
  bool IsVistaOrLater() const { return m_bVista; }
  void DisableSlider();

  HWND m_hNotify = nullptr;
  HWND m_hSlider = nullptr;
  UINT m_nMixers = 0;
  HMIXER m_hMixer = nullptr;
  MIXERCAPSA m_caps = {};
  CString m_lineName;
  CString m_controlName;
  DWORD m_dwMinimum = 0;
  DWORD m_dwMaximum = 0;
  DWORD m_dwControl = 0;
  CSessionVolumeControl m_session;
  bool m_bVista = false;
};

class CMasterMute {
 public:
  CMasterMute() = default;
  CMasterMute(const CMasterMute&) = delete;
  CMasterMute& operator=(const CMasterMute&) = delete;
  ~CMasterMute() { Close(); }

  bool Open(UINT nMixer);
  bool IsMuted(bool& bMuted);
  bool SetMute(bool bMute);
  void Close();

 private:
  HMIXER m_hMixer = nullptr;
  DWORD m_dwControl = 0;
};
