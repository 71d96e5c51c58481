// The price texts of the contacts, direct call and SMS pages' tooltips,
// built from the kernel's answer to a charge request, and what a page does
// with that answer (ChargeInfoAnswer: request id in the high half of
// wParam, 0 answer or 1 time-out in the low half, the reply copy in lParam).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "afx/afxstr.h"

class CVoipSignalingMessageV2;

// How the texts reach the strings and the money format: amounts are in
// millionths of the account currency.
struct TChargeTextTools {
  std::function<CString(uint32_t nStringId)> fnLoadString;
  std::function<CString(int64_t nAmount)> fnFormatMoney;
};

// A call to a contact's number (the contacts page).
CString FormatContactChargeInfo(const CVoipSignalingMessageV2* pReply, const TChargeTextTools& tools);
// A phone-to-phone call (the direct call page).
CString FormatClick2CallChargeInfo(const CVoipSignalingMessageV2* pReply, const TChargeTextTools& tools);
// One SMS (the SMS page).
CString FormatSmsChargeInfo(const CVoipSignalingMessageV2* pReply, const TChargeTextTools& tools);

// A page's pending charge request and the price text it shows.
class CChargeInfoRequest {
 public:
  // Where the kernel writes the id of a new request.
  uint32_t& PendingId() { return m_nPendingId; }
  const CString& Text() const { return m_strText; }
  void ClearText() { m_strText.Empty(); }

  // Takes the answer (the reply is freed on every path). The kernel is told
  // through fnCancel that a request is done; true when the price text
  // changed, so that a visible tooltip is rebuilt.
  bool TakeReply(uintptr_t wParam, std::unique_ptr<CVoipSignalingMessageV2> reply,
                 const std::function<void(uint32_t nRequestId)>& fnCancel,
                 const std::function<CString(const CVoipSignalingMessageV2*)>& fnFormat);

 private:
  uint32_t m_nPendingId = 0;
  CString m_strText;
};
