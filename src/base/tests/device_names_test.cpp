// The device names, each in every form Windows still reads as the device,
// and the names next to them that are ordinary files.
#include "base/device_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/device_name_cases.h"

namespace {

TEST(DeviceNames, EveryDeviceInEveryForm) {
  ASSERT_EQ(6u + 2 * 12, basetest::ReservedDevices().size());
  for (const std::string& name : basetest::ReservedDeviceForms()) EXPECT_TRUE(IsReservedDeviceName(name.c_str())) << name;
}

TEST(DeviceNames, NeighboursAreOrdinaryNames) {
  for (const char* pszName : {"", "CO", "CONSOLE", "CONIN", "CONOUT", "CONIN$$", "xCON", "CON_", "_NUL", "AUX1",
                              "COM", "LPT", "COM0", "LPT0", "COM10", "LPT00", "COMA", "COM\xB4", "LPT\xB0", "COM 1",
                              "NUL1.txt", "file.CON", "a.NUL.txt", "COM1x"}) {
    EXPECT_FALSE(IsReservedDeviceName(pszName)) << pszName;
  }
}

}  // namespace
