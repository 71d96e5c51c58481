#include "voice/devices/mixer_volume.h"

#include <commctrl.h>

#include "voice/devices/audio_api.h"
#include "voice/devices/audio_device_list.h"
#include "voice/devices/mixer_controls.h"

using namespace MixerControls;

const GUID CMixerVolume::kSliderSession = {
    0x8D23FD5D, 0x7B2A, 0x4E78, {0xA6, 0xC9, 0xDE, 0x4A, 0xF7, 0xA6, 0xF8, 0x81}};

CMixerVolume::CMixerVolume() { m_bVista = AudioApi().GetWindowsMajorVersion() >= 6; }

CMixerVolume::~CMixerVolume() {
  if (IsVistaOrLater())
    m_session.Close();
  else
    Close();
}

void CMixerVolume::Attach(HWND hNotify, HWND hSlider) {
  m_hNotify = hNotify;
  m_sliders.clear();
  AddSlider(hSlider);
}

void CMixerVolume::AddSlider(HWND hSlider) {
  if (hSlider) m_sliders.push_back(hSlider);
}

void CMixerVolume::SetLog(const char* pszName, std::function<void(const CString&)> fnLog) {
  m_strLogName = pszName ? pszName : "";
  m_fnLog = std::move(fnLog);
}

void CMixerVolume::Log(const CString& strText) {
  if (m_fnLog) m_fnLog(m_strLogName + ": " + strText);
}

void CMixerVolume::SetSliders(LRESULT nPosition) {
  for (HWND hSlider : m_sliders) SendMessageA(hSlider, TBM_SETPOS, TRUE, nPosition);
}

void CMixerVolume::DisableSliders() {
  for (HWND hSlider : m_sliders) {
    SendMessageA(hSlider, TBM_SETPOS, TRUE, 0);
    EnableWindow(hSlider, FALSE);
  }
}

void CMixerVolume::SelectDevice(const char* pszDeviceName) {
  CString name(pszDeviceName ? pszDeviceName : "");
  CString strLine;
  if (IsVistaOrLater()) {
    if (ResolveAudioDevice(eAudioWaveOut, name) == -1) {
      Log("preferred device " + CString(pszDeviceName ? pszDeviceName : "") + " is not present");
      if (!GetPreferredWaveOutDevice(nullptr, &name)) {
        Log("default device is not present");
        DisableSliders();
        return;
      }
      Log("default device is " + name);
    }
    if (!m_session.Open(kSliderSession, name, this, &CMixerVolume::OnVolumeChanged)) {
      Log("Init failed.");
      return;
    }
    bool bMuted = false;
    float fVolume = 0.0f;
    m_session.GetMute(bMuted);
    m_session.GetVolume(fVolume);
    for (HWND hSlider : m_sliders) {
      EnableWindow(hSlider, TRUE);
      SendMessageA(hSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
      SendMessageA(hSlider, TBM_SETPOS, TRUE, LPARAM(int(fVolume * 100)));
      strLine.Format("MixerDevice %s, SetVolume %d.", name.GetString(), int(fVolume * 100));
      Log(strLine);
    }
    return;
  }
  int32_t nId = ResolveAudioDevice(eAudioMixer, name);
  if (nId == -1) {
    Log("Preferred device " + CString(pszDeviceName ? pszDeviceName : "") + " not present");
    if (!GetPreferredWaveOutDevice(&nId, nullptr)) {
      Log("default device not found");
      DisableSliders();
      return;
    }
  }
  if (!Open(UINT(nId))) return;
  CString product(m_caps.szPname);
  product.Trim();
  if (product != name) {
    strLine.Format("The mixername of device %d was not correct. Devicename:%s mixername:%s", int(nId),
                   name.GetString(), product.GetString());
    Log(strLine);
    Close();
    return;
  }
  if (m_sliders.empty()) return;
  const bool bBound = FindSpeakerVolumeControl();
  for (HWND hSlider : m_sliders) {
    EnableWindow(hSlider, bBound);
    if (!bBound) continue;
    SendMessageA(hSlider, TBM_SETRANGE, TRUE, MAKELPARAM(m_dwMinimum / 655, m_dwMaximum / 655));
    DWORD dwValue = 0;
    if (GetVolume(dwValue)) SendMessageA(hSlider, TBM_SETPOS, TRUE, LPARAM(dwValue / 655));
  }
}

bool CMixerVolume::Open(UINT nMixer) {
  if (IsVistaOrLater()) return true;
  Close();
  m_nMixers = AudioApi().mixerGetNumDevs();
  m_lineName.Empty();
  m_controlName.Empty();
  m_dwControl = 0;
  if (m_nMixers == 0) return true;
  HMIXER hMixer = nullptr;
  const DWORD dwFlags = m_hNotify ? CALLBACK_WINDOW | MIXER_OBJECTF_MIXER : MIXER_OBJECTF_MIXER;
  if (AudioApi().mixerOpen(&hMixer, nMixer, reinterpret_cast<DWORD_PTR>(m_hNotify), 0, dwFlags) != MMSYSERR_NOERROR)
    return false;
  m_hMixer = hMixer;
  if (AudioApi().mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(m_hMixer), &m_caps, sizeof(m_caps)) !=
      MMSYSERR_NOERROR) {
    Close();
    return false;
  }
  return true;
}

CString CMixerVolume::GetDeviceName() const {
  if (!m_hMixer) return CString();
  CString strName(m_caps.szPname);
  strName.Trim();
  return strName;
}

bool CMixerVolume::Close() {
  if (IsVistaOrLater() || !m_hMixer) return true;
  const bool bOk = AudioApi().mixerClose(m_hMixer) == MMSYSERR_NOERROR;
  m_hMixer = nullptr;
  return bOk;
}

bool CMixerVolume::FindSpeakerVolumeControl() {
  MIXERLINEA line;
  if (!m_hMixer || LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, line) != MMSYSERR_NOERROR) return false;
  MIXERCONTROLA control;
  const MMRESULT nResult = ControlByType(m_hMixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control);
  m_lineName = line.szName;
  if (nResult == MMSYSERR_NOERROR) {
    m_controlName = control.szName;
    m_dwMinimum = control.Bounds.dwMinimum;
    m_dwMaximum = control.Bounds.dwMaximum;
    m_dwControl = control.dwControlID;
    return true;
  }
  switch (nResult) {
    case MMSYSERR_BADDEVICEID:
    case MMSYSERR_INVALHANDLE:
    case MMSYSERR_NODRIVER:
    case MMSYSERR_INVALFLAG:
    case MMSYSERR_INVALPARAM:
    case MIXERR_INVALLINE:
      return false;
    default:
      // A line without the control: a range the slider can still show.
      m_controlName.Empty();
      m_dwMinimum = 0;
      m_dwMaximum = 65000;
      m_dwControl = 0;
      return true;
  }
}

bool CMixerVolume::GetVolume(DWORD& dwValue) {
  if (IsVistaOrLater()) return true;
  return m_hMixer && MixerControls::GetValue(m_hMixer, m_dwControl, dwValue) == MMSYSERR_NOERROR;
}

bool CMixerVolume::SetVolume(DWORD dwValue) {
  if (IsVistaOrLater()) return true;
  return m_hMixer && MixerControls::SetValue(m_hMixer, m_dwControl, dwValue) == MMSYSERR_NOERROR;
}

void CMixerVolume::ApplySliderPosition(HWND hSlider) {
  const LRESULT nPosition = SendMessageA(hSlider, TBM_GETPOS, 0, 0);
  if (IsVistaOrLater())
    m_session.SetVolume(float(nPosition) / 100.0f);
  else
    SetVolume(DWORD(nPosition) * 655);
}

bool CMixerVolume::OnControlChange(HMIXER hMixer, DWORD dwControl) {
  if (IsVistaOrLater() || !m_hMixer || hMixer != m_hMixer || dwControl != m_dwControl) return false;
  DWORD dwValue = 0;
  if (!GetVolume(dwValue)) return false;
  SetSliders(LRESULT(dwValue / 655));
  return true;
}

void CMixerVolume::OnVolumeChanged(void* pUser, float fVolume, bool) {
  auto* pThis = static_cast<CMixerVolume*>(pUser);
  if (pThis->IsVistaOrLater()) pThis->SetSliders(LRESULT(int(fVolume * 100)));
}

bool CMasterMute::Open(UINT nMixer) {
  Close();
  HMIXER hMixer = nullptr;
  if (AudioApi().mixerOpen(&hMixer, nMixer, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
  m_hMixer = hMixer;
  MIXERLINEA line;
  MIXERCONTROLA control;
  if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, line) != MMSYSERR_NOERROR ||
      ControlByType(m_hMixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control) != MMSYSERR_NOERROR) {
    Close();
    return false;
  }
  m_dwControl = control.dwControlID;
  return true;
}

bool CMasterMute::IsMuted(bool& bMuted) {
  DWORD dwValue = 0;
  if (!m_hMixer || MixerControls::GetValue(m_hMixer, m_dwControl, dwValue) != MMSYSERR_NOERROR) return false;
  bMuted = dwValue == 1;
  return true;
}

bool CMasterMute::SetMute(bool bMute) {
  return m_hMixer && MixerControls::SetValue(m_hMixer, m_dwControl, bMute ? 1 : 0) == MMSYSERR_NOERROR;
}

void CMasterMute::Close() {
  if (m_hMixer) AudioApi().mixerClose(m_hMixer);
  m_hMixer = nullptr;
}
