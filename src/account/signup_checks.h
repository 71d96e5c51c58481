// The checks a sign-up form passes before it is sent, in the order the
// user sees their messages, and what the operator's answer to a sign-up
// means for the form.
#pragma once

#include "account/captcha_text.h"
#include "afx/afxstr.h"

// Control ids of the new-account page the checks point the focus at.
enum : int {
  kNoFocus = 0,
  kUserNameEditId = 1019,
  kEmailEditId = 1022,
  kPasswordEditId = 1074,
  kCaptchaEditId = 1701,
};

// String-table ids of the sign-up messages.
enum : unsigned {
  kUserNameTooLongId = 215,
  kUserNameTooShortId = 216,
  kUserNameBadCharacterId = 220,
  kUserNameNeedsLetterId = 221,
  kEmailMissingId = 223,
  kEmailInvalidId = 224,
  kCaptchaWrongId = 876,
};

enum : int {
  kUserNameMaxLength = 39,
  kUserNameMinLength = 4,
};

struct TSignUpForm {
  CString userName;  // trimmed
  CString password;
  CString retypedPassword;
  CString email;
  CString typedCaptcha;
};

// The password and mail rules the program shares with its other forms.
struct TSignUpRules {
  // 0 or the id of the refusal's text; the offending character in chBad.
  unsigned (*pfnPasswordRule)(LPCTSTR pszPassword, LPCTSTR pszConfirmation, char& chBad);
  bool (*pfnIsValidEmail)(LPCTSTR pszText);
};

struct TSignUpFailure {
  unsigned nStringId = 0;  // 0: the form passed
  int nFocusId = kNoFocus;
  int nArgument = 0;        // the %d or %c of the message
  bool bCaptchaWrong = false;  // the picture must be made again
  bool bPasswordRule = false;  // the text comes from the password rule
};

TSignUpFailure CheckSignUpForm(const TSignUpForm& form, const CCaptchaText& captcha, const TSignUpRules& rules);
// The same checks but the picture's, for a form whose picture was checked
// before it was handed on.
TSignUpFailure CheckSignUpFormWithoutCaptcha(const TSignUpForm& form, const TSignUpRules& rules);

// The gender the form sends: 1 for the "Male" text, 2 for "Female", 0 else.
int GenderFromText(const CString& text, const CString& maleText, const CString& femaleText);

// What the form does with the operator's answer to a sign-up.
enum class ERegisterOutcome {
  kRegistered,       // message 356 with the user name and product; done
  kSuggestNames,     // show the suggestions tab; no message
  kClientOutdated,   // message 374 with the product as caption; counted
  kHookAndCancel,    // the main window's hook, then the dialog ends
  kRefused,          // the message below with "Registration error - (code)"
};

struct TRegisterAnswer {
  ERegisterOutcome outcome = ERegisterOutcome::kRefused;
  unsigned nStringId = 0;
  bool bCountsAttempt = false;
  int nFocusId = kNoFocus;
  bool bUserNameRejected = false;
  bool bPasswordRejected = false;
  bool bEmailRejected = false;
  bool bWithProduct = false;  // the text takes the product name
  bool bWithReplyText = false;  // the text takes the reply's own text
};

// nCode is the answer's result code; bHasReplyText whether it carried a
// text of its own.
TRegisterAnswer InterpretRegisterResult(int nCode, bool bHasReplyText);

// Refusals that count before the dialog gives up.
constexpr int kMaxRegisterAttempts = 5;
