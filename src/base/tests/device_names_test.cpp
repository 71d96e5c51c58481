// Which names Windows opens as devices.
#include "base/device_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/tests/device_name_cases.h"

namespace {

TEST(DeviceNames, TheBaseNameBeforeTheFirstDotDecides) {
  // Blanks before the dot, or a colon after the name, do not hide the device, and the superscript
  // digits 1 to 3 count as port digits.
  for (const char* pszName : {"CON", "con", "Nul.txt", "PRN.a.b", "aux", "CON .x", "NUL  .txt", "COM1 .x", "com9",
                              "LPT5.log", "CONIN$", "conout$.txt", "COM\xB9", "lpt\xB2.x", "COM\xB3 ", "CON:x", "con "}) {
    SCOPED_TRACE(pszName);
    EXPECT_TRUE(IsWindowsDeviceName(pszName));
  }
  // Near misses: a leading blank, port 0, a two-digit port, or the device name after the dot.
  for (const char* pszName : {"", "console", "CONX", " CON", "COM0", "COM10", "LPT", "COMA", "COM\xB4", "a.CON",
                              "CONIN", "CONOUT$$", "nul_", "x CON"}) {
    SCOPED_TRACE(pszName);
    EXPECT_FALSE(IsWindowsDeviceName(pszName));
  }
}

// Every device, not a sample, in every form that still names it.
TEST(DeviceNames, EveryDeviceInEveryForm) {
  // 6 plain devices, and for each of COM and LPT 9 digits and 3 superscripts: 30 in all. A
  // shortened list would otherwise pass unnoticed.
  ASSERT_EQ(6u + 2 * 12, basetest::ReservedDevices().size());
  for (const std::string& name : basetest::ReservedDeviceForms()) EXPECT_TRUE(IsWindowsDeviceName(name.c_str())) << name;
}

}  // namespace
