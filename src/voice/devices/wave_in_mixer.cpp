#include "voice/devices/wave_in_mixer.h"

#include <cstring>

#include "afx/afxstr.h"
#include "base/zelbase.h"
#include "voice/devices/audio_api.h"
#include "voice/devices/mixer_controls.h"

namespace {

using namespace MixerControls;

bool BeginsWithMic(const char* pszName) { return _strnicmp(pszName, "Mic", 3) == 0; }

}  // namespace

#define MIXER_LOG(...) \
  do {                 \
    if (m_pLog) m_pLog->Log(__VA_ARGS__); \
  } while (0)

bool CWaveInMixer::Init(CZelBase* pLog, HWAVEIN hWaveIn) {
  m_pLog = pLog;
  Close();
  m_bNoSelector = false;
  m_bSavedMute = false;
  m_dwSelectorControl = m_nPreviousIndex = m_nMicIndex = m_nCurrentIndex = kNone;
  m_dwLevelControl = m_dwSetLevelControl = m_dwMuteControl = m_dwBoostControl = kNone;
  m_nItems = 0;
  m_items.clear();
  HMIXER hMixer = nullptr;
  if (AudioApi().mixerOpen(&hMixer, UINT(reinterpret_cast<UINT_PTR>(hWaveIn)), 0, 0, MIXER_OBJECTF_HWAVEIN) !=
      MMSYSERR_NOERROR)
    return false;
  m_hMixer = hMixer;
  MIXER_LOG("Mic mixer open success");
  bool bOk = false;
  MIXERCAPSA caps = {};
  MIXERLINEA destination;
  if (AudioApi().mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(m_hMixer), &caps, sizeof(caps)) ==
      MMSYSERR_NOERROR) {
    MIXER_LOG("Mic mixer get caps success connections");
    if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, destination) == MMSYSERR_NOERROR) {
      MIXER_LOG("Mic mixer has %d connections and %d controls", int(destination.cConnections),
                int(destination.cControls));
      if (destination.cConnections > 1) {
        MIXER_LOG("Mic mixer has multilevel hierarchy");
        bOk = SearchSelector(destination) || SearchMasterAndMicrophone(destination);
      } else if (destination.cControls == 0) {
        MIXER_LOG("Mic mixer has singlelevel hierarchy");
        bOk = SearchSingleLevel();
      } else {
        MIXER_LOG("Mic mixer has no hierarchy");
        bOk = SearchRootLevel(destination) || SearchMasterAndMicrophone(destination);
      }
    }
  }
  if (!bOk) {
    AudioApi().mixerClose(m_hMixer);
    m_hMixer = nullptr;
    return false;
  }
  MIXER_LOG("Mic mixer init completed");
  m_bInitialized = true;
  return true;
}

const char* CWaveInMixer::ItemName(DWORD nIndex) const {
  return nIndex < m_items.size() ? m_items[nIndex].szName : "";
}

void CWaveInMixer::LogControlsOf(const MIXERLINEA& line) {
  std::vector<MIXERCONTROLA> controls;
  if (line.cControls == 0 || AllControls(m_hMixer, line.dwLineID, line.cControls, controls) != MMSYSERR_NOERROR)
    return;
  for (size_t i = 0; i < controls.size(); ++i) {
    MIXER_LOG("Mic - Index %d Found control [%s] ", int(i), controls[i].szName);
    ApplyBoostAndAgcRule(controls[i]);
  }
}

bool CWaveInMixer::SearchSelector(const MIXERLINEA& destination) {
  MIXERCONTROLA selector;
  m_dwSelectorType = MIXERCONTROL_CONTROLTYPE_MIXER;
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MIXER, selector) != MMSYSERR_NOERROR) {
    MIXER_LOG("Mic mixer is not a real mixer but a mux");
    m_dwSelectorType = MIXERCONTROL_CONTROLTYPE_MUX;
    if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, selector) != MMSYSERR_NOERROR) {
      MIXER_LOG("Mic mixer is not a mixer or a mux, find any other type");
      std::vector<MIXERCONTROLA> one;
      if (AllControls(m_hMixer, destination.dwLineID, 1, one) != MMSYSERR_NOERROR) {
        MIXER_LOG("Mic mixer is not a mixer or a mux and could not find any other type [end of multilevel]");
        return false;
      }
      selector = one[0];
    }
  }
  m_dwSelectorControl = selector.dwControlID;
  m_nItems = selector.cMultipleItems;
  MIXER_LOG("Mic mixer selectcontrol id = %d and has %d multiple items", int(m_dwSelectorControl), int(m_nItems));
  if (m_nItems == 0) {
    MIXER_LOG("Mic mixer multilevel ended because no multiple items");
    return false;
  }
  if (GetItemTexts(m_hMixer, m_dwSelectorControl, m_nItems, m_items) != MMSYSERR_NOERROR) return false;

  std::vector<DWORD> candidates;
  for (DWORD j = 0; j < m_nItems; ++j) {
    MIXERLINEA line;
    if (LineById(m_hMixer, m_items[j].dwParam1, line) != MMSYSERR_NOERROR) return false;
    if (line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
      MIXER_LOG("Mic mixer found a microphone by componenttype Id = %d", int(j));
      candidates.push_back(j);
    }
  }
  m_nMicIndex = kNone;
  const bool bSeveral = candidates.size() > 1;
  if (candidates.empty()) {
    for (DWORD j = 0; j < m_nItems; ++j) {
      if (BeginsWithMic(m_items[j].szName)) {
        m_nMicIndex = j;
        MIXER_LOG("Mic mixer found microphone by textsearch [Name=%s] Id = %d", m_items[j].szName, int(j));
        break;
      }
    }
  } else if (!bSeveral) {
    m_nMicIndex = candidates[0];
  } else {
    for (DWORD j : candidates) {
      if (BeginsWithMic(m_items[j].szName)) {
        m_nMicIndex = j;
        MIXER_LOG("Mic mixer found multiple microphone sources but selected [Name=%s] Index = %d", m_items[j].szName,
                  int(j));
      }
    }
  }
  if (m_nMicIndex == kNone) return false;

  m_nPreviousIndex = m_nCurrentIndex = kNone;
  std::vector<LONG> values;
  if (GetItems(m_hMixer, m_dwSelectorControl, m_nItems, values) == MMSYSERR_NOERROR) {
    for (DWORD j = 0; j < m_nItems; ++j) {
      if (values[j] == 1) {
        m_nPreviousIndex = m_nCurrentIndex = j;
        break;
      }
    }
  }
  if (bSeveral) {
    for (DWORD j : candidates) {
      if (j == m_nCurrentIndex) {
        MIXER_LOG("We found multiple input mic devices, so we leave the mic selection as is");
        m_nMicIndex = m_nCurrentIndex;
        break;
      }
    }
  }
  MIXER_LOG("Current selected devicename = [%s] Mic devicename = [%s]", ItemName(m_nCurrentIndex),
            ItemName(m_nMicIndex));

  MIXERLINEA recording;
  if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, recording) != MMSYSERR_NOERROR) {
    MIXER_LOG("Failed to retrieve lineinfo for component type");
    return false;
  }
  m_dwLevelControl = kNone;
  for (DWORD s = 0; s < recording.cConnections; ++s) {
    MIXERLINEA source;
    if (LineBySource(m_hMixer, recording.dwDestination, s, source) != MMSYSERR_NOERROR) {
      MIXER_LOG("Failed to get Lineinfo for dwSource = %d", int(s));
      return false;
    }
    LogControlsOf(source);
    MIXERCONTROLA volume;
    if (ControlByType(m_hMixer, source.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, volume) != MMSYSERR_NOERROR)
      continue;
    if (bSeveral) {
      if (strcmp(volume.szName, ItemName(m_nCurrentIndex)) == 0) {
        MIXER_LOG("Mic mixer found volumecontrol for [name=%s] ControlId = %d", volume.szName,
                  int(volume.dwControlID));
        m_dwSetLevelControl = volume.dwControlID;
      }
      if (_strnicmp(volume.szName, ItemName(m_nMicIndex), 3) == 0) {
        MIXER_LOG("Mic mixer found volumecontrol for Mic device [name=%s] ControlId = %d", volume.szName,
                  int(volume.dwControlID));
        m_dwLevelControl = volume.dwControlID;
      }
    } else if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
      MIXER_LOG("Mic mixer found (mic source) volumecontrol for [name=%s] ControlId = %d", volume.szName,
                int(volume.dwControlID));
      m_dwLevelControl = volume.dwControlID;
    }
  }
  MIXER_LOG("Mic mixer volumecontrol designated to ControlId = %d", int(m_dwLevelControl));
  return true;
}

bool CWaveInMixer::SearchSingleLevel() {
  m_bNoSelector = true;
  MIXERLINEA microphone;
  if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, microphone) != MMSYSERR_NOERROR) return false;
  MIXER_LOG("Mic single level found microphone source LineId = %d", int(microphone.dwLineID));
  MIXERCONTROLA control;
  if (ControlByType(m_hMixer, microphone.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control) != MMSYSERR_NOERROR)
    return false;
  m_dwLevelControl = m_dwSetLevelControl = control.dwControlID;
  MIXER_LOG("Mic single level found microphone volume control id = %d", int(control.dwControlID));
  if (ControlByType(m_hMixer, microphone.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control) != MMSYSERR_NOERROR)
    return false;
  m_dwMuteControl = control.dwControlID;
  m_bSavedMute = IsNoMixerMuted();
  MuteNoMixer(false);
  return true;
}

bool CWaveInMixer::SearchRootLevel(const MIXERLINEA& destination) {
  m_bNoSelector = true;
  MIXERCONTROLA control;
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, control) == MMSYSERR_NOERROR)
    return false;
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control) != MMSYSERR_NOERROR)
    return false;
  m_dwLevelControl = m_dwSetLevelControl = control.dwControlID;
  MIXER_LOG("Mic root level found microphone volume control id = %d", int(control.dwControlID));
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control) != MMSYSERR_NOERROR)
    return false;
  m_dwMuteControl = control.dwControlID;
  m_bSavedMute = IsNoMixerMuted();
  MuteNoMixer(false);
  if (destination.cControls > 1) LogControlsOf(destination);
  return true;
}

bool CWaveInMixer::SearchMasterAndMicrophone(const MIXERLINEA& destination) {
  m_bNoSelector = true;
  m_dwLevelControl = kNone;
  MIXERCONTROLA control;
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control) == MMSYSERR_NOERROR) {
    MIXER_LOG("Mic - Found master recording volumecontrol [%s] ControlId=%d", control.szName,
              int(control.dwControlID));
    if (SetValue(m_hMixer, control.dwControlID, 0xFFFF) != MMSYSERR_NOERROR) {
      MIXER_LOG("Mic - Failed set mixvolume to maximum volume");
    } else {
      MIXER_LOG("Mic - Mark master recording volumecontrol [%s] as possible volume control Id=%d", control.szName,
                int(control.dwControlID));
      m_dwLevelControl = m_dwSetLevelControl = control.dwControlID;
    }
  }
  if (ControlByType(m_hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control) == MMSYSERR_NOERROR) {
    MIXER_LOG("Mic - Found master mutecontrol [%s] ControlId=%d", control.szName, int(control.dwControlID));
    if (SetValue(m_hMixer, control.dwControlID, 0) != MMSYSERR_NOERROR)
      MIXER_LOG("Mic - Failed to unmute master mutecontrol [%s] ControlId=%d", control.szName,
                int(control.dwControlID));
  }
  MIXERLINEA recording;
  if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, recording) != MMSYSERR_NOERROR) {
    MIXER_LOG("Mic - Failed to retrieve lineinfo for component type");
    return false;
  }
  for (DWORD s = 0; s < recording.cConnections; ++s) {
    MIXERLINEA source;
    if (LineBySource(m_hMixer, recording.dwDestination, s, source) != MMSYSERR_NOERROR) {
      MIXER_LOG("Mic - Failed to get Lineinfo for dwSource = %d", int(s));
      return false;
    }
    MIXER_LOG("Mic - Found mixercomponent [%s]", source.szName);
    if (source.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) continue;
    MIXER_LOG("Mic - Found microphone! [%s]", source.szName);
    if (ControlByType(m_hMixer, source.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control) == MMSYSERR_NOERROR) {
      MIXER_LOG("Mic mixer found volumecontrol for [name=%s] ControlId = %d", control.szName,
                int(control.dwControlID));
      m_dwLevelControl = m_dwSetLevelControl = control.dwControlID;
    }
    if (ControlByType(m_hMixer, source.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control) == MMSYSERR_NOERROR) {
      MIXER_LOG("Mic - Found mic mutecontrol [%s] ControlId=%d", control.szName, int(control.dwControlID));
      m_dwMuteControl = control.dwControlID;
      if (SetValue(m_hMixer, control.dwControlID, 0) != MMSYSERR_NOERROR)
        MIXER_LOG("Mic - Failed to unmute microphone mutecontrol [%s] ControlId=%d", control.szName,
                  int(control.dwControlID));
    }
  }
  MIXER_LOG("Mic mixer volumecontrol designated to ControlId = %d", int(m_dwLevelControl));
  return m_dwLevelControl != kNone;
}

void CWaveInMixer::ApplyBoostAndAgcRule(const MIXERCONTROLA& control) {
  CString name(control.szName);
  name.MakeUpper();
  if (name.Find("MIC") >= 0 && name.Find("BOOST") >= 0) {
    m_dwBoostControl = control.dwControlID;
    MIXER_LOG("Mic - Found boost button with control id = %u", unsigned(control.dwControlID));
  }
  if (name.Find("AGC") >= 0) {
    MIXER_LOG("Mic - Found AGC feature, try disabling it");
    const MMRESULT nResult = SetValue(m_hMixer, control.dwControlID, 0);
    if (nResult != MMSYSERR_NOERROR)
      MIXER_LOG(SEVERITY_MAJOR, "CVoipTransport::CSpeaker::CWaveInMixer::DisableAgc - Error %d disabling agc status",
                int(nResult));
    else
      MIXER_LOG("Mic - Found AGC feature, disable success!");
  }
}

bool CWaveInMixer::WriteSelector(DWORD nIndex) {
  std::vector<LONG> values(m_nItems ? m_nItems : 1, 0);
  values[nIndex] = 1;
  return SetItems(m_hMixer, m_dwSelectorControl, m_nItems, values) == MMSYSERR_NOERROR;
}

void CWaveInMixer::EnforceMicrophone() {
  if (!m_hMixer) return;
  m_nSavedLevel = GetLevel();
  m_bLevelSaved = true;
  if (m_bNoSelector) return;
  const MMRESULT nResult = WriteSelector(m_nMicIndex) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  if (nResult != MMSYSERR_NOERROR) {
    MIXER_LOG(SEVERITY_MINOR, "CWaveInMixer::EnforceMicrophone - Error %d when enforcing microphone as being the wavein input",
              int(nResult));
    return;
  }
  m_nCurrentIndex = m_nMicIndex;
  m_dwSetLevelControl = m_dwLevelControl;
}

void CWaveInMixer::UndoMicrophoneEnforce() {
  if (!m_hMixer) return;
  // A level is put back only when EnforceMicrophone saved one: writing the
  // unset 0 would silence the microphone.
  if (m_bLevelSaved) SetLevel(uint16_t(m_nSavedLevel));
  if (m_bNoSelector) {
    MuteNoMixer(m_bSavedMute);
    return;
  }
  if (m_nPreviousIndex == kNone) return;
  if (!WriteSelector(m_nPreviousIndex)) {
    MIXER_LOG(SEVERITY_MINOR,
              "CWaveInMixer::UndoMicrophoneEnforce - Error %d when enforcing microphone as being the wavein input",
              int(MMSYSERR_ERROR));
    return;
  }
  m_nCurrentIndex = m_nPreviousIndex;
}

void CWaveInMixer::Close() {
  if (!m_bInitialized) return;
  m_bInitialized = false;
  if (m_hMixer) {
    UndoMicrophoneEnforce();
    AudioApi().mixerClose(m_hMixer);
    m_hMixer = nullptr;
  }
  m_dwBoostControl = kNone;
  m_bLevelSaved = false;
}

uint32_t CWaveInMixer::GetLevel() {
  if (!m_hMixer) return 0;
  DWORD dwValue = 0;
  const MMRESULT nResult = GetValue(m_hMixer, m_dwLevelControl, dwValue);
  if (nResult != MMSYSERR_NOERROR) {
    MIXER_LOG(SEVERITY_MINOR, "CWaveInMixer::GetLevel - Error %d when getting microphone level", int(nResult));
    return 0;
  }
  return dwValue;
}

void CWaveInMixer::SetLevel(uint16_t nLevel) {
  if (!m_hMixer) return;
  const MMRESULT nResult = SetValue(m_hMixer, m_dwSetLevelControl, nLevel);
  if (nResult != MMSYSERR_NOERROR)
    MIXER_LOG(SEVERITY_MINOR, "CWaveInMixer::UndoMicrophoneEnforce - Error %d when setting microphone level",
              int(nResult));
}

bool CWaveInMixer::IsBoostOn() {
  if (!HasBoost()) return false;
  DWORD dwValue = 0;
  if (GetValue(m_hMixer, m_dwBoostControl, dwValue) != MMSYSERR_NOERROR) {
    MIXER_LOG(SEVERITY_MINOR, "Mic - Failed to retrieve mic boost status");
    return false;
  }
  return dwValue == 1;
}

bool CWaveInMixer::SetBoost(bool bOn) {
  if (!HasBoost()) return false;
  if (SetValue(m_hMixer, m_dwBoostControl, bOn ? 1 : 0) != MMSYSERR_NOERROR) {
    MIXER_LOG(SEVERITY_MINOR, "Mic - Failed to change mic boost button");
    return false;
  }
  MIXER_LOG("Mic - Found mic boost button and %s it", bOn ? "enabled" : "disabled");
  return true;
}

void CWaveInMixer::MuteNoMixer(bool bMute) {
  if (!m_hMixer) return;
  const MMRESULT nResult = SetValue(m_hMixer, m_dwMuteControl, bMute ? 1 : 0);
  if (nResult != MMSYSERR_NOERROR)
    MIXER_LOG(SEVERITY_MAJOR, "CVoipTransport::CSpeaker::CWaveInMixer::MuteNoMixer - Error %d setting mute status",
              int(nResult));
}

bool CWaveInMixer::IsNoMixerMuted() {
  if (!m_hMixer) return false;
  DWORD dwValue = 0;
  const MMRESULT nResult = GetValue(m_hMixer, m_dwMuteControl, dwValue);
  if (nResult != MMSYSERR_NOERROR) {
    MIXER_LOG(SEVERITY_MAJOR, "CVoipTransport::CSpeaker::CWaveInMixer::IsNoMixerMuted - Error %d getting mute status",
              int(nResult));
    return false;
  }
  return dwValue == 1;
}
