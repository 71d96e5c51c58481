/*
 * Builds the texts and captions for refused or unanswered sign-ups, picks the text for an
 * incomplete logon and tells the kernel to log off an aborted registration. Nothing is displayed
 * here: callers get a TRegisterMessage or a string id and show it themselves.
 */
#include "account/register_message.h"

namespace {

constexpr UINT kUnknownRefusalText = 297;
constexpr UINT kBothMissingText = 439;
constexpr UINT kUserNameMissingText = 440;
constexpr UINT kPasswordMissingText = 441;
constexpr int kRegistrationAborted = 9;

}  // namespace

TRegisterMessage RefusalMessage(const TAccountServices& services, const TRegisterAnswer& answer, int nCode,
                                const CString& strReplyText) {
  TRegisterMessage message;
  // InterpretRegisterResult sets at most one of these two flags, so for its answers the order of
  // the tests does not matter.
  if (answer.bWithReplyText)
    message.strText = FormatText(services, answer.nStringId, strReplyText.GetString());
  else if (answer.bWithProduct)
    message.strText = FormatText(services, answer.nStringId, services.strProduct.GetString());
  else
    message.strText = services.fnText(answer.nStringId);
  message.strCaption.Format("Registration error - (%d)", nCode);
  return message;
}

TRegisterMessage NoAnswerMessage(const TAccountServices& services, bool bReplyCame) {
  TRegisterMessage message;
  message.strText = services.fnText(kUnknownRefusalText);
  message.strCaption.Format("Registration error - (%d)", bReplyCame ? -2 : -1);
  return message;
}

// Call it only when at least one of the two is empty; with both filled in it would still return
// the text for a missing password.
UINT MissingCredentialsText(const CString& strUserName, const CString& strPassword) {
  if (strUserName.IsEmpty() && strPassword.IsEmpty()) return kBothMissingText;
  return strUserName.IsEmpty() ? kUserNameMissingText : kPasswordMissingText;
}

void LogoffAbortedRegistration(const TAccountServices& services) {
  services.pKernel->Logoff(kRegistrationAborted, "Registration aborted by user");
}
