// The calls' texts in the program: every text the calls name reads from the
// program's string table as its English wording, so no other script has
// taken one of the calls' ids for a different text; money reads in the
// account's currency.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/account_currency.h"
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

TEST(SystemCallTexts, MoneyReadsInTheAccountsCurrencyWithTwoToSixDecimals) {
  char szDecimal[8] = ".";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, szDecimal, int(sizeof szDecimal));
  const struct {
    const char* pszCurrency;
    int64_t nAmount;
    const char* pszSign;
    const char* pszUnits;
    const char* pszDecimals;
  } cases[] = {
      {"EUR", 1500000, "\x80", "1", "50"},   {"eur", 1500000, "\x80", "1", "50"},
      {"GBP", 1234567, "\xA3", "1", "234567"}, {"USD", 20000, "$", "0", "02"},
      {"CHF", 10, "CHF", "0", "00001"},      {"", -2500000, "", "-2", "50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pszCurrency << " " << c.nAmount);
    SetAccountCurrency(c.pszCurrency);
    const std::string strExpected = std::string(c.pszSign) + c.pszUnits + szDecimal + c.pszDecimals;
    EXPECT_EQ(strExpected, CSystemCallTexts().FormatMoneyAmount(c.nAmount).GetString());
  }
  SetAccountCurrency("");
}

}  // namespace
