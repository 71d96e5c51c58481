// The sign-up form's checks in their order, and what each answer of the
// operator to a sign-up does to the form.
#include <gtest/gtest.h>

#include "account/signup_checks.h"
#include "account/tests/fixed_random_source.h"

namespace {

// Stand-ins for the program's rules: a password is refused (id 217) when
// shorter than 4, a mail address needs an "@".
unsigned ShortPasswordRule(LPCTSTR pszPassword, LPCTSTR, char& chBad) {
  // This rule looks only at the length, so it has no offending character to report.
  chBad = 0;
  return CString(pszPassword).GetLength() < 4 ? 217 : 0;
}
// Find returns the position, and 0 is a valid one, so a leading "@" counts too.
bool HasAt(LPCTSTR pszText) { return CString(pszText).Find('@') >= 0; }

TEST(SignUpChecks, ReportsTheFirstFailureInOrder) {
  CCaptchaText captcha;
  // A fixed sequence gives the same captcha text on each run; "shown" then serves as the text a
  // user would type correctly.
  CFixedRandomSource source({0, 1, 2, 3, 4, 5});
  const CString shown = captcha.MakeText(source);
  const TSignUpRules rules{ShortPasswordRule, HasAt};
  const TSignUpForm good{"alice_1", "secret", "secret", "a@b.c", shown};

  // Most failing rows are wrong in later fields as well, so the reported id proves the order. The
  // 40-character name also has a bad captcha, a short password and no mail address, yet only its
  // length is reported. nArgument is the value that goes with the message: the limit 39 or 4 for
  // the length, the character itself for a blank.
  struct {
    const char* pszWhat;
    TSignUpForm form;
    unsigned nStringId;
    int nFocus;
    int nArgument;
  } const cases[] = {
      {"passes", good, 0, kNoFocus, 0},
      {"39 characters pass", {CString('a', 39), "secret", "secret", "a@b.c", shown}, 0, kNoFocus, 0},
      {"40 characters", {CString('a', 40), "x", "x", "", "wrong"}, kUserNameTooLongId, kNoFocus, 39},
      {"3 characters", {"abc", "x", "x", "", "wrong"}, kUserNameTooShortId, kNoFocus, 4},
      {"captcha before characters", {"ab cd", "x", "x", "", "wrong"}, kCaptchaWrongId, kCaptchaEditId, 0},
      {"blank in name", {"ab cd", "x", "x", "", shown}, kUserNameBadCharacterId, kNoFocus, ' '},
      {"all signs allowed", {"a-_@.()9", "secret", "secret", "a@b.c", shown}, 0, kNoFocus, 0},
      {"digits only", {"12345", "x", "x", "", shown}, kUserNameNeedsLetterId, kUserNameEditId, 0},
      {"password rule", {"alice", "x", "x", "", shown}, 217, kPasswordEditId, 0},
      {"mail missing", {"alice", "secret", "secret", "", shown}, kEmailMissingId, kEmailEditId, 0},
      {"mail invalid", {"alice", "secret", "secret", "ab.c", shown}, kEmailInvalidId, kEmailEditId, 0},
  };
  for (const auto& c : cases) {
    const TSignUpFailure failure = CheckSignUpForm(c.form, captcha, rules);
    EXPECT_EQ(c.nStringId, failure.nStringId) << c.pszWhat;
    EXPECT_EQ(c.nFocus, failure.nFocusId) << c.pszWhat;
    EXPECT_EQ(c.nArgument, failure.nArgument) << c.pszWhat;
    // The two flags are checked in every row, so each must be set for its own failure and stay
    // clear for all the others.
    EXPECT_EQ(c.nStringId == kCaptchaWrongId, failure.bCaptchaWrong) << c.pszWhat;
    EXPECT_EQ(c.nStringId == 217, failure.bPasswordRule) << c.pszWhat;
  }
}

TEST(SignUpChecks, ReadsTheGenderFromTheComboText) {
  // The text must match one of the two labels exactly, including case; an empty or unknown text
  // gives 0.
  EXPECT_EQ(1, GenderFromText("Male", "Male", "Female"));
  EXPECT_EQ(2, GenderFromText("Female", "Male", "Female"));
  EXPECT_EQ(0, GenderFromText("", "Male", "Female"));
  EXPECT_EQ(0, GenderFromText("male", "Male", "Female"));
}

TEST(SignUpChecks, InterpretsEveryRegistrationResult) {
  // bCounts marks the answers that use up one of the dialog's limited attempts. Codes 2 and 39
  // bring no string, since their outcome is something other than a message. Code 3 stands for a
  // refusal without a string of its own: 297 without a reply text, 298 with one.
  struct {
    int nCode;
    bool bReplyText;
    ERegisterOutcome outcome;
    unsigned nStringId;
    bool bCounts;
    int nFocus;
  } const cases[] = {
      {1, false, ERegisterOutcome::kRegistered, 356, false, kNoFocus},
      {2, false, ERegisterOutcome::kSuggestNames, 0, false, kNoFocus},
      {8, false, ERegisterOutcome::kRefused, 389, false, kUserNameEditId},
      {9, false, ERegisterOutcome::kRefused, 390, false, kPasswordEditId},
      {14, false, ERegisterOutcome::kRefused, 392, false, kNoFocus},
      {15, false, ERegisterOutcome::kClientOutdated, 374, true, kNoFocus},
      {18, false, ERegisterOutcome::kRefused, 370, false, kEmailEditId},
      {19, false, ERegisterOutcome::kRefused, 371, true, kNoFocus},
      {20, false, ERegisterOutcome::kRefused, 372, true, kNoFocus},
      {21, false, ERegisterOutcome::kRefused, 373, true, kNoFocus},
      {39, false, ERegisterOutcome::kHookAndCancel, 0, false, kNoFocus},
      {3, false, ERegisterOutcome::kRefused, 297, true, kNoFocus},
      {3, true, ERegisterOutcome::kRefused, 298, true, kNoFocus},
  };
  for (const auto& c : cases) {
    const TRegisterAnswer answer = InterpretRegisterResult(c.nCode, c.bReplyText);
    EXPECT_EQ(c.outcome, answer.outcome) << c.nCode;
    EXPECT_EQ(c.nStringId, answer.nStringId) << c.nCode;
    EXPECT_EQ(c.bCounts, answer.bCountsAttempt) << c.nCode;
    EXPECT_EQ(c.nFocus, answer.nFocusId) << c.nCode;
  }
  // These flags name the field that was refused. A taken name (2) and a refused one (8) both mark
  // the user name.
  EXPECT_TRUE(InterpretRegisterResult(2, false).bUserNameRejected);
  EXPECT_TRUE(InterpretRegisterResult(8, false).bUserNameRejected);
  EXPECT_TRUE(InterpretRegisterResult(9, false).bPasswordRejected);
  EXPECT_TRUE(InterpretRegisterResult(18, false).bEmailRejected);
}

}  // namespace
