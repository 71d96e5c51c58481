/*
 * Prepares the Windows mixer of a playback device and shares it among the users of that device.
 * Open finds the lines and controls, saves their state and only then changes it; the destructor
 * puts part of that state back, so deleting a mixer is what ends its effect. The registry below
 * maps product names to device ids, and ids to counted mixers. RefreshWaveOutDevices has to fill
 * it before AcquireWaveOutMixer can find a device. The mixer's own methods take no lock; the
 * registry functions hold theirs while they open or delete one.
 */
#include "voice/devices/wave_out_mixer.h"

#include <cstring>
#include <map>
#include <string>

#include "os/os.h"
#include "base/zelbase.h"
#include "voice/devices/audio_api.h"
#include "voice/devices/mixer_controls.h"

using namespace MixerControls;

// CVoiceEngine::CWaveOutMixer --------------------------------------------

CVoiceEngine::CWaveOutMixer::CWaveOutMixer() { m_bDisabled = AudioApi().GetWindowsMajorVersion() >= 6; }

// A mixer without a handle has nothing to restore, which covers a failed Open. The microphone's
// volume goes back while its mute is still untouched, and that mute is restored last. The master
// and wave volumes are not put back.
CVoiceEngine::CWaveOutMixer::~CWaveOutMixer() {
  if (m_bDisabled || !m_hMixer) return;
  SetMicVolume(m_nSavedMicVolume);
  SetMainMute(m_bSavedMainMute);
  SetWaveMute(m_bSavedWaveMute);
  SetMicMute(m_bSavedMicMute);
  AudioApi().mixerClose(m_hMixer);
  m_hMixer = nullptr;
}

// Where the mixer is disabled this succeeds without a handle, so the registry still counts its
// users. Otherwise the speaker line with its volume and mute controls is required, while the wave
// and microphone lines are optional.
bool CVoiceEngine::CWaveOutMixer::Open(CZelBase* pLog, UINT nDevice) {
  m_pLog = pLog;
  if (m_bDisabled) return true;
  HMIXER hMixer = nullptr;
  if (AudioApi().mixerOpen(&hMixer, nDevice, 0, 0, MIXER_OBJECTF_WAVEOUT) != MMSYSERR_NOERROR) return false;
  m_hMixer = hMixer;
  // Clearing the handle keeps the destructor from writing back states that were not saved yet and
  // from closing the mixer a second time.
  auto fail = [this]() {
    AudioApi().mixerClose(m_hMixer);
    m_hMixer = nullptr;
    return false;
  };
  MIXERLINEA speaker;
  if (LineByType(m_hMixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, speaker) != MMSYSERR_NOERROR) return fail();
  m_dwSpeakerLine = speaker.dwLineID;
  m_bWaveLine = m_bMicLine = false;
  m_dwWaveLine = m_dwMicLine = DWORD(-1);
  // The first wave-out source whose short name starts with "wave", in upper or lower case, is
  // taken: "Wave Out" fits, "PCM" does not. Of several microphone sources the last one wins.
  for (DWORD s = 0; s < speaker.cConnections; ++s) {
    MIXERLINEA source;
    if (LineBySource(m_hMixer, speaker.dwDestination, s, source) != MMSYSERR_NOERROR) return fail();
    if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
      m_bMicLine = true;
      m_dwMicLine = source.dwLineID;
    } else if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT && !m_bWaveLine &&
               _strnicmp(source.szShortName, "wave", 4) == 0) {
      m_bWaveLine = true;
      m_dwWaveLine = source.dwLineID;
    }
  }
  MIXERCONTROLA control;
  if (ControlByType(m_hMixer, m_dwSpeakerLine, MIXERCONTROL_CONTROLTYPE_VOLUME, control) != MMSYSERR_NOERROR)
    return fail();
  m_dwMainVolume = control.dwControlID;
  if (ControlByType(m_hMixer, m_dwSpeakerLine, MIXERCONTROL_CONTROLTYPE_MUTE, control) != MMSYSERR_NOERROR)
    return fail();
  m_dwMainMute = control.dwControlID;
  // An optional line is used only with both its controls. If either is missing its flag is
  // cleared, and from then on its getters return 0 or false and its setters do nothing.
  if (m_bWaveLine) {
    MIXERCONTROLA mute;
    if (ControlByType(m_hMixer, m_dwWaveLine, MIXERCONTROL_CONTROLTYPE_VOLUME, control) == MMSYSERR_NOERROR &&
        ControlByType(m_hMixer, m_dwWaveLine, MIXERCONTROL_CONTROLTYPE_MUTE, mute) == MMSYSERR_NOERROR) {
      m_dwWaveVolume = control.dwControlID;
      m_dwWaveMute = mute.dwControlID;
    } else {
      m_bWaveLine = false;
    }
  }
  if (m_bMicLine) {
    MIXERCONTROLA mute;
    if (ControlByType(m_hMixer, m_dwMicLine, MIXERCONTROL_CONTROLTYPE_VOLUME, control) == MMSYSERR_NOERROR &&
        ControlByType(m_hMixer, m_dwMicLine, MIXERCONTROL_CONTROLTYPE_MUTE, mute) == MMSYSERR_NOERROR) {
      m_dwMicVolume = control.dwControlID;
      m_dwMicMute = mute.dwControlID;
    } else {
      m_bMicLine = false;
    }
  }
  // The states must be read before the first change below, or the destructor would restore the
  // values set here.
  m_nSavedMainVolume = GetMainVolume();
  m_nSavedWaveVolume = GetWaveVolume();
  m_nSavedMicVolume = GetMicVolume();
  m_bSavedMainMute = IsMainMuted();
  m_bSavedWaveMute = IsWaveMuted();
  m_bSavedMicMute = IsMicMuted();
  // A volume below 10 counts as silence: 9 is raised to 65535, 10 is kept. Read returns 0 on an
  // error, so a volume that cannot be read is raised too.
  if (m_nSavedWaveVolume < 10) SetWaveVolume(0xFFFF);
  SetWaveMute(false);
  SetMicMute(true);
  SetMicVolume(0);
  SetMainMute(false);
  if (m_nSavedMainVolume < 10) SetMainVolume(40000);
  m_bMonitor = false;
  return true;
}

// An error is logged and returned as 0, which a caller cannot tell from a real 0; a failed mute
// query therefore comes out as not muted.
uint32_t CVoiceEngine::CWaveOutMixer::Read(DWORD dwControl, const char* pszError) {
  DWORD dwValue = 0;
  const MMRESULT nResult = GetValue(m_hMixer, dwControl, dwValue);
  if (nResult == MMSYSERR_NOERROR) return dwValue;
  if (m_pLog) m_pLog->Log(SEVERITY_MAJOR, pszError, int(nResult));
  return 0;
}

void CVoiceEngine::CWaveOutMixer::Write(DWORD dwControl, uint32_t nValue, const char* pszError) {
  const MMRESULT nResult = SetValue(m_hMixer, dwControl, nValue);
  if (nResult != MMSYSERR_NOERROR && m_pLog) m_pLog->Log(SEVERITY_MAJOR, pszError, int(nResult));
}

uint32_t CVoiceEngine::CWaveOutMixer::GetMainVolume() {
  if (m_bDisabled || !m_hMixer) return 0;
  return Read(m_dwMainVolume, "CVoiceEngine::CWaveOutMixer::GetMainVolume - Error %d getting volume");
}

void CVoiceEngine::CWaveOutMixer::SetMainVolume(uint32_t nValue) {
  if (m_bDisabled || !m_hMixer) return;
  Write(m_dwMainVolume, nValue, "CVoiceEngine::CWaveOutMixer::SetMainVolume - Error %d setting volume");
}

bool CVoiceEngine::CWaveOutMixer::IsMainMuted() {
  if (m_bDisabled || !m_hMixer) return false;
  return Read(m_dwMainMute, "CVoiceEngine::CWaveOutMixer::IsMainMuted - Error %d getting mute status") == 1;
}

void CVoiceEngine::CWaveOutMixer::SetMainMute(bool bMute) {
  if (m_bDisabled || !m_hMixer) return;
  Write(m_dwMainMute, bMute ? 1 : 0, "CVoiceEngine::CWaveOutMixer::SetMainMute - Error %d setting mute status");
}

uint32_t CVoiceEngine::CWaveOutMixer::GetWaveVolume() {
  if (m_bDisabled || !m_hMixer || !m_bWaveLine) return 0;
  return Read(m_dwWaveVolume, "CVoiceEngine::CWaveOutMixer::GetWaveVolume - Error %d getting volume");
}

void CVoiceEngine::CWaveOutMixer::SetWaveVolume(uint32_t nValue) {
  if (m_bDisabled || !m_hMixer || !m_bWaveLine) return;
  Write(m_dwWaveVolume, nValue, "CVoiceEngine::CWaveOutMixer::SetWaveVolume - Error %d setting volume");
}

bool CVoiceEngine::CWaveOutMixer::IsWaveMuted() {
  if (m_bDisabled || !m_hMixer || !m_bWaveLine) return false;
  return Read(m_dwWaveMute, "CVoiceEngine::CWaveOutMixer::IsWaveMuted - Error %d getting mute status") == 1;
}

void CVoiceEngine::CWaveOutMixer::SetWaveMute(bool bMute) {
  if (m_bDisabled || !m_hMixer || !m_bWaveLine) return;
  Write(m_dwWaveMute, bMute ? 1 : 0, "CVoiceEngine::CWaveOutMixer::SetWaveMute - Error %d setting mute status");
}

uint32_t CVoiceEngine::CWaveOutMixer::GetMicVolume() {
  if (m_bDisabled || !m_hMixer || !m_bMicLine) return 0;
  return Read(m_dwMicVolume, "CVoiceEngine::CWaveOutMixer::GetMicVolume - Error %d getting volume");
}

void CVoiceEngine::CWaveOutMixer::SetMicVolume(uint32_t nValue) {
  if (m_bDisabled || !m_hMixer || !m_bMicLine) return;
  Write(m_dwMicVolume, nValue, "CVoiceEngine::CWaveOutMixer::SetMicVolume - Error %d setting volume");
}

bool CVoiceEngine::CWaveOutMixer::IsMicMuted() {
  if (m_bDisabled || !m_hMixer || !m_bMicLine) return false;
  return Read(m_dwMicMute, "CVoiceEngine::CWaveOutMixer::IsMicMuted - Error %d getting mute status") == 1;
}

void CVoiceEngine::CWaveOutMixer::SetMicMute(bool bMute) {
  if (m_bDisabled || !m_hMixer || !m_bMicLine) return;
  Write(m_dwMicMute, bMute ? 1 : 0, "CVoiceEngine::CWaveOutMixer::SetMicMute - Error %d setting mute status");
}

// Switching off only mutes the line: its volume stays at 65000 until the destructor restores the
// saved one. Without a microphone line the setters do nothing, but the flag still follows bOn.
bool CVoiceEngine::CWaveOutMixer::SetMicrophoneMonitor(bool bOn) {
  if (bOn == m_bMonitor) return true;
  if (bOn) {
    SetMicMute(false);
    SetMicVolume(65000);
  } else {
    SetMicMute(true);
  }
  m_bMonitor = bOn;
  return true;
}

void CVoiceEngine::CWaveOutMixer::SetVolume(uint16_t nValue) {
  if (!m_bDisabled) SetMainVolume(nValue);
}

// The registry -------------------------------------------------------------

namespace {

// The registry owns pMixer. Entries are copied as plain pointers, so a copy that takes over must
// be followed by erasing or resetting the old one.
struct TMixerEntry {
  int32_t nCount = 0;
  CVoiceEngine::CWaveOutMixer* pMixer = nullptr;
};

// Names are the devices' product names, exact and case-sensitive.
struct TWaveOutMixerRegistry {
  Zel::Os::CLock lock;
  std::map<std::string, int> names;
  std::map<int, TMixerEntry> mixers;
  // Mixers still in use at exit are deleted here, which restores their devices' states.
  ~TWaveOutMixerRegistry() {
    for (auto& entry : mixers) delete entry.second.pMixer;
  }
};

// Made before the program's own code runs, gone at exit.
TWaveOutMixerRegistry g_registry;

class CRegistryLock {
 public:
  CRegistryLock() { g_registry.lock.Lock(); }
  ~CRegistryLock() { g_registry.lock.Unlock(); }
};

}  // namespace

// The devices are listed before the lock is taken, so only the registry update runs under it.
// Names are the key: if ids 0 and 2 report the same product name, only id 2 gets an entry, and
// acquiring 0 does nothing.
void RefreshWaveOutDevices() {
  std::map<std::string, int> present;
  const UINT nCount = AudioApi().waveOutGetNumDevs();
  for (UINT i = 0; i < nCount; ++i) {
    WAVEOUTCAPSA caps = {};
    if (AudioApi().waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR)
      present[std::string(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)))] = int(i);
  }
  CRegistryLock lock;
  std::map<int, TMixerEntry> old;
  // Emptying the map first lets devices trade ids without overwriting each other. If A moves from
  // 0 to 1 and B from 1 to 0, A's entry is taken from old[0] and B's from old[1].
  old.swap(g_registry.mixers);
  for (const auto& device : present) {
    auto known = g_registry.names.find(device.first);
    if (known != g_registry.names.end()) {
      const int nOldId = known->second;
      known->second = device.second;
      auto moved = old.find(nOldId);
      g_registry.mixers[device.second] = moved != old.end() ? moved->second : TMixerEntry{};
      // What stays in old is deleted at the end, so an entry that moved must leave it.
      if (moved != old.end()) old.erase(moved);
    } else {
      g_registry.names[device.first] = device.second;
      g_registry.mixers[device.second] = TMixerEntry{};
    }
  }
  // A name left behind would keep its old id, and on the device's return could claim the entry
  // another device holds under that id by then.
  for (auto it = g_registry.names.begin(); it != g_registry.names.end();) {
    if (present.count(it->first))
      ++it;
    else
      it = g_registry.names.erase(it);
  }
  // Devices that are gone: their mixers are restored and closed.
  for (auto& entry : old) delete entry.second.pMixer;
}

// Only the first user opens the mixer; later ones just raise the count. The first user's log stays
// with the mixer and is used up to its destructor, so it has to live as long. After a failed open
// the count stays 0, and the next call tries again.
void AcquireWaveOutMixer(int nDevice, CZelBase* pLog) {
  CRegistryLock lock;
  auto it = g_registry.mixers.find(nDevice);
  if (it == g_registry.mixers.end()) return;
  TMixerEntry& entry = it->second;
  if (entry.nCount > 0) {
    ++entry.nCount;
    return;
  }
  auto* pMixer = new CVoiceEngine::CWaveOutMixer;
  if (pMixer->Open(pLog, UINT(nDevice))) {
    entry.pMixer = pMixer;
    entry.nCount = 1;
  } else {
    delete pMixer;
  }
}

// The last user's release deletes the mixer, which restores the device, and resets the entry so
// that the next acquire opens a new one. An unknown id or a count of 0 is ignored.
void ReleaseWaveOutMixer(int nDevice, CZelBase*) {
  CRegistryLock lock;
  auto it = g_registry.mixers.find(nDevice);
  if (it == g_registry.mixers.end() || it->second.nCount <= 0) return;
  TMixerEntry& entry = it->second;
  if (entry.nCount == 1) {
    delete entry.pMixer;
    entry = TMixerEntry{};
  } else {
    --entry.nCount;
  }
}

int GetWaveOutMixerCount(int nDevice) {
  CRegistryLock lock;
  auto it = g_registry.mixers.find(nDevice);
  return it == g_registry.mixers.end() ? -1 : it->second.nCount;
}

// From Windows 6 on this is false even while users are counted, since a disabled mixer never gets
// a handle.
bool HasWaveOutMixer(int nDevice) {
  CRegistryLock lock;
  auto it = g_registry.mixers.find(nDevice);
  return it != g_registry.mixers.end() && it->second.pMixer && it->second.pMixer->IsOpen();
}
