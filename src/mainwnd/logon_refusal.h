// What the user is told when the server refuses a logon: the text, caption
// and icon of the message by the reply's result, and whether the stored
// password is forgotten and the logon dialog follows.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/texts.h"
#include "signalling/message.h"

// Message-box icons as the system numbers them.
enum EMessageIcon : uint32_t {
  eIconNone = 0,
  eIconHand = 0x10,
  eIconQuestion = 0x20,
  eIconExclamation = 0x30,
  eIconInformation = 0x40,
};

struct TLogonRefusal {
  CString strText;
  CString strCaption;
  uint32_t nIcon = eIconNone;
  bool bForgetPassword = false;
  // The client is too old: the box offers "Update now" and "Close" and no
  // logon dialog follows.
  bool bOfferUpdate = false;
};

// The result the server gives to an outdated client.
constexpr uint32_t kLogonResultOutdated = 15;

// The reply may be null (the kernel gave none).
TLogonRefusal DescribeLogonRefusal(const CVoipSignalingMessageV2* pReply, const CString& strProductName,
                                   ITexts& texts);

// An interval element's length in whole minutes (units: 1 microseconds,
// 2 milliseconds, 3 seconds, 4 minutes, 5 hours).
int64_t IntervalMinutes(uint32_t nUnit, uint32_t nValue);
