// The offered name of a received file, as it may reach the disk.
#include "p2p/file_names.h"

#include <gtest/gtest.h>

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
}

}  // namespace
