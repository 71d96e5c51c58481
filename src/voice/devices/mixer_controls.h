// The mixer calls the microphone mixer and the wave-out mixer share: lines
// by component type, by destination and source or by id, controls by type
// or all of a line, and single-channel values (volumes, and booleans as 0
// or 1). All go through the audio entry points (audio_api.h); each answers
// the system's result code.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <vector>

namespace MixerControls {

MMRESULT LineByType(HMIXER hMixer, DWORD dwComponentType, MIXERLINEA& line);
MMRESULT LineBySource(HMIXER hMixer, DWORD dwDestination, DWORD dwSource, MIXERLINEA& line);
MMRESULT LineById(HMIXER hMixer, DWORD dwLineId, MIXERLINEA& line);
// One control of a type on a line.
MMRESULT ControlByType(HMIXER hMixer, DWORD dwLineId, DWORD dwControlType, MIXERCONTROLA& control);
// All nCount controls of a line.
MMRESULT AllControls(HMIXER hMixer, DWORD dwLineId, DWORD nCount, std::vector<MIXERCONTROLA>& controls);
MMRESULT GetValue(HMIXER hMixer, DWORD dwControlId, DWORD& dwValue);
MMRESULT SetValue(HMIXER hMixer, DWORD dwControlId, DWORD dwValue);
// A multiple-item control (a source selector): one boolean per item.
MMRESULT GetItems(HMIXER hMixer, DWORD dwControlId, DWORD nItems, std::vector<LONG>& values);
MMRESULT SetItems(HMIXER hMixer, DWORD dwControlId, DWORD nItems, std::vector<LONG>& values);
MMRESULT GetItemTexts(HMIXER hMixer, DWORD dwControlId, DWORD nItems, std::vector<MIXERCONTROLDETAILS_LISTTEXTA>& texts);

}  // namespace MixerControls
