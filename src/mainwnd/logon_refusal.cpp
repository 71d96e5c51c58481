/*
 * Turns the reply to a failed logon into what the message box shows and what follows it.
 * DescribeLogonRefusal starts from a refusal with no icon and no follow-up, and each result code
 * sets just what differs. The lock-out codes go through LockOutText, which takes the waiting time
 * from the reply by way of IntervalMinutes.
 */
#include "mainwnd/logon_refusal.h"

namespace {

enum : uint32_t {
  kTextUnknownNoReply = 357,
  kTextAdditionalInfo = 358,
  kTextUnknownError = 359,
  kTextInvalidCredentials = 368,
  kTextOutdated = 374,
  kTextOneAttemptLeft = 874,
  kTextLockedOut = 875,
};

// The text of a lock-out result: its minutes in place of %s, or the plain
// invalid-credentials text when the reply gives no interval.
CString LockOutText(const CVoipSignalingMessageV2& reply, uint32_t nId, ITexts& texts) {
  if (!reply.IsPresent(CVoipSignalingMessageV2::eIntervalV1)) return texts.Load(kTextInvalidCredentials);
  CString strMinutes;
  strMinutes.Format("%d", int(IntervalMinutes(reply.m_ieIntervalV1.nUnit, reply.m_ieIntervalV1.nValue)));
  return FormatText(texts, nId, strMinutes.GetString());
}

}  // namespace

// Division drops the remainder: 150 seconds give 2 minutes, 59 seconds give 0. Minutes and unknown
// units share the default and come back unchanged.
int64_t IntervalMinutes(uint32_t nUnit, uint32_t nValue) {
  switch (nUnit) {
    case 1:
      return nValue / 60000000u;
    case 2:
      return nValue / 60000u;
    case 3:
      return nValue / 60u;
    case 5:
      // Widened before multiplying, since a 32-bit product would wrap from 71582789 hours on.
      return int64_t(nValue) * 60;
    default:
      return nValue;
  }
}

TLogonRefusal DescribeLogonRefusal(const CVoipSignalingMessageV2* pReply, const CString& strProductName,
                                   ITexts& texts) {
  TLogonRefusal refusal;
  // The pointer is tested first, so a missing reply and a reply without a result end in the same
  // text, with -1 in the caption.
  if (!pReply || !pReply->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
    refusal.strText = texts.Load(kTextUnknownNoReply);
    refusal.strCaption = strProductName + " - (-1)";
    return refusal;
  }
  const auto& result = pReply->m_ieResultV1;
  refusal.strCaption.Format("%s - (%d)", strProductName.GetString(), int(result.nCode));
  switch (result.nCode) {
    case kLogonResultOutdated:
      refusal.strText = texts.Load(kTextOutdated);
      refusal.nIcon = eIconInformation;
      refusal.bOfferUpdate = true;
      break;
    case 3:
      refusal.strText = texts.Load(kTextInvalidCredentials);
      refusal.bForgetPassword = true;
      break;
    case 8:
    case 9:
    case 10:
    case 11:
      refusal.strText = texts.Load(kTextInvalidCredentials);
      refusal.nIcon = eIconInformation;
      refusal.bForgetPassword = true;
      break;
    case 51:
      refusal.strText = LockOutText(*pReply, kTextOneAttemptLeft, texts);
      refusal.nIcon = eIconExclamation;
      refusal.bForgetPassword = true;
      break;
    case 52:
      refusal.strText = LockOutText(*pReply, kTextLockedOut, texts);
      refusal.nIcon = eIconHand;
      refusal.bForgetPassword = true;
      break;
    default:
      // Codes without a case of their own show the server's text when it sent some, and keep the
      // stored password.
      refusal.strText = result.strText.IsEmpty() ? texts.Load(kTextUnknownError)
                                                 : FormatText(texts, kTextAdditionalInfo, result.strText.GetString());
      break;
  }
  return refusal;
}
