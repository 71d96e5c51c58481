// Which typed sequence starts which action in the about box.
#include <gtest/gtest.h>

#include "app/about_keys.h"

namespace {

// Feeds typed texts to MatchAboutSequence with "Phonaro" as the product name and compares the
// action. Letter case makes no difference, but the whole text must match: a missing last letter or
// an extra first one gives kNone.
TEST(AboutKeys, SequencesInAnyCase) {
  const struct {
    const char* pszTyped;
    EAboutAction action;
  } cases[] = {
      {"Phonaro", EAboutAction::kShowChecksum},   {"PHONARO", EAboutAction::kShowChecksum},
      {"crashphonaro", EAboutAction::kCrash},     {"MailPhonaro", EAboutAction::kMailTest},
      {"Developer", EAboutAction::kAccessWord},   {"Phonar", EAboutAction::kNone},
      {"xphonaro", EAboutAction::kNone},          {"", EAboutAction::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(c.action, MatchAboutSequence(c.pszTyped, "Phonaro")) << c.pszTyped;
}

}  // namespace
