// The change-password dialog's local checks and its reading of the answer.
#include <gtest/gtest.h>

#include "account/password_change.h"

namespace {

// The length is checked first, so a password that is both short and unconfirmed gives 217. chBad
// is left alone, as this rule looks at no single character.
unsigned LengthRule(LPCTSTR pszPassword, LPCTSTR pszConfirmation, char&) {
  if (CString(pszPassword).GetLength() < 4) return 217;
  return CString(pszPassword) == pszConfirmation ? 0 : 219;
}

TEST(PasswordChange, ChecksTheOldPasswordBeforeTheRule) {
  char chBad = 0;
  // "old1" is not the held password and "abc" is also too short; the old password is the one
  // reported. With the right old password the same "abc" gives 217, and "abcd" against "abce" gets
  // past the length and gives 219.
  EXPECT_EQ(kOldPasswordWrongId, CheckPasswordChange("old1", "held", "abc", "abc", LengthRule, chBad));
  EXPECT_EQ(217u, CheckPasswordChange("held", "held", "abc", "abc", LengthRule, chBad));
  EXPECT_EQ(219u, CheckPasswordChange("held", "held", "abcd", "abce", LengthRule, chBad));
  EXPECT_EQ(0u, CheckPasswordChange("held", "held", "abcd", "abcd", LengthRule, chBad));
}

TEST(PasswordChange, InterpretsTheAnswer) {
  // For code 9 the subcodes 1 and 0 have strings of their own; with another subcode the id is 0 if
  // a text came along and kPasswordNotChangedId if not. The last row has the success code 1 but no
  // reply, so a missing reply outweighs the code.
  struct {
    const char* pszWhat;
    bool bReply;
    int nCode, nSubCode;
    bool bText;
    EPasswordChangeEnd end;
    unsigned nStringId;
  } const cases[] = {
      {"accepted", true, 1, 0, false, EPasswordChangeEnd::kChanged, kPasswordChangedId},
      {"old password wrong", true, 9, 1, false, EPasswordChangeEnd::kTryAgain, kOldPasswordWrongId},
      {"too weak", true, 9, 0, true, EPasswordChangeEnd::kTryAgain, kPasswordTooWeakId},
      {"refused with text", true, 9, 7, true, EPasswordChangeEnd::kTryAgain, 0},
      {"refused without text", true, 9, 7, false, EPasswordChangeEnd::kTryAgain, kPasswordNotChangedId},
      {"other code", true, 20, 0, true, EPasswordChangeEnd::kGiveUp, kPasswordNotChangedId},
      {"no answer", false, 1, 0, false, EPasswordChangeEnd::kGiveUp, kPasswordNotChangedId},
  };
  for (const auto& c : cases) {
    const TPasswordChangeAnswer answer = InterpretPasswordChangeResult(c.bReply, c.nCode, c.nSubCode, c.bText);
    EXPECT_EQ(c.end, answer.end) << c.pszWhat;
    EXPECT_EQ(c.nStringId, answer.nStringId) << c.pszWhat;
  }
}

}  // namespace
