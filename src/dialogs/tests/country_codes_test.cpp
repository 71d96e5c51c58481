/*
 * These tests check the mapping from numeric country codes to two-letter codes and to cells of the
 * flag picture. The first walks the whole range from 0 to 999 and holds the validity check, the
 * letters and the flag cells against each other; the second pins single codes, including ones that
 * must fail.
 */
#include "dialogs/country_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(CountryCodes, KnownCountriesAndFlagCodesCoverTheSameCodes) {
  int nKnown = 0;
  std::set<std::string> alpha2Seen;
  for (int32_t nCode = 0; nCode <= 999; ++nCode) {
    const CString strAlpha2 = CountryCodeToAlpha2(nCode);
    const bool bHasFlag = strAlpha2 != "??";
    // Checked for codes with and without letters, so neither table can gain or lose a country
    // alone.
    EXPECT_EQ(IsValidCountryCode(nCode), bHasFlag) << nCode << " " << strAlpha2.Std();
    if (!bHasFlag) continue;
    ++nKnown;
    // insert reports false for a value already in the set, which exposes two numeric codes sharing
    // one flag.
    EXPECT_TRUE(alpha2Seen.insert(strAlpha2.Std()).second) << "two codes give " << strAlpha2.Std();
    // Starts outside the valid range, so a call that succeeds without filling the cell fails the
    // checks below.
    TFlagCell cell{-1, -1};
    ASSERT_TRUE(FlagCellOfCountry(nCode, cell)) << nCode;
    EXPECT_GE(cell.nColumn, 0);
    EXPECT_LT(cell.nColumn, 26);
    EXPECT_GE(cell.nRow, 0);
    EXPECT_LT(cell.nRow, 26);
  }
  EXPECT_EQ(nKnown, 242);
}

TEST(CountryCodes, TwoLetterCodesAndFlagCells) {
  struct TCase {
    int32_t nCode;
    const char* pszAlpha2;
    int nColumn;  // -1: no flag cell
    int nRow;
  };
  // The column is the first letter and the row the second, both counted from a = 0: "uk" gives u =
  // 20 and k = 10.
  const TCase cases[] = {
      {4, "af", 0, 5},     {826, "uk", 20, 10},  // the picture's code, not "gb"
      {248, "??", -1, -1},  // Aland Islands
      {831, "??", -1, -1},  // Guernsey
      {530, "an", 0, 13},  {499, "me", 12, 4},   {688, "rs", 17, 18}, {832, "je", 9, 4},
      {833, "im", 8, 12},  {736, "sd", 18, 3},   {894, "zm", 25, 12}, {0, "??", -1, -1},
      {-1, "??", -1, -1},  {1000, "??", -1, -1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CountryCodeToAlpha2(c.nCode), c.pszAlpha2) << c.nCode;
    // A value no case expects, so an untouched cell can be told from a written one.
    TFlagCell cell{-7, -7};
    EXPECT_EQ(FlagCellOfCountry(c.nCode, cell), c.nColumn >= 0) << c.nCode;
    if (c.nColumn >= 0) {
      EXPECT_EQ(cell.nColumn, c.nColumn) << c.nCode;
      EXPECT_EQ(cell.nRow, c.nRow) << c.nCode;
    } else {
      EXPECT_EQ(cell.nColumn, -7) << "a failure leaves the cell alone";
    }
  }
  EXPECT_FALSE(IsValidCountryCode(0));
  EXPECT_FALSE(IsValidCountryCode(248));
  EXPECT_TRUE(IsValidCountryCode(826));
}
