/*
 * Checks the names given to Windows error codes, the fallback text for codes without one, and the
 * special code that asks for the last error.
 */
#include <gtest/gtest.h>

#include "base/errornames.h"
#include "os/os.h"

namespace {

TEST(WindowsErrorName, NamesKnownCodesAndOnlyThose) {
  // Neighbours mark the gaps: 34 and 1250 have names, 35 and 1251 do not. Code 3 is expected as a
  // sentence, not as a constant's name.
  const struct {
    uint32_t nCode;
    const char* pszName;
  } aCases[] = {
      {0, "NO_ERROR"},
      {2, "ERROR_FILE_NOT_FOUND"},
      {3, "The system cannot find the path specified"},
      {5, "ERROR_ACCESS_DENIED"},
      {34, "ERROR_WRONG_DISK"},
      {35, "Unspecified error"},
      {37, "Unspecified error"},
      {194, "ERROR_ITERATED_DATA_EXCEEDS_64k"},
      {997, "ERROR_IO_PENDING"},
      {1250, "ERROR_DOMAIN_CONTROLLER_EXISTS"},
      {1251, "Unspecified error"},
      {8200, "ERROR_DS_NOT_INSTALLED"},
      {10060, "Unspecified error"},
      {0xFFFFFFFE, "Unspecified error"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCode);
    EXPECT_STREQ(c.pszName, GetWindowsErrorName(c.nCode));
  }
}

TEST(WindowsErrorName, MinusOneNamesTheLastError) {
  // Set right before the lookup, since other system calls could change the last error.
  Zel::Os::SetLastSystemError(5);
  EXPECT_STREQ("ERROR_ACCESS_DENIED", GetWindowsErrorName(uint32_t(-1)));
  Zel::Os::SetLastSystemError(0);
  EXPECT_STREQ("NO_ERROR", GetWindowsErrorName(kLastError));
}

}  // namespace
