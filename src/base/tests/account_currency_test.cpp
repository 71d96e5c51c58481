/*
 * Checks that each newly set account currency replaces the last, even with an empty one, and that
 * currency codes turn into signs.
 */
#include "base/account_currency.h"

#include <gtest/gtest.h>

TEST(AccountCurrency, KeepsTheLastCodeAndWritesTheKnownOnesAsTheirSigns) {
  SetAccountCurrency("GBP");
  SetAccountCurrency("EUR");
  EXPECT_STREQ("EUR", GetAccountCurrency());
  SetAccountCurrency("");
  EXPECT_STREQ("", GetAccountCurrency());
  // Case does not matter for known codes, and CHF comes back as it is.
  const struct {
    const char* pszCode;
    const char* pszSign;
  } cases[] = {{"EUR", "\x80"}, {"eur", "\x80"}, {"GBP", "\xA3"}, {"usd", "$"}, {"CHF", "CHF"}, {"", ""}};
  for (const auto& c : cases) EXPECT_STREQ(c.pszSign, CurrencySymbol(c.pszCode)) << c.pszCode;
}
