// Password and mail-address checks, money and relative dates, wiping.
#include <gtest/gtest.h>

#include "app/text_checks.h"

namespace {

// Holds the text rules to exact results at their limits, such as 39 against 40 password
// characters. The functions get all they need as arguments, including the current time and the
// lookup of words, so neither the clock nor the language resources affect a result. Wiping is
// checked on the string itself, as it changes its argument in place.
TEST(TextChecks, NewPasswordRulesInOrder) {
  const struct {
    const char* pszPassword;
    const char* pszConfirmation;
    // An id of 0 means accepted. When several rules are broken the earlier one is reported: forty
    // characters with an empty confirmation are too long, not different.
    unsigned nExpected;
    char chBad;
  } cases[] = {
      {"abc", "xyz", kPasswordTooShortId, 0},  // length first
      {"abcd", "abcd", 0, 0},
      {"abcdefghijabcdefghijabcdefghijabcdefghi", "abcdefghijabcdefghijabcdefghijabcdefghi", 0, 0},  // 39
      {"abcdefghijabcdefghijabcdefghijabcdefghij", "", kPasswordTooLongId, 0},                         // 40
      {"abcd", "abcD", kPasswordsDifferId, 0},
      {"ab-_@.Z9", "ab-_@.Z9", 0, 0},
      {"ab cd!", "ab cd!", kPasswordBadCharacterId, ' '},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a character left by an earlier one cannot pass for this result. For
    // "ab cd!" the space is reported, being the first bad character.
    char chBad = 0;
    EXPECT_EQ(c.nExpected, CheckNewPasswordRule(c.pszPassword, c.pszConfirmation, chBad)) << c.pszPassword;
    EXPECT_EQ(c.chBad, chBad) << c.pszPassword;
  }
}

TEST(TextChecks, MailAddresses) {
  const struct {
    const char* pszText;
    bool bValid;
  } cases[] = {
      {"a@b.cd", true},      {"a@b.c", false},      {"A@B.CD", true},        {"a..b@c.de", false},
      {"a@b..de", false},    {"@b.de", false},      {"a@", false},           {"a@b@c.de", false},
      {"a@bde", false},      {"a@.de", false},      {"a@b.d1", false},       {"a_b.c-d@x-y.z0.com", true},
      {"a+b@c.de", false},   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bValid, IsValidEmailAddress(c.pszText)) << c.pszText;
}

TEST(TextChecks, MoneyUsesAsManyDecimalsAsTheAmountNeeds) {
  const struct {
    // 1,000,000 is one whole unit. At least two decimals are shown and further trailing zeros are
    // cut: 1500000 gives 1,50 and 1234560 gives 1.23456.
    long long nMillionths;
    const char* pszCode;
    const char* pszSeparator;
    // The currency sign is a literal of its own because a hex escape would otherwise take the
    // digits after it as part of its number.
    const char* pszExpected;
  } cases[] = {
      {1500000, "EUR", ",", "\x80" "1,50"},
      {1234567, "EUR", ",", "\x80" "1,234567"},
      {1234560, "gbp", ".", "\xA3" "1.23456"},
      {1234500, "USD", ".", "$1.2345"},
      {1234000, "CHF", ".", "CHF1.234"},
      {50000, "", ".", "0.05"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(c.pszExpected, FormatMoneyText(c.nMillionths, c.pszCode, c.pszSeparator)) << c.nMillionths;
}

// Stands in for the resource lookup and shows the id itself, so the expected text reveals which
// word was asked for.
CString WordOf(unsigned nId) {
  CString text;
  text.Format("<%u>", nId);
  return text;
}

TEST(TextChecks, RelativeDateWords) {
  const CTime now(2026, 3, 1, 12, 0, 0);
  EXPECT_EQ(kTodayId, RelativeDateWordId(CTime(2026, 3, 1, 0, 5, 0), now));
  // 28 February seen on 1 March: another month, so its weekday (a Saturday).
  EXPECT_EQ(kSundayId + 6, RelativeDateWordId(CTime(2026, 2, 28, 23, 0, 0), now));
  const CTime later(2026, 3, 5, 9, 0, 0);
  EXPECT_EQ(kYesterdayId, RelativeDateWordId(CTime(2026, 3, 4, 9, 0, 0), later));
  // Three days back in the same month gives the weekday; the ids run on from Sunday, so Monday is
  // one above it.
  EXPECT_EQ(kSundayId + 1, RelativeDateWordId(CTime(2026, 3, 2, 9, 0, 0), later));  // a Monday
  EXPECT_STREQ("<191>, 01-03-2026 00:05:00", FormatRelativeDateWith(CTime(2026, 3, 1, 0, 5, 0), now, WordOf));
}

TEST(TextChecks, WipeKeepsTheLength) {
  CString password = "abc";
  WipeString(password);
  ASSERT_EQ(3, password.GetLength());
  // Read by index, since a comparison as a C string would stop at the first zero.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, password[i]);
  CString empty;
  WipeString(empty);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
