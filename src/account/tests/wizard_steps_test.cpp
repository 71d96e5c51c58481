// Where the getting-started wizard's buttons and page outcomes lead.
#include <gtest/gtest.h>

#include "account/wizard_steps.h"

namespace {

// Runs one table of moves through WizardTarget. From step 0, kNext is where the rows show
// bExisting deciding the result: true leads to 1, false to 2. A move with nowhere to go is
// expected to give back the step it came from, as with kSkip on 0 or kNext on 14, and the
// out-of-range step 15 comes back unchanged too.
TEST(WizardSteps, MovesBetweenSteps) {
  using M = EWizardMove;
  struct {
    const char* pszWhat;
    int nFrom;
    M move;
    bool bExisting;
    int nTo;
  } const cases[] = {
      {"existing user logs on", 0, M::kNext, true, 1},
      {"new user signs up", 0, M::kNext, false, 2},
      {"logon goes to progress", 1, M::kNext, true, 4},
      {"sign-up goes to progress", 2, M::kNext, false, 4},
      {"suggestion goes to progress", 3, M::kNext, false, 4},
      {"back from sign-up to introduction", 2, M::kPrevious, false, 0},
      {"skip logon to bandwidth", 1, M::kSkip, true, 5},
      {"skip sign-up to bandwidth", 2, M::kSkip, false, 5},
      {"progress succeeded", 4, M::kSuccess, true, 5},
      {"progress failed", 4, M::kFailure, false, 0},
      {"name taken", 4, M::kAlternative, false, 3},
      {"bandwidth back to introduction", 5, M::kPrevious, true, 0},
      {"bandwidth skipped", 5, M::kSkip, true, 8},
      {"bandwidth test failed still goes on", 6, M::kFailure, true, 7},
      {"tested back to bandwidth", 7, M::kPrevious, true, 5},
      {"audio back to bandwidth", 8, M::kPrevious, true, 5},
      {"audio skipped", 8, M::kSkip, true, 13},
      {"test call back to audio", 13, M::kPrevious, true, 8},
      {"test call skipped", 13, M::kSkip, true, 14},
      {"finish has nowhere further", 14, M::kNext, true, 14},
      {"no skip on the introduction", 0, M::kSkip, false, 0},
      {"outside the table", 15, M::kNext, true, 15},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and pszWhat names the
  // row that failed.
  for (const auto& c : cases) EXPECT_EQ(c.nTo, WizardTarget(c.nFrom, c.move, c.bExisting)) << c.pszWhat;
}

// Going to step 5 expects false even by kSuccess from 4, while kPrevious from 13 to 8 expects
// true, so going back is not by itself what suppresses entering a page.
TEST(WizardSteps, KeepsTheBandwidthPageWhenReturningToIt) {
  EXPECT_FALSE(WizardEntersPage(7, 5, EWizardMove::kPrevious));
  EXPECT_FALSE(WizardEntersPage(8, 5, EWizardMove::kPrevious));
  EXPECT_TRUE(WizardEntersPage(13, 8, EWizardMove::kPrevious));
  EXPECT_TRUE(WizardEntersPage(2, 4, EWizardMove::kNext));
  EXPECT_FALSE(WizardEntersPage(4, 5, EWizardMove::kSuccess));
}

TEST(WizardSteps, ShowsTheButtonsAndCaptionsOfEachStep) {
  EXPECT_EQ(unsigned(kWizardButtonAbort), WizardStep(4).nButtons);
  EXPECT_EQ(843u, WizardStep(14).nNextTextId);
  EXPECT_EQ(6, WizardStep(14).anCaptionArguments[0]);
  // Steps 8 to 12 share one caption text and differ in its second argument, which counts from 1 at
  // step 8 to 5 at step 12.
  for (int i = 8; i <= 12; ++i) {
    EXPECT_EQ(865u, WizardStep(i).nCaptionId);
    EXPECT_EQ(i - 7, WizardStep(i).anCaptionArguments[1]);
  }
}

}  // namespace
