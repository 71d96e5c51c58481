/*
 * Takes snapshots of the wave-in, wave-out or mixer devices and answers lookups by name and id
 * from them. Enumerate walks the system's device numbers, drops the hidden names and passes the
 * rest to Add, which fills two maps and two parallel vectors together. ResolveAudioDevice and
 * GetAudioDeviceName build a fresh list for each call, while the "totalrecorder" test and the
 * preferred-device calls put their question to the system directly.
 */
#include "voice/devices/audio_device_list.h"

#include <windows.h>

#include <mmddk.h>
#include <mmsystem.h>

#include "voice/devices/audio_api.h"

#ifndef DRVM_MAPPER_PREFERRED_SET
#define DRVM_MAPPER_PREFERRED_SET (DRVM_MAPPER + 22)
#endif

namespace {

// A null name counts as empty, so both name rules accept null and answer false.
CString Lowered(const char* pszName) {
  CString lower(pszName ? pszName : "");
  lower.MakeLower();
  return lower;
}

// The product name of a device of a kind; false when its capabilities
// cannot be read.
bool ReadProductName(int nKind, UINT nId, CString& name) {
  TAudioApi& api = AudioApi();
  switch (nKind) {
    case eAudioWaveIn: {
      WAVEINCAPSA caps = {};
      if (api.waveInGetDevCapsA(nId, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
      // The name is a fixed array; bounding the length keeps a name that fills it without a
      // terminator from being read past its end.
      name = CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname))));
      return true;
    }
    case eAudioWaveOut: {
      WAVEOUTCAPSA caps = {};
      if (api.waveOutGetDevCapsA(nId, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
      name = CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname))));
      return true;
    }
    case eAudioMixer: {
      MIXERCAPSA caps = {};
      if (api.mixerGetDevCapsA(nId, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
      name = CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname))));
      return true;
    }
    default:
      return false;
  }
}

UINT DeviceCount(int nKind) {
  TAudioApi& api = AudioApi();
  switch (nKind) {
    case eAudioWaveIn: return api.waveInGetNumDevs();
    case eAudioWaveOut: return api.waveOutGetNumDevs();
    case eAudioMixer: return api.mixerGetNumDevs();
    default: return 0;
  }
}

}  // namespace

bool IsHiddenAudioDeviceName(const char* pszName) {
  const CString lower = Lowered(pszName);
  return lower.Find("modem") >= 0 || lower.Find("totalrecorder") >= 0;
}

bool IsHeadsetName(const char* pszName) { return Lowered(pszName).Find("headset") >= 0; }

void CAudioDeviceList::Clear() {
  // Both maps hold the same pointers, so deleting through one of them frees each device once.
  // Pointers handed out by the Find methods die here.
  for (auto& entry : m_byName) delete entry.second;
  m_byName.clear();
  m_byId.clear();
  m_names.clear();
  m_ids.clear();
}

void CAudioDeviceList::Add(const CString& name, uint32_t nId, int nKind) {
  const uint16_t nShortId = uint16_t(nId);
  // Refusing on either key keeps the maps and vectors in step. The first device listed wins: a
  // second one of the same name is left out, and id 65537 would clash with id 1, since both
  // shorten to 1.
  if (m_byName.count(Key(name)) || m_byId.count(nShortId)) return;
  auto* pDevice = new CAudioDevice(name, nId, nKind);
  m_byName[Key(name)] = pDevice;
  m_byId[nShortId] = pDevice;
  m_names.push_back(name);
  m_ids.push_back(nId);
}

void CAudioDeviceList::Enumerate(int nKind) {
  int32_t* pDefault = nKind == eAudioWaveIn    ? &m_nDefaultWaveIn
                      : nKind == eAudioWaveOut ? &m_nDefaultWaveOut
                      : nKind == eAudioMixer   ? &m_nDefaultMixer
                                               : nullptr;
  // An unknown kind leaves before Clear, so the earlier contents stay.
  if (!pDefault) return;
  Clear();
  const UINT nCount = DeviceCount(nKind);
  *pDefault = -1;
  for (UINT nId = 0; nId < nCount; ++nId) {
    CString name;
    if (!ReadProductName(nKind, nId, name) || IsHiddenAudioDeviceName(name)) continue;
    // The list is still empty at the first usable device, so Add cannot refuse it and the default
    // is a listed one. If id 0 is a modem and id 1 is usable, the default is 1.
    if (*pDefault == -1) *pDefault = int32_t(nId);
    name.Trim();
    Add(name, nId, nKind);
  }
}

bool CAudioDeviceList::FindByName(const CString& name, CAudioDevice*& pDevice) const {
  const auto it = m_byName.find(Key(name));
  if (it == m_byName.end()) return false;
  pDevice = it->second;
  return true;
}

bool CAudioDeviceList::FindById(uint32_t nId, CAudioDevice*& pDevice) const {
  const auto it = m_byId.find(uint16_t(nId));
  if (it == m_byId.end()) return false;
  pDevice = it->second;
  return true;
}

bool CAudioDeviceList::FindHeadset(CString& name) const {
  for (const CString& candidate : m_names) {
    if (IsHeadsetName(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

bool CAudioDeviceList::FindNonHeadset(CString& name) const {
  for (const CString& candidate : m_names) {
    if (!IsHeadsetName(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

bool CAudioDeviceList::IsSameAs(const CAudioDeviceList& other) const {
  // Names are unique within a list, so equal counts and a pass in one direction prove the sets
  // equal; the order of the devices does not matter.
  if (GetCount() != other.GetCount()) return false;
  for (size_t i = 0; i < m_names.size(); ++i) {
    CAudioDevice* pOther = nullptr;
    if (!other.FindByName(m_names[i], pOther) || pOther->m_nId != m_ids[i]) return false;
  }
  return true;
}

CString GetAudioDeviceName(int nKind, int32_t nId) {
  CAudioDeviceList list;
  list.Enumerate(nKind);
  CAudioDevice* pDevice = nullptr;
  // The id index keys by the low 16 bits; the full id must match too.
  if (nId < 0 || !list.FindById(uint32_t(nId), pDevice) || pDevice->m_nId != uint32_t(nId)) return CString();
  return pDevice->m_name;
}

int32_t ResolveAudioDevice(int nKind, CString& name) {
  if (nKind != eAudioWaveIn && nKind != eAudioWaveOut && nKind != eAudioMixer) return 0;
  CAudioDeviceList list;
  list.Enumerate(nKind);
  CAudioDevice* pDevice = nullptr;
  if (list.FindByName(name, pDevice)) return int32_t(pDevice->m_nId);
  const int32_t nDefault = nKind == eAudioWaveIn    ? list.m_nDefaultWaveIn
                           : nKind == eAudioWaveOut ? list.m_nDefaultWaveOut
                                                    : list.m_nDefaultMixer;
  // A default of -1 comes back as an empty name, so the caller's name is overwritten even when no
  // device is usable.
  name = GetAudioDeviceName(nKind, nDefault);
  return nDefault;
}

bool IsTotalRecorderInstalled() {
  const UINT nCount = AudioApi().waveOutGetNumDevs();
  for (UINT nId = 0; nId < nCount; ++nId) {
    CString name;
    if (ReadProductName(eAudioWaveOut, nId, name) && Lowered(name).Find("totalrecorder") >= 0) return true;
  }
  return false;
}

bool GetPreferredWaveOutDevice(int32_t* pId, CString* pName) {
  // A call that succeeds can still report -1 for no preferred device, so both the result and the
  // id are tested.
  DWORD dwId = DWORD(-1);
  DWORD dwStatus = 0;
  if (AudioApi().waveOutMessage(reinterpret_cast<HWAVEOUT>(uintptr_t(WAVE_MAPPER)), DRVM_MAPPER_PREFERRED_GET,
                                reinterpret_cast<DWORD_PTR>(&dwId),
                                reinterpret_cast<DWORD_PTR>(&dwStatus)) != MMSYSERR_NOERROR ||
      dwId == DWORD(-1))
    return false;
  if (pId) *pId = int32_t(dwId);
  // The name comes from the filtered list, so it is empty for a hidden device although the id is
  // still given.
  if (pName) *pName = GetAudioDeviceName(eAudioWaveOut, int32_t(dwId));
  return true;
}

bool SetPreferredWaveOutDevice(int32_t nId) {
  // Going through DWORD first keeps -1 as 0xFFFFFFFF in a 64-bit parameter instead of
  // sign-extending it.
  return AudioApi().waveOutMessage(reinterpret_cast<HWAVEOUT>(uintptr_t(WAVE_MAPPER)), DRVM_MAPPER_PREFERRED_SET,
                                   DWORD_PTR(DWORD(nId)), 0) == MMSYSERR_NOERROR;
}
