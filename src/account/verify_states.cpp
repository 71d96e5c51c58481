/*
 * Holds the wizard's rules as plain functions and one small state machine, none of which touches a
 * window or the kernel. Numbers are normalised and given a profile slot, answers to the code
 * request are turned into the next step, and result codes and end causes are mapped to texts. Only
 * CVerifyCodeRequest keeps state between calls.
 */
#include "account/verify_states.h"

// "0049123" becomes "+49123", while "+49123" stays as it is. Empty input or zeros alone give just
// "+"; the empty test must come first, before the first character is read.
CString PrepareVerifyNumber(const CString& number) {
  CString prepared = number;
  prepared.TrimLeft('0');
  if (prepared.IsEmpty() || prepared[0] != '+') prepared.Insert(0, '+');
  return prepared;
}

// The loop goes on after finding an empty slot, because the number may stand in a later one: with
// "", "+49123" and the number "+49123" it notes slot 0, then returns -1. An empty number also
// gives -1.
int ChooseNumberSlot(const CString (&slots)[5], const CString& number) {
  int nChosen = -1;
  for (int i = 0; i < 5; ++i) {
    if (slots[i] == number) return -1;
    if (slots[i].IsEmpty() && nChosen < 0) nChosen = i;
  }
  return nChosen;
}

// Types of no interest are ignored whatever their result; for the others, a result other than 1
// fails and leaves the flags unchanged. Type 129 and then 28, both with result 1, give kWait and
// then kEnterCode.
CVerifyCodeRequest::EStep CVerifyCodeRequest::OnAnswer(int nType, int nResult) {
  bool* pFlag = nullptr;
  switch (nType) {
    case kProfileUpdateReplyType: pFlag = &m_bProfileSent; break;
    case kCodeAcceptedReplyType: pFlag = &m_bCodeAccepted; break;
    case kSmsSentReplyType: pFlag = &m_bSmsSent; break;
    default: return EStep::kIgnore;
  }
  if (nResult != 1) return EStep::kFailed;
  *pFlag = true;
  if (nType == kProfileUpdateReplyType) return EStep::kSendSmsCode;
  if (!m_bCodeAccepted || !m_bSmsSent) return EStep::kWait;
  // Cleared so that a further round needs both answers again; m_bProfileSent stays set until
  // Reset.
  m_bCodeAccepted = m_bSmsSent = false;
  return EStep::kEnterCode;
}

TVerifyFailureText VerifyFailureText(int nResult, int nEndCause) {
  TVerifyFailureText text;
  // Decided apart from the text: result 45 with cause 9 shows string 658 and still bars Back.
  text.bBackAllowed = nResult != 48 && nEndCause != 9;
  switch (nResult) {
    case 4:
      switch (nEndCause) {
        case 4: text.nStringId = 1105; break;
        case 5: text.nStringId = 938; break;
        case 8: case 16: case 17: case 18: text.nStringId = 939; break;
        case 9: text.nStringId = 936; break;
        case 12: text.nStringId = 1104; break;
        case 35: case 41: text.nStringId = 1106; break;
        default: text.nStringId = 658; text.bWithCause = true; break;
      }
      break;
    case 45: text.nStringId = 658; text.bWithCause = true; break;
    case 48: text.nStringId = 937; break;
    case 58: text.nStringId = 935; break;
    default: break;
  }
  return text;
}

unsigned CallBackErrorTextId(int nValue) {
  if (nValue == -99) return 728;
  // Maps -1 to 719 and so on down to -9, which gives 727.
  if (nValue >= -9 && nValue <= -1) return unsigned(718 - nValue);
  return 0;
}

const char* VerifyEndCauseText(int nCause) {
  switch (nCause) {
    case 1: return "The call was ended";
    case 4: case 10: case 12: return "Sorry, a network problem ended this call";
    case 5: return "Sorry, you do not have enough credit to complete this call. Go to your accountpage to buy credit!";
    case 6: return "Sorry, this destination is not free. Please buy credit and call again";
    case 7: case 19: case 20: return "The timelimit of this call has been reached. Buy credit and make unlimited calls!";
    case 8: case 16: return "Sorry, you are not allowed to make this call";
    case 9: return "The number you dialed is invalid";
    case 11: return "There is a problem with your account, please go to your account page.";
    case 22: return "The call was ended due to a logoff";
    case 23: return "The call was ended because the client was exited";
    case 25: return "A system error ended this call";
    case 26: return "A cryptographic error ended this call";
    case 27: return "Sorry, no media data received";
    case 30: return "The maximum free calls has been reached";
    case 32: return "Sorry, computer-to-computer calls are impossible";
    case 34: return "You have exceeded the fair use policy";
    case 38: return "The maximum recording time was reached";
    default: return "";
  }
}
