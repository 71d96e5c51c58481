// The operator's web configuration reply on arbitrary bytes: read into
// fresh values and into values a first reply already set. A reply read
// twice gives the values it gave once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/web_config_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string reply(reinterpret_cast<const char*>(pData), nSize);
  TWebConfigValues once;
  ApplyWebConfigReply(reply, once);
  TWebConfigValues twice = once;
  ApplyWebConfigReply(reply, twice);
  if (twice != once) abort();
  return 0;
}
