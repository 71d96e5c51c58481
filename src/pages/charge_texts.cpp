/*
 * Turns the kernel's answer to a charge request into the text a tooltip shows. Calls go through
 * one chain: amounts become strings in PriceOf, CombineCallPrice joins those that are not empty,
 * and AppendCallState adds a note in brackets. SMS prices take a shorter path with a longer list
 * of notes. An absent answer, or one without the needed price element, gives an empty text.
 * CChargeInfoRequest::TakeReply decides whether an answer belongs to the pending request, and only
 * then has the page's formatter build the new text.
 */
#include "pages/charge_texts.h"

#include "signalling/message.h"

namespace {

using Msg = CVoipSignalingMessageV2;

constexpr uint32_t kFreeCall = 196;
constexpr uint32_t kFairUseExceeded = 334;
constexpr uint32_t kConnectionFee = 376;
constexpr uint32_t kMinute = 383;
constexpr uint32_t kFreeDaysExpired = 609;
constexpr uint32_t kPerCall = 749;
constexpr uint32_t kPerMessage = 774;
constexpr uint32_t kFreeSms = 804;
constexpr uint32_t kReducedSmsUsedUp = 1014;
constexpr uint32_t kFreeSmsUsedUp = 1015;
constexpr uint32_t kTrialSmsUsedUp = 1016;
constexpr uint32_t kDemoSmsUsedUp = 1017;

constexpr int32_t kChargeInfoAnswer = 134;

// The fee and the per-minute rate of a call, each empty when its amount is 0.
struct TCallPrice {
  CString strFee;
  CString strRate;
};

// An amount of 0 leaves its string empty, and CombineCallPrice branches on that emptiness. A fee
// of 0 with a rate of 50000 gives just the rate, with no bracket after it.
TCallPrice PriceOf(int64_t nFee, int64_t nRate, const TChargeTextTools& tools) {
  TCallPrice price;
  if (nFee != 0) price.strFee = tools.fnFormatMoney(nFee);
  if (nRate != 0) price.strRate.Format("%s / %s", tools.fnFormatMoney(nRate).GetString(),
                                       tools.fnLoadString(kMinute).GetString());
  return price;
}

// The rate with the fee in brackets, the rate alone, or the fee per call.
CString CombineCallPrice(const TCallPrice& price, const TChargeTextTools& tools) {
  CString strText;
  if (!price.strRate.IsEmpty() && !price.strFee.IsEmpty())
    strText.Format("%s (%s %s)", price.strRate.GetString(), tools.fnLoadString(kConnectionFee).GetString(),
                   price.strFee.GetString());
  else if (!price.strRate.IsEmpty())
    strText = price.strRate;
  else if (!price.strFee.IsEmpty())
    strText.Format("%s %s", price.strFee.GetString(), tools.fnLoadString(kPerCall).GetString());
  return strText;
}

void AppendNote(CString& strText, uint32_t nStringId, const TChargeTextTools& tools) {
  CString strNote;
  strNote.Format(" (%s)", tools.fnLoadString(nStringId).GetString());
  strText += strNote;
}

// Values other than 1 and 2 add nothing to a call's price; the SMS text has its own switch because
// more values count there.
void AppendCallState(CString& strText, const Msg& reply, const TChargeTextTools& tools) {
  if (!reply.IsPresent(Msg::eExtendedChargeInfoV1)) return;
  switch (reply.m_ieExtendedChargeInfoV1.nValue) {
    case 1: AppendNote(strText, kFreeDaysExpired, tools); break;
    case 2: AppendNote(strText, kFairUseExceeded, tools); break;
    default: break;
  }
}

// Reads the legs without testing for their element, so a caller must have checked
// eClickToCallChargeInfoV1. The two legs are priced as one call: fees of 20000 and 30000 show as
// one fee of 50000, and the call is free only when all four amounts are 0.
CString FormatClick2CallPrice(const Msg& reply, const TChargeTextTools& tools) {
  const auto& legs = reply.m_ieClickToCallChargeInfoV1.aLegs;
  CString strText;
  if (legs[0].llConnectionFee == 0 && legs[0].llPricePerMinute == 0 && legs[1].llConnectionFee == 0 &&
      legs[1].llPricePerMinute == 0)
    strText = tools.fnLoadString(kFreeCall);
  else
    strText = CombineCallPrice(PriceOf(legs[0].llConnectionFee + legs[1].llConnectionFee,
                                       legs[0].llPricePerMinute + legs[1].llPricePerMinute, tools),
                               tools);
  AppendCallState(strText, reply, tools);
  return strText;
}

}  // namespace

CString FormatClick2CallChargeInfo(const Msg* pReply, const TChargeTextTools& tools) {
  if (!pReply || !pReply->IsPresent(Msg::eClickToCallChargeInfoV1)) return CString();
  return FormatClick2CallPrice(*pReply, tools);
}

// The plain call price wins when the reply holds both kinds; the two-leg price is the fallback.
CString FormatContactChargeInfo(const Msg* pReply, const TChargeTextTools& tools) {
  if (!pReply) return CString();
  if (pReply->IsPresent(Msg::eChargeInfoV2)) {
    const auto& charge = pReply->m_ieChargeInfoV2;
    CString strText;
    if (charge.llConnectionFee == 0 && charge.llPricePerMinute == 0)
      strText = tools.fnLoadString(kFreeCall);
    else
      strText = CombineCallPrice(PriceOf(charge.llConnectionFee, charge.llPricePerMinute, tools), tools);
    AppendCallState(strText, *pReply, tools);
    return strText;
  }
  if (pReply->IsPresent(Msg::eClickToCallChargeInfoV1)) return FormatClick2CallPrice(*pReply, tools);
  return CString();
}

CString FormatSmsChargeInfo(const Msg* pReply, const TChargeTextTools& tools) {
  if (!pReply || !pReply->IsPresent(Msg::eSmsChargeInfoV1)) return CString();
  const int64_t nPrice = pReply->m_ieSmsChargeInfoV1.llPrice;
  CString strText;
  if (nPrice != 0)
    strText.Format("%s %s", tools.fnFormatMoney(nPrice).GetString(), tools.fnLoadString(kPerMessage).GetString());
  else
    strText = tools.fnLoadString(kFreeSms);
  if (!pReply->IsPresent(Msg::eExtendedChargeInfoV1)) return strText;
  // Value 6 drops the price already built and returns an empty text.
  switch (pReply->m_ieExtendedChargeInfoV1.nValue) {
    case 1: AppendNote(strText, kFreeDaysExpired, tools); break;
    case 2: AppendNote(strText, kFairUseExceeded, tools); break;
    case 3: AppendNote(strText, kReducedSmsUsedUp, tools); break;
    case 4: AppendNote(strText, kFreeSmsUsedUp, tools); break;
    case 5: AppendNote(strText, kTrialSmsUsedUp, tools); break;
    case 6: return CString();  // the operator shows no price for this message
    case 7: AppendNote(strText, kDemoSmsUsedUp, tools); break;
    default: break;
  }
  return strText;
}

// Takes wParam apart first: 0x00070001 is request 7 with result 1, a time-out. The reply is owned
// by the parameter, so an early return frees it too.
bool CChargeInfoRequest::TakeReply(uintptr_t wParam, std::unique_ptr<Msg> reply,
                                   const std::function<void(uint32_t)>& fnCancel,
                                   const std::function<CString(const Msg*)>& fnFormat) {
  const uint32_t nRequestId = uint32_t(wParam >> 16) & 0xFFFF;
  const uint32_t nResult = uint32_t(wParam) & 0xFFFF;
  if (nRequestId != m_nPendingId) return false;  // an answer to an older request
  if (nResult == 1) {
    // An id of 0 means that nothing is pending, yet a message with id 0 passes the comparison
    // above; there is then nothing to cancel.
    if (m_nPendingId != 0) {
      fnCancel(m_nPendingId);
      m_nPendingId = 0;
    }
    return false;
  }
  if (nResult != 0 || !reply || reply->m_ieHeaderV2.nMessageType != kChargeInfoAnswer) return false;
  // The kernel is told before the result code is looked at, so a refused request is released as
  // well. The old text stays in that case.
  fnCancel(m_nPendingId);
  if (!reply->IsPresent(Msg::eResultV1) || reply->m_ieResultV1.nCode != 1) return false;
  m_strText = fnFormat(reply.get());
  return true;
}
