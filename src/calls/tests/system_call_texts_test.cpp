// The calls' texts in the program: every text the calls name reads from the
// program's string table as its English wording, so no other script has
// taken one of the calls' ids for a different text.
#include <gtest/gtest.h>

#include <string>

#include "calls/call_strings.h"
#include "calls/system_call_platform.h"

namespace {

// The calls' ids all lie below this.
constexpr uint32_t kIdLimit = 4096;

TEST(SystemCallTexts, EveryCallTextReadsInEnglishAndAnUnknownIdStaysEmpty) {
  CSystemCallTexts texts;
  int nTexts = 0;
  for (uint32_t nId = 0; nId < kIdLimit; ++nId) {
    const char* pszEnglish = CallStringEnglish(nId);
    if (!pszEnglish) continue;
    ++nTexts;
    EXPECT_EQ(std::string(pszEnglish), texts.LoadString(nId).GetString()) << "string " << nId;
  }
  EXPECT_GT(nTexts, 100) << "the calls' list was not found";
  EXPECT_EQ(std::string(), texts.LoadString(65000).GetString());
}

}  // namespace
