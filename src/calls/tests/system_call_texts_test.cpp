// The calls' texts in the program: every text the calls name reads as its
// English wording, whether the program's string table carries it or not.
#include <gtest/gtest.h>

#include <string>

#include "calls/call_strings.h"
#include "calls/system_call_platform.h"

namespace {

struct TCallText {
  uint32_t nId;
  const char* pszEnglish;
};

const TCallText kCallTexts[] = {
#define CALL_STRING(id, text) {id, text},
#include "calls/call_string_list.h"
#undef CALL_STRING
};

TEST(SystemCallTexts, EveryCallTextReadsInEnglishAndAnUnknownIdStaysEmpty) {
  CSystemCallTexts texts;
  for (const TCallText& text : kCallTexts)
    EXPECT_EQ(std::string(text.pszEnglish), texts.LoadString(text.nId).GetString()) << "string " << text.nId;
  EXPECT_EQ(std::string(), texts.LoadString(65000).GetString());
}

}  // namespace
