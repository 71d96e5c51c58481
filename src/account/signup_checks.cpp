/*
 * Checks a sign-up form before it is sent and translates the operator's result code into what the
 * form does next. Both public checks run CheckForm, which stops at the first failure and returns
 * its text id, the control to focus and the message's argument. InterpretRegisterResult maps a
 * code to a TRegisterAnswer and touches no state, so counting attempts and marking fields is left
 * to the caller.
 */
#include "account/signup_checks.h"

#include <cstring>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsUserNameCharacter(char c) {
  // strchr also finds the terminating zero of its string, so without the c != 0 test a zero
  // character would be accepted.
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || (c != 0 && strchr("-_@.()", c));
}

TSignUpFailure Fail(unsigned nStringId, int nFocusId = kNoFocus, int nArgument = 0) {
  TSignUpFailure failure;
  failure.nStringId = nStringId;
  failure.nFocusId = nFocusId;
  failure.nArgument = nArgument;
  return failure;
}

}  // namespace

namespace {

// The checks in order; the picture's text is checked only when given.
TSignUpFailure CheckForm(const TSignUpForm& form, const CCaptchaText* pCaptcha, const TSignUpRules& rules) {
  const CString& name = form.userName;
  // Lengths 4 to 39 pass, both ends included. The limit goes along as the argument, so the message
  // can name it.
  if (name.GetLength() > kUserNameMaxLength) return Fail(kUserNameTooLongId, kNoFocus, kUserNameMaxLength);
  if (name.GetLength() < kUserNameMinLength) return Fail(kUserNameTooShortId, kNoFocus, kUserNameMinLength);
  CString typed = form.typedCaptcha;
  if (pCaptcha && !pCaptcha->Check(typed)) {
    TSignUpFailure failure = Fail(kCaptchaWrongId, kCaptchaEditId);
    failure.bCaptchaWrong = true;
    return failure;
  }
  bool bLetter = false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char c = name[i];
    // The cast keeps characters above 127 positive: byte 0xE9 is reported as 233, where a signed
    // char would give -23.
    if (!IsUserNameCharacter(c)) return Fail(kUserNameBadCharacterId, kNoFocus, static_cast<unsigned char>(c));
    bLetter = bLetter || IsAsciiLetter(c);
  }
  // A name such as "1234" passes the length and character checks and is refused here.
  if (!bLetter) return Fail(kUserNameNeedsLetterId, kUserNameEditId);
  char chBad = 0;
  // chBad starts at 0, so a rule that names no offending character yields the argument 0.
  if (const unsigned nRule = rules.pfnPasswordRule(form.password, form.retypedPassword, chBad)) {
    TSignUpFailure failure = Fail(nRule, kPasswordEditId, static_cast<unsigned char>(chBad));
    failure.bPasswordRule = true;
    return failure;
  }
  if (form.email.IsEmpty()) return Fail(kEmailMissingId, kEmailEditId);
  if (!rules.pfnIsValidEmail(form.email)) return Fail(kEmailInvalidId, kEmailEditId);
  return {};
}

}  // namespace

TSignUpFailure CheckSignUpForm(const TSignUpForm& form, const CCaptchaText& captcha, const TSignUpRules& rules) {
  return CheckForm(form, &captcha, rules);
}

TSignUpFailure CheckSignUpFormWithoutCaptcha(const TSignUpForm& form, const TSignUpRules& rules) {
  return CheckForm(form, nullptr, rules);
}

int GenderFromText(const CString& text, const CString& maleText, const CString& femaleText) {
  // The empty test keeps an empty choice from matching a label that is itself empty.
  if (!text.IsEmpty() && text == maleText) return 1;
  if (!text.IsEmpty() && text == femaleText) return 2;
  return 0;
}

TRegisterAnswer InterpretRegisterResult(int nCode, bool bHasReplyText) {
  // The outcome starts as kRefused, so a case that does not set it is a refusal with a message.
  TRegisterAnswer answer;
  switch (nCode) {
    case 1:
      answer.outcome = ERegisterOutcome::kRegistered;
      answer.nStringId = 356;
      answer.bWithProduct = true;
      break;
    case 2:
      answer.outcome = ERegisterOutcome::kSuggestNames;
      answer.bUserNameRejected = true;
      break;
    case 8:
      answer.nStringId = 389;
      answer.nFocusId = kUserNameEditId;
      answer.bUserNameRejected = true;
      break;
    case 9:
      answer.nStringId = 390;
      answer.nFocusId = kPasswordEditId;
      answer.bPasswordRejected = true;
      break;
    case 14:
      answer.nStringId = 392;
      break;
    case 15:
      answer.outcome = ERegisterOutcome::kClientOutdated;
      answer.nStringId = 374;
      answer.bCountsAttempt = true;
      break;
    case 18:
      answer.nStringId = 370;
      answer.nFocusId = kEmailEditId;
      answer.bEmailRejected = true;
      answer.bWithProduct = true;
      break;
    case 19:
      answer.nStringId = 371;
      answer.bCountsAttempt = true;
      break;
    case 20:
      answer.nStringId = 372;
      answer.bCountsAttempt = true;
      break;
    case 21:
      answer.nStringId = 373;
      answer.bCountsAttempt = true;
      answer.bWithProduct = true;
      break;
    case 39:
      answer.outcome = ERegisterOutcome::kHookAndCancel;
      break;
    default:
      // Code 50 with a text of its own gives 298 with that text inserted, without one 297; either
      // way it uses up one of the kMaxRegisterAttempts tries.
      answer.bCountsAttempt = true;
      answer.nStringId = bHasReplyText ? 298 : 297;
      answer.bWithReplyText = bHasReplyText;
      break;
  }
  return answer;
}
