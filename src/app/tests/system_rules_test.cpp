// The readable Windows names, memory and disk units, and the start's
// version and display rules.
#include <gtest/gtest.h>

#include "app/system_rules.h"

namespace {

// Pins the rules behind the system information and the start check by running tables of fixed
// figures through the functions of app/system_rules.h. No case asks the running machine, so the
// results are the same on every Windows. Names are compared as whole strings, scaled figures as
// numbers, and the two start rules as plain yes or no.
TEST(SystemRules, WindowsNames) {
  const struct {
    // Filled in the order platform, major, minor, build and extra text: {2, 5, 1, 2600, ""} is
    // platform 2, version 5.1, build 2600. An unknown platform such as 3 gives an empty name,
    // while an unknown version on platform 2 still gets a name with its numbers.
    TOsVersion version;
    const char* pszWithBuild;
    const char* pszWithoutBuild;
  } cases[] = {
      {{2, 5, 1, 2600, ""}, "Microsoft\xAE Windows XP (Build 2600)", "Microsoft\xAE Windows XP"},
      {{2, 5, 0, 2195, ""}, "Microsoft\xAE Windows 2000 (Build 2195)", "Microsoft\xAE Windows 2000"},
      {{2, 5, 2, 3790, ""}, "Microsoft\xAE Windows Unknown Major:5 Minor:2 (Build 3790)",
       "Microsoft\xAE Windows Unknown Major:5 Minor:2"},
      // Vista carries its build in both forms.
      {{2, 6, 0, 6002, ""}, "Microsoft\xAE Windows Vista (Build 6002)", "Microsoft\xAE Windows Vista (Build 6002)"},
      {{2, 6, 1, 7601, ""}, "Microsoft\xAE Windows Vista Unknown Major:6 Minor:1 (Build 7601)",
       "Microsoft\xAE Windows Vista Unknown Major:6 Minor:1 (Build 7601)"},
      {{2, 10, 0, 19045, ""}, "Microsoft\xAE Windows NT 10.0 (Build 19045)", "Microsoft\xAE Windows NT 10.0"},
      {{1, 4, 10, 2222, "A"}, "Microsoft\xAE Windows 98 A", "Microsoft\xAE Windows 98 A"},
      {{1, 4, 0, 950, ""}, "Microsoft\xAE Windows 95 ", "Microsoft\xAE Windows 95 "},
      {{0, 3, 10, 0, ""}, "Microsoft\xAE Windows 3.1", "Microsoft\xAE Windows 3.1"},
      {{3, 1, 0, 0, ""}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.pszWithBuild, FormatOsName(c.version, true).GetString());
    EXPECT_STREQ(c.pszWithoutBuild, FormatOsName(c.version, false).GetString());
  }
}

TEST(SystemRules, MemoryAndDiskUnits) {
  const uint64_t kGiB = 1024ull * 1024 * 1024;
  const struct {
    uint64_t nFigure, nTotal;
    int nUnit;
    // Memory is cut to whole units and disk keeps the fraction: 1536 bytes are 1 KB of memory but
    // 1.5 KB of disk.
    double memory, disk;
  } cases[] = {
      {1536, 4096, kBytes, 1536, 1536},
      {1536, 4096, kKilobytes, 1, 1.5},  // whole-number division for memory only
      {3 * 1024 * 1024 + 1, 0, kMegabytes, 3, (3.0 * 1024 * 1024 + 1) / 1048576.0},
      {5 * kGiB, 8 * kGiB, kGigabytes, 5, 5},
      {1024, 4096, kPercent, 25, 25},
      {4096, 4096, kPercent, 100, 100},
      {1, 3, kPercent, 33, 100.0 / 3},
      {777, 0, kPercent, 777, 0},  // no total: bytes for memory
      {777, 4096, 9, 777, 777},    // unknown unit: bytes
      // Above 32 bits both fall to whole units of 4 GiB first: 6 GiB of 16 GiB
      // count as 1 of 4.
      {6 * kGiB, 16 * kGiB, kPercent, 25, 37.5},
  };
  for (const auto& c : cases) {
    // Exact comparison works here because the memory figures are whole numbers; the disk figures
    // include fractions such as 100.0 / 3 and need the rounding tolerance of the next check.
    EXPECT_EQ(c.memory, ScaleMemoryFigure(c.nFigure, c.nTotal, c.nUnit)) << c.nFigure << " unit " << c.nUnit;
    EXPECT_DOUBLE_EQ(c.disk, ScaleDiskFigure(c.nFigure, c.nTotal, c.nUnit)) << c.nFigure << " unit " << c.nUnit;
  }
}

TEST(SystemRules, StartRefusesOldWindowsAndFewColours) {
  const struct {
    // The service pack matters at 5.0, where 1 is refused and 2 accepted; 4.0 fails even with 6,
    // and 5.1 passes with none.
    unsigned nPlatform, nMajor, nMinor, nServicePack;
    bool bSupported;
  } versions[] = {
      {2, 4, 0, 6, false}, {2, 5, 0, 1, false}, {2, 5, 0, 2, true}, {2, 5, 1, 0, true},
      {2, 6, 0, 0, true},  {2, 10, 0, 0, true}, {1, 4, 10, 0, true},  // only NT is checked
  };
  for (const auto& v : versions)
    EXPECT_EQ(v.bSupported, IsWindowsVersionSupported(v.nPlatform, v.nMajor, v.nMinor, v.nServicePack))
        << v.nMajor << "." << v.nMinor << " sp" << v.nServicePack;
  const struct {
    // Windows reports -1 colours for displays deeper than 8 bits, so -1 must pass as plenty and
    // not fail as fewer than 256.
    int nBits, nColours;
    bool bEnough;
  } displays[] = {{1, 2, false}, {4, 16, false}, {8, 256, true}, {16, -1, true}, {32, -1, true}};
  for (const auto& d : displays) EXPECT_EQ(d.bEnough, HasEnoughDisplayColours(d.nBits, d.nColours)) << d.nBits;
}

}  // namespace
