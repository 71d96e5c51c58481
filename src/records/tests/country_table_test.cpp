/*
 * Tests the country table's lookups: a name by country code, dialling data by country code, and a
 * country by phone number. One sweep over a range of codes holds the three against each other and
 * counts the rows of each class; the other tests pin single rows and the answers for codes and
 * numbers without a match. The lookups share no state here, so the tests can run in any order. A
 * row added to the table or moved to another class changes the totals at the end of the sweep.
 */
#include <gtest/gtest.h>

#include <map>

#include "records/country_table.h"

namespace {

// Passed as the default name, so getting it back means that the code has no name.
const CString kNoName = "<none>";

TEST(CountryTable, RowsAreConsistent) {
  int nNames = 0;
  std::map<int, int> classes;
  // The range starts below zero and ends above 999, so codes outside the table are asked for too.
  for (int nCode = -5; nCode <= 1000; ++nCode) {
    SCOPED_TRACE(nCode);
    const bool bNamed = CountryNameFromCode(nCode, kNoName) != kNoName;
    CString strInternational, strTrunk, strCallingCode;
    const EDialingClass eClass = GetCountryDialingInfo(nCode, strInternational, strTrunk, strCallingCode);
    nNames += bNamed;
    // Only named codes are counted; the many unnamed ones would otherwise swamp the count of
    // eDialingUnknownCountry.
    if (bNamed) ++classes[eClass];
    // Every code that dials is named; a code without a calling code has
    // class 0 (or no row at all).
    EXPECT_TRUE(bNamed || eClass == eDialingUnknownCountry);
    EXPECT_EQ(strCallingCode.IsEmpty(), eClass == eDialingNoCallingCode || eClass == eDialingUnknownCountry);
    EXPECT_FALSE(strInternational.IsEmpty());
    // SpanIncluding returns the leading run of digits, so it equals the text only when nothing
    // else is in it. An empty text passes.
    for (const CString* pText : {&strInternational, &strTrunk, &strCallingCode})
      EXPECT_EQ(pText->SpanIncluding("0123456789"), *pText);
    // A country's calling code leads to a country with that calling code.
    if (!strCallingCode.IsEmpty()) {
      int32_t nOwner = -1;
      ASSERT_TRUE(CountryFromPhoneNumber(strCallingCode, nOwner));
      CString strA, strB, strOwnerCode;
      GetCountryDialingInfo(nOwner, strA, strB, strOwnerCode);
      // Countries can share a calling code, so the owner may be another country than nCode; only
      // the codes must agree.
      EXPECT_EQ(strCallingCode, strOwnerCode) << "owner " << nOwner;
    }
  }
  // The classes below add up to this total: 5 + 181 + 54 + 1 + 1 = 242.
  EXPECT_EQ(242, nNames);
  EXPECT_EQ(5, classes[eDialingNoCallingCode]);
  EXPECT_EQ(181, classes[eDialingTrunkPrefix]);
  EXPECT_EQ(54, classes[eDialingNoTrunkPrefix]);
  EXPECT_EQ(1, classes[eDialingNoNationalNumbers]);
  EXPECT_EQ(1, classes[eDialingUnknownCountry]);  // Jersey: a name, no dialling row
}

TEST(CountryTable, DialingInfo) {
  // A code without a row yields "00", "0" and no calling code. The class is not derived from the
  // trunk prefix: 48 and 598 share a class, though only 48 has an empty prefix.
  const struct {
    int32_t nCode;
    const char* pszInternational;
    const char* pszTrunk;
    const char* pszCallingCode;
    EDialingClass eClass;
  } aCases[] = {
      {276, "00", "0", "49", eDialingTrunkPrefix},     {840, "011", "1", "1", eDialingTrunkPrefix},
      {48, "00", "", "973", eDialingNoTrunkPrefix},    {10, "00", "0", "672", eDialingNoNationalNumbers},
      {260, "00", "0", "", eDialingNoCallingCode},     {0, "00", "0", "", eDialingUnknownCountry},
      {832, "00", "0", "", eDialingUnknownCountry},    {999, "00", "0", "", eDialingUnknownCountry},
      {-276, "00", "0", "", eDialingUnknownCountry},   {643, "810", "8", "7", eDialingTrunkPrefix},
      {348, "00", "06", "36", eDialingTrunkPrefix},    {184, "00", "00", "682", eDialingTrunkPrefix},
      {480, "020", "1", "230", eDialingTrunkPrefix},   {598, "05", "0", "675", eDialingNoTrunkPrefix},
      {192, "119", "0", "53", eDialingTrunkPrefix},    {894, "00", "0", "260", eDialingTrunkPrefix},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCode);
    // No row expects "x", so an output that the lookup leaves unset fails the comparison.
    CString strInternational = "x", strTrunk = "x", strCallingCode = "x";
    EXPECT_EQ(c.eClass, GetCountryDialingInfo(c.nCode, strInternational, strTrunk, strCallingCode));
    EXPECT_EQ(CString(c.pszInternational), strInternational);
    EXPECT_EQ(CString(c.pszTrunk), strTrunk);
    EXPECT_EQ(CString(c.pszCallingCode), strCallingCode);
  }
}

TEST(CountryTable, CountryFromPhoneNumber) {
  // Longer prefixes win: 1787 leads to 630, while 1212 falls back to 840. The number must begin
  // with the calling code itself, so "0049" matches nothing.
  const struct {
    const char* pszNumber;
    int32_t nCountry;  // -1: no match
  } aCases[] = {
      {"49301234", 276}, {"441624123456", 833}, {"441234", 826}, {"1787555", 630}, {"1212555", 840},
      {"1684555", 16},   {"7495", 643},         {"612", 166},    {"6189", 162},    {"2403", 226},
      {"2332", 288},     {"1939", 630},         {"18295", 214},  {"3790", 336},    {"390", 380},
      {"6722", 10},      {"9955", 268},         {"2125", 504},   {"0049", -1},     {"", -1},
      {"x49", -1},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszNumber);
    int32_t nCountry = 12345;
    EXPECT_EQ(c.nCountry >= 0, CountryFromPhoneNumber(c.pszNumber, nCountry));
    // Without a match the output keeps the value it had before the call.
    EXPECT_EQ(c.nCountry >= 0 ? c.nCountry : 12345, nCountry);
  }
}

TEST(CountryTable, Names) {
  EXPECT_EQ(CString("Germany"), CountryNameFromCode(276, kNoName));
  // A name does not need a dialling row: 832 is an unknown country to GetCountryDialingInfo.
  EXPECT_EQ(CString("Jersey"), CountryNameFromCode(832, kNoName));
  EXPECT_EQ(CString("Afghanistan"), CountryNameFromCode(4, kNoName));
  EXPECT_EQ(CString("Zambia"), CountryNameFromCode(894, kNoName));
  EXPECT_EQ(CString("South Georgia and the South Sandwich Islands"), CountryNameFromCode(239, kNoName));
  EXPECT_EQ(kNoName, CountryNameFromCode(999, kNoName));
  EXPECT_EQ(kNoName, CountryNameFromCode(0, kNoName));
}

}  // namespace
