/*
 * Answers yes only when the variable is exactly "1"; unset means no.
 */
#include "audio_env.h"

#include <cstdlib>
#include <cstring>

namespace voice_test {

bool AudioDevicesPromised() {
  const char* pszValue = std::getenv("PHONARO_AUDIO");
  return pszValue && std::strcmp(pszValue, "1") == 0;
}

}  // namespace voice_test
