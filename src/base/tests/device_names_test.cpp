// Which names Windows opens as devices.
#include "base/device_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceNames, TheBaseNameBeforeTheFirstDotDecides) {
  for (const char* pszName : {"CON", "con", "Nul.txt", "PRN.a.b", "aux", "CON .x", "NUL  .txt", "COM1 .x", "com9",
                              "LPT5.log", "CONIN$", "conout$.txt", "COM\xB9", "lpt\xB2.x", "COM\xB3 ", "CON:x", "con "}) {
    SCOPED_TRACE(pszName);
    EXPECT_TRUE(IsWindowsDeviceName(pszName));
  }
  for (const char* pszName : {"", "console", "CONX", " CON", "COM0", "COM10", "LPT", "COMA", "COM\xB4", "a.CON",
                              "CONIN", "CONOUT$$", "nul_", "x CON"}) {
    SCOPED_TRACE(pszName);
    EXPECT_FALSE(IsWindowsDeviceName(pszName));
  }
}

}  // namespace
