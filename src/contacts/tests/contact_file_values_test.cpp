// The sex, language and country conversions of the contact files and their
// character conversion.
#include <gtest/gtest.h>

#include "contacts/contact_file_codec.h"
#include "contacts/contact_file_values.h"

namespace {

// A language is its two lower-case letters packed into one number, the first in the higher byte:
// 100 * 256 + 101 = 25701 for "de".
constexpr int32_t kGerman = 'd' * 256 + 'e';

// Codes and full names are both accepted in either case, but the text must match as a whole: " nl"
// with its leading space gives 0, as unknown and empty texts do. The United Kingdom goes by "uk"
// here, and "gb" is not known.
TEST(ContactFileValues, CountryFromCodeOrName) {
  const struct {
    const char* pszText;
    int32_t nCountry;
  } aCases[] = {{"nl", 528},   {"NL", 528},         {"Netherlands", 528}, {"NETHERLANDS", 528}, {"Holland", 0},
                {"uk", 826},   {"gb", 0},           {"United Kingdom", 826}, {"us", 840},       {"af", 4},
                {"Zimbabwe", 716}, {"an", 530},     {"ci", 384},          {"Cote DIvoire", 384}, {"ps", 275},
                {"va", 336},   {"Vatican City State (Holy See)", 336}, {" nl", 0}, {"", 0},   {"xx", 0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(c.nCountry, CountryCodeFromText(c.pszText));
  }
}

// Upper-case "DE" gives the same number as "de", so the letters are lowered before they are
// packed. Two letters alone are not enough: "xx" is no known language and gives 0.
TEST(ContactFileValues, LanguageFromCodeOrName) {
  const struct {
    const char* pszText;
    int32_t nLanguage;
  } aCases[] = {{"DE", kGerman}, {"de", kGerman}, {"German", kGerman}, {"GERMAN", kGerman},
                {"d", 0},        {"xx", 0},       {"", 0},             {"Klingon", 0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(c.nLanguage, LanguageCodeFromText(c.pszText));
  }
}

// Writing accepts any number and falls back to "Unknown", as for 7. Reading is strict about case,
// so "male" gives 0, the same as "Unknown".
TEST(ContactFileValues, GenderWordsAreExact) {
  EXPECT_EQ("Unknown", GenderName(0));
  EXPECT_EQ("Male", GenderName(1));
  EXPECT_EQ("Female", GenderName(2));
  EXPECT_EQ("Unknown", GenderName(7));
  EXPECT_EQ(1, CContactFileCodec::GenderFromName("Male"));
  EXPECT_EQ(2, CContactFileCodec::GenderFromName("Female"));
  EXPECT_EQ(0, CContactFileCodec::GenderFromName("male"));
  EXPECT_EQ(0, CContactFileCodec::GenderFromName("Unknown"));
}

// Only two-byte sequences are converted. C3 BC carries the bits 00011 and 111100, together FC,
// which is also the Windows byte; C6 92 is code 192 hex, which Windows places at 83. The euro sign
// takes three bytes and is left alone.
TEST(ContactFileValues, Utf8PairsBecomeWindowsBytes) {
  const struct {
    const char* pszIn;
    const char* pszOut;
  } aCases[] = {
      {"M\xC3\xBCller", "M\xFCller"},                 // u umlaut
      {"\xC3\xAB\xC3\xA9\xC3\x87", "\xEB\xE9\xC7"},   // several in one line
      {"\xC2\xA3 5", "\xA3 5"},                       // pound sign
      {"\xC6\x92", "\x83"},                           // f with hook
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},           // the euro sign stays as it is
      {"plain", "plain"},
      {"\xC3", "\xC3"},                               // a cut-off pair stays
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    // The conversion changes the string in place, so each case works on its own copy.
    CString line(c.pszIn);
    CContactFileCodec::ConvertUtf8Characters(line);
    EXPECT_EQ(std::string(c.pszOut), line.Std());
  }
}

// Reading stops at the first character that is not part of the number, so "1975-03-02" gives the
// year. Text that starts with no number gives 0, and values beyond 32 bits are held at the nearest
// limit instead of wrapping round.
TEST(ContactFileValues, LeadingNumberReadsLikeTheCLibrary) {
  EXPECT_EQ(1975, LeadingNumber("1975-03-02"));
  EXPECT_EQ(0, LeadingNumber("-0"));
  EXPECT_EQ(-12, LeadingNumber("-12x"));
  EXPECT_EQ(0, LeadingNumber("x12"));
  EXPECT_EQ(INT32_MAX, LeadingNumber("99999999999999999999"));
  EXPECT_EQ(INT32_MIN, LeadingNumber("-99999999999999999999"));
}

}  // namespace
