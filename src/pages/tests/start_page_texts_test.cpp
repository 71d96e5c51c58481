#include <gtest/gtest.h>

#include "pages/start_page_texts.h"

namespace {

// Each text names its id and keeps its format, so a test sees the values
// that filled it.
TStartTextTools Tools(bool bBonusEnabled = false) {
  TStartTextTools tools;
  tools.fnLoadString = [](uint32_t nId) {
    switch (nId) {
      case 178: return CString("bonus %s");
      case 270: return CString("credit %s");
      case 535: return CString("free %d %s");
      case 607: return CString("%d freedays");
      case 677: return CString("trial %s");
      // An id without a case comes back as its number, so "<497>" in a test means that string 497
      // was chosen.
      default: {
        CString strText;
        strText.Format("<%u>", nId);
        return strText;
      }
    }
  };
  tools.fnFormatCurrency = [](const CString& strCurrency, const CString& strAmount) {
    return strAmount + " " + strCurrency;
  };
  tools.bBonusEnabled = bBonusEnabled;
  return tools;
}

TEST(StartPageTexts, CreditAmounts) {
  struct {
    int64_t nBalance;
    // The sign is turned round and the amount is cut, not rounded: -99999 gives 0.99 and -100000
    // gives 1.00. The minus sign stays even when the digits are all zero, as 500 gives -0.00.
    const char* pszText;
  } const cases[] = {
      {-1234560, "12.34"}, {500, "-0.00"}, {0, "0.00"}, {250000, "-2.50"}, {-100000, "1.00"}, {-99999, "0.99"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pszText, FormatCreditAmount(c.nBalance).Std()) << c.nBalance;
}

TEST(StartPageTexts, CreditLine) {
  TStartAccountFigures figures;
  // Without a known balance, string 497 stands in for the amount.
  EXPECT_EQ("<497>", BuildStartPageTexts(figures, Tools()).strCredit.Std());
  figures.bBalance = true;
  figures.strCurrency = "EUR";
  figures.nBalance = -1234560;
  EXPECT_EQ("credit 12.34 EUR", BuildStartPageTexts(figures, Tools()).strCredit.Std());
  // A zero credit is a trial account, or a bonus one when bonuses are on.
  figures.nBalance = 0;
  EXPECT_EQ("trial 0.00 EUR", BuildStartPageTexts(figures, Tools()).strCredit.Std());
  figures.bBonus = true;
  // With both bonus flags set, bBonusEnabled in the tools decides between the trial and the bonus
  // text.
  figures.bBonusFlag2 = true;
  EXPECT_EQ("trial 0.00 EUR", BuildStartPageTexts(figures, Tools(false)).strCredit.Std());
  EXPECT_EQ("bonus 0.00 EUR", BuildStartPageTexts(figures, Tools(true)).strCredit.Std());
  figures.bFreeDays = true;
  figures.nDaysLeft = 3;
  // Running free days take precedence over trial and bonus, so even a zero credit gets the
  // ordinary credit text.
  EXPECT_EQ("credit 0.00 EUR", BuildStartPageTexts(figures, Tools(true)).strCredit.Std());
}

TEST(StartPageTexts, FreeDays) {
  struct {
    bool bFreeDays;
    int32_t nDaysLeft;
    const char* pszExpiry;
    // The figure does not go below 0: -3 days left still gives 0, and the count-down stops with
    // it.
    int32_t nFigure;
    bool bCountDown;
  } const cases[] = {
      {false, 5, "", 0, false},     {true, 5, "5 freedays", 5, true}, {true, 1, "<608>", 1, true},
      {true, 0, "<609>", 0, false}, {true, -3, "<609>", 0, false},
  };
  for (const auto& c : cases) {
    TStartAccountFigures figures;
    figures.bFreeDays = c.bFreeDays;
    figures.nDaysLeft = c.nDaysLeft;
    const TStartPageTexts texts = BuildStartPageTexts(figures, Tools());
    EXPECT_EQ(c.pszExpiry, texts.strExpiry.Std()) << c.nDaysLeft;
    EXPECT_EQ(c.nFigure, texts.nFreeDays) << c.nDaysLeft;
    EXPECT_EQ(c.bCountDown, texts.bCountDownDays) << c.nDaysLeft;
  }
}

TEST(StartPageTexts, VoucherTimeLeft) {
  struct {
    // The figure is the whole units plus one: 90000 / 86400 is 1 day, shown as 2, and exactly 3600
    // seconds is 1 hour, also shown as 2. Below a minute the text has no figure, and at 0 the line
    // falls back to string 497.
    int32_t nSeconds;
    const char* pszCredit;
  } const cases[] = {
      {90000, "free 2 <539>"}, {3600, "free 2 <385>"}, {61, "free 2 <387>"}, {59, "<568>"}, {0, "<497>"},
  };
  for (const auto& c : cases) {
    TStartAccountFigures figures;
    figures.bVoucher = true;
    figures.nVoucherSecondsLeft = c.nSeconds;
    figures.bFreeDays = true;  // the voucher's line takes the place of the free days'
    figures.nDaysLeft = 4;
    const TStartPageTexts texts = BuildStartPageTexts(figures, Tools());
    EXPECT_EQ(c.pszCredit, texts.strCredit.Std()) << c.nSeconds;
    EXPECT_EQ("", texts.strExpiry.Std());
    EXPECT_TRUE(texts.bCountDownVoucher);
  }
  TStartAccountFigures figures;
  figures.bVoucher = true;
  // 90061 = 86400 + 3600 + 60 + 1, one of each unit, so a mixed-up unit would show.
  figures.nVoucherSecondsLeft = 90061;
  EXPECT_EQ("1 days 01:01:01", BuildStartPageTexts(figures, Tools()).strVoucherLog.Std());
}

TEST(StartPageTexts, ServerMidnightAndNoticeNames) {
  // Counts to 23:59:59 and not to 24:00:00, so midnight gives 86399 seconds and not 86400.
  EXPECT_EQ(0u, MillisecondsToServerMidnight(23, 59, 59));
  EXPECT_EQ(1000u, MillisecondsToServerMidnight(23, 59, 58));
  EXPECT_EQ(86399000u, MillisecondsToServerMidnight(0, 0, 0));
  // Kinds 0 and 13 lie just outside the named range 1 to 12 and have no value name.
  EXPECT_EQ(nullptr, AutoLogonValueName(0));
  EXPECT_STREQ("LowBalance", AutoLogonValueName(1));
  EXPECT_STREQ("MaxFreeTrialCallsReachedClick2Call", AutoLogonValueName(12));
  EXPECT_EQ(nullptr, AutoLogonValueName(13));
  EXPECT_TRUE(IsAutoLogonNoticeOnce(1));
  EXPECT_FALSE(IsAutoLogonNoticeOnce(4));
}

}  // namespace
