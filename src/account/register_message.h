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
