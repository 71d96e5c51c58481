/*
 * Runs tables of phone number texts through the cleaning, normalizing, validity and comparison
 * functions. Normalizing is the centre: it rewrites its argument in place as international digits
 * without a plus, by the dialling rules of the given country, and a failing row expects the text
 * unchanged. Tables that need just a country and a text go through CheckNormalize; tests for kept
 * separators, an area code or the reported country call NormalizePhoneNumber themselves.
 */
#include <gtest/gtest.h>

#include "records/phone_number.h"

namespace {

constexpr int32_t kGermany = 276;

TEST(PhoneNumber, Separators) {
  // Covers the whole range of a byte. Where char is signed, 0x96 arrives as a negative value and
  // must still count as a separator.
  for (int ch = 0; ch < 256; ++ch) {
    const bool bExpected = ch == 9 || ch == ' ' || ch == '(' || ch == ')' || ch == '-' || ch == '.' || ch == '/' ||
                           ch == 0x96;
    EXPECT_EQ(bExpected, IsNumberSeparator(char(ch))) << ch;
  }
}

TEST(PhoneNumber, Clean) {
  // In "(+49) 30" the digits form keeps the plus, while the form with separators starts with the
  // bracket and loses it. The literal is split after "\x96" because a hex escape would otherwise
  // take in the digits that follow.
  const struct {
    const char* pszIn;
    bool bKeepPlus;
    const char* pszDigits;
    const char* pszWithSeparators;
  } aCases[] = {
      {" +0049 (30) 12-34\r\n", false, "49301234", "49 (30) 12-34"},
      {"00049", false, "49", "49"},
      {"0+49", false, "49", "49"},
      {"(+49) 30", true, "+4930", "(49) 30"},
      {"++49", true, "+49", "+49"},
      {"+49\x96" "30a", true, "+4930", "+49\x96" "30"},
      {"\t\v\f ", true, "", ""},
      {"", false, "", ""},
      {"0000", false, "", ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    // Both outputs start out filled, so a row expecting an empty string shows that they are
    // overwritten.
    CString strDigits = "x", strWithSeparators = "x";
    CleanPhoneNumber(c.pszIn, &strDigits, &strWithSeparators, c.bKeepPlus);
    EXPECT_EQ(CString(c.pszDigits), strDigits);
    EXPECT_EQ(CString(c.pszWithSeparators), strWithSeparators);
  }
}

struct TNormalizeCase {
  int32_t nCountry;
  const char* pszIn;
  bool bOk;
  const char* pszOut;  // the number afterwards: the input again on failure
};

void CheckNormalize(const TNormalizeCase& c) {
  SCOPED_TRACE(testing::Message() << c.nCountry << " '" << c.pszIn << "'");
  CString strNumber = c.pszIn;
  EXPECT_EQ(c.bOk, NormalizePhoneNumber(strNumber, c.nCountry, false));
  EXPECT_EQ(CString(c.pszOut), strNumber);
}

TEST(PhoneNumber, NormalizeInGermany) {
  // A leading 0 gives way to 49: "030 1234567" becomes 49301234567. Without it the digits count as
  // international already, so "30 1234567" gets no 49. "+00" is read like "00", but one more zero
  // makes "+00049301" fail. "+49" passes with two digits, whereas "0049" does not.
  const TNormalizeCase aCases[] = {
      {kGermany, "+49 30 1234567", true, "49301234567"}, {kGermany, "0049 30 1234567", true, "49301234567"},
      {kGermany, "030 1234567", true, "49301234567"},    {kGermany, "30 1234567", true, "301234567"},
      {kGermany, "+0049301234", true, "49301234"},       {kGermany, "+00049301", false, "+00049301"},
      {kGermany, "+0", false, "+0"},                     {kGermany, "+4", false, "+4"},
      {kGermany, "+49", true, "49"},                     {kGermany, "(+49) 30-12", true, "493012"},
      {kGermany, "0 1", true, "491"},                    {kGermany, "0", false, "0"},
      {kGermany, "", false, ""},                         {kGermany, "00", false, "00"},
      {kGermany, "0049", false, "0049"},                  {kGermany, "004", false, "004"},
      {kGermany, "abc", false, "abc"},
  };
  for (const auto& c : aCases) CheckNormalize(c);
}

TEST(PhoneNumber, NormalizeInOtherCountries) {
  // Prefixes depend on the country: 643 has "8 10" for abroad and "8" at home, 348 has "06" at
  // home and 840 has "011" for abroad. 380 keeps the leading 0 behind its code and puts 39 even
  // before "3906123", while 724 drops the 0 and leaves a number already starting with 34 alone.
  // 840 adds no code, so "212 555 1234" keeps its ten digits. Country 0 accepts "00" and "+" but
  // not a single 0; 10 accepts the plus but not "00".
  const TNormalizeCase aCases[] = {
      {380, "06 1234 5678", true, "390612345678"},
      {380, "3906123", true, "393906123"},
      {724, "34911234567", true, "34911234567"},
      {724, "0911 234 567", true, "34911234567"},
      {724, "911234567", true, "34911234567"},
      {578, "22 12 34 56", true, "4722123456"},
      {348, "06 30 1234567", true, "36301234567"},
      {643, "8 10 49 30 1234", true, "49301234"},
      {643, "8 495 123 4567", true, "74951234567"},
      {840, "011 44 20 7946 0000", true, "442079460000"},
      {840, "1 212 555 1234", true, "12125551234"},
      {840, "212 555 1234", true, "2125551234"},
      {840, "011", false, "011"},  // nothing longer than the calling code remains
      {0, "0049301234", true, "49301234"},
      {0, "0301234", false, "0301234"},
      {0, "004", false, "004"},
      {10, "0049301234", false, "0049301234"},
      {10, "+49301234", true, "49301234"},
      {260, "0301234", false, "0301234"},
      {48, "00973 1234", true, "9731234"},  // class 2: the international prefix
      {48, "0 1234", true, "9731234"},      // class 2: a single 0 and the calling code
      {48, "1234", true, "1234"},
      {300, "30 210 1234", true, "302101234"},  // Greece: its own calling code in front
      {300, "210 1234", true, "302101234"},
  };
  for (const auto& c : aCases) CheckNormalize(c);
}

// The short and odd forms: "+0" with one or two digits after it, a "+"
// with one digit, and one-digit numbers in each class of country (Germany
// class 1, Bahrain class 2, a country outside the table class 3).
TEST(PhoneNumber, NormalizeShortAndOddForms) {
  // After "00" Germany wants at least three digits, so "00123" gives 123 and "0012" fails, but
  // country 0 takes "0012" as 12. "+0012" passes in Germany too, since two digits are enough
  // behind a plus. A lone 0 succeeds for 380, where it is kept behind the code: 390.
  const TNormalizeCase aCases[] = {
      {kGermany, "+00", false, "+00"},      {kGermany, "+000", false, "+000"},
      {kGermany, "+001", false, "+001"},    {kGermany, "+0012", true, "12"},
      {kGermany, "+0001", false, "+0001"},  {kGermany, "+01", false, "+01"},
      {kGermany, "+0112", false, "+0112"},  {kGermany, "+00 1", false, "+00 1"},
      {kGermany, "+1", false, "+1"},        {kGermany, "+12", true, "12"},
      {kGermany, "1", false, "1"},          {kGermany, "01", true, "491"},
      {kGermany, "001", false, "001"},      {kGermany, "0012", false, "0012"},
      {kGermany, "00123", true, "123"},    {kGermany, "0", false, "0"},
      {48, "1", false, "1"},                {48, "0", false, "0"},
      {48, "05", true, "9735"},             {48, "12", true, "12"},
      {0, "1", false, "1"},                 {0, "0", false, "0"},
      {0, "12", true, "12"},                {0, "001", false, "001"},
      {0, "0012", true, "12"},              {0, "+5", false, "+5"},
      {724, "3", true, "343"},                 {724, "34", true, "34"},
      {380, "0", true, "390"},               {380, "01", true, "3901"},
  };
  for (const auto& c : aCases) CheckNormalize(c);

  // One digit with an area code: the area code's trunk prefix goes.
  const CString strArea = "030";
  // In Germany 49, the area code without its 0 and the 5 give 49305. Country 48 keeps the area
  // code whole: 973, 030 and 5 give 9730305. A lone 0 fails in Germany even with an area code.
  for (const auto& c : {TNormalizeCase{kGermany, "5", true, "49305"}, TNormalizeCase{kGermany, "0", false, "0"},
                        TNormalizeCase{48, "5", true, "9730305"}}) {
    SCOPED_TRACE(testing::Message() << c.nCountry << " '" << c.pszIn << "' with an area code");
    CString strNumber = c.pszIn;
    EXPECT_EQ(c.bOk, NormalizePhoneNumber(strNumber, c.nCountry, false, nullptr, &strArea));
    EXPECT_EQ(CString(c.pszOut), strNumber);
  }
}

TEST(PhoneNumber, NormalizeKeepsSeparatorsAndUsesAreaCode) {
  CString strNumber = "+49 (30) 123";
  EXPECT_TRUE(NormalizePhoneNumber(strNumber, kGermany, true));
  EXPECT_EQ(CString("49 (30) 123"), strNumber);

  // Calling code and area code come in together: "1234567" turns into 49, 30 and 1234567.
  const struct {
    int32_t nCountry;
    const char* pszIn;
    const char* pszArea;
    bool bOk;
    const char* pszOut;
  } aCases[] = {
      {kGermany, "1234567", "030", true, "49301234567"},  // the area code's trunk prefix goes
      {kGermany, "1234567", "", true, "1234567"},         // an empty area code counts as none
      {48, "1234", "17", true, "973171234"},
      {kGermany, "030 1234", "089", true, "49301234"},  // a trunk prefix: the area code is not used
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    CString strIn = c.pszIn;
    const CString strArea = c.pszArea;
    EXPECT_EQ(c.bOk, NormalizePhoneNumber(strIn, c.nCountry, false, nullptr, &strArea));
    EXPECT_EQ(CString(c.pszOut), strIn);
  }
}

TEST(PhoneNumber, NormalizeReportsTheCountry) {
  // The digits after a calling code can take part in the choice: "+44 1624 123456" reports 833.
  const struct {
    const char* pszIn;
    int32_t nCountry;
  } aCases[] = {
      {"030 1234567", 276}, {"00 1 212 555 1234", 840}, {"+44 1624 123456", 833}, {"+0 1", -7},  // failure: untouched
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    CString strNumber = c.pszIn;
    int32_t nCountry = -7;
    NormalizePhoneNumber(strNumber, kGermany, false, &nCountry);
    EXPECT_EQ(c.nCountry, nCountry);
  }
  // A result that begins with no calling code leaves the output alone.
  CString strNumber = "+28 123";
  int32_t nCountry = -7;
  // Success and a known country are separate: the call returns true without writing nCountry, so a
  // caller has to preset it.
  EXPECT_TRUE(NormalizePhoneNumber(strNumber, kGermany, false, &nCountry));
  EXPECT_EQ(-7, nCountry);
}

TEST(PhoneNumber, DefaultPrefixRule) {
  const CString strCode = "49";
  // These are digits without a plus: a leading "00" is cut off, and a single 0 is replaced by the
  // calling code. Without a code "030" fails, since nothing can take the place of its 0.
  const struct {
    const char* pszIn;
    bool bWithCode;
    bool bOk;
    const char* pszOut;
  } aCases[] = {
      {"1", true, false, "1"},     {"12", true, true, "12"},   {"0049", false, true, "49"}, {"004", true, false, ""},
      {"030", false, false, "030"}, {"030", true, true, "4930"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    CString strWork = c.pszIn;
    EXPECT_EQ(c.bOk, ApplyDefaultPrefixRule(strWork, c.bWithCode ? &strCode : nullptr));
    // An empty pszOut on a failing row means that the text left behind is not compared, as for
    // "004".
    if (c.bOk || *c.pszOut) {
      EXPECT_EQ(CString(c.pszOut), strWork);
    }
  }
}

TEST(PhoneNumber, Validity) {
  // Blank text passes only when empty is allowed. The rule is stricter than normalizing: "(+49)
  // 30" is refused here, though NormalizePhoneNumber accepts "(+49) 30-12".
  const struct {
    const char* pszText;
    bool bAllowEmpty;
    bool bValid;
  } aCases[] = {
      {"", true, true},        {"  \t", true, true},    {"", false, false},        {"1", false, false},
      {"+5", false, false},    {"12a", false, false},   {"49-30", false, true},    {"+49 30", false, true},
      {"49+30", false, false}, {"(+49) 30", false, false}, {" 030 1234 ", false, true}, {"0", false, false},
      {"00", false, false},    {"+00049301", false, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    const CString strText = c.pszText;
    EXPECT_EQ(c.bValid, IsValidPhoneNumber(strText, kGermany, c.bAllowEmpty));
    // NormalizePhoneNumber rewrites its argument; this function must leave the caller's text as it
    // was.
    EXPECT_EQ(CString(c.pszText), strText);
  }
}

TEST(PhoneNumber, Equality) {
  // bRequire makes two empty texts unequal. With bValidate off, texts that are no numbers compare
  // by their letters, case aside; with it on, "abc" and "ABC" are unequal because neither is a
  // valid number.
  const struct {
    const char* pszA;
    const char* pszB;
    bool bRequire;
    bool bValidate;
    bool bEqual;
  } aCases[] = {
      {"+49 30 1234", "030 1234", true, true, true}, {"+49 30 1234", "030 1235", true, true, false},
      {"", "", false, false, true},                  {"", "", false, true, true},
      {"", "", true, false, false},                  {"", "", true, true, false},
      {"abc", "ABC", false, false, true},            {"abc", "ABC", false, true, false},
      {"0049 30 1234", "49301234", true, true, true},  // already international without a leading 0
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.pszA << " / " << c.pszB);
    EXPECT_EQ(c.bEqual, PhoneNumbersEqual(c.pszA, c.pszB, kGermany, c.bRequire, c.bValidate));
  }
}

}  // namespace
