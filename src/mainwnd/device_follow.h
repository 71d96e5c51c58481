// After the set of audio devices changed: which held device names still
// exist, which follow a device whose name grew or shrank (the same headset
// plugged in again with a number added), and which players must close.
#pragma once

#include <vector>

#include "afx/afxstr.h"
#include "mainwnd/main_settings.h"

struct TDeviceFollowResult {
  bool bChanged = false;            // a held name was replaced: save the settings
  bool bCloseSpeakerPlayers = false;  // players 0, 2, 3 and 4
  bool bCloseRingPlayer = false;      // player 1
};

// Checks input, speaker-phone input (against the wave-in list), speaker and
// speaker-phone speaker (against the wave-out list), and the ring device,
// which is never replaced. Names compare case-sensitively.
TDeviceFollowResult FollowAudioDevices(TMainSettings& settings, const std::vector<CString>& waveIn,
                                       const std::vector<CString>& waveOut);
