/*
 * Checks the rules for importing MSN contacts, using a fake profile as their only memory. One test
 * calls the start counter in a row and compares its answers; the other walks a calendar forward,
 * each step relying on the date the step before left in the profile.
 */
#include "mainwnd/msn_import_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "mainwnd/tests/fake_profile.h"

namespace {

// With a delay of 5, the first four calls give 2, the fifth gives 1 and later ones 0; a delay of 0
// goes straight to 0.
TEST(MsnImportRules, TheStepsCountUpToTheDelayThenTheIntervalDecides) {
  const struct {
    uint32_t nDelay;
    std::vector<int32_t> results;
  } aCases[] = {{5, {2, 2, 2, 2, 1, 0, 0}}, {1, {1, 0, 0}}, {0, {0, 0}}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nDelay);
    CFakeProfile profile;
    CMsnImportRules rules(profile, "alice");
    std::vector<int32_t> results;
    for (size_t i = 0; i < c.results.size(); ++i) results.push_back(rules.CountMsnImportStart(c.nDelay));
    EXPECT_EQ(c.results, results);
  }
  CFakeProfile profile;
  // The count outlives this temporary object because it is kept in the profile. With an empty user
  // name the value name has no suffix.
  CMsnImportRules(profile, "").CountMsnImportStart(5);
  EXPECT_EQ(1, profile.GetInt("Contacts", "MsnMessengerCounter", 0));
}

TEST(MsnImportRules, IntervalsCountWholeDaysFromTheStoredDate) {
  CFakeProfile profile;
  CMsnImportRules rules(profile, "alice");
  profile.SetInt("Contacts", "DoNotImportMsnContactsAgain_alice", 1);
  // The first check stores today and reads nothing.
  EXPECT_FALSE(rules.IsMsnImportIntervalDue(1, {2026, 12, 13}));
  EXPECT_STREQ("20261213", profile.GetString("Contacts", "MsnMessengerInterval_alice", ""));
  EXPECT_FALSE(rules.IsMsnImportIntervalDue(1, {2026, 12, 13}));
  EXPECT_TRUE(rules.IsMsnImportIntervalDue(1, {2026, 12, 14}));
  // The default here is 1, so reading 0 proves that the due interval cleared the flag.
  EXPECT_EQ(0, profile.GetInt("Contacts", "DoNotImportMsnContactsAgain_alice", 1));
  EXPECT_STREQ("20261214", profile.GetString("Contacts", "MsnMessengerInterval_alice", ""));
  // A week across a month's end, thirty days across a year's end.
  EXPECT_FALSE(rules.IsMsnImportIntervalDue(2, {2026, 12, 20}));
  EXPECT_TRUE(rules.IsMsnImportIntervalDue(2, {2026, 12, 21}));
  // Only 29 days after 21 December, so this also proves that the weekly hit moved the stored date
  // on from the 14th.
  EXPECT_FALSE(rules.IsMsnImportIntervalDue(3, {2027, 1, 19}));
  EXPECT_TRUE(rules.IsMsnImportIntervalDue(3, {2027, 1, 20}));
  // Any other interval: every time, nothing stored.
  profile.SetString("Contacts", "MsnMessengerInterval_alice", "20270120");
  EXPECT_TRUE(rules.IsMsnImportIntervalDue(0, {2027, 1, 20}));
  EXPECT_STREQ("20270120", profile.GetString("Contacts", "MsnMessengerInterval_alice", ""));
  // A stored text that is no date never lets an interval elapse.
  profile.SetString("Contacts", "MsnMessengerInterval_alice", "12345");
  EXPECT_FALSE(rules.IsMsnImportIntervalDue(1, {2030, 1, 1}));
}

}  // namespace
