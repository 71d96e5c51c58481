// The message a refused sign-up shows, the same in the logon dialog and in
// the getting-started wizard: the answer's text, with the operator's own
// text or the product name where it takes one, under the caption
// "Registration error - (code)".
#pragma once

#include "account/account_services.h"
#include "account/signup_checks.h"

struct TRegisterMessage {
  CString strText;  // empty: nothing to show
  CString strCaption;
};

TRegisterMessage RefusalMessage(const TAccountServices& services, const TRegisterAnswer& answer, int nCode,
                                const CString& strReplyText);

// The refusal shown when the operator's answer is missing (-1) or carries
// no result (-2).
TRegisterMessage NoAnswerMessage(const TAccountServices& services, bool bReplyCame);

// The text asking for the user name, the password or both, when one is
// left empty at logon.
UINT MissingCredentialsText(const CString& strUserName, const CString& strPassword);

// Too many refused sign-ups in this run.
constexpr UINT kTooManyRegistrationsText = 340;

// The user stopped a sign-up while its answer was awaited.
void LogoffAbortedRegistration(const TAccountServices& services);
