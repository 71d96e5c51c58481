#include "voice/devices/mixer_controls.h"

#include "voice/devices/audio_api.h"

namespace MixerControls {
namespace {

HMIXEROBJ Object(HMIXER hMixer) { return reinterpret_cast<HMIXEROBJ>(hMixer); }

MIXERCONTROLDETAILS Details(DWORD dwControlId, DWORD nItems, DWORD cbDetails, void* pDetails) {
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof(details);
  details.dwControlID = dwControlId;
  details.cChannels = 1;
  details.cMultipleItems = nItems;
  details.cbDetails = cbDetails;
  details.paDetails = pDetails;
  return details;
}

}  // namespace

MMRESULT LineByType(HMIXER hMixer, DWORD dwComponentType, MIXERLINEA& line) {
  line = MIXERLINEA{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = dwComponentType;
  return AudioApi().mixerGetLineInfoA(Object(hMixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
}

MMRESULT LineBySource(HMIXER hMixer, DWORD dwDestination, DWORD dwSource, MIXERLINEA& line) {
  line = MIXERLINEA{};
  line.cbStruct = sizeof(line);
  line.dwDestination = dwDestination;
  line.dwSource = dwSource;
  return AudioApi().mixerGetLineInfoA(Object(hMixer), &line, MIXER_GETLINEINFOF_SOURCE);
}

MMRESULT LineById(HMIXER hMixer, DWORD dwLineId, MIXERLINEA& line) {
  line = MIXERLINEA{};
  line.cbStruct = sizeof(line);
  line.dwLineID = dwLineId;
  return AudioApi().mixerGetLineInfoA(Object(hMixer), &line, MIXER_GETLINEINFOF_LINEID);
}

MMRESULT ControlByType(HMIXER hMixer, DWORD dwLineId, DWORD dwControlType, MIXERCONTROLA& control) {
  control = MIXERCONTROLA{};
  control.cbStruct = sizeof(control);
  MIXERLINECONTROLSA controls = {};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = dwLineId;
  controls.dwControlType = dwControlType;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(MIXERCONTROLA);
  controls.pamxctrl = &control;
  return AudioApi().mixerGetLineControlsA(Object(hMixer), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE);
}

MMRESULT AllControls(HMIXER hMixer, DWORD dwLineId, DWORD nCount, std::vector<MIXERCONTROLA>& controlList) {
  controlList.assign(nCount ? nCount : 1, MIXERCONTROLA{});
  for (MIXERCONTROLA& control : controlList) control.cbStruct = sizeof(control);
  MIXERLINECONTROLSA controls = {};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = dwLineId;
  controls.cControls = nCount;
  controls.cbmxctrl = sizeof(MIXERCONTROLA);
  controls.pamxctrl = controlList.data();
  const MMRESULT nResult = AudioApi().mixerGetLineControlsA(Object(hMixer), &controls, MIXER_GETLINECONTROLSF_ALL);
  controlList.resize(nResult == MMSYSERR_NOERROR ? nCount : 0);
  return nResult;
}

MMRESULT GetValue(HMIXER hMixer, DWORD dwControlId, DWORD& dwValue) {
  MIXERCONTROLDETAILS_UNSIGNED value = {};
  MIXERCONTROLDETAILS details = Details(dwControlId, 0, sizeof(value), &value);
  const MMRESULT nResult =
      AudioApi().mixerGetControlDetailsA(Object(hMixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
  if (nResult == MMSYSERR_NOERROR) dwValue = value.dwValue;
  return nResult;
}

MMRESULT SetValue(HMIXER hMixer, DWORD dwControlId, DWORD dwValue) {
  MIXERCONTROLDETAILS_UNSIGNED value = {dwValue};
  MIXERCONTROLDETAILS details = Details(dwControlId, 0, sizeof(value), &value);
  return AudioApi().mixerSetControlDetails(Object(hMixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

MMRESULT GetItems(HMIXER hMixer, DWORD dwControlId, DWORD nItems, std::vector<LONG>& values) {
  values.assign(nItems ? nItems : 1, 0);
  MIXERCONTROLDETAILS details = Details(dwControlId, nItems, sizeof(MIXERCONTROLDETAILS_BOOLEAN), values.data());
  return AudioApi().mixerGetControlDetailsA(Object(hMixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
}

MMRESULT SetItems(HMIXER hMixer, DWORD dwControlId, DWORD nItems, std::vector<LONG>& values) {
  // A selector of one item is written as a single value.
  MIXERCONTROLDETAILS details =
      Details(dwControlId, nItems > 1 ? nItems : 0, sizeof(MIXERCONTROLDETAILS_BOOLEAN), values.data());
  return AudioApi().mixerSetControlDetails(Object(hMixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

MMRESULT GetItemTexts(HMIXER hMixer, DWORD dwControlId, DWORD nItems,
                      std::vector<MIXERCONTROLDETAILS_LISTTEXTA>& texts) {
  texts.assign(nItems ? nItems : 1, MIXERCONTROLDETAILS_LISTTEXTA{});
  MIXERCONTROLDETAILS details =
      Details(dwControlId, nItems, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), texts.data());
  return AudioApi().mixerGetControlDetailsA(Object(hMixer), &details, MIXER_GETCONTROLDETAILSF_LISTTEXT);
}

}  // namespace MixerControls
