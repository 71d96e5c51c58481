// The audio devices of the machine by name. Settings, pages and players
// keep device product names; whoever opens a device turns the name into the
// current device number just before, through ResolveAudioDevice. A list is
// a snapshot of one kind of device taken on the caller's thread and thrown
// away after use, so a device plugged in or out is seen by the next call.
//
// Name rules (on the lower-cased product name, as substrings anywhere):
// "modem" and "totalrecorder" hide a device; "headset" marks a headset.
// Names are listed with leading and trailing white space removed, and
// looked up exactly, case included.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "afx/afxstr.h"

enum EAudioDeviceKind { eAudioWaveIn = 1, eAudioWaveOut = 2, eAudioMixer = 3 };

class CAudioDevice {
 public:
  CAudioDevice(const CString& name, uint32_t nId, int nKind) : m_name(name), m_nId(nId), m_nKind(nKind) {}
  virtual ~CAudioDevice() = default;

  CString m_name;
  uint32_t m_nId;
  int m_nKind;
};

class CAudioDeviceList {
 public:
  CAudioDeviceList() = default;
  CAudioDeviceList(const CAudioDeviceList&) = delete;
  CAudioDeviceList& operator=(const CAudioDeviceList&) = delete;
  ~CAudioDeviceList() { Clear(); }

  void Clear();
  // Adds the device unless its name or its id is listed already.
  void Add(const CString& name, uint32_t nId, int nKind);
  void EnumWaveInDevices() { Enumerate(eAudioWaveIn); }
  void EnumWaveOutDevices() { Enumerate(eAudioWaveOut); }
  void EnumMixerDevices() { Enumerate(eAudioMixer); }
  // Fills the list with the devices of a kind; any other kind does nothing.
  void Enumerate(int nKind);

  int GetCount() const { return int(m_names.size()); }
  // Positions below the count.
  CString GetName(int nIndex) const { return m_names[size_t(nIndex)]; }
  uint32_t GetId(int nIndex) const { return m_ids[size_t(nIndex)]; }
  bool Contains(const CString& name) const { return m_byName.count(Key(name)) != 0; }
  bool FindByName(const CString& name, CAudioDevice*& pDevice) const;
  // Looked up by the id's low 16 bits.
  bool FindById(uint32_t nId, CAudioDevice*& pDevice) const;
  bool FindHeadset(CString& name) const;
  bool FindNonHeadset(CString& name) const;
  // Same count, and every name of this list in the other with the same id.
  bool IsSameAs(const CAudioDeviceList& other) const;

  // The lowest id of the kind that passed the name rules; -1 when none did.
  // Only the kind last enumerated is set.
  int32_t m_nDefaultWaveIn = -1;
  int32_t m_nDefaultWaveOut = -1;
  int32_t m_nDefaultMixer = -1;

 private:
  static std::string Key(const CString& name) { return std::string(name.GetString()); }

  std::unordered_map<std::string, CAudioDevice*> m_byName;
  std::unordered_map<uint16_t, CAudioDevice*> m_byId;
  std::vector<CString> m_names;
  std::vector<uint32_t> m_ids;
};

// The id of the named device of a kind (1 wave-in, 2 wave-out, 3 mixer).
// A name that is not listed is replaced by the default device's name and
// its id returned: -1 and an empty name when the kind has no usable
// device. Any other kind gives 0 and leaves the name alone.
int32_t ResolveAudioDevice(int nKind, CString& name);
// The listed name of an id of a kind; empty when it is not listed.
CString GetAudioDeviceName(int nKind, int32_t nId);
// True when a wave-out device's name contains "totalrecorder" in any case
// (the lists hide such devices; this test sees them).
bool IsTotalRecorderInstalled();
// The wave mapper's preferred playback device: false when the question
// fails or there is none; otherwise its id and listed name when asked.
bool GetPreferredWaveOutDevice(int32_t* pId, CString* pName);
bool SetPreferredWaveOutDevice(int32_t nId);

// The name rules on one product name.
bool IsHiddenAudioDeviceName(const char* pszName);
bool IsHeadsetName(const char* pszName);
