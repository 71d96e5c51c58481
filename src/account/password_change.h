// The rules of the change-password dialog: what stops a change before it is
// sent, and what the operator's answer does to the dialog.
#pragma once

#include "afx/afxstr.h"

enum : unsigned {
  kOldPasswordWrongId = 153,
  kPasswordNotChangedId = 255,
  kPasswordChangedId = 254,
  kPasswordTooWeakId = 678,
};

// 0 when the change may be sent; else the id of the refusal: the old
// password differs from the one the program holds, or the password rule's
// id (its offending character in chBad).
unsigned CheckPasswordChange(const CString& oldPassword, const CString& heldPassword, const CString& newPassword,
                             const CString& confirmation,
                             unsigned (*pfnPasswordRule)(LPCTSTR, LPCTSTR, char&), char& chBad);

enum class EPasswordChangeEnd {
  kChanged,    // message 254, the dialog ends with OK
  kTryAgain,   // the message, empty fields, the controls enabled again
  kGiveUp,     // message 255, the dialog ends with Cancel
};

struct TPasswordChangeAnswer {
  EPasswordChangeEnd end = EPasswordChangeEnd::kGiveUp;
  unsigned nStringId = kPasswordNotChangedId;  // 0: show the reply's own text
};

// bReply false: no answer reached the dialog; it gives up rather than
// staying disabled.
TPasswordChangeAnswer InterpretPasswordChangeResult(bool bReply, int nCode, int nSubCode, bool bHasReplyText);
