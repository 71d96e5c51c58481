/*
 * Decides whether a password change may be sent at all, then maps the reply's two codes to a
 * dialog ending and a string id.
 */
#include "account/password_change.h"

unsigned CheckPasswordChange(const CString& oldPassword, const CString& heldPassword, const CString& newPassword,
                             const CString& confirmation,
                             unsigned (*pfnPasswordRule)(LPCTSTR, LPCTSTR, char&), char& chBad) {
  // This comparison comes first, so the password rule is not run and chBad stays untouched when
  // the old password is wrong.
  if (oldPassword != heldPassword) return kOldPasswordWrongId;
  return pfnPasswordRule(newPassword, confirmation, chBad);
}

TPasswordChangeAnswer InterpretPasswordChangeResult(bool bReply, int nCode, int nSubCode, bool bHasReplyText) {
  TPasswordChangeAnswer answer;
  // The defaults, kGiveUp with text 255, serve a missing reply and also every nCode other than 1
  // and 9.
  if (!bReply) return answer;
  if (nCode == 1) {
    answer.end = EPasswordChangeEnd::kChanged;
    answer.nStringId = kPasswordChangedId;
  } else if (nCode == 9) {
    answer.end = EPasswordChangeEnd::kTryAgain;
    if (nSubCode == 1)
      answer.nStringId = kOldPasswordWrongId;
    else if (nSubCode == 0)
      answer.nStringId = kPasswordTooWeakId;
    else
      answer.nStringId = bHasReplyText ? 0u : unsigned(kPasswordNotChangedId);
  }
  return answer;
}
