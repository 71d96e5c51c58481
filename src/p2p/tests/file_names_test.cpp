// The offered name of a received file, as it may reach the disk.
#include "p2p/file_names.h"

#include <gtest/gtest.h>

#include "base/tests/device_name_cases.h"

namespace {

TEST(FileNames, AnOfferedNameBecomesASafeBaseName) {
  const struct {
    const char* pszOffered;
    const char* pszName;
  } aCases[] = {
      {"picture.png", "picture.png"},
      {"..\\..\\windows\\system.ini", "system.ini"},
      {"/etc/passwd", "passwd"},
      {"C:autoexec.bat", "Cautoexec.bat"},
      {"..", "file"},
      {"", "file"},
      {"name. . .", "name"},
      {"a<b>c:d\"e|f?g*h", "abcdefgh"},
      {"tab\there\x01", "tabhere"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com7.png", "_com7.png"},
      {"console.txt", "console.txt"},
      {"NUL .txt", "_NUL .txt"},
      {"CONOUT$", "_CONOUT$"},
      {"com\xB2.bin", "_com\xB2.bin"},
  };
  for (const auto& c : aCases) EXPECT_STREQ(c.pszName, SanitizedBaseName(c.pszOffered)) << c.pszOffered;
  EXPECT_EQ(200, SanitizedBaseName(CString('x', 300)).GetLength());
  // A device name that fills the length keeps it with its mark.
  const CString strLongDevice = SanitizedBaseName("COM1 ." + CString('x', 300));
  EXPECT_EQ(200, strLongDevice.GetLength());
  EXPECT_EQ('_', strLongDevice[0]);
}

// Every device name in every form keeps off the disk: it gets a "_" in
// front (a trailing dot or blanks go first).
TEST(FileNames, NoOfferedNameNamesADevice) {
  for (const std::string& name : basetest::ReservedDeviceForms()) {
    const CString strSafe = SanitizedBaseName(name.c_str());
    EXPECT_EQ('_', strSafe[0]) << name;
    EXPECT_EQ(strSafe.Mid(1), CString(name.c_str()).TrimRight(". ")) << name;
  }
}

}  // namespace
