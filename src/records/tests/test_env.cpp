/*
 * Loads one fixture; a failed read marks the test failed but lets it run on.
 */
#include "records/tests/test_env.h"

#include <gtest/gtest.h>

std::string ReadFixture(const char* pszName) {
  std::string contents;
  EXPECT_TRUE(Zel::Calls::SystemFileSystem().ReadWholeFile(CString("testdata/records/") + pszName, contents)) << pszName;
  return contents;
}
