/*
 * Compares the held audio device names with the current device lists, rewrites input and speaker
 * names in the settings when a similar device is found, and reports which players must close.
 * Saving the settings and closing the players are left to the caller.
 */
#include "mainwnd/device_follow.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<CString>& devices, const CString& strName) {
  return std::find(devices.begin(), devices.end(), strName) != devices.end();
}

// Replaces a missing name by the first device that contains it or that it
// contains; true when it did.
bool Follow(CString& strName, const std::vector<CString>& devices) {
  for (const CString& strDevice : devices) {
    // Either direction counts: a held "Headset" follows to "2- Headset", and back again once the
    // prefix is gone.
    if (strDevice.Find(strName) >= 0 || strName.Find(strDevice) >= 0) {
      strName = strDevice;
      return true;
    }
  }
  return false;
}

}  // namespace

TDeviceFollowResult FollowAudioDevices(TMainSettings& settings, const std::vector<CString>& waveIn,
                                       const std::vector<CString>& waveOut) {
  TDeviceFollowResult result;
  struct THeld {
    CString* pstrName;
    const std::vector<CString>* pDevices;
    bool bSpeaker;
  };
  const THeld held[] = {{&settings.m_strInputDevice, &waveIn, false},
                        {&settings.m_strInputDeviceSP, &waveIn, false},
                        {&settings.m_strOutputDevice, &waveOut, true},
                        {&settings.m_strOutputDeviceSP, &waveOut, true}};
  for (const THeld& device : held) {
    if (Contains(*device.pDevices, *device.pstrName)) continue;
    // Set before a replacement is looked for, so the speaker players close even when one is found.
    if (device.bSpeaker) result.bCloseSpeakerPlayers = true;
    if (Follow(*device.pstrName, *device.pDevices)) result.bChanged = true;
  }
  if (!Contains(waveOut, settings.m_strRingDevice)) result.bCloseRingPlayer = true;
  return result;
}
