// What the audio tests may expect of the machine they run on.
#pragma once

namespace voice_test {

// True when the test environment promises audio devices (PHONARO_AUDIO=1):
// a missing device is then a failure, not a reason to skip.
bool AudioDevicesPromised();

}  // namespace voice_test
