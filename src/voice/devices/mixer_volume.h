// CMixerVolume: the output volume of one device on sliders (trackbars), all
// showing the same volume. From Vista on it goes through the device's
// session volume (0 .. 100 on the slider); before Vista through the volume
// control of the device mixer's speaker line (its range divided by 655 on
// the slider).
//
// CMasterMute: the master mute of a mixer's speaker line.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <functional>
#include <vector>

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

  // The window that gets the mixer's change notices, and the one slider.
  void Attach(HWND hNotify, HWND hSlider);
  // One more slider that shows and sets the same volume.
  void AddSlider(HWND hSlider);
  // Where SelectDevice says what it found; each line begins with the name.
  void SetLog(const char* pszName, std::function<void(const CString&)> fnLog);
  // Binds the sliders to an output device by its name; a missing device is
  // replaced by the system's preferred one, and without any the sliders
  // are disabled at 0.
  void SelectDevice(const char* pszDeviceName);
  bool Open(UINT nMixer);
  bool Close();
  bool FindSpeakerVolumeControl();
  bool GetVolume(DWORD& dwValue);
  bool SetVolume(DWORD dwValue);
  void ApplySliderPosition(HWND hSlider);
  // A mixer's change notice (before Vista): when it is the bound control,
  // the sliders show its volume; true when they moved.
  bool OnControlChange(HMIXER hMixer, DWORD dwControl);
  // The session's volume callback (0.0 .. 1.0).
  static void OnVolumeChanged(void* pUser, float fVolume, bool bMuted);

  // The bound line's and control's names, and the name of the mixer
  // device, blanks at either end removed; empty while none is bound (and
  // from Vista on, where no mixer is used).
  const CString& GetLineName() const { return m_lineName; }
  const CString& GetControlName() const { return m_controlName; }
  CString GetDeviceName() const;
  bool IsVistaOrLater() const { return m_bVista; }
  DWORD GetControlMinimum() const { return m_dwMinimum; }
  DWORD GetControlMaximum() const { return m_dwMaximum; }
  DWORD GetControlId() const { return m_dwControl; }

 private:
  void DisableSliders();
  void SetSliders(LRESULT nPosition);
  void Log(const CString& strText);

  HWND m_hNotify = nullptr;
  std::vector<HWND> m_sliders;
  CString m_strLogName;
  std::function<void(const CString&)> m_fnLog;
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
