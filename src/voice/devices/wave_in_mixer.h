// CWaveInMixer: the mixer of the open wave-in device. It finds the control
// that selects the recording source and the microphone's volume, mute,
// boost and AGC controls; selects the microphone while the microphone is
// open, reads and sets its level, switches the boost, disables the AGC,
// and at the end puts the source selection, the level and the mute state
// back as it found them. Every step writes a log line.
//
// Three shapes of recording destination are handled: a selector (MIXER or
// MUX control) over several sources; a single source without controls of
// its own (the microphone line is driven); and a destination with its own
// controls. Where the first or third search fails, the master recording
// volume and the microphone source are driven instead.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <vector>

class CZelBase;

class CWaveInMixer {
 public:
  CWaveInMixer() = default;
  CWaveInMixer(const CWaveInMixer&) = delete;
  CWaveInMixer& operator=(const CWaveInMixer&) = delete;
  ~CWaveInMixer() { Close(); }

  // Closes a previous mixer, opens the mixer of the wave-in handle and
  // finds its controls.
  bool Init(CZelBase* pLog, HWAVEIN hWaveIn);
  bool IsInitialized() const { return m_bInitialized; }
  // Saves the level and selects the microphone item.
  void EnforceMicrophone();
  // Restores the level and the selection (or the mute state).
  void UndoMicrophoneEnforce();
  void Close();
  uint32_t GetLevel();
  void SetLevel(uint16_t nLevel);
  bool HasBoost() const { return m_bInitialized && m_dwBoostControl != kNone; }
  bool IsBoostOn();
  bool SetBoost(bool bOn);
  void MuteNoMixer(bool bMute);
  bool IsNoMixerMuted();

  // What the searches found, for tests and diagnostics.
  DWORD GetSelectorControl() const { return m_dwSelectorControl; }
  DWORD GetMicrophoneIndex() const { return m_nMicIndex; }
  DWORD GetCurrentIndex() const { return m_nCurrentIndex; }
  DWORD GetPreviousIndex() const { return m_nPreviousIndex; }
  DWORD GetLevelControl() const { return m_dwLevelControl; }
  DWORD GetSetLevelControl() const { return m_dwSetLevelControl; }
  DWORD GetMuteControl() const { return m_dwMuteControl; }
  DWORD GetBoostControl() const { return m_dwBoostControl; }
  bool HasNoSelector() const { return m_bNoSelector; }

  static constexpr DWORD kNone = 0xFFFFFFFF;

 private:
  bool SearchSelector(const MIXERLINEA& destination);
  bool SearchSingleLevel();
  bool SearchRootLevel(const MIXERLINEA& destination);
  bool SearchMasterAndMicrophone(const MIXERLINEA& destination);
  void ApplyBoostAndAgcRule(const MIXERCONTROLA& control);
  void LogControlsOf(const MIXERLINEA& line);
  const char* ItemName(DWORD nIndex) const;
  bool WriteSelector(DWORD nIndex);

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  HMIXER m_hMixer = nullptr;
  DWORD m_dwSelectorType = 0;
  DWORD m_dwSelectorControl = kNone;
  DWORD m_nItems = 0;
  DWORD m_nPreviousIndex = kNone;
  DWORD m_nMicIndex = kNone;
  DWORD m_nCurrentIndex = kNone;
  DWORD m_dwLevelControl = kNone;
  DWORD m_dwSetLevelControl = kNone;
  uint32_t m_nSavedLevel = 0;
  bool m_bLevelSaved = false;
  bool m_bNoSelector = false;
  bool m_bSavedMute = false;
  DWORD m_dwMuteControl = kNone;
  DWORD m_dwBoostControl = kNone;
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> m_items;
};
