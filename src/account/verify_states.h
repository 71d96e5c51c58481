// The caller-ID verification wizard's decisions that need no window: how a
// typed number is written, which profile slot takes it, how the answers to
// the code request move the page on, and which text a failure shows.
#pragma once

#include "afx/afxstr.h"

// Leading zeros dropped, "+" put in front unless the number starts with it.
CString PrepareVerifyNumber(const CString& number);

// The empty slot of the profile's numbers that takes a new number: the
// first empty one, or -1 when the number is already among the slots (or
// there is no empty slot).
int ChooseNumberSlot(const CString (&slots)[5], const CString& number);

// Message types of the code request and of the operator's answers.
enum : int {
  kProfileUpdateType = 9,
  kSmsCodeRequestType = 30,
  kCallBackRequestType = 32,
  kCallBackReplyType = 131,
  kProfileUpdateReplyType = 109,
  kCodeAcceptedReplyType = 129,
  kSmsSentReplyType = 28,
};

// The code request of the SMS ways: a profile update may go first; then
// the operator accepts the request (129) and reports the SMS sent (28), in
// either order, before the user is asked for the code.
class CVerifyCodeRequest {
 public:
  enum class EStep {
    kIgnore,       // an answer of no interest here
    kSendSmsCode,  // the profile went through: ask for the code now
    kWait,         // one of the two answers is still missing
    kEnterCode,    // both came: the user types the code
    kFailed,       // an answer refused; show the failure text
  };
  EStep OnAnswer(int nType, int nResult);
  // "Resend" starts again from the beginning.
  void Reset() { *this = CVerifyCodeRequest(); }
  bool ProfileSent() const { return m_bProfileSent; }

 private:
  bool m_bProfileSent = false;
  bool m_bCodeAccepted = false;
  bool m_bSmsSent = false;
};

struct TVerifyFailureText {
  unsigned nStringId = 0;  // 0: the main text stays as it is
  bool bWithCause = false; // string 658 with 45 and the end cause
  bool bBackAllowed = true;
};

// nEndCause is -1 when the answer carried none.
TVerifyFailureText VerifyFailureText(int nResult, int nEndCause);

// The text of a failed call-back's value: a string id (728 takes the value
// only, the others the number and the value), or 0 when the value is a
// call's end cause (VerifyEndCauseText).
unsigned CallBackErrorTextId(int nValue);

// What a call's end cause says; empty for a cause without a text.
const char* VerifyEndCauseText(int nCause);
