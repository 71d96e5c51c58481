// The names of every registered window message the program sends or
// receives, in one place; each is registered by its name where it is used
// (RegisterWindowMessage gives every process the same number for a name).
#pragma once

#include "version.h"

namespace RegisteredMessages {

// The shell's taskbar was made again (Explorer restarted): the main window
// adds its notification-area icon again.
constexpr const char kTaskbarCreated[] = "TaskbarCreated";
// A second start of the program asks the running one to come forward: the
// product's own name, and the plain name that earlier versions send.
constexpr const char kSecondStart[] = PHONARO_PRODUCT_NAME "SecondApplicationStart";
constexpr const char kSecondStartPlain[] = "SecondApplicationStart";
// A protocol link (phonaro:) handed over by the shell.
constexpr const char kProtocol[] = "phonaro protocol";
// The set of audio devices changed.
constexpr const char kAudioDeviceChange[] = "winmm_devicechange";
// Broadcast when the user logs off: the contact dialogs close themselves.
constexpr const char kSessionLoggedOff[] = PHONARO_PRODUCT_NAME "Session has been logged off";
// The desktop control API: a client looks for the server, the server
// answers; in the other messenger's mode the names of that program's API.
constexpr const char kApiDiscover[] = "VoipAPIDiscover";
constexpr const char kApiAttach[] = "VoipAPIAttach";
constexpr const char kSkypeApiDiscover[] = "SkypeControlAPIDiscover";
constexpr const char kSkypeApiAttach[] = "SkypeControlAPIAttach";

}  // namespace RegisteredMessages
